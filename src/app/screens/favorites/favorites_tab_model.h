#pragma once
// The favourites tab: the user's stations with live departures, pinned lines, major
// disruptions on the user's lines, home/work/on-the-go shortcuts, nearby suggestions and
// the guided setup. The tab owns one live feed over the favourite stations; it polls only
// while the tab is selected, not covered by a page and the application is not paused.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "app_export.h"
#include "widgets/keyed_rows.h"
#include "models/disruption.h"
#include "models/station.h"
#include "utils/geo.h"

class DepartureService;
class Clock;
class DisruptionStore;
class FavoritesStore;
class LocationService;
#include "services/monitor_feed.h"
class ShellController;
class StationRepository;

// The tab's rules, free of services.
class KOLVANE_APP_EXPORT FavoritesTab {
public:
    FavoritesTab() = delete;
    static constexpr int kTiles = 3;           // disruption tiles before "N more"
    static constexpr int kNearbyLimit = 3;     // nearby suggestions
    static constexpr double kNearMetres = 1500;  // distance shown up to here, inclusive
    static constexpr int kDirectionRows = 3;

    // The favourites the repository knows, in the user's order.
    static QList<Station> shownStations(const QList<int>& favorites, const StationRepository& repository);
    // First disruption per line wins, walking `major` in its order.
    static QHash<QString, Disruption> lineAlerts(const QList<Disruption>& major);
    // Distance to a favourite, only from a live fix and only up to kNearMetres.
    static std::optional<double> nearDistance(const Station& station, const std::optional<LatLon>& fix);
    // "2 more on your lines"; empty for kTiles or fewer.
    static QString moreText(qsizetype count);

    // Which parts the tab shows, top to bottom.
    struct Sections {
        bool setupCard = false;
        bool quickActions = false;
        bool myLines = false;        // header with "Edit" and the pinned lines strip
        bool onMyLines = false;
        bool nearHeader = false;     // "Near you" (nothing set up only)
        bool nearbyCard = false;
        bool myStations = false;     // header, rows, add button, home and settings card
        bool myStationsEdit = false;
    };
    static Sections sections(bool nothingSetUp, qsizetype stations, qsizetype nearby, qsizetype onMyLines);

    // A row of the add sheet; `action` names what a tap does ("station", "line", "pickHome",
    // "pickWork").
    struct AddRow {
        QString icon;
        QString title;
        QString subtitle;
        QString action;
    };
    // Saving a station and pinning a line always; setting home and work only while that
    // place is not saved.
    static QList<AddRow> addRows(bool hasHome, bool hasWork);
};

