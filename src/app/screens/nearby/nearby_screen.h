#pragma once
// Home tab 0: the stations around the user with their live departures, as a list or on the
// map. The tab owns one 15 s feed over the nearest 8 stations (up to 14 are listed); it
// polls while the tab is selected and not covered, in both modes. Everything the list shows
// is recomputed once per change (feed, location, clock tick in list mode, stores, language),
// on one time base, with one wake-up asked of the clock.

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "api/realtime_parse.h"
#include "app_export.h"
#include "widgets/keyed_list_model.h"
#include "widgets/keyed_rows.h"
#include "models/disruption.h"
#include "models/station.h"
#include "screens/nearby/next_departure_card.h"
#include "services/location_service.h"
#include "utils/geo.h"

class Clock;
class DepartureService;
class DisruptionStore;
class FavoritesStore;
class MonitorFeed;
class ShellController;
class StationRepository;

// The tab's rules, free of services.
class KOLVANE_APP_EXPORT NearbyTab {
public:
    NearbyTab() = delete;
    static constexpr int kTabIndex = 0;
    static constexpr int kListed = 14;
    static constexpr int kWatched = 8;
    static constexpr double kReloadMetres = 60;

    // Whether a position reloads the list: always without an earlier one, else from 60 m on.
    static bool movedEnough(const std::optional<LatLon>& last, const LatLon& now);
    // The ids the feed watches: those of the first 8 entries, in order.
    static QList<int> watched(const QList<NearbyStation>& nearby);

    // One station card of a list.
    struct Entry {
        NearbyStation nearby;
        StationMonitorPtr board;        // none: no board
        std::optional<double> distance;  // only with a live fix
        bool loading = false;
        int rows = 4;
    };
    struct Lists {
        QList<Entry> main;
        QList<Entry> more;
    };
    // The main list holds entries whose board has departures, and, while the feed loads or has
    // never loaded, the watched entries still without a board. Entries from the ninth on are
    // never watched and always go to the more-stations list.
    static Lists split(const QList<NearbyStation>& nearby, const StationBoards& boards, bool feedLoading,
                       bool everLoaded, bool live);

    // Under the section's title while its list has no card, why: no station around, or none
    // of them has departures now. Empty while the list has cards.
    static QString emptyNote(qsizetype mainCount, qsizetype moreCount);

    struct Banner {
        bool shown = false;
        QString title;
        QString subtitle;
        QString action;     // the location banner's button; none: no button
        bool allow = false;  // the button asks for permission (else it opens the settings)
    };
    // Without a live fix and with a settled status other than unknown. Where the desktop has
    // no location settings to open (`settings` false), the banner says what to do instead.
    static Banner locationBanner(LocationStatus status, bool live, const QString& fallbackLabel, bool settings = true);
    // The major disruptions on the lines of the watched stations, in the store's order.
    static Banner disruptionBanner(const QList<Disruption>& major);
    // The lines of the first 8 entries.
    static QSet<QString> watchedLines(const QList<NearbyStation>& nearby);

    // The location pill's text.
    static QString pillText(bool live, const QList<NearbyStation>& nearby);

    // A chip of the strip: kind "onTheGo", "home", "work" or "station".
    struct Chip {
        QString kind;
        QString label;
        Station station;
    };
    static QList<Chip> chips(bool hasHome, bool hasWork, const QList<int>& favorites,
                             const StationRepository& repository);
};

// The cards of one station list, one row per station, keyed by its id.
class KOLVANE_APP_EXPORT NearbyStationList : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from the nearby tab")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { DivaRole = Qt::UserRole + 1, StationRole, BoardRole, DistanceRole, WalkRole, LoadingRole, RowsRole };
    using KeyedListModel::KeyedListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<NearbyTab::Entry>& rows() const { return m_rows; }
    // Moves, inserts, removes and changes rows so that each station keeps its row; a row
    // whose inputs are the same is left alone.
    void update(const QList<NearbyTab::Entry>& rows);

signals:
    void countChanged();

private:
    QList<NearbyTab::Entry> m_rows;
};

