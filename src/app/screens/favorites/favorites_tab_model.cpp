/*
 * Turns favourites, position, disruptions and live boards into the rows, flags and texts of the
 * tab. The FavoritesTab rules work on plain values; the model collects those values from the
 * services and hands them over. setServices wires the services up once, and their changes lead to
 * `changed`, whose first listener, syncRows, refills the keyed lists before others read them. Rows
 * and flags are computed anew on each read. Polling runs beside this: sync gives the feed its
 * stations, while onShell and setShown tell it whether the tab is in view.
 */
#include "screens/favorites/favorites_tab_model.h"

#include <QSet>
#include <QTimer>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "screens/favorites/favorites_editor_model.h"
#include "screens/favorites/favorites_panels.h"
#include "screens/favorites/favorites_scope.h"
#include "services/disruption_store.h"
#include "utils/format.h"
#include "utils/time_source.h"
#include "services/favorites_store.h"
#include "services/clock.h"
#include "services/location_service.h"
#include "services/monitor_feed.h"
#include "services/shell_controller.h"
#include "widgets/snack_host.h"

// ---- rules

QList<Station> FavoritesTab::shownStations(const QList<int>& favorites, const StationRepository& repository) {
    // An id the repository does not know is skipped here but stays in the store, so this list can
    // be shorter than the stored favourites.
    QList<Station> out;
    for (int diva : favorites)
        if (const Station* s = repository.byDiva(diva)) out.append(*s);
    return out;
}

QHash<QString, Disruption> FavoritesTab::lineAlerts(const QList<Disruption>& major) {
    QHash<QString, Disruption> out;
    for (const Disruption& d : major)
        for (const QString& line : d.lines)
            if (!out.contains(line)) out.insert(line, d);
    return out;
}

// No fix and too far away give the same empty result. A station at exactly 1500 m still gets its
// distance, as the test is strictly greater.
std::optional<double> FavoritesTab::nearDistance(const Station& station, const std::optional<LatLon>& fix) {
    if (!fix) return std::nullopt;
    const double metres = station.distanceTo(fix->lat, fix->lon);
    if (metres > kNearMetres) return std::nullopt;
    return metres;
}

// Expects the full number of disruptions, not the number of tiles shown: 5 gives "2 more on your
// lines", 3 gives an empty string.
QString FavoritesTab::moreText(qsizetype count) {
    if (count <= kTiles) return {};
    return QString::number(count - kTiles) +
           pick(QStringLiteral(" more on your lines"), QStringLiteral(" weitere auf deinen Linien"));
}

FavoritesTab::Sections FavoritesTab::sections(bool nothingSetUp, qsizetype stations, qsizetype nearby,
                                              qsizetype onMyLines) {
    Sections s;
    s.onMyLines = onMyLines > 0;
    // With nothing set up the function returns early, so quick actions, pinned lines and stations
    // keep their false defaults. `onMyLines` is set before this branch because it depends on its
    // count alone.
    if (nothingSetUp) {
        s.setupCard = true;
        s.nearHeader = nearby > 0;
        s.nearbyCard = nearby > 0;
        return s;
    }
    s.quickActions = true;
    s.myLines = true;
    s.myStations = true;
    // A user with a pinned line but no station sees the stations section without its edit button.
    s.myStationsEdit = stations > 0;
    // The card can show here without the "Near you" header: one pinned line, no station and 3
    // nearby stations give `nearbyCard` true and `nearHeader` false.
    s.nearbyCard = nearby > 0;
    return s;
}

QList<FavoritesTab::AddRow> FavoritesTab::addRows(bool hasHome, bool hasWork) {
    // The literals contain umlauts and typographic quotes, so they have to be decoded as UTF-8
    // before pick chooses one.
    auto t = [](const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); };
    QList<AddRow> rows{
        {QStringLiteral("star_outline"), t("Save station", "Station merken"),
         t("With live departures on this page", "Mit Live-Abfahrten auf dieser Seite"), QStringLiteral("station")},
        {QStringLiteral("linear_scale"), t("Pin a line", "Linie anheften"),
         t("See it live with one tap", "Mit einem Tipp live sehen"), QStringLiteral("line")},
    };
    // Home and work are appended after the two fixed rows, giving two to four rows: with home
    // saved and work not, the list is station, line, work.
    if (!hasHome)
        rows.append({QStringLiteral("home"), t("Set home", "Zuhause festlegen"),
                     t("For “Go home” with one tap", "Für „Nach Hause“ mit einem Tipp"), QStringLiteral("pickHome")});
    if (!hasWork)
        rows.append({QStringLiteral("work_outline"), t("Set work", "Arbeit festlegen"),
                     t("For “Go to work” with one tap", "Für „Zur Arbeit“ mit einem Tipp"), QStringLiteral("pickWork")});
    return rows;
}

