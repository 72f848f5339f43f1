/*
 * Decides what the nearby tab shows and when it is worked out again. The first part is a set of
 * pure rules that turn stations, boards and statuses into lists, banners and chips. The model
 * feeds them from the services: a location pass loads the stations and hands their ids to the
 * feed, and each pass, feed change or list-mode clock tick leads to recompute(), which rebuilds
 * the card and both lists before it emits changed. Banners, pill and notes are not stored but
 * worked out when read, so that signal is what refreshes them. Setting the services comes first,
 * since it creates the feed and the connections.
 */
#include "screens/nearby/nearby_screen.h"

#include <QSet>
#include <QTimer>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "services/clock.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/monitor_feed.h"
#include "services/shell_controller.h"
#include "utils/format.h"
#include "utils/time_source.h"

namespace {
// Both texts are decoded as UTF-8 because they carry umlauts, dashes and quotation marks.
QString t(const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); }
}  // namespace

// ---- rules

bool NearbyTab::movedEnough(const std::optional<LatLon>& last, const LatLon& now) {
    if (!last) return true;
    // The negated comparison also counts a distance that is not a number as moved, so the list
    // reloads rather than sticks. At 59.9 m the list stays, at exactly 60 m it reloads.
    return !(haversine(last->lat, last->lon, now.lat, now.lon) < kReloadMetres);
}

// With 14 stations this gives 8 ids, with 5 it gives 5. watchedLines() and split() use the same
// cut-off, so the feed, the banner and the lists agree on which stations are watched.
QList<int> NearbyTab::watched(const QList<NearbyStation>& nearby) {
    QList<int> ids;
    for (qsizetype i = 0; i < nearby.size() && i < kWatched; ++i) ids << nearby.at(i).station.diva;
    return ids;
}

// Keeps the incoming order within both lists. With 10 stations, no boards and a feed that has
// never loaded, entries 0 to 7 go to the main list and 8 and 9 to the other. After a load that
// brought a board with departures for entry 2 alone, only that one stays in the main list.
NearbyTab::Lists NearbyTab::split(const QList<NearbyStation>& nearby, const StationBoards& boards, bool feedLoading,
                                  bool everLoaded, bool live) {
    Lists out;
    for (qsizetype i = 0; i < nearby.size(); ++i) {
        const NearbyStation& n = nearby.at(i);
        const bool watchedHere = i < kWatched;
        Entry e;
        e.nearby = n;
        // An id without a board yields null here, which the choice of list below treats
        // differently from a board that is present but empty.
        e.board = watchedHere ? boards.value(n.station.diva) : nullptr;
        // Without a live fix the distance would be measured from a fallback position, so it is
        // left unset.
        if (live) e.distance = n.distance;
        e.loading = feedLoading && watchedHere;
        // An existing board decides alone: an empty one sends the station to the second list even
        // while the feed loads. Only a missing board falls back to the loading state, which keeps
        // placeholders in the main list until the first result.
        const bool main = e.board ? !e.board->isEmpty() : watchedHere && (feedLoading || !everLoaded);
        QList<Entry>& list = main ? out.main : out.more;
        // Must run before the append: the list is still empty for its first card, which gets 5
        // rows, while later cards get 4. Each list has its own first card.
        e.rows = list.isEmpty() ? 5 : 4;
        list.append(e);
    }
    return out;
}

NearbyTab::Banner NearbyTab::locationBanner(LocationStatus status, bool live, const QString& fallbackLabel,
                                            bool settings) {
    Banner b;
    // While the status is still open the banner stays hidden, so it does not flash up before the
    // first answer.
    if (live || status == LocationStatus::loading || status == LocationStatus::unknown) return b;
    b.shown = true;
    b.title = t("Location unavailable – showing ", "Standort nicht verfügbar – zeige ") + fallbackLabel;
    // Denied wins over `settings`: the button then asks for permission even where settings could
    // be opened. locationAction() relies on this flag to choose between the two.
    b.allow = status == LocationStatus::denied;
    if (b.allow) {
        b.action = t("Allow", "Erlauben");
    } else if (settings) {
        b.action = t("Settings", "Einstellungen");
    } else {
        // The location pill, which asks for the position again, says "No location" then.
        b.subtitle = t("Turn on location services in this computer's settings, then tap “%1”.",
                       "Schalte die Ortungsdienste in den Einstellungen dieses Computers ein und tippe dann auf „%1“.")
                         .arg(pillText(false, {}));
    }
    return b;
}