class KOLVANE_APP_EXPORT NearbyTabModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Whether no page covers the tab (the feed's `visible`).
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool showMap READ showMap NOTIFY modeChanged)
    Q_PROPERTY(MonitorFeed* feed READ feed NOTIFY servicesChanged)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(double lat READ lat NOTIFY changed)
    Q_PROPERTY(double lon READ lon NOTIFY changed)
    // "locating", "error" or "lists".
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    // The next-departure card's face (NextDepartureCard::Face), empty without one.
    Q_PROPERTY(QVariantMap card READ cardValue NOTIFY changed)
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY changed)
    // Maps of kind, label, station.
    // Keyed by kind and station.
    Q_PROPERTY(KeyedRows* chips READ chipRows CONSTANT)
    // Maps of shown, title, subtitle, action, allow.
    Q_PROPERTY(QVariantMap locationBanner READ locationBannerValue NOTIFY changed)
    Q_PROPERTY(QVariantMap disruptionBanner READ disruptionBannerValue NOTIFY changed)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY changed)
    Q_PROPERTY(bool sectionLoading READ sectionLoading NOTIFY changed)
    // "Live · 08:15", empty before the first load and while loading.
    Q_PROPERTY(QString liveText READ liveText NOTIFY changed)
    // Why the main list has no card, in list mode; empty otherwise.
    Q_PROPERTY(QString emptyNote READ emptyNote NOTIFY changed)
    Q_PROPERTY(NearbyStationList* mainList READ mainList CONSTANT)
    Q_PROPERTY(NearbyStationList* moreList READ moreList CONSTANT)
    // Station id → StationMonitorView for the map.
    Q_PROPERTY(QVariantMap monitors READ monitorValues NOTIFY monitorsChanged)
    // A pull or the refresh key is running (the location start, then the forced load).
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
public:
    struct Services {
        LocationService* location = nullptr;
        DepartureService* departures = nullptr;
        FavoritesStore* favorites = nullptr;
        DisruptionStore* disruptions = nullptr;  // may be missing: no banner
        ShellController* shell = nullptr;
        Clock* clock = nullptr;                  // may be missing: the time source's now
        std::shared_ptr<const StationRepository> repository;
    };

    explicit NearbyTabModel(QObject* parent = nullptr);
    ~NearbyTabModel() override;

    // Once; QML gets them from the application scope when the component is complete. The
    // first location pass follows from the event loop, after the first frame.
    void setServices(const Services& services);

    void classBegin() override {}
    void componentComplete() override;

    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool showMap() const { return m_showMap; }
    MonitorFeed* feed() const { return m_feed; }
    bool live() const;
    double lat() const;
    double lon() const;
    bool locating() const;
    QString content() const;
    QString errorText() const;
    QString pillText() const;
    const std::optional<Reachable>& reachable() const { return m_reachable; }
    QVariantMap cardValue() const { return m_card; }
    bool hasCard() const { return m_reachable.has_value(); }
    QList<NearbyTab::Chip> chips() const;
    QVariantList chipValues() const;
    KeyedRows* chipRows() const { return m_chips; }
    NearbyTab::Banner locationBanner() const;
    QVariantMap locationBannerValue() const;
    NearbyTab::Banner disruptionBanner() const;
    QVariantMap disruptionBannerValue() const;
    QString sectionTitle() const;
    bool sectionLoading() const;
    QString liveText() const;
    QString emptyNote() const;
    NearbyStationList* mainList() const { return m_main; }
    NearbyStationList* moreList() const { return m_more; }
    QVariantMap monitorValues() const;
    bool refreshing() const { return m_pulls > 0; }
    static QVariantMap texts();

    const QList<NearbyStation>& nearby() const { return m_nearby; }
    const std::optional<LatLon>& lastPos() const { return m_lastPos; }
    // How many times the list was recomputed (diagnostics and tests).
    int recomputes() const { return m_recomputes; }

    Q_INVOKABLE void toggleMap();
    // The location pill: a new start of the location service, then a reload of the list.
    Q_INVOKABLE void relocate();
    QCoro::Task<> relocateTask();
    // Pull to refresh and the refresh key: the location, then a forced load.
    Q_INVOKABLE void refresh();
    QCoro::Task<> refreshTask();
    // The error view's retry.
    Q_INVOKABLE void retry();
    // The location banner's button: permission for denied, else the system's settings.
    Q_INVOKABLE void locationAction();
    Q_INVOKABLE void openDisruptions();
    Q_INVOKABLE void followRide() const;
    Q_INVOKABLE void openCardStation() const;

signals:
    void changed();
    // Only with the favourites or the language: a clock tick leaves the strip's chips alone.
    void chipsChanged();
    void textsChanged();
    void modeChanged();
    void shownChanged();
    void servicesChanged();
    void monitorsChanged();
    void refreshingChanged();

private:
    void onLocation();
    void onShell();
    void updateNearby();
    void recompute();
    std::optional<LatLon> liveFix() const;
    QDateTime clockNow() const;

    Services m_services;
    QPointer<LocationService> m_location;
    MonitorFeed* m_feed = nullptr;
    bool m_shown = true;
    bool m_showMap = true;
    bool m_disposed = false;
    QList<NearbyStation> m_nearby;
    std::optional<LatLon> m_lastPos;
    std::optional<Reachable> m_reachable;
    QVariantMap m_card;
    NearbyStationList* m_main = nullptr;
    NearbyStationList* m_more = nullptr;
    KeyedRows* m_chips = nullptr;
    int m_pulls = 0;
    int m_recomputes = 0;
    QList<QMetaObject::Connection> m_connections;
};