// ---- model

FavoritesTabModel::FavoritesTabModel(QObject* parent)
    : QObject(parent),
      m_stationRows(new KeyedRows(this)),
      m_onMyLinesRows(new KeyedRows(this)),
      m_nearbyRows(new KeyedRows(this)),
      m_setupRows(new KeyedRows(this)),
      m_quickRows(new KeyedRows(this)),
      m_placeRows(new KeyedRows(this)) {
    // Connected first: the lists are up to date before anything else hears of the change.
    connect(this, &FavoritesTabModel::changed, this, &FavoritesTabModel::syncRows);
    // Row titles and button texts are translated when the rows are built, so a language switch has
    // to rebuild them like any other change.
    connect(Language::instance(), &Language::changed, this, &FavoritesTabModel::changed);
    // Fills the lists before there are services. The getters cope with null services, so the
    // setup, quick action and place rows already exist in their unsaved form.
    syncRows();
}

void FavoritesTabModel::syncRows() {
    // Recorded together with the rows, so the clock handler compares against what is on screen and
    // not against an earlier tick.
    m_shownMajors = activeMajors();
    // The second argument names the field that identifies a row. It has to be unique within its
    // list and stay the same across updates, otherwise delegates are not kept.
    m_stationRows->setSource(stationRows(), QStringLiteral("key"));
    m_onMyLinesRows->setSource(onMyLines(), QStringLiteral("name"));
    m_nearbyRows->setSource(nearbyValues(), QStringLiteral("diva"));
    m_setupRows->setSource(setupSteps(), QStringLiteral("icon"));
    m_quickRows->setSource(quickActions(), QStringLiteral("icon"));
    m_placeRows->setSource(placeRows(), QStringLiteral("which"));
}

FavoritesTabModel::~FavoritesTabModel() {
    // The base class would disconnect too, but only after this class's members are gone. Doing it
    // first keeps a store or clock signal from running a handler on a half-destroyed model. The
    // feed is a child object and is deleted later by QObject.
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
    if (m_feed) m_feed->dispose();
}

// The feed marks the setup as done. A call without a store or a departure service keeps what it
// was given but makes no feed, so `ready` stays false and a later call can still complete the
// setup.
void FavoritesTabModel::setServices(const Services& services) {
    if (m_feed) return;  // once
    m_services = services;
    m_store = services.favorites;
    if (!m_store || !services.departures) return;
    m_feed = new MonitorFeed(services.departures, MonitorFeed::kDefaultInterval, this);
    // QML may have set `shown` before the feed existed, when setShown could only remember it; the
    // remembered value is handed over here.
    m_feed->setVisible(m_shown);
    // The feed gets the new station list before `changed` goes out, so listeners that then ask for
    // a board meet a feed that already knows the favourites.
    m_connections << connect(m_store, &FavoritesStore::changed, this, [this] {
        sync();
        emit changed();
    });
    if (services.location) m_connections << connect(services.location, &LocationService::changed, this, &FavoritesTabModel::changed);
    if (services.disruptions) m_connections << connect(services.disruptions, &DisruptionStore::changed, this, &FavoritesTabModel::changed);
    // The selected tab affects polling but none of the rows, so this goes to onShell and does not
    // emit `changed`.
    if (services.shell) m_connections << connect(services.shell, &ShellController::indexChanged, this, &FavoritesTabModel::onShell);
    // A notice that begins or ends between two of the store's loads changes the tab at a tick.
    if (services.clock)
        m_connections << connect(services.clock, &Clock::ticked, this, [this] {
            // Emitting on every tick would rebuild all six lists each time. Comparing the active
            // names first limits that to ticks at which a notice begins or ends.
            if (activeMajors() != m_shownMajors) emit changed();
        });
    // indexChanged reports later switches only, so the current index has to be read once by hand.
    onShell();
    // The first stations go to the feed once the first frame is up.
    QTimer::singleShot(0, this, &FavoritesTabModel::sync);
    emit servicesChanged();
    emit changed();
}

