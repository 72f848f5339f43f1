#pragma once
// The journey planner's tab: start, destination and time over the planner's results as
// trip cards, or quick picks before any search. It keeps no planning state of its own;
// everything lives in the application's PlannerController.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "models/station.h"
#include "models/trip.h"
#include "widgets/keyed_rows.h"
#include "screens/route/trip_card.h"
#include "widgets/time_sheet.h"

class Clock;
class DisruptionStore;
class FavoritesStore;
class LeaveReminderStore;
class LocationService;
class PlannerController;
class ShellController;
class StationRepository;

class KOLVANE_APP_EXPORT RouteScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The item the pickers open over.
    Q_PROPERTY(QQuickItem* context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString fromText READ fromText NOTIFY changed)
    Q_PROPERTY(bool fromSet READ fromSet NOTIFY changed)
    Q_PROPERTY(bool fromCurrent READ fromCurrent NOTIFY changed)
    Q_PROPERTY(QString toText READ toText NOTIFY changed)
    Q_PROPERTY(bool toSet READ toSet NOTIFY changed)
    Q_PROPERTY(bool toCurrent READ toCurrent NOTIFY changed)
    Q_PROPERTY(bool arrival READ arrival NOTIFY changed)
    Q_PROPERTY(bool timeSet READ timeSet NOTIFY changed)
    Q_PROPERTY(QString timeLabel READ timeLabel NOTIFY changed)
    Q_PROPERTY(QString timeValue READ timeValue NOTIFY changed)
    Q_PROPERTY(bool searchButton READ searchButton NOTIFY changed)
    // "loading", "error", "empty", "results" or "quick".
    Q_PROPERTY(QString results READ results NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString resultsTitle READ resultsTitle NOTIFY changed)
    // Empty before the first successful query.
    Q_PROPERTY(QString liveText READ liveText NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Whether the planner's live refresh should run: tab 1 shows trips.
    Q_PROPERTY(bool liveActive READ liveActive NOTIFY changed)
    // Rows keyed by trip; `row` holds the card (a TripCardView) and the trip.
    Q_PROPERTY(KeyedRows* cards READ cards CONSTANT)
    Q_PROPERTY(bool hasHome READ hasHome NOTIFY quickChanged)
    Q_PROPERTY(bool hasWork READ hasWork NOTIFY quickChanged)
    // Station values of the known favourites, in the user's order.
    Q_PROPERTY(QVariantList favoriteStations READ favoriteStations NOTIFY quickChanged)
    // Rows keyed "quick-…"; `modelData` is the Place.
    Q_PROPERTY(KeyedRows* recent READ recent CONSTANT)
    Q_PROPERTY(bool quickEmpty READ quickEmpty NOTIFY quickChanged)
    Q_PROPERTY(bool reminderShown READ reminderShown NOTIFY changed)
public:
    struct Services {
        QPointer<PlannerController> planner;
        QPointer<ShellController> shell;
        QPointer<FavoritesStore> favorites;
        std::shared_ptr<const StationRepository> repository;
        QPointer<LocationService> location;
        QPointer<DisruptionStore> disruptions;
        QPointer<Clock> clock;
        QPointer<LeaveReminderStore> reminders;
    };
    using PlacePicker = std::function<QCoro::Task<std::optional<Place>>(QQuickItem*, QString)>;
    using TimePicker =
        std::function<QCoro::Task<std::optional<TripTime>>(QQuickItem*, bool, std::optional<QDateTime>)>;

    explicit RouteScreenModel(QObject* parent = nullptr);
    ~RouteScreenModel() override;

    // The scope's services are taken as soon as QML creates the model, before any binding
    // reads it: the tab's bindings then read real values once instead of twice.
    void classBegin() override;
    void componentComplete() override;
    // Those of the application's scope, taken when QML creates the model; setServices replaces them.
    void setServices(const Services& services);
    void setPickers(PlacePicker places, TimePicker times);

    QQuickItem* context() const { return m_context; }
    void setContext(QQuickItem* item);

    QVariantMap texts() const;
    QString fromText() const;
    bool fromSet() const;
    bool fromCurrent() const;
    QString toText() const;
    bool toSet() const;
    bool toCurrent() const;
    bool arrival() const;
    bool timeSet() const;
    QString timeLabel() const;
    QString timeValue() const;
    bool searchButton() const;
    QString results() const;
    QString errorText() const;
    QString resultsTitle() const;
    QString liveText() const;
    bool loadingMore() const;
    bool busy() const;
    bool liveActive() const;
    KeyedRows* cards() const { return m_cards; }
    bool hasHome() const;
    bool hasWork() const;
    QVariantList favoriteStations() const;
    KeyedRows* recent() const { return m_recent; }
    bool quickEmpty() const;
    bool reminderShown() const;

    Q_INVOKABLE void pickStart() { (void)pickPlace(true); }
    Q_INVOKABLE void pickDestination() { (void)pickPlace(false); }
    Q_INVOKABLE void swap();
    Q_INVOKABLE void pickTime() { (void)pickTripTime(); }
    Q_INVOKABLE void backToNow();
    Q_INVOKABLE void search();
    Q_INVOKABLE void later();
    // The destination step of a favourite chip and a recent row.
    Q_INVOKABLE void chooseFavorite(int index);
    Q_INVOKABLE void chooseRecent(int row);
    Q_INVOKABLE void removeRecent(int row);
    Q_INVOKABLE void clearRecent();

    QCoro::Task<> pickPlace(bool start);
    // "Live · 08:15", and " · Zug: Fahrplan" when a leg comes from the rail timetable;
    // empty before the first query.
    static QString liveTextOf(const std::optional<QDateTime>& updatedAt, const QList<Trip>& trips);
    QCoro::Task<> pickTripTime();

signals:
    void changed();
    void quickChanged();
    void contextChanged();

private:
    void ensureServices();
    void connectServices();
    void searchIfBoth();
    void goTo(const Place& place);
    void updateCards();
    void updateQuick();
    void reindexMajors(const QDateTime& now);

    Services m_services;
    bool m_hasServices = false;
    bool m_complete = false;
    bool m_clockFromScope = false;
    bool m_clockConnected = false;
    QPointer<QQuickItem> m_context;
    PlacePicker m_placePicker;
    TimePicker m_timePicker;
    KeyedRows* m_cards;
    KeyedRows* m_recent;
    TripCards::Majors m_majors;
    QList<QMetaObject::Connection> m_connections;
};
