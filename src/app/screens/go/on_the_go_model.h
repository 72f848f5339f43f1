#pragma once
// On the go: which departures around a walking user can still be caught, and with a
// destination only those that get there sooner than walking. The model owns the page's
// 10 s feed and its state (stations, last fix, destination, hurry, announced options);
// it recomputes on every feed change, clock tick, position and store change and hands
// the page finished values.

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QUrl>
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
#include "services/monitor_feed.h"
#include "services/on_the_go.h"
#include "utils/geo.h"
#include "widgets/keyed_rows.h"

class Clock;
class DepartureService;
class FavoritesStore;
class LocationService;

class QQuickItem;
class StationRepository;

// How the page is opened; every caller pushes the same page.
class KOLVANE_APP_EXPORT OnTheGoScreen {
public:
    OnTheGoScreen() = delete;
    static QUrl route();
};

class KOLVANE_APP_EXPORT OnTheGoScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QUrl route() const { return OnTheGoScreen::route(); }
};

class KOLVANE_APP_EXPORT OnTheGoModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Whether no page covers this one (the feed's `visible`).
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool fast READ fast NOTIFY changed)
    Q_PROPERTY(MonitorFeed* feed READ feed CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    // Goal card: caption, name, walk line (may be empty); chips: label, action, index.
    Q_PROPERTY(bool hasGoal READ hasGoal NOTIFY changed)
    Q_PROPERTY(QVariantMap goal READ goalCard NOTIFY changed)
    // Signalled only when the chips change.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsChanged)
    // Location banner: shown, title, subtitle, retry.
    Q_PROPERTY(QVariantMap locationBanner READ locationBanner NOTIFY changed)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY changed)
    // "Live · HH:mm" after a first load, else empty; `spinner` while a first load runs.
    Q_PROPERTY(QString liveText READ liveText NOTIFY changed)
    Q_PROPERTY(bool spinner READ spinner NOTIFY changed)
    // The first boards are awaited: there is a fix and stations to watch, and no load has
    // completed yet; the page shows its loading view.
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    // Empty banner: shown, title, subtitle, icon, color.
    Q_PROPERTY(QVariantMap emptyBanner READ emptyBanner NOTIFY changed)
    // The cards keyed by option (station, line, towards): a card keeps its delegate, and a
    // press on it, while its option stays listed.
    Q_PROPERTY(KeyedRows* options READ optionRows CONSTANT)
    Q_PROPERTY(KeyedRows* alsoNearby READ alsoRows CONSTANT)
    Q_PROPERTY(QString footnote READ footnote NOTIFY changed)
public:
    struct Services {
        DepartureService* departures = nullptr;
        FavoritesStore* favorites = nullptr;
        LocationService* location = nullptr;
        Clock* clock = nullptr;
        std::shared_ptr<const StationRepository> repository;
    };
    // The destination picker; none when dismissed.
    using Picker = std::function<QCoro::Task<std::optional<Place>>(QQuickItem* context)>;

    static constexpr int kInterval = 10'000;
    static constexpr int kStations = 10;
    static constexpr double kMoveMetres = 30;
    static constexpr int kShown = 12;
    static constexpr int kAlso = 6;

    explicit OnTheGoModel(QObject* parent = nullptr);
    ~OnTheGoModel() override;

    // Once: the services (QML: the application scope's, at completion).
    void start(const Services& services);
    void setPicker(Picker picker) { m_picker = std::move(picker); }

    void classBegin() override {}
    void componentComplete() override;

    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool fast() const { return m_fast; }
    MonitorFeed* feed() const { return m_feed; }
    const QList<NearbyStation>& watched() const { return m_nearby; }
    const std::optional<Place>& goalPlace() const { return m_goal; }

    QVariantMap texts() const;
    bool hasGoal() const { return m_goal.has_value(); }
    QVariantMap goalCard() const;
    QVariantList chips() const { return m_chips; }
    QVariantMap locationBanner() const;
    QString sectionTitle() const;
    QString liveText() const;
    bool spinner() const;
    bool waiting() const;
    QVariantMap emptyBanner() const;
    QVariantList optionCards() const { return m_cards; }
    QVariantList alsoNearbyCards() const { return m_also; }
    KeyedRows* optionRows() const { return m_optionRows; }
    KeyedRows* alsoRows() const { return m_alsoRows; }
    // The time the last recompute chose and counted at.
    QDateTime now() const { return m_now; }
    QString footnote() const;
    // What the last recompute showed, in order.
    const QList<GoOption>& shownOptions() const { return m_shownOptions; }
    const QList<GoOption>& alsoOptions() const { return m_alsoOptions; }

    Q_INVOKABLE void toggleHurry();
    // A chip of the goal card: home, work or a favourite station (by its index in chips).
    Q_INVOKABLE void chooseChip(int index);
    Q_INVOKABLE void clearGoal();
    // The picker; a place without coordinates is refused with a snack.
    QCoro::Task<> chooseGoal(QQuickItem* context);
    Q_INVOKABLE void chooseGoalFrom(QQuickItem* context) { (void)chooseGoal(context); }
    Q_INVOKABLE void retryLocation();
    // A forced reload (pull to refresh); the spinner follows the feed's loading flag.
    Q_INVOKABLE void refresh();

    // The card values of one option at time `now`.
    static QVariantMap card(const GoOption& option, const QDateTime& now);

    // What one recompute shows: the listed options and their cards, and the next moment a
    // card turns to "now". `now` is the one time all of it is worked out at: the given time,
    // or the newest board's fetch time when that is later.
    struct View {
        QDateTime now;
        QList<GoOption> shown;
        QList<GoOption> also;
        QVariantList cards;
        QVariantList alsoCards;
        std::optional<QDateTime> wake;
    };
    static View compute(const QList<NearbyStation>& nearby, const QHash<int, StationMonitorPtr>& boards,
                        const std::optional<LatLon>& goal, const std::optional<LatLon>& own, bool fast,
                        const QDateTime& now, const StationRepository& repository);
    // The keys among `shown` that are worth announcing and not yet in `notified`: with a
    // destination the helpful options, else those leaving within 5 minutes of the walk.
    static QSet<QString> freshKeys(const QList<GoOption>& shown, const QSet<QString>& notified, bool withGoal);

signals:
    void changed();
    void shownChanged();
    void chipsChanged();

private:
    void onLocation();
    void recompute();
    void notifyNew(const QList<GoOption>& shown);
    QVariantList chipValues() const;
    std::optional<LatLon> goalPoint() const;
    std::optional<LatLon> ownPosition() const;

    Services m_services;
    bool m_started = false;
    bool m_shown = true;
    QPointer<MonitorFeed> m_feed;
    QList<NearbyStation> m_nearby;
    std::optional<LatLon> m_lastFix;
    std::optional<Place> m_goal;
    bool m_fast = false;
    QSet<QString> m_notified;
    Picker m_picker;
    QList<QMetaObject::Connection> m_connections;

    QList<GoOption> m_shownOptions;
    QList<GoOption> m_alsoOptions;
    QDateTime m_now;
    QVariantList m_cards;
    QVariantList m_also;
    QVariantList m_chips;
    KeyedRows* m_optionRows = nullptr;
    KeyedRows* m_alsoRows = nullptr;
};
