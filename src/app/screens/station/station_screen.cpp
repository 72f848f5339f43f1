/*
 * Runs a station's page: start connects the services once, a MonitorFeed then supplies the live
 * board and a StationSchedule the timetable. Feed changes, clock ticks, filter choices and
 * language changes lead to recompute, which derives filter values and cards from the current board
 * and merges them into the list models; changes of the timetable go through syncSchedule instead.
 * The getters read the same feed and schedule and give empty or loading answers before start.
 * Actions such as openChip look up the departure stored in the card on screen.
 */
#include "screens/station/station_screen.h"

#include <QQuickItem>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "screens/station/nearby_options.h"
#include "screens/station/station_schedule.h"
#include "services/clock.h"
#include "services/departure_service.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/monitor_feed.h"
#include "services/planner_controller.h"
#include "services/shell_controller.h"
#include "utils/format.h"
#include "utils/time_source.h"
#include "utils/vector_state.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"
#include "widgets/time_sheet.h"

using namespace StationBoard;

// The station travels as an initial property of the page; the model starts once it has both the
// station and componentComplete.
StationScreen::Route StationScreen::route(const Station& station) {
    return {QUrl(QStringLiteral("qrc:/qt/qml/Kolvane/screens/station/StationScreen.qml")),
            {{QStringLiteral("station"), QVariant::fromValue(station)}}};
}

// The same route as a map, since QML cannot read the fields of the plain C++ struct.
QVariantMap StationScreens::route(const Station& station) const {
    const StationScreen::Route r = StationScreen::route(station);
    return {{QStringLiteral("page"), r.page}, {QStringLiteral("properties"), r.properties}};
}

// ---- cards

QVariant DirectionCardList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_cards.size()) return {};
    const DirectionCard& c = m_cards.at(index.row());
    if (role == KeyRole) return c.key;
    if (role == CardRole) return c.toMap();
    return {};
}

QHash<int, QByteArray> DirectionCardList::roleNames() const { return {{KeyRole, "key"}, {CardRole, "card"}}; }

// Cards are matched by key, so a card that is still on the board is updated in its place instead
// of being removed and added again.
void DirectionCardList::update(const QList<DirectionCard>& cards) {
    const bool counted = reconcile(m_cards, cards, [](const DirectionCard& c) { return c.key; }, [this](int i, const DirectionCard& card) {
        // The card keeps its departures for the taps; only a change on screen is signalled.
        const bool same = m_cards.at(i).showsSameAs(card);
        // The comparison has to come before this assignment; afterwards both sides would be equal
        // and no change would be signalled. The assignment happens even for an equal look, because
        // the departures behind it may be newer.
        m_cards[i] = card;
        if (!same) emit dataChanged(index(i), index(i), {CardRole});
    });
    if (counted) emit countChanged();
}

// ---- model

StationScreenModel::StationScreenModel(QObject* parent)
    : QObject(parent),
      m_cards(new DirectionCardList(this)),
      m_noticeRows(new KeyedRows(this)),
      m_boardNoteRows(new KeyedRows(this)),
      m_filterRows(new KeyedRows(this)),
      m_scheduleRows(new KeyedRows(this)) {
    m_picker = [](QQuickItem* context, QDateTime start) { return ::pickDateTime(context, std::move(start)); };
    // Cards, filter labels and timetable rows hold finished text, so a change of language has to
    // build them again; a signal alone would show the old words.
    connect(Language::instance(), &Language::changed, this, [this] {
        recompute();
        emit headerChanged();
        syncSchedule();
        emit scheduleChanged();
    });
}

// QObject would break these connections in its own destructor, after the members here are gone.
// Cutting them first keeps a late signal from a service from reaching a half-destroyed model.
StationScreenModel::~StationScreenModel() {
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
    if (m_feed) m_feed->dispose();
}