NearbyTab::Banner NearbyTab::disruptionBanner(const QList<Disruption>& major) {
    Banner b;
    if (major.isEmpty()) return b;
    b.shown = true;
    // A single disruption has room for its own title and start time; from two on, only the count
    // and the lines are shown.
    if (major.size() == 1) {
        const Disruption& d = major.constFirst();
        b.title = d.title;
        QStringList parts{t("Service disruption", "Betriebsstörung")};
        if (d.start.isValid()) parts << t("since ", "seit ") + hm(d.start);
        b.subtitle = parts.join(QStringLiteral(" · "));
        return b;
    }
    b.title = QString::number(major.size()) +
              t(" disruptions on lines near you", " Störungen auf Linien in deiner Nähe");
    QStringList each;
    // Lines of one disruption are joined by a slash, disruptions by a comma: {U1, U2} and {13A}
    // give "U1/U2, 13A".
    for (const Disruption& d : major) each << d.lines.join(QLatin1Char('/'));
    b.subtitle = each.join(QStringLiteral(", "));
    return b;
}

QSet<QString> NearbyTab::watchedLines(const QList<NearbyStation>& nearby) {
    QSet<QString> lines;
    for (qsizetype i = 0; i < nearby.size() && i < kWatched; ++i)
        for (const QString& l : nearby.at(i).station.lines) lines.insert(l);
    return lines;
}

// Names the first station of the list. A live fix with an empty list still reads as no location.
QString NearbyTab::pillText(bool live, const QList<NearbyStation>& nearby) {
    if (!live || nearby.isEmpty()) return t("No location", "Kein Standort");
    return nearby.constFirst().station.name;
}

QString NearbyTab::emptyNote(qsizetype mainCount, qsizetype moreCount) {
    if (mainCount > 0) return {};
    if (moreCount > 0) return t("No departures right now at the nearest stations.", "Gerade keine Abfahrten an den nächsten Stationen.");
    return t("No stations nearby.", "Keine Stationen in der Nähe.");
}

QList<NearbyTab::Chip> NearbyTab::chips(bool hasHome, bool hasWork, const QList<int>& favorites,
                                        const StationRepository& repository) {
    QList<Chip> out{{QStringLiteral("onTheGo"), t("On the go", "Unterwegs"), {}}};
    if (hasHome) out.append({QStringLiteral("home"), t("Go home", "Nach Hause"), {}});
    if (hasWork) out.append({QStringLiteral("work"), t("Go to work", "Zur Arbeit"), {}});
    // A favourite whose id the repository does not know is left out, so the strip can hold fewer
    // chips than there are favourites.
    for (int diva : favorites)
        if (const Station* s = repository.byDiva(diva)) out.append({QStringLiteral("station"), s->name, *s});
    return out;
}

// ---- station lists

namespace {
// Decides whether a row needs a repaint. Stations are compared by id and boards by pointer, so new
// departures are noticed when they arrive as a new board object, not when an existing one is
// altered in place.
bool sameEntry(const NearbyTab::Entry& a, const NearbyTab::Entry& b) {
    return a.nearby.station.diva == b.nearby.station.diva && a.nearby.distance == b.nearby.distance &&
           a.board == b.board && a.distance == b.distance && a.loading == b.loading && a.rows == b.rows;
}
}  // namespace

QVariant NearbyStationList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const NearbyTab::Entry& e = m_rows.at(index.row());
    switch (role) {
    case DivaRole: return e.nearby.station.diva;
    case StationRole: return QVariant::fromValue(e.nearby.station);
    // A missing board becomes an invalid variant, which QML sees as undefined; the same holds for
    // a missing distance.
    case BoardRole: return e.board ? QVariant::fromValue(StationMonitorView(e.board)) : QVariant();
    case DistanceRole: return e.distance ? QVariant(*e.distance) : QVariant();
    case WalkRole: return e.nearby.walkMinutes();
    case LoadingRole: return e.loading;
    case RowsRole: return e.rows;
    }
    return {};
}