void FavoritesTabModel::componentComplete() {
    // Services handed over through setServices before completion take precedence; the application
    // scope is not consulted then.
    if (m_feed) return;
    const FavoritesScope scope = FavoritesScope::fromApp();
    // The list is matched by position, so its order has to follow the members of Services, which
    // is also their order in FavoritesScope.
    setServices({scope.favorites, scope.location, scope.disruptions, scope.departures, scope.shell, scope.repository,
                 scope.clock});
}

// Passes on the stored ids as they are, including ones the repository does not know and stations()
// leaves out.
void FavoritesTabModel::sync() {
    if (m_feed && m_store) m_feed->setStations(m_store->favorites());
}

void FavoritesTabModel::onShell() {
    // Without a shell the tab counts as not selected, so the feed stays inactive.
    if (m_feed) m_feed->setActive(m_services.shell && m_services.shell->index() == kTabIndex);
}

void FavoritesTabModel::setShown(bool shown) {
    // Writing the same value again neither touches the feed nor notifies, which keeps repeated QML
    // binding updates quiet.
    if (m_shown == shown) return;
    m_shown = shown;
    if (m_feed) m_feed->setVisible(shown);
    emit shownChanged();
}

// `m_store` is a QPointer and becomes null when the store is deleted, unlike the raw pointer in
// `m_services`. Code in this class should reach the store through it.
QObject* FavoritesTabModel::favoritesObject() const { return m_store.data(); }

std::optional<LatLon> FavoritesTabModel::liveFix() const {
    return m_services.location ? m_services.location->position() : std::nullopt;
}

QList<Station> FavoritesTabModel::stations() const {
    if (!m_store || !m_services.repository) return {};
    return FavoritesTab::shownStations(m_store->favorites(), *m_services.repository);
}

// Judged by the stations shown, not by the ids stored: favourites the repository does not know,
// with no pinned line, still count as nothing set up. A saved home or work place does not end this
// state either.
bool FavoritesTabModel::nothingSetUp() const {
    return stations().isEmpty() && (!m_store || m_store->pinnedLines().isEmpty());
}

QVariantList FavoritesTabModel::stationRows() const {
    QVariantList out;
    // Read once, so the distances of all rows refer to the same position.
    const auto fix = liveFix();
    for (const Station& s : stations()) {
        const auto metres = FavoritesTab::nearDistance(s, fix);
        // Distance and walking time start as invalid variants, so every row has the same keys and
        // QML reads undefined where there is no near fix.
        QVariantMap row{{QStringLiteral("station"), QVariant::fromValue(s)},
                        {QStringLiteral("diva"), s.diva},
                        {QStringLiteral("key"), QStringLiteral("fav-") + QString::number(s.diva)},
                        {QStringLiteral("distance"), QVariant()},
                        {QStringLiteral("walkMinutes"), QVariant()}};
        if (metres) {
            row[QStringLiteral("distance")] = *metres;
            // The temporary NearbyStation is there to reuse its walking time rule, so favourites
            // and nearby suggestions give the same minutes for the same distance.
            row[QStringLiteral("walkMinutes")] = NearbyStation{s, *metres}.walkMinutes();
        }
        out.append(row);
    }
    return out;
}

// The disruption queries and the tick comparison in this class take their time from here, so they
// agree on which notices are active. If the clock says 12:00:00 and the boards were updated at
// 12:00:10, the later time applies.
QDateTime FavoritesTabModel::now() const {
    const QDateTime clock = m_services.clock ? m_services.clock->now() : timeSource().now();
    return m_feed ? notBefore(clock, {std::optional<QDateTime>(m_feed->updatedAt())}) : clock;
}

// The result is compared as a list, so a different order of the same names also counts as a
// change.
QStringList FavoritesTabModel::activeMajors() const {
    QStringList out;
    if (m_services.disruptions)
        for (const Disruption& d : m_services.disruptions->majorAt(now())) out << d.name;
    return out;
}