void StationScreenModel::start(const Station& station, const Services& services) {
    // Later calls are ignored, so the connections below are made once and the station stays fixed
    // from here on.
    if (m_started) return;
    m_started = true;
    m_station = station;
    m_services = services;
    const QDateTime created = timeSource().now();
    const TrainTimetable* timetable = services.repository ? services.repository->timetable() : nullptr;
    // The repository outlives the screen; the query keeps it alive anyway.
    StationSchedule::RailQuery rail;
    // Without a timetable railOf gives an empty function. It is wrapped only when it holds
    // something: a lambda around an empty one would pass the "is there a rail query" test in load
    // and throw when called.
    if (auto inner = StationSchedule::railOf(timetable))
        rail = [repo = services.repository, inner](int diva, const QDateTime& from) { return inner(diva, from); };
    m_schedule = new StationSchedule(services.efa, std::move(rail), station.diva, created, this);
    connect(m_schedule, &StationSchedule::changed, this, [this] {
        syncSchedule();
        emit scheduleChanged();
    });

    if (services.favorites) m_connections << connect(services.favorites, &FavoritesStore::changed, this, &StationScreenModel::headerChanged);
    if (services.location) m_connections << connect(services.location, &LocationService::changed, this, &StationScreenModel::headerChanged);
    if (services.disruptions)
        m_connections << connect(services.disruptions, &DisruptionStore::changed, this, [this] {
            // The store's notices matter here when the board refers to some; otherwise a change of
            // the store would rebuild an empty list.
            if (m_feed && m_feed->monitor(m_station.diva) && !m_feed->monitor(m_station.diva)->disruptions.isEmpty())
                syncNotices();
        });
    if (services.clock) m_connections << connect(services.clock, &Clock::ticked, this, &StationScreenModel::recompute);
    if (services.departures) {
        m_feed = new MonitorFeed(services.departures, std::chrono::milliseconds(kInterval), this);
        // Visibility and mode are set before the stations, so the feed knows whether it should be
        // running when it gets one.
        m_feed->setVisible(m_shown);
        m_feed->setActive(m_mode == Live);
        connect(m_feed, &MonitorFeed::changed, this, [this] {
            syncNotices();
            recompute();
        });
        m_feed->setStations({station.diva});
    }
    emit stationChanged();
    emit headerChanged();
    // Brings the row models and the board in line with the starting state, which without a feed
    // means empty lists.
    syncNotices();
    recompute();
}

// Has no effect once the model runs. If the station arrives after the component was completed,
// start is tried again from here, so either order works.
void StationScreenModel::setStation(const Station& station) {
    if (m_started) return;
    m_station = station;
    if (m_complete) componentComplete();
}

void StationScreenModel::componentComplete() {
    m_complete = true;
    // A station number of zero or less counts as not set. The model then stays unstarted, and a
    // later setStation can still start it.
    if (m_started || m_station.diva <= 0) return;
    AppScope* scope = AppScope::current();
    if (!scope) return;
    start(m_station, {scope->departures(), scope->favorites(), scope->location(), scope->disruptions(), scope->planner(),
                      scope->shell(), scope->clock(), scope->efa(), scope->repository()});
}

// Visibility and mode reach the feed as two separate switches: hiding the page does not change the
// mode, and returning to it does not turn on live loading in timetable mode.
void StationScreenModel::setShown(bool shown) {
    if (m_shown == shown) return;
    m_shown = shown;
    if (m_feed) m_feed->setVisible(shown);
    emit shownChanged();
}

void StationScreenModel::setMode(int mode) {
    if (mode != Live && mode != Schedule) return;
    if (m_mode == mode) return;
    m_mode = mode;
    if (m_feed) m_feed->setActive(mode == Live);
    emit modeChanged();
    emit boardChanged();
    // The first switch to the timetable loads it; later switches reuse the rows. After a failed
    // load there are still no rows, so the next switch tries again.
    if (mode == Schedule && m_schedule && !m_schedule->loaded() && !m_schedule->loading()) m_schedule->reload();
}

void StationScreenModel::recompute() {
    // String hashing elsewhere may have left the AVX upper halves dirty, which slows the
    // SSE code of the pass below.
    clearUpperVectorState();
    ++m_recomputes;
    const StationMonitorPtr board = m_feed ? m_feed->monitor(m_station.diva) : nullptr;
    QList<DirectionCard> cards;
    if (board) {
        const QList<LineDeparturesPtr> lines = board->sortedByLine();
        // The values are stored before the filter is applied, because applyFilter may clear
        // m_filter on finding it missing from them.
        m_filterValues = filterValues(lines);
        const QDateTime now = m_services.clock ? m_services.clock->now() : timeSource().now();
        for (const LineDeparturesPtr& g : applyFilter(lines, m_filterValues, m_filter)) cards.append(directionCard(*g, now));
    } else {
        // The chosen filter itself is kept while there is no board and is checked again when the
        // next one arrives.
        m_filterValues.clear();
    }
    m_cards->update(cards);
    // Comes after applyFilter, so that the selected mark matches a filter that has just been
    // cleared.
    m_filterRows->setSource(filters(), QStringLiteral("key"));
    // One wake-up per recompute, for the earliest card that has to change.
    if (m_services.clock) m_services.clock->wakeAt(earliestWake(cards));
    emit boardChanged();
}

void StationScreenModel::syncNotices() {
    m_noticeRows->setSource(notices(), QStringLiteral("name"));
    m_boardNoteRows->setSource(boardNotes(), QStringLiteral("key"));
}