// QML delegates bind to these names, so renaming one here breaks them without a compile error.
QHash<int, QByteArray> NearbyStationList::roleNames() const {
    return {{DivaRole, "diva"},         {StationRole, "station"}, {BoardRole, "board"}, {DistanceRole, "distance"},
            {WalkRole, "walkMinutes"}, {LoadingRole, "loading"}, {RowsRole, "rows"}};
}

// The station id is the row's key. The callback handles a station that is in both the old and the
// new rows, and the result tells whether the number of rows changed.
void NearbyStationList::update(const QList<NearbyTab::Entry>& rows) {
    const auto diva = [](const NearbyTab::Entry& e) { return e.nearby.station.diva; };
    const bool counted = reconcile(m_rows, rows, diva, [this](int i, const NearbyTab::Entry& entry) {
        if (sameEntry(m_rows.at(i), entry)) return;
        // Stored before the signal, because views read data() again as soon as dataChanged
        // arrives.
        m_rows[i] = entry;
        emit dataChanged(index(i), index(i));
    });
    if (counted) emit countChanged();
}

// ---- model

NearbyTabModel::NearbyTabModel(QObject* parent)
    : QObject(parent), m_main(new NearbyStationList(this)), m_more(new NearbyStationList(this)), m_chips(new KeyedRows(this)) {
    // Connected first: the chips are up to date before anything else hears of the change.
    connect(this, &NearbyTabModel::chipsChanged, this,
            [this] { m_chips->setSource(chipValues(), QStringLiteral("key")); });
    // Texts are built in the current language when they are read, so a language change has to make
    // every reader ask again: recompute() covers the properties that notify through changed.
    connect(Language::instance(), &Language::changed, this, [this] {
        emit textsChanged();
        emit chipsChanged();
        recompute();
    });
}

// The flag is set first, so a recompute or location pass triggered during teardown returns at
// once. The feed is a child object and is deleted later by QObject; here it is only disposed.
NearbyTabModel::~NearbyTabModel() {
    m_disposed = true;
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
    if (m_feed) m_feed->dispose();
}

void NearbyTabModel::setServices(const Services& services) {
    // The feed marks the set-up as done. A call without departures creates none and connects
    // nothing, so a later call can still complete it.
    if (m_feed || m_disposed) return;  // once
    m_services = services;
    m_location = services.location;
    if (!services.departures) return;
    m_feed = new MonitorFeed(services.departures, MonitorFeed::kDefaultInterval, this);
    // `shown` may have been set before the feed existed, so its current value is passed on here.
    m_feed->setVisible(m_shown);
    connect(m_feed, &MonitorFeed::changed, this, [this] {
        recompute();
        emit monitorsChanged();
    });
    if (m_location) m_connections << connect(m_location, &LocationService::changed, this, &NearbyTabModel::onLocation);
    if (services.shell) m_connections << connect(services.shell, &ShellController::indexChanged, this, &NearbyTabModel::onShell);
    if (services.favorites)
        m_connections << connect(services.favorites, &FavoritesStore::changed, this, &NearbyTabModel::chipsChanged);
    // Emits changed without a recompute: the disruption banner is worked out on reading, and
    // neither the card nor the lists depend on the store.
    if (services.disruptions) m_connections << connect(services.disruptions, &DisruptionStore::changed, this, &NearbyTabModel::changed);
    if (services.clock)
        m_connections << connect(services.clock, &Clock::ticked, this, [this] {
            // The next-departure card exists in list mode only, so map mode skips the work on each
            // tick. toggleMap() catches up when the list returns.
            if (!m_showMap) recompute();
        });
    // indexChanged reports later changes only; the present tab has to be read once.
    onShell();
    emit chipsChanged();
    // The first location pass once the first frame is up.
    QTimer::singleShot(0, this, &NearbyTabModel::onLocation);
    emit servicesChanged();
    recompute();
}