// Returns the whole list, uncut. Tiles, the "more" text and the section flag derive from it, so
// with 5 disruptions onMyLines() gives the first 3 and moreOnMyLines() reports 2. The repository
// is required because the store needs it to work out the user's lines.
QList<Disruption> FavoritesTabModel::disruptionsOnMyLines() const {
    if (!m_store || !m_services.disruptions || !m_services.repository) return {};
    const QStringList mine = m_store->myLines(*m_services.repository);
    return m_services.disruptions->majorFor(QSet<QString>(mine.cbegin(), mine.cend()), now());
}

QVariantList FavoritesTabModel::onMyLines() const {
    QVariantList out;
    for (const Disruption& d : disruptionsOnMyLines().mid(0, FavoritesTab::kTiles)) out.append(QVariant::fromValue(d));
    return out;
}

QString FavoritesTabModel::moreOnMyLines() const { return FavoritesTab::moreText(disruptionsOnMyLines().size()); }

QHash<QString, Disruption> FavoritesTabModel::lineAlerts() const {
    if (!m_services.disruptions) return {};
    return FavoritesTab::lineAlerts(m_services.disruptions->majorAt(now()));
}

// Repacks the hash as a variant map, which QML can read by line name.
QVariantMap FavoritesTabModel::lineAlertValues() const {
    QVariantMap out;
    const auto alerts = lineAlerts();
    for (auto it = alerts.cbegin(); it != alerts.cend(); ++it) out.insert(it.key(), QVariant::fromValue(it.value()));
    return out;
}

QList<NearbyStation> FavoritesTabModel::nearby() const {
    const auto fix = liveFix();
    // Suggestions are for a tab without stations: one shown favourite ends them, while a pinned
    // line alone does not.
    if (!fix || !m_services.repository || !stations().isEmpty()) return {};
    return m_services.repository->nearby(FavoritesTab::kNearbyLimit, fix->lat, fix->lon);
}

QVariantList FavoritesTabModel::nearbyValues() const {
    QVariantList out;
    for (const NearbyStation& n : nearby()) {
        out.append(QVariantMap{{QStringLiteral("station"), QVariant::fromValue(n.station)},
                               {QStringLiteral("diva"), n.station.diva},
                               {QStringLiteral("name"), n.station.name},
                               {QStringLiteral("lines"), n.station.lines},
                               {QStringLiteral("title"), n.station.name + QStringLiteral(" · ") + ::distance(n.distance)}});
    }
    return out;
}

FavoritesTab::Sections FavoritesTabModel::currentSections() const {
    // The station count is that of the stations shown and the disruption count is the uncut one,
    // matching what the lists are built from.
    return FavoritesTab::sections(nothingSetUp(), stations().size(), nearby().size(), disruptionsOnMyLines().size());
}

// A flag added to Sections reaches QML only once it has an entry here.
QVariantMap FavoritesTabModel::sectionValues() const {
    const auto s = currentSections();
    return {{QStringLiteral("setupCard"), s.setupCard},   {QStringLiteral("quickActions"), s.quickActions},
            {QStringLiteral("myLines"), s.myLines},       {QStringLiteral("onMyLines"), s.onMyLines},
            {QStringLiteral("nearHeader"), s.nearHeader}, {QStringLiteral("nearbyCard"), s.nearbyCard},
            {QStringLiteral("myStations"), s.myStations}, {QStringLiteral("myStationsEdit"), s.myStationsEdit}};
}

bool FavoritesTabModel::hasHome() const { return m_store && m_store->home().has_value(); }
bool FavoritesTabModel::hasWork() const { return m_store && m_store->work().has_value(); }

QString FavoritesTabModel::setupCount() const { return FavoritesPanels::setupCount(hasHome(), hasWork()); }
QVariantList FavoritesTabModel::setupSteps() const { return FavoritesPanels::setupSteps(hasHome(), hasWork()); }

QVariantList FavoritesTabModel::quickActions() const {
    // Without a store the panels still get their full rows, with both places unsaved, rather than
    // an empty list.
    if (!m_store) return FavoritesPanels::quickActions(std::nullopt, std::nullopt);
    return FavoritesPanels::quickActions(m_store->home(), m_store->work());
}

QVariantList FavoritesTabModel::placeRows() const {
    if (!m_store) return FavoritesPanels::placeRows(std::nullopt, std::nullopt);
    return FavoritesPanels::placeRows(m_store->home(), m_store->work());
}