class KOLVANE_APP_EXPORT FavoritesTabModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Whether no page covers the tab (the feed's `visible`).
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(MonitorFeed* feed READ feed NOTIFY servicesChanged)
    Q_PROPERTY(QObject* favorites READ favoritesObject NOTIFY servicesChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY servicesChanged)

    Q_PROPERTY(bool nothingSetUp READ nothingSetUp NOTIFY changed)
    // One map per shown favourite: station, diva, key, distance and walkMinutes (undefined
    // without a near live fix).
    // Each list below is keyed (stations by their row key, notices by name, nearby stations by
    // id, panels by their place or icon): a change keeps the delegates of the rows that stay.
    Q_PROPERTY(KeyedRows* stations READ stationList CONSTANT)
    // Disruption gadgets: the first three on the user's lines.
    Q_PROPERTY(KeyedRows* onMyLines READ onMyLinesList CONSTANT)
    Q_PROPERTY(QString moreOnMyLines READ moreOnMyLines NOTIFY changed)
    // Line name → Disruption, for the pinned lines strip.
    Q_PROPERTY(QVariantMap lineAlerts READ lineAlertValues NOTIFY changed)
    // NearbyStation gadgets.
    Q_PROPERTY(KeyedRows* nearby READ nearbyList CONSTANT)
    Q_PROPERTY(QVariantMap sections READ sectionValues NOTIFY changed)
    Q_PROPERTY(bool hasHome READ hasHome NOTIFY changed)
    Q_PROPERTY(bool hasWork READ hasWork NOTIFY changed)
    // Setup card, quick actions, home and work rows (see FavoritesPanels).
    Q_PROPERTY(QString setupCount READ setupCount NOTIFY changed)
    Q_PROPERTY(KeyedRows* setupSteps READ setupStepList CONSTANT)
    Q_PROPERTY(KeyedRows* quickActions READ quickActionList CONSTANT)
    Q_PROPERTY(KeyedRows* placeRows READ placeRowList CONSTANT)
    // Fixed texts by name.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    struct Services {
        FavoritesStore* favorites = nullptr;
        LocationService* location = nullptr;
        DisruptionStore* disruptions = nullptr;  // may be missing: no disruptions
        DepartureService* departures = nullptr;
        ShellController* shell = nullptr;
        std::shared_ptr<const StationRepository> repository;
        Clock* clock = nullptr;  // may be missing: the time source's time
    };
    static constexpr int kTabIndex = 3;

    explicit FavoritesTabModel(QObject* parent = nullptr);
    ~FavoritesTabModel() override;

    // Once; QML gets them from the application scope when the component is complete.
    void setServices(const Services& services);

    void classBegin() override {}
    void componentComplete() override;

    bool shown() const { return m_shown; }
    void setShown(bool shown);
    MonitorFeed* feed() const { return m_feed; }
    QObject* favoritesObject() const;
    bool ready() const { return m_feed != nullptr; }

    bool nothingSetUp() const;
    QList<Station> stations() const;
    QVariantList stationRows() const;
    QList<Disruption> disruptionsOnMyLines() const;
    QVariantList onMyLines() const;
    QString moreOnMyLines() const;
    QHash<QString, Disruption> lineAlerts() const;
    QVariantMap lineAlertValues() const;
    QList<NearbyStation> nearby() const;
    QVariantList nearbyValues() const;
    FavoritesTab::Sections currentSections() const;
    QVariantMap sectionValues() const;
    bool hasHome() const;
    bool hasWork() const;
    QString setupCount() const;
    QVariantList setupSteps() const;
    QVariantList quickActions() const;
    QVariantList placeRows() const;
    KeyedRows* stationList() const { return m_stationRows; }
    KeyedRows* onMyLinesList() const { return m_onMyLinesRows; }
    KeyedRows* nearbyList() const { return m_nearbyRows; }
    KeyedRows* setupStepList() const { return m_setupRows; }
    KeyedRows* quickActionList() const { return m_quickRows; }
    KeyedRows* placeRowList() const { return m_placeRows; }
    static QVariantMap texts();

    // Pull to refresh and the refresh key: a forced, visible load.
    Q_INVOKABLE void refresh();
    // The swipe and the editor's remove: removes with an undo at the old index.
    Q_INVOKABLE void removeFavorite(int diva);
    // Appends a favourite; nothing when it is one already.
    Q_INVOKABLE void addFavorite(int diva);
    Q_INVOKABLE void clearHome();
    Q_INVOKABLE void clearWork();
    // The board of a favourite for its card (undefined while there is none).
    Q_INVOKABLE QVariant board(int diva) const;
    // The add sheet's rows (maps of icon, title, subtitle, action) for the places saved now;
    // the sheet asks once as it opens.
    Q_INVOKABLE QVariantList addSheetRows() const;
    Q_INVOKABLE void goToTab(int index);

signals:
    void changed();
    void shownChanged();
    void servicesChanged();

private:
    void sync();
    void syncRows();
    void onShell();
    std::optional<LatLon> liveFix() const;
    // The tab's time: the clock's, never before the boards shown. Which notices are active
    // is decided at it, as the cards' countdowns are.
    QDateTime now() const;
    QStringList activeMajors() const;

    Services m_services;
    QPointer<FavoritesStore> m_store;
    MonitorFeed* m_feed = nullptr;
    bool m_shown = true;
    KeyedRows* m_stationRows = nullptr;
    KeyedRows* m_onMyLinesRows = nullptr;
    KeyedRows* m_nearbyRows = nullptr;
    KeyedRows* m_setupRows = nullptr;
    KeyedRows* m_quickRows = nullptr;
    KeyedRows* m_placeRows = nullptr;
    QStringList m_shownMajors;  // the active notices when the rows were last synced
    QList<QMetaObject::Connection> m_connections;
};