void NearbyTabModel::componentComplete() {
    // A feed means the services were already handed over, and those are kept.
    if (m_feed) return;
    AppScope* scope = AppScope::current();
    if (!scope) return;
    setServices({scope->location(), scope->departures(), scope->favorites(), scope->disruptions(), scope->shell(),
                 scope->clock(), scope->repository()});
}

void NearbyTabModel::onShell() {
    // Without a shell there is no selected tab to compare, and the feed is set inactive.
    if (m_feed) m_feed->setActive(m_services.shell && m_services.shell->index() == NearbyTab::kTabIndex);
}

void NearbyTabModel::setShown(bool shown) {
    if (m_shown == shown) return;
    m_shown = shown;
    if (m_feed) m_feed->setVisible(shown);
    emit shownChanged();
}

void NearbyTabModel::onLocation() {
    if (m_disposed) return;
    updateNearby();
    recompute();
}

// Reloads the stations if the position calls for it. Callers run recompute() afterwards, since
// this changes the stations without updating the lists or emitting a signal.
void NearbyTabModel::updateNearby() {
    if (!m_location || !m_services.repository) return;
    // Waits while the first fix is pending. With any other status, denied included, it goes on
    // with the coordinates the service reports, so the list fills without a fix too.
    if (m_location->status() == LocationStatus::loading && !m_location->hasFix()) return;
    const LatLon here{m_location->lat(), m_location->lon()};
    if (!NearbyTab::movedEnough(m_lastPos, here)) return;
    // Distance is measured from the last reload, not from the last update, so slow walking adds
    // up: 40 m changes nothing, another 30 m straight on makes 70 m and reloads.
    m_lastPos = here;
    m_nearby = m_services.repository->nearby(NearbyTab::kListed, here.lat, here.lon);
    if (m_feed && !m_feed->isDisposed()) m_feed->setStations(NearbyTab::watched(m_nearby));
}

std::optional<LatLon> NearbyTabModel::liveFix() const { return m_location ? m_location->position() : std::nullopt; }

// The card and the disruption banner both take their time from here, so they cannot disagree. With
// a feed, the time of its last update also enters the result.
QDateTime NearbyTabModel::clockNow() const {
    const QDateTime now = m_services.clock ? m_services.clock->now() : timeSource().now();
    return m_feed ? notBefore(now, {std::optional<QDateTime>(m_feed->updatedAt())}) : now;
}

void NearbyTabModel::recompute() {
    if (m_disposed) return;
    ++m_recomputes;
    const StationBoards empty;
    const StationBoards& boards = m_feed ? m_feed->monitors() : empty;
    const bool isLive = live();
    // Cleared before the conditions, so no old card survives a switch to the map or the loss of
    // the fix. hasCard(), followRide() and openCardStation() all go by this value.
    m_reachable.reset();
    m_card.clear();
    if (!m_showMap && isLive && !locating()) {
        const QDateTime now = clockNow();
        // The span looks straight into m_nearby without a copy, so the list must not change during
        // the call. It is cut to the watched stations: 14 give 8, 5 give 5.
        m_reachable = Reachable::find(std::span<const NearbyStation>(m_nearby.constData(),
                                                                     std::min<qsizetype>(m_nearby.size(), NearbyTab::kWatched)),
                                      boards, now);
        if (m_reachable) {
            m_card = NextDepartureCard::face(*m_reachable, now).toMap();
            // The card moves on the moment its departure can no longer be caught.
            if (m_services.clock) m_services.clock->wakeAt(m_reachable->missedAt());
        }
    }
    const bool loading = m_feed && m_feed->loading();
    // A valid update time stands for at least one load; until then split() keeps watched stations
    // without a board in the main list.
    const bool everLoaded = m_feed && m_feed->updatedAt().isValid();
    const NearbyTab::Lists lists = NearbyTab::split(m_nearby, boards, loading, everLoaded, isLive);
    m_main->update(lists.main);
    m_more->update(lists.more);
    emit changed();
}