// In any state but "rows" the list stays empty and the update clears the model, so old rows do not
// stand beside an error.
void StationScreenModel::syncSchedule() {
    QList<KeyedRow> rows;
    if (scheduleState() == QLatin1String("rows")) {
        const QList<ScheduleRow> shown = scheduleRows();
        rows.reserve(shown.size());
        // Two runs can share line, destination and planned time; uniqueKey uses this table to tell
        // their keys apart.
        QHash<QString, int> taken;
        for (const ScheduleRow& r : shown) {
            const Departure& d = r.departure;
            // The planned time is used rather than the shown one, so a new delay changes the row's
            // content but not its identity.
            const QString key = d.line + QLatin1Char('|') + d.towards + QLatin1Char('|') +
                                QString::number(d.planned.toMSecsSinceEpoch());
            rows.append({KeyedRows::uniqueKey(key, taken), QString(), r.toMap(), {}});
        }
    }
    m_scheduleRows->update(rows);
}

// The favorite entry follows the store's current state, so this map can differ between calls even
// when the language stays the same.
QVariantMap StationScreenModel::texts() const {
    auto t = [](const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); };
    return {
        {QStringLiteral("pin"), t("Save for widget", "Für Widget hinterlegen")},
        {QStringLiteral("favorite"), favorite() ? t("Remove from favorites", "Aus Favoriten entfernen")
                                                : t("Add to favorites", "Zu Favoriten")},
        {QStringLiteral("toHere"), t("To here", "Hierher")},
        {QStringLiteral("fromHere"), t("From here", "Von hier")},
        {QStringLiteral("map"), t("On the map", "Auf der Karte")},
        {QStringLiteral("live"), QStringLiteral("Live")},
        {QStringLiteral("schedule"), t("Timetable", "Fahrplan")},
        {QStringLiteral("all"), t("All", "Alle")},
        {QStringLiteral("emptyTitle"), t("No departures right now", "Gerade keine Abfahrten")},
        {QStringLiteral("emptyText"), t("Check the timetable to see when service resumes.",
                                        "Schau im Fahrplan nach, wann es weitergeht.")},
        {QStringLiteral("noScheduleTitle"), t("No departures found", "Keine Abfahrten gefunden")},
        {QStringLiteral("later"), t("Later departures", "Spätere Abfahrten")},
        {QStringLiteral("noMore"), t("No more departures", "Keine weiteren Abfahrten")},
        {QStringLiteral("routeTooltip"), t("Line route & live positions", "Linienverlauf & Live-Positionen")},
        {QStringLiteral("barrierFree"), t("Wheelchair accessible", "Barrierefrei")},
        {QStringLiteral("lineTooltipPrefix"), t("Line ", "Linienverlauf ")},
        {QStringLiteral("lineTooltipSuffix"), t(" route", "")},
        {QStringLiteral("back"), t("Back", "Zurück")},
    };
}

bool StationScreenModel::favorite() const {
    return m_services.favorites && m_services.favorites->isFavorite(m_station.diva);
}

bool StationScreenModel::pinned() const { return m_services.favorites && m_services.favorites->hasPin(m_station.diva); }

QString StationScreenModel::walkText() const {
    if (!m_services.location) return {};
    const auto fix = m_services.location->position();
    // Without a position there is no distance to measure, and the header shows no walking text.
    if (!fix) return {};
    return NearbyOptions::walkText(
        {m_station, m_station.distanceTo(m_services.location->lat(), m_services.location->lon())});
}

// The board's own notices pass through the disruption store when there is one and are used as they
// came otherwise. The result is sorted after that step, since resolving may change what the sort
// compares.
QVariantList StationScreenModel::notices() const {
    QVariantList out;
    const StationMonitorPtr board = m_feed ? m_feed->monitor(m_station.diva) : nullptr;
    if (!board || board->disruptions.isEmpty()) return out;
    const QList<Disruption> resolved =
        m_services.disruptions ? m_services.disruptions->resolve(board->disruptions) : board->disruptions;
    for (const Disruption& d : sortedDisruptions(resolved)) out.append(QVariant::fromValue(d));
    return out;
}

// A note's key joins line and text, so a changed text counts as a new row.
QVariantList StationScreenModel::boardNotes() const {
    QVariantList out;
    const StationMonitorPtr board = m_feed ? m_feed->monitor(m_station.diva) : nullptr;
    if (!board) return out;
    for (const BoardNote& note : board->notes)
        out.append(QVariantMap{{QStringLiteral("key"), note.line + QLatin1Char('|') + note.text},
                               {QStringLiteral("line"), note.line},
                               {QStringLiteral("kind"), int(note.kind)},
                               {QStringLiteral("text"), note.text}});
    return out;
}

