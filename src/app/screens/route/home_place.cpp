#include "screens/route/home_place.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include "app_scope.h"
#include "services/favorites_store.h"
#include "services/planner_controller.h"
#include "services/shell_controller.h"

bool routeToSavedPlace(FavoritesStore* favorites, PlannerController* planner, ShellController* shell,
                       LocationService* location, bool home) {
    if (!favorites) return false;
    const std::optional<Place> place = home ? favorites->home() : favorites->work();
    if (!place) return false;
    if (planner) {
        planner->setFrom(Place(PlaceType::currentLocation, QString()));
        planner->setTo(place);
    }
    if (shell) shell->go(ShellController::Route);
    if (planner) (void)planner->search(location);
    return true;
}

HomePlace::HomePlace(QObject* parent) : QObject(parent) {}

HomePlace* HomePlace::create(QQmlEngine*, QJSEngine*) {
    static HomePlace* place = new HomePlace(QCoreApplication::instance());
    QQmlEngine::setObjectOwnership(place, QQmlEngine::CppOwnership);
    return place;
}

bool HomePlace::routeTo(bool home) {
    AppScope* scope = AppScope::current();
    if (!scope) return false;
    return routeToSavedPlace(scope->favorites(), scope->planner(), scope->shell(), scope->location(), home);
}
