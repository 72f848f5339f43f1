/*
 * Lets the user choose and save a home or work place and starts trips there from the current
 * location. The public functions differ in one flag and lead to two coroutines: pickAndSave()
 * awaits pickFixed() and stores the result, goTo() runs pickAndSave() first if nothing is saved
 * and then calls routeTo(). HomeServices carries what they use and is collected before the first
 * await. Since the page or the store may disappear while the picker is open, both are checked
 * again after each wait. HomePlace gives QML the same operations with the application's services.
 */
#include "screens/route/home_place.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

#include "app_scope.h"
#include "screens/route/place_search.h"
#include "l10n/l10n.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/planner_controller.h"
#include "services/shell_controller.h"
#include "widgets/snack_host.h"

namespace {

// The place picker with the current location offered.
QCoro::Task<std::optional<Place>> pickPlace(QQuickItem* context, const QString& title, bool allowSaved) {
    return PlaceSearchScreen::pick(context, title, true, allowSaved);
}

// A caller without a page (a test, a launch link) counts as present throughout.
struct Presence {
    QPointer<QQuickItem> item;
    bool had = false;
    explicit Presence(QQuickItem* context) : item(context), had(context != nullptr) {}
    // Tells a page that was destroyed from one that was never given: with a null context `had` is
    // false, and this stays false.
    bool gone() const { return had && !item; }
};

// `services` is taken by value so that the coroutine's frame owns a copy, which outlives the
// caller's across the await.
QCoro::Task<> pickAndSave(QQuickItem* context, HomeServices services, bool home) {
    const QString title = home ? pick(QStringLiteral("Home address or station"), QStringLiteral("Adresse oder Station von Zuhause"))
                               : pick(QStringLiteral("Work address or station"), QStringLiteral("Station oder Adresse der Arbeit"));
    Presence presence(context);
    QPointer<FavoritesStore> favorites(services.favorites);
    // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
    QCoro::Task<std::optional<Place>> picking = pickFixed(context, title, services);
    const std::optional<Place> place = co_await std::move(picking);
    // A dismissed picker, a closed page or a vanished store ends here with nothing saved and no
    // message.
    if (!place || presence.gone() || !favorites) co_return;
    if (home) {
        favorites->setHome(place);
        showSnack(pick(QStringLiteral("Home saved: "), QStringLiteral("Zuhause gespeichert: ")) + place->name());
    } else {
        favorites->setWork(place);
        showSnack(pick(QStringLiteral("Work saved: "), QStringLiteral("Arbeit gespeichert: ")) + place->name());
    }
}

QCoro::Task<> goTo(QQuickItem* context, HomeServices services, bool home) {
    Presence presence(context);
    QPointer<FavoritesStore> favorites(services.favorites);
    if (!favorites) co_return;
    // Asks the store anew at each call, so it sees what pickAndSave() has just stored. It
    // dereferences `favorites`, which therefore has to be checked first, as both callers below do.
    const auto saved = [&] { return home ? favorites->home() : favorites->work(); };
    if (!saved()) {
        QCoro::Task<> saving = pickAndSave(context, services, home);
        co_await std::move(saving);
        // Nothing is returned by pickAndSave(), so the store shows whether a place was chosen.
        // After a dismissed picker it is still empty and no trip starts.
        if (presence.gone() || !favorites || !saved()) co_return;
    }
    routeTo(*saved(), services);
}

}  // namespace

HomeServices HomeServices::fromApp(QQuickItem* context) {
    HomeServices services;
    // Without an application scope the service pointers stay null, which the functions here check
    // before use.
    if (AppScope* scope = AppScope::current()) {
        services.favorites = scope->favorites();
        services.location = scope->location();
        services.planner = scope->planner();
        services.shell = scope->shell();
    }
    // Held weakly, because the closure may run after the window has gone; it then does nothing.
    QPointer<QQuickWindow> window(context ? context->window() : nullptr);
    services.popToFirst = [window] {
        if (window) QMetaObject::invokeMethod(window, "popToHome");
    };
    services.picker = pickPlace;
    return services;
}

// `title` is a copy for the same reason as `services`: the picker takes it by reference and uses
// it while this coroutine is suspended.
QCoro::Task<std::optional<Place>> pickFixed(QQuickItem* context, QString title, HomeServices services) {
    if (!services.picker) co_return std::nullopt;
    Presence presence(context);
    QPointer<LocationService> location(services.location);
    // The false keeps the saved home and work places out of the choice, as one of them is being
    // set here.
    QCoro::Task<std::optional<Place>> picking = services.picker(context, title, false);
    const std::optional<Place> place = co_await std::move(picking);
    if (!place || presence.gone()) co_return std::nullopt;
    if (place->type() != PlaceType::currentLocation) co_return place;
    // Only a live fix: a remembered or fallback position is no place to save as home.
    if (location && location->hasFix())
        co_return Place(PlaceType::coord, pick(QStringLiteral("Saved location"), QStringLiteral("Gespeicherter Standort")),
                        std::nullopt, std::nullopt, location->lat(), location->lon());
    showSnack(pick(QStringLiteral("Location unavailable – please choose an address."),
                   QStringLiteral("Standort nicht verfügbar – bitte eine Adresse wählen.")));
    co_return std::nullopt;
}

// These four are plain functions that hand on the inner task; the flag is true for home and false
// for work.
QCoro::Task<> pickHome(QQuickItem* context, HomeServices services) { return pickAndSave(context, std::move(services), true); }
QCoro::Task<> pickWork(QQuickItem* context, HomeServices services) { return pickAndSave(context, std::move(services), false); }
QCoro::Task<> goHome(QQuickItem* context, HomeServices services) { return goTo(context, std::move(services), true); }
QCoro::Task<> goToWork(QQuickItem* context, HomeServices services) { return goTo(context, std::move(services), false); }

void routeTo(const Place& place, const HomeServices& services) {
    // All taken from `services`, never from the page: the pop below may close it.
    PlannerController* planner = services.planner;
    // Both ends are set before the tab is shown and the search comes last, so it runs with the new
    // ends. Without a planner the tab still changes and the pages still close.
    if (planner) {
        planner->setFrom(Place(PlaceType::currentLocation, QStringLiteral("Mein Standort")));
        planner->setTo(place);
    }
    if (services.shell) services.shell->go(ShellController::Route);
    if (services.popToFirst) services.popToFirst();
    // The result is dropped, so a caller learns nothing here about how the search went.
    if (planner) (void)planner->search(services.location);
}

HomePlace::HomePlace(QObject* parent) : QObject(parent) {}

HomePlace* HomePlace::create(QQmlEngine*, QJSEngine*) {
    // One instance serves every engine that asks. It is a child of the application object, and C++
    // ownership keeps the QML engine from deleting it.
    static HomePlace* place = new HomePlace(QCoreApplication::instance());
    QQmlEngine::setObjectOwnership(place, QQmlEngine::CppOwnership);
    return place;
}

// The leading :: selects the free function; without it the name would find this member, which
// takes one argument. The services are collected anew at each call.
QCoro::QmlTask HomePlace::pickHome(QQuickItem* context) { return ::pickHome(context, HomeServices::fromApp(context)); }
QCoro::QmlTask HomePlace::pickWork(QQuickItem* context) { return ::pickWork(context, HomeServices::fromApp(context)); }
QCoro::QmlTask HomePlace::goHome(QQuickItem* context) { return ::goHome(context, HomeServices::fromApp(context)); }
QCoro::QmlTask HomePlace::goToWork(QQuickItem* context) { return ::goToWork(context, HomeServices::fromApp(context)); }
