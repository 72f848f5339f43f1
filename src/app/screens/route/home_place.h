#pragma once
// Home and work: choosing and saving them, and trips there from the current location on
// the route tab. Every screen that offers them goes through these, so all behave alike.

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include <QCoroQmlTask>
#include <QCoroTask>

#include "app_export.h"
#include "models/trip.h"

class FavoritesStore;
class LocationService;
class PlannerController;
class ShellController;
class QQmlEngine;
class QJSEngine;

// The place picker: the chosen place, or none when dismissed. `allowSaved` offers the saved
// home and work places.
using PlacePicker =
    std::function<QCoro::Task<std::optional<Place>>(QQuickItem* context, const QString& title, bool allowSaved)>;

// What the operations use; taken once, before anything awaits or pops, so nothing reads
// through a page that has gone.
struct KOLVANE_APP_EXPORT HomeServices {
    FavoritesStore* favorites = nullptr;
    LocationService* location = nullptr;
    PlannerController* planner = nullptr;
    ShellController* shell = nullptr;
    // Closes every pushed page.
    std::function<void()> popToFirst;
    PlacePicker picker;

    // The application's services, and the navigator of `context`'s window.
    static HomeServices fromApp(QQuickItem* context);
};

// A place to save as home or work: a picked station or address unchanged; "My location" as
// a "Saved location" coordinate place from a live fix only (without one a snack, and none).
KOLVANE_APP_EXPORT QCoro::Task<std::optional<Place>> pickFixed(QQuickItem* context, QString title, HomeServices services);
KOLVANE_APP_EXPORT QCoro::Task<> pickHome(QQuickItem* context, HomeServices services);
KOLVANE_APP_EXPORT QCoro::Task<> pickWork(QQuickItem* context, HomeServices services);
// The trip home (to work) on the route tab; asks for the place first when none is saved.
KOLVANE_APP_EXPORT QCoro::Task<> goHome(QQuickItem* context, HomeServices services);
KOLVANE_APP_EXPORT QCoro::Task<> goToWork(QQuickItem* context, HomeServices services);
// From the current location to `place`: planner ends, the route tab, every pushed page
// closed, the search started.
KOLVANE_APP_EXPORT void routeTo(const Place& place, const HomeServices& services);

// QML's way in, over the application's services.
class KOLVANE_APP_EXPORT HomePlace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit HomePlace(QObject* parent);
    static HomePlace* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QCoro::QmlTask pickHome(QQuickItem* context);
    Q_INVOKABLE QCoro::QmlTask pickWork(QQuickItem* context);
    Q_INVOKABLE QCoro::QmlTask goHome(QQuickItem* context);
    Q_INVOKABLE QCoro::QmlTask goToWork(QQuickItem* context);
};