// The keys are what QML looks up, so a renamed key reads as undefined there. The property notifies
// through `changed`, which a language switch also emits, so bound texts are read again in the new
// language.
QVariantMap FavoritesTabModel::texts() {
    auto t = [](const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); };
    return {
        {QStringLiteral("title"), t("Favorites", "Favoriten")},
        {QStringLiteral("add"), t("Add a station or line", "Station oder Linie hinzufügen")},
        {QStringLiteral("settings"), t("Settings", "Einstellungen")},
        {QStringLiteral("myLines"), t("My lines", "Meine Linien")},
        {QStringLiteral("edit"), t("Edit", "Bearbeiten")},
        {QStringLiteral("onMyLines"), t("On my lines", "Auf meinen Linien")},
        {QStringLiteral("allDisruptions"), t("All disruptions", "Alle Störungen")},
        {QStringLiteral("nearYou"), t("Near you", "In deiner Nähe")},
        {QStringLiteral("myStations"), t("My stations", "Meine Stationen")},
        {QStringLiteral("addStation"), t("Add station", "Station hinzufügen")},
        {QStringLiteral("addFavorite"), t("Add favorite", "Favorit hinzufügen")},
        {QStringLiteral("save"), t("Save", "Merken")},
        {QStringLiteral("change"), t("Change", "Ändern")},
        {QStringLiteral("setupTitle"), t("Set up your public transport", "Richte dir deine Kolvas ein")},
        {QStringLiteral("setupText"), t("Then you’ll see departures and disruptions that affect you here.",
                                        "Dann siehst du hier Abfahrten und Störungen, die dich betreffen.")},
        {QStringLiteral("settingsSubtitle"), t("Widgets, Live Activity, appearance", "Widgets, Live-Aktivität, Darstellung")},
        {QStringLiteral("homePick"), t("Choose your home stop", "Haltestelle für Zuhause wählen")},
        {QStringLiteral("workPick"), t("Choose your work stop", "Haltestelle für die Arbeit wählen")},
        {QStringLiteral("refresh"), t("Refresh", "Aktualisieren")},
    };
}

// A plain list rather than keyed rows: syncRows does not maintain it, so a sheet that is already
// open keeps the rows it was given.
QVariantList FavoritesTabModel::addSheetRows() const {
    QVariantList out;
    for (const FavoritesTab::AddRow& row : FavoritesTab::addRows(hasHome(), hasWork()))
        out.append(QVariantMap{{QStringLiteral("icon"), row.icon},
                               {QStringLiteral("title"), row.title},
                               {QStringLiteral("subtitle"), row.subtitle},
                               {QStringLiteral("action"), row.action}});
    return out;
}

void FavoritesTabModel::refresh() {
    if (m_feed) m_feed->reload();
}

void FavoritesTabModel::removeFavorite(int diva) {
    if (!m_store || !m_services.repository) return;
    // The removal takes a Station, so the id is resolved first and an unknown one is ignored. No
    // signal is sent from here; the rows follow when the store reports its change.
    if (const Station* s = m_services.repository->byDiva(diva)) removeFavoriteStation(m_store, *s);
}

void FavoritesTabModel::addFavorite(int diva) {
    // Zero and negative ids are dropped before they reach the store.
    if (m_store && diva > 0) m_store->addFavorite(diva);
}

void FavoritesTabModel::clearHome() {
    // An empty optional stands for "not saved". Once the store reports the change, the home row,
    // tile and setup step return to their unsaved form.
    if (m_store) m_store->setHome(std::nullopt);
}

void FavoritesTabModel::clearWork() {
    if (m_store) m_store->setWork(std::nullopt);
}

QVariant FavoritesTabModel::board(int diva) const {
    if (!m_feed) return {};
    // Boards are looked up in the feed by id and are not part of the keyed rows, so syncRows does
    // not carry new departures to the cards.
    const StationMonitorPtr monitor = m_feed->monitor(diva);
    return monitor ? QVariant::fromValue(StationMonitorView(monitor)) : QVariant();
}

void FavoritesTabModel::goToTab(int index) {
    // If this changes the shell's index, indexChanged comes back to onShell, which switches the
    // feed on or off.
    if (m_services.shell) m_services.shell->go(index);
}

