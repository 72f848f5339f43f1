#pragma once
// Trips to the user's saved home and work places: one way in for every screen that
// offers them, so each plans the same trip.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class FavoritesStore;
class LocationService;
class PlannerController;
class ShellController;
class QQmlEngine;
class QJSEngine;

// From the current location to the saved home (or work) place: the planner is set, the
// route tab selected and the search started. False, touching nothing, when that place is
// not saved.
KOLVANE_APP_EXPORT bool routeToSavedPlace(FavoritesStore* favorites, PlannerController* planner,
                                          ShellController* shell, LocationService* location, bool home);

// QML's way in, over the application's services.
class KOLVANE_APP_EXPORT HomePlace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit HomePlace(QObject* parent);
    static HomePlace* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE bool routeTo(bool home);
};