bool NearbyTabModel::live() const { return m_location && m_location->hasFix(); }
double NearbyTabModel::lat() const { return m_location ? m_location->lat() : LocationService::kCenterLat; }
double NearbyTabModel::lon() const { return m_location ? m_location->lon() : LocationService::kCenterLon; }

// True only before there are any stations. A later search for the position leaves the existing
// lists on screen.
bool NearbyTabModel::locating() const {
    return m_location && m_location->status() == LocationStatus::loading && !m_location->hasFix() && m_nearby.isEmpty();
}

QString NearbyTabModel::content() const {
    if (locating()) return QStringLiteral("locating");
    // An error takes over the view only when there are no boards at all; after a failed update the
    // earlier ones stay visible.
    if (m_feed && m_feed->hasError() && m_feed->monitors().isEmpty()) return QStringLiteral("error");
    return QStringLiteral("lists");
}

QString NearbyTabModel::errorText() const { return m_feed ? m_feed->errorText() : QString(); }

QString NearbyTabModel::pillText() const { return NearbyTab::pillText(live(), m_nearby); }

QList<NearbyTab::Chip> NearbyTabModel::chips() const {
    FavoritesStore* store = m_services.favorites;
    if (!store || !m_services.repository) return {{QStringLiteral("onTheGo"), t("On the go", "Unterwegs"), {}}};
    return NearbyTab::chips(store->home().has_value(), store->work().has_value(), store->favorites(),
                            *m_services.repository);
}

// The key joins kind and station id, such as "station:123", so the strip can match chips across
// updates even when a label changes with the language.
QVariantList NearbyTabModel::chipValues() const {
    QVariantList out;
    for (const NearbyTab::Chip& c : chips())
        out.append(QVariantMap{{QStringLiteral("key"), c.kind + QLatin1Char(':') + QString::number(c.station.diva)},
                               {QStringLiteral("kind"), c.kind},
                               {QStringLiteral("label"), c.label},
                               {QStringLiteral("station"), QVariant::fromValue(c.station)}});
    return out;
}

namespace {
QVariantMap bannerMap(const NearbyTab::Banner& b) {
    return {{QStringLiteral("shown"), b.shown},   {QStringLiteral("title"), b.title},
            {QStringLiteral("subtitle"), b.subtitle}, {QStringLiteral("action"), b.action},
            {QStringLiteral("allow"), b.allow}};
}
}  // namespace

NearbyTab::Banner NearbyTabModel::locationBanner() const {
    if (!m_location) return {};
    return NearbyTab::locationBanner(m_location->status(), live(), m_location->fallbackLabel(timeSource().now()),
                                     m_location->hasSettings());
}

QVariantMap NearbyTabModel::locationBannerValue() const { return bannerMap(locationBanner()); }

NearbyTab::Banner NearbyTabModel::disruptionBanner() const {
    if (!m_services.disruptions) return {};
    // Active at the tab's time, as the card counts down.
    return NearbyTab::disruptionBanner(m_services.disruptions->majorFor(NearbyTab::watchedLines(m_nearby), clockNow()));
}

QVariantMap NearbyTabModel::disruptionBannerValue() const { return bannerMap(disruptionBanner()); }

QString NearbyTabModel::sectionTitle() const { return live() ? t("Near you", "In deiner Nähe") : t("Stations", "Stationen"); }

bool NearbyTabModel::sectionLoading() const { return m_feed && m_feed->loading(); }

QString NearbyTabModel::emptyNote() const {
    // While the tab is locating or shows an error, a note about missing stations would contradict
    // that view.
    if (content() != QLatin1String("lists")) return {};
    return NearbyTab::emptyNote(m_main->count(), m_more->count());
}

QString NearbyTabModel::liveText() const {
    if (!m_feed || m_feed->loading() || !m_feed->updatedAt().isValid()) return {};
    return QStringLiteral("Live · ") + hm(m_feed->updatedAt());
}