// A board takes precedence over an error, so a failed refresh does not replace cards that can
// still be shown. "empty" is judged on the lines before the filter.
QString StationScreenModel::liveState() const {
    const StationMonitorPtr board = m_feed ? m_feed->monitor(m_station.diva) : nullptr;
    if (!board) return m_feed && m_feed->hasError() ? QStringLiteral("error") : QStringLiteral("loading");
    return board->sortedByLine().isEmpty() ? QStringLiteral("empty") : QStringLiteral("cards");
}

QString StationScreenModel::errorText() const { return m_feed ? m_feed->errorText() : QString(); }

// The map is keyed by the station number as text, because QVariantMap keys are strings.
QVariantMap StationScreenModel::mapBoards() const {
    const StationMonitorPtr board = m_feed ? m_feed->monitor(m_station.diva) : nullptr;
    if (!board) return {};
    return {{QString::number(m_station.diva), QVariant::fromValue(StationMonitorView(board))}};
}

QString StationScreenModel::updatedText() const {
    const StationMonitorPtr board = m_feed ? m_feed->monitor(m_station.diva) : nullptr;
    // The time of the last fetch belongs to the live board and is left out in timetable mode.
    if (m_mode != Live || !board) return {};
    return pick(QStringLiteral("updated "), QStringLiteral("aktualisiert ")) + hm(board->fetchedAt);
}

// With nothing to choose from the list is empty, without a lone "All". "All" carries an empty key,
// which selectFilter takes as the request to clear the filter.
QVariantList StationScreenModel::filters() const {
    QVariantList out;
    if (m_filterValues.isEmpty()) return out;
    out.append(QVariantMap{{QStringLiteral("key"), QString()},
                           {QStringLiteral("label"), pick(QStringLiteral("All"), QStringLiteral("Alle"))},
                           {QStringLiteral("selected"), !m_filter.has_value()}});
    for (const FilterValue& v : m_filterValues)
        out.append(QVariantMap{{QStringLiteral("key"), v.key()},
                               {QStringLiteral("label"), v.label()},
                               {QStringLiteral("selected"), m_filter && *m_filter == v}});
    return out;
}

// Reloads what is on screen: the live board in live mode, the timetable for its current start time
// otherwise.
void StationScreenModel::refresh() {
    if (m_mode == Live) {
        if (m_feed) (void)m_feed->refresh();
    } else {
        loadSchedule();
    }
}

// Unlike refresh, this asks the feed whatever the mode is.
void StationScreenModel::retryLive() {
    if (m_feed) (void)m_feed->refresh();
}

void StationScreenModel::selectFilter(const QString& key) {
    std::optional<FilterValue> next;
    for (const FilterValue& v : std::as_const(m_filterValues))
        if (v.key() == key) next = v;
    // A key that is not empty and matches no value is ignored, for example from a press on a chip
    // whose line has just left the board. The current filter then stays.
    if (!key.isEmpty() && !next) return;
    m_filter = next;
    recompute();
}

void StationScreenModel::toggleFavorite() {
    FavoritesStore* store = m_services.favorites;
    if (!store || m_station.diva <= 0) return;
    // The state is read before the toggle, since the message depends on what it was.
    const bool was = store->isFavorite(m_station.diva);
    store->toggleFavorite(m_station);
    showSnack(was ? pick(QStringLiteral("Removed from favorites"), QStringLiteral("Aus Favoriten entfernt"))
                  : m_station.name + pick(QStringLiteral(" is now a favorite"), QStringLiteral(" ist jetzt ein Favorit")));
}

void StationScreenModel::planRoute(bool toHere) {
    // Everything is read before the pop: the page (and this model) may go with it.
    const Place place = Place::station(m_station.diva, m_station.name, m_station.lat, m_station.lon);
    // These pointers turn null if their object is destroyed, so the checks still hold after the
    // pop below.
    const QPointer<PlannerController> planner = m_services.planner;
    const QPointer<ShellController> shell = m_services.shell;
    const QPointer<LocationService> location = m_services.location;
    if (planner) {
        // "To here" fills both ends, from the current location to this station. "From here" clears
        // the destination, so the user still has to choose one.
        if (toHere) {
            planner->setFrom(Place(PlaceType::currentLocation, QStringLiteral("Mein Standort")));
            planner->setTo(place);
        } else {
            planner->setFrom(place);
            planner->setTo(std::nullopt);
        }
    }
    if (shell) shell->go(ShellController::Route);
    emit popToHomeRequested();
    // Uses local variables alone, as the model may be gone by now. The search starts when both
    // ends are set, which "to here" has just done.
    if (planner && planner->from() && planner->to()) (void)planner->search(location);
}