// Variant maps need text keys, so the numeric station id is converted; ids with a null board are
// skipped.
QVariantMap NearbyTabModel::monitorValues() const {
    QVariantMap out;
    if (!m_feed) return out;
    const StationBoards& boards = m_feed->monitors();
    for (auto it = boards.cbegin(); it != boards.cend(); ++it)
        if (it.value()) out.insert(QString::number(it.key()), QVariant::fromValue(StationMonitorView(it.value())));
    return out;
}

QVariantMap NearbyTabModel::texts() {
    return {
        {QStringLiteral("product"), QStringLiteral("Kolvane")},
        {QStringLiteral("pillTooltip"), t("Refresh location", "Standort aktualisieren")},
        {QStringLiteral("toList"), t("List", "Liste")},
        {QStringLiteral("toMap"), t("Map", "Karte")},
        {QStringLiteral("search"), t("Search for a station or line", "Station oder Linie suchen")},
        {QStringLiteral("onTheGoTooltip"),
         t("See live what is about to depart near you", "Laufend sehen, was in deiner Nähe gleich abfährt")},
        {QStringLiteral("locating"), t("Finding your location …", "Suche deinen Standort …")},
        {QStringLiteral("more"), t("More stations", "Weitere Stationen")},
    };
}

// The recompute drops the card when the map opens and builds a current one when the list returns.
void NearbyTabModel::toggleMap() {
    m_showMap = !m_showMap;
    emit modeChanged();
    recompute();
}

// The dropped task keeps running, as QCoro tasks start at once and do not depend on the returned
// object.
void NearbyTabModel::relocate() { (void)relocateTask(); }

QCoro::Task<> NearbyTabModel::relocateTask() {
    const QPointer<LocationService> location = m_location;
    if (!location || m_disposed) co_return;
    // Forgetting the last position makes movedEnough() true, so the list reloads even if the user
    // has not moved.
    m_lastPos.reset();
    const QPointer<NearbyTabModel> self(this);
    // After this wait members may be gone; the guard on the local frame is therefore tested before
    // m_disposed is read.
    co_await location->start();
    // The tab may have gone while the fix was awaited.
    if (!self || m_disposed) co_return;
    onLocation();
}

void NearbyTabModel::refresh() { (void)refreshTask(); }

// The location pass comes before the forced load so that the feed already has the new station ids
// when it fetches.
QCoro::Task<> NearbyTabModel::refreshTask() {
    if (m_disposed) co_return;
    const QPointer<NearbyTabModel> self(this);
    const QPointer<LocationService> location = m_location;
    // Counts overlapping pulls, so `refreshing` changes with the first and the last: two at once
    // go 1, 2, 1, 0 and signal twice. The early returns below leave the count alone because the
    // tab is then gone or being torn down.
    if (++m_pulls == 1) emit refreshingChanged();
    m_lastPos.reset();
    if (location) co_await location->start();
    if (!self || m_disposed) co_return;
    onLocation();
    const QPointer<MonitorFeed> feed = m_feed;
    if (feed && !feed->isDisposed()) co_await feed->refresh(true);
    if (!self || m_disposed) co_return;
    if (--m_pulls == 0) emit refreshingChanged();
}

void NearbyTabModel::retry() {
    if (m_feed && !m_feed->isDisposed()) (void)m_feed->refresh();
}

// The banner is worked out afresh, so the action fits the status at the moment of the press. A
// hidden banner or one without a button does nothing.
void NearbyTabModel::locationAction() {
    if (!m_location) return;
    const NearbyTab::Banner banner = locationBanner();
    if (banner.allow) {
        m_location->startNow();
    } else if (!banner.action.isEmpty()) {
        m_location->openSettings();
    }
}

void NearbyTabModel::openDisruptions() {
    if (m_services.shell) m_services.shell->go(ShellController::Disruptions);
}

// Acts on the departure found by the last recompute, the same one the card shows; without one the
// press has no effect.
void NearbyTabModel::followRide() const {
    if (m_reachable) NextDepartureCard::follow(*m_reachable);
}

void NearbyTabModel::openCardStation() const {
    if (m_reachable) NextDepartureCard::openStation(*m_reachable);
}