QString StationScreenModel::scheduleButton() const {
    if (!m_schedule) return {};
    // The namespace has to be written out: inside the class the plain name would find this method
    // and not the function.
    return StationBoard::scheduleButton(m_schedule->start(), timeSource().now());
}

// The order of the tests decides. A reload with rows present stays on "rows" because loading
// counts only before the first rows. A failed reload gives "error" even though older rows are
// still stored.
QString StationScreenModel::scheduleState() const {
    if (!m_schedule) return QStringLiteral("empty");
    if (m_schedule->loading() && !m_schedule->loaded()) return QStringLiteral("loading");
    if (m_schedule->error()) return QStringLiteral("error");
    if (!m_schedule->loaded() || m_schedule->rows()->isEmpty()) return QStringLiteral("empty");
    return QStringLiteral("rows");
}

QString StationScreenModel::scheduleError() const {
    return m_schedule && m_schedule->error() ? *m_schedule->error() : QString();
}

bool StationScreenModel::scheduleLoading() const { return m_schedule && m_schedule->loading(); }

QList<ScheduleRow> StationScreenModel::scheduleRows() const {
    // The rows are an optional value, so it has to be known that a load has delivered them before
    // they are read below.
    if (!m_schedule || !m_schedule->loaded()) return {};
    return StationBoard::scheduleRows(*m_schedule->rows(), timeSource().now());
}

QVariantList StationScreenModel::scheduleRowValues() const {
    QVariantList out;
    // Applies the same condition as syncSchedule, so both give no rows while an error is shown.
    if (scheduleState() != QLatin1String("rows")) return out;
    for (const ScheduleRow& r : scheduleRows()) out.append(r.toMap());
    return out;
}

void StationScreenModel::loadSchedule() {
    if (m_schedule) m_schedule->reload();
}

// Replaces the table with the one that starts a minute after its last row: one ending at 14:05 is
// followed by one from 14:06. Without rows there is no time to continue from and nothing happens.
void StationScreenModel::laterDepartures() {
    if (!m_schedule || !m_schedule->loaded()) return;
    const auto next = laterStart(*m_schedule->rows());
    if (!next) return;
    // The start has to be set before the reload, because load copies it at its very beginning.
    m_schedule->setStart(*next);
    m_schedule->reload();
}

// The task is dropped and runs on by itself; pickTime therefore guards against the model
// disappearing.
void StationScreenModel::pickScheduleTime(QQuickItem* context) { (void)pickTime(context); }

QCoro::Task<> StationScreenModel::pickTime(QQuickItem* context) {
    if (!m_schedule || !m_picker) co_return;
    // Taken before the wait, as afterwards it is the one way to tell whether this object still
    // exists.
    const QPointer<StationScreenModel> self(this);
    // The picker's task, its start time among its arguments, is made before the wait: g++ 12
    // mis-builds temporaries inside a co_await expression.
    const QDateTime start = m_schedule->start();
    QCoro::Task<std::optional<QDateTime>> picking = m_picker(context, start);
    const std::optional<QDateTime> chosen = co_await std::move(picking);
    // The screen may have closed while the sheet was open.
    if (!self || !chosen || !m_schedule) co_return;
    m_schedule->setStart(*chosen);
    m_schedule->reload();
}

void StationScreenModel::openCardLine(int row) const {
    // A tap can carry a row from a list that has shrunk since, so the index is checked against the
    // current cards.
    if (row < 0 || row >= m_cards->cards().size()) return;
    const DirectionCard& c = m_cards->cards().at(row);
    Navigator::instance()->openLine(c.line, c.towards, std::optional<int>(m_station.diva));
}

void StationScreenModel::openChip(int row, int chip) const {
    if (row < 0 || row >= m_cards->cards().size()) return;
    const DirectionCard& c = m_cards->cards().at(row);
    if (chip < 0 || chip >= c.chips.size()) return;
    // This is the departure as the board delivered it, so the journey is looked up by its original
    // planned and real times. Its own destination is passed on, which can differ from the card's.
    const Departure& d = c.chips.at(chip).departure;
    Navigator::instance()->openJourney(m_station.diva, c.line, d.planned, d.towards, d.real);
}

void StationScreenModel::openLine(const QString& line) const {
    // Opened from a line name alone, so no direction is passed on, unlike in openCardLine.
    Navigator::instance()->openLine(line, QString(), std::optional<int>(m_station.diva));
}
