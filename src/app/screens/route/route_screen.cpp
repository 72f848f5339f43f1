/*
 * Presents the planner's state to QML as texts, flags and card rows, and turns the user's actions
 * into changes of the planner. Services come from the application scope unless set beforehand;
 * their signals lead to updateCards, updateQuick or a plain changed signal. Actions write a place
 * or time into the planner and then search if both ends are set, and the result comes back through
 * the planner's own signal. The two pickers are coroutines held in replaceable functions, and what
 * follows them first checks that this model still exists.
 */
#include "screens/route/route_screen.h"

#include <QSet>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "screens/route/place_search.h"
#include "services/clock.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/leave_reminder_store.h"
#include "services/location_service.h"
#include "services/planner_controller.h"
#include "services/shell_controller.h"
#include "utils/format.h"
#include "utils/time_source.h"
#include "widgets/snack_host.h"

RouteScreenModel::RouteScreenModel(QObject* parent)
    : QObject(parent), m_cards(new KeyedRows(this)), m_recent(new KeyedRows(this)) {
    m_placePicker = [](QQuickItem* context, QString title) {
        return PlaceSearchScreen::pick(context, std::move(title));
    };
    m_timePicker = [](QQuickItem* context, bool arrival, std::optional<QDateTime> time) {
        // The leading colons name the free function; without them the lookup would find this
        // class's member of the same name.
        return ::pickTripTime(context, arrival, std::move(time));
    };
    // Rows are rebuilt before changed goes out, so whoever reacts to it reads them in the new
    // language.
    connect(Language::instance(), &Language::changed, this, [this] {
        updateCards();
        updateQuick();
        emit changed();
    });
}

RouteScreenModel::~RouteScreenModel() = default;

void RouteScreenModel::classBegin() {
    // QML calls this before it assigns the properties, so bindings that are evaluated afterwards
    // already find the services.
    ensureServices();
}

void RouteScreenModel::componentComplete() {
    m_complete = true;
    // Does nothing when classBegin or setServices has already provided the services.
    ensureServices();
}

void RouteScreenModel::setServices(const Services& services) {
    m_services = services;
    m_hasServices = true;
    connectServices();
}

// An empty function leaves the present picker in place, so one can be replaced without the other.
void RouteScreenModel::setPickers(PlacePicker places, TimePicker times) {
    if (places) m_placePicker = std::move(places);
    if (times) m_timePicker = std::move(times);
}

// Runs once: without a scope an empty set is stored and counts as set, and the getters then give
// their fallback values.
void RouteScreenModel::ensureServices() {
    if (m_hasServices) return;
    Services s;
    if (AppScope* scope = AppScope::current()) {
        s.planner = scope->planner();
        s.shell = scope->shell();
        s.favorites = scope->favorites();
        s.repository = scope->repository();
        s.location = scope->location();
        s.disruptions = scope->disruptions();
        s.reminders = scope->reminders();
        // The clock only once there are countdowns to show.
        m_clockFromScope = true;
    }
    setServices(s);
}

// Old connections go first, so a replaced service causes no more updates and one passed again is
// not connected twice. The updates at the end bring the rows in line with the new services without
// waiting for a signal.
void RouteScreenModel::connectServices() {
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    const Services& s = m_services;
    if (s.planner)
        m_connections << connect(s.planner, &PlannerController::changed, this, [this] {
            // The cards are updated before the signal, so its receivers see the rows that belong
            // to the new state.
            updateCards();
            emit changed();
        });
    if (s.shell) m_connections << connect(s.shell, &ShellController::indexChanged, this, &RouteScreenModel::changed);
    if (s.reminders) m_connections << connect(s.reminders, &LeaveReminderStore::changed, this, &RouteScreenModel::changed);
    if (s.clock) m_connections << connect(s.clock, &Clock::ticked, this, &RouteScreenModel::updateCards);
    // False when no clock was passed, which lets updateCards fetch the scope's clock later.
    m_clockConnected = bool(s.clock);
    if (s.disruptions) m_connections << connect(s.disruptions, &DisruptionStore::changed, this, &RouteScreenModel::updateCards);
    if (s.favorites) m_connections << connect(s.favorites, &FavoritesStore::changed, this, &RouteScreenModel::updateQuick);
    updateCards();
    updateQuick();
    emit changed();
}

void RouteScreenModel::setContext(QQuickItem* item) {
    if (m_context == item) return;
    m_context = item;
    emit contextChanged();
}

// ---- texts

QVariantMap RouteScreenModel::texts() const {
    // Picked anew at each read, so after a change of language the map is right as soon as it is
    // read again.
    return {
        {QStringLiteral("title"), QStringLiteral("Route")},
        {QStringLiteral("from"), pick(QStringLiteral("FROM"), QStringLiteral("VON"))},
        {QStringLiteral("to"), pick(QStringLiteral("TO"), QStringLiteral("NACH"))},
        {QStringLiteral("swap"), pick(QStringLiteral("Swap start and destination"), QStringLiteral("Start und Ziel tauschen"))},
        {QStringLiteral("change"), pick(QStringLiteral("Change"), QStringLiteral("Ändern"))},
        {QStringLiteral("backToNow"), pick(QStringLiteral("Back to now"), QStringLiteral("Zurück auf jetzt"))},
        {QStringLiteral("find"), pick(QStringLiteral("Find connections"), QStringLiteral("Verbindungen suchen"))},
        {QStringLiteral("noneTitle"), pick(QStringLiteral("No connection found"), QStringLiteral("Keine Verbindung gefunden"))},
        {QStringLiteral("noneText"), pick(QStringLiteral("Try a different time or a different starting point."),
                                          QStringLiteral("Versuch eine andere Uhrzeit oder einen anderen Start."))},
        {QStringLiteral("later"), pick(QStringLiteral("Later connections"), QStringLiteral("Spätere Verbindungen"))},
        {QStringLiteral("goHome"), pick(QStringLiteral("Go home"), QStringLiteral("Nach Hause"))},
        {QStringLiteral("setHome"), pick(QStringLiteral("Set home"), QStringLiteral("Zuhause festlegen"))},
        {QStringLiteral("goToWork"), pick(QStringLiteral("Go to work"), QStringLiteral("Zur Arbeit"))},
        {QStringLiteral("onTheGo"), pick(QStringLiteral("On the go"), QStringLiteral("Unterwegs"))},
        {QStringLiteral("whereTo"), pick(QStringLiteral("Where to?"), QStringLiteral("Wohin geht’s?"))},
        {QStringLiteral("whereToText"),
         pick(QStringLiteral("Choose a destination – a station or an address. You start from your current location."),
              QStringLiteral("Wähle ein Ziel – Station oder Adresse. Der Start ist dein aktueller Standort."))},
        {QStringLiteral("toFavorites"), pick(QStringLiteral("To favorites"), QStringLiteral("Zu Favoriten"))},
        {QStringLiteral("recent"), pick(QStringLiteral("Recent searches"), QStringLiteral("Zuletzt gesucht"))},
        {QStringLiteral("clearHistory"), pick(QStringLiteral("Clear history"), QStringLiteral("Verlauf löschen"))},
        {QStringLiteral("removeRecent"), pick(QStringLiteral("Remove from history"), QStringLiteral("Aus Verlauf entfernen"))},
    };
}

QString RouteScreenModel::fromText() const {
    const auto* p = m_services.planner.data();
    return p && p->from() ? p->from()->name() : pick(QStringLiteral("Choose start"), QStringLiteral("Start wählen"));
}

bool RouteScreenModel::fromSet() const { return m_services.planner && m_services.planner->from().has_value(); }

bool RouteScreenModel::fromCurrent() const {
    // Whether a start is set is tested first; only then may the optional be dereferenced.
    return fromSet() && m_services.planner->from()->type() == PlaceType::currentLocation;
}

QString RouteScreenModel::toText() const {
    const auto* p = m_services.planner.data();
    return p && p->to() ? p->to()->name() : pick(QStringLiteral("Where to?"), QStringLiteral("Wohin?"));
}

bool RouteScreenModel::toSet() const { return m_services.planner && m_services.planner->to().has_value(); }

bool RouteScreenModel::toCurrent() const {
    return toSet() && m_services.planner->to()->type() == PlaceType::currentLocation;
}

bool RouteScreenModel::arrival() const { return m_services.planner && m_services.planner->arrival(); }

bool RouteScreenModel::timeSet() const { return m_services.planner && m_services.planner->time().has_value(); }

QString RouteScreenModel::timeLabel() const {
    return arrival() ? pick(QStringLiteral("Arrival"), QStringLiteral("Ankunft"))
                     : pick(QStringLiteral("Departure"), QStringLiteral("Abfahrt"));
}

// Gives "Now" without a time, else the day with a capital first letter and the time: "morgen" and
// "08:05" become "Morgen, 08:05".
QString RouteScreenModel::timeValue() const {
    if (!timeSet()) return pick(QStringLiteral("Now"), QStringLiteral("Jetzt"));
    const QDateTime time = *m_services.planner->time();
    QString day = relativeDay(time);
    if (!day.isEmpty()) day[0] = day.at(0).toUpper();
    return day + QStringLiteral(", ") + hm(time);
}

// Offered only while both ends are set and no search has run or is running; after that the results
// take over.
bool RouteScreenModel::searchButton() const {
    const auto* p = m_services.planner.data();
    return p && p->from() && p->to() && !p->searched() && !p->loading();
}

// The order of the tests ranks the states: loading hides an error or older trips, and an error
// hides trips. Without trips, "empty" needs a finished search, otherwise the quick choices are
// shown.
QString RouteScreenModel::results() const {
    const auto* p = m_services.planner.data();
    if (!p) return QStringLiteral("quick");
    if (p->loading()) return QStringLiteral("loading");
    if (p->error()) return QStringLiteral("error");
    if (p->searched() && p->trips().isEmpty()) return QStringLiteral("empty");
    if (!p->trips().isEmpty()) return QStringLiteral("results");
    return QStringLiteral("quick");
}

QString RouteScreenModel::errorText() const {
    return m_services.planner ? m_services.planner->error().value_or(QString()) : QString();
}

QString RouteScreenModel::resultsTitle() const {
    const int n = m_services.planner ? int(m_services.planner->trips().size()) : 0;
    // Only 1 takes the singular: 0 gives "0 connections" and 3 gives "3 connections". The space
    // belongs to the picked word.
    if (n == 1) return pick(QStringLiteral("1 connection"), QStringLiteral("1 Verbindung"));
    return QString::number(n) + pick(QStringLiteral(" connections"), QStringLiteral(" Verbindungen"));
}

QString RouteScreenModel::liveText() const {
    const auto* p = m_services.planner.data();
    return p ? liveTextOf(p->updatedAt(), p->trips()) : QString();
}

QString RouteScreenModel::liveTextOf(const std::optional<QDateTime>& updatedAt, const QList<Trip>& trips) {
    // Without a time of update there is nothing to call live, so the text stays empty.
    if (!updatedAt) return {};
    QString text = QStringLiteral("Live · ") + hm(*updatedAt);
    // One leg with a trip name in any of the trips is enough to add the timetable note, as in
    // "Live · 14:32 · Train: timetable".
    bool rail = false;
    for (const Trip& trip : trips)
        for (const TripLeg& leg : trip.legs) rail = rail || !leg.tripName.isEmpty();
    if (rail) text += QStringLiteral(" · ") + pick(QStringLiteral("Train: timetable"), QStringLiteral("Zug: Fahrplan"));
    return text;
}

bool RouteScreenModel::loadingMore() const { return m_services.planner && m_services.planner->loadingMore(); }

bool RouteScreenModel::busy() const { return m_services.planner && m_services.planner->loading(); }

// Needs both the route tab in front and trips to keep up to date; it turns false as soon as either
// is missing.
bool RouteScreenModel::liveActive() const {
    return m_services.shell && m_services.shell->index() == ShellController::Route && m_services.planner &&
           !m_services.planner->trips().isEmpty();
}

bool RouteScreenModel::hasHome() const { return m_services.favorites && m_services.favorites->home().has_value(); }

bool RouteScreenModel::hasWork() const { return m_services.favorites && m_services.favorites->work().has_value(); }

// Stations the repository does not know are skipped, so a position in this list can differ from
// the one in the store: with favourites 101, 102, 103 and 102 unknown, index 1 is 103.
// chooseFavorite therefore counts in this list.
QVariantList RouteScreenModel::favoriteStations() const {
    QVariantList out;
    if (!m_services.favorites || !m_services.repository) return out;
    for (int diva : m_services.favorites->favorites())
        if (const Station* s = m_services.repository->byDiva(diva)) out.append(QVariant::fromValue(*s));
    return out;
}

// Reads the count of m_recent, so updateQuick has to update that model before it emits
// quickChanged.
bool RouteScreenModel::quickEmpty() const { return favoriteStations().isEmpty() && m_recent->count() == 0; }

bool RouteScreenModel::reminderShown() const {
    return m_services.reminders && m_services.reminders->current().has_value();
}

// ---- updates

void RouteScreenModel::reindexMajors(const QDateTime& now) {
    // Which notices are major is decided at the cards' own time, so a notice that ended loses
    // its outline with the next tick; the index is built again only when the list changed.
    QList<Disruption> active = m_services.disruptions ? m_services.disruptions->majorAt(now) : QList<Disruption>();
    // The comparison is by content, so a tick that finds the same notices keeps the index already
    // built.
    if (active != m_majors.list) m_majors = TripCards::index(active);
}

// Makes one row per trip, with all cards worked out for the same moment. It runs on changes of the
// planner, the notices and the language and on each tick, which keeps times relative to now
// current.
void RouteScreenModel::updateCards() {
    const auto* p = m_services.planner.data();
    QList<KeyedRow> rows;
    // The scope's clock is fetched and connected when the first trips appear, and the flag keeps
    // later runs from connecting it again. The connection joins m_connections, so connectServices
    // drops it with the others.
    if (p && !p->trips().isEmpty() && !m_clockConnected && m_clockFromScope) {
        if (AppScope* scope = AppScope::current()) m_services.clock = scope->clock();
        if (m_services.clock) {
            m_connections << connect(m_services.clock, &Clock::ticked, this, &RouteScreenModel::updateCards);
            m_clockConnected = true;
        }
    }
    if (p) {
        const QList<Trip>& trips = p->trips();
        // Until a clock is present the time source gives the moment.
        const QDateTime now = m_services.clock ? m_services.clock->now() : timeSource().now();
        reindexMajors(now);
        const QList<TripCardView> cards = TripCards::cards(trips, p->tags(), m_majors, now);
        QSet<QString> seen;
        rows.reserve(trips.size());
        for (int i = 0; i < trips.size(); ++i) {
            // Trips with the same merge key get plus signs, since the keys have to be unique: the
            // second ends in "+", the third in "++".
            QString key = PlannerController::mergeKey(trips.at(i));
            while (seen.contains(key)) key += QLatin1Char('+');
            seen.insert(key);
            // Cards and trips are matched by position, so TripCards::cards has to return one card
            // per trip in the same order.
            rows.append({key, {},
                         {{QStringLiteral("card"), QVariant::fromValue(cards.at(i))},
                          {QStringLiteral("trip"), QVariant::fromValue(trips.at(i))}},
                         {}});
        }
    }
    // Without a planner the list is empty here, which clears cards left from before.
    m_cards->update(rows);
}

// Stores the whole place in each row, so chooseRecent and removeRecent can take it from there
// without asking the store again.
void RouteScreenModel::updateQuick() {
    QList<KeyedRow> rows;
    if (m_services.favorites) {
        QSet<QString> seen;
        for (const Place& place : m_services.favorites->recentPlaces()) {
            QString key = QStringLiteral("quick-") + QString::number(int(place.type())) + QLatin1Char('-') +
                          place.id().value_or(QStringLiteral("null")) + QLatin1Char('-') + place.name();
            while (seen.contains(key)) key += QLatin1Char('+');
            seen.insert(key);
            rows.append({key, {}, {}, QVariant::fromValue(place)});
        }
    }
    m_recent->update(rows);
    emit quickChanged();
}

// ---- actions

void RouteScreenModel::searchIfBoth() {
    // Ends the actions that change a place or the time. With one end missing nothing starts;
    // otherwise the task is dropped and runs on by itself, and its outcome is seen through the
    // planner's signals.
    PlannerController* p = m_services.planner;
    if (p && p->from() && p->to()) (void)p->search(m_services.location);
}

// Sets only the destination; the start stays what the planner holds, and the search waits until
// there is one.
void RouteScreenModel::goTo(const Place& place) {
    if (!m_services.planner) return;
    m_services.planner->setTo(place);
    searchIfBoth();
}

QCoro::Task<> RouteScreenModel::pickPlace(bool start) {
    // Made before the wait, because afterwards only a guarded pointer can tell whether this model
    // still exists; no member may be read until it has been tested.
    QPointer<RouteScreenModel> self(this);
    const QString title = start ? QStringLiteral("Start") : pick(QStringLiteral("Destination"), QStringLiteral("Ziel"));
    // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
    QCoro::Task<std::optional<Place>> picking = m_placePicker(m_context, title);
    const std::optional<Place> place = co_await std::move(picking);
    // The tab may have gone while the picker was open.
    if (!self || !place || !m_services.planner) co_return;
    // An empty answer has already returned, so leaving the picker keeps the place that was set
    // before.
    if (start) m_services.planner->setFrom(place);
    else m_services.planner->setTo(place);
    searchIfBoth();
}

QCoro::Task<> RouteScreenModel::pickTripTime() {
    QPointer<RouteScreenModel> self(this);
    // The picker opens with the present choice. Both values are read before the wait and passed by
    // value, so the picker does not depend on the planner.
    const bool arrival = this->arrival();
    const std::optional<QDateTime> time = m_services.planner ? m_services.planner->time() : std::nullopt;
    QCoro::Task<std::optional<TripTime>> picking = m_timePicker(m_context, arrival, time);
    const std::optional<TripTime> result = co_await std::move(picking);
    if (!self || !result || !m_services.planner) co_return;
    m_services.planner->setTime(result->time, result->arrival);
    searchIfBoth();
}

// A swap changes the route as picking a place does, so it also leads to a new search when both
// ends are set.
void RouteScreenModel::swap() {
    if (!m_services.planner) return;
    m_services.planner->swap();
    searchIfBoth();
}

void RouteScreenModel::backToNow() {
    if (!m_services.planner) return;
    // No time means now, and false means departure, so the labels return to "Departure" and "Now".
    m_services.planner->setTime(std::nullopt, false);
    searchIfBoth();
}

// Leaves the check of the two ends to the planner; the button for it is offered only when both are
// set.
void RouteScreenModel::search() {
    if (m_services.planner) (void)m_services.planner->search(m_services.location);
}

void RouteScreenModel::later() {
    if (m_services.planner) (void)m_services.planner->later(m_services.location);
}

// Bounds are checked against a list made at this moment, as the favourites may have changed since
// QML drew its row.
void RouteScreenModel::chooseFavorite(int index) {
    const QVariantList stations = favoriteStations();
    if (index < 0 || index >= stations.size()) return;
    const Station s = stations.at(index).value<Station>();
    goTo(Place::station(s.diva, s.name, s.lat, s.lon));
}

void RouteScreenModel::chooseRecent(int row) {
    if (row < 0 || row >= m_recent->count()) return;
    // The place is copied out of the row, so the call does not depend on the row staying in the
    // list.
    goTo(m_recent->rows().at(row).item.value<Place>());
}

// Removes the place from the store only; the row goes when the store's changed signal runs
// updateQuick.
void RouteScreenModel::removeRecent(int row) {
    if (row < 0 || row >= m_recent->count() || !m_services.favorites) return;
    m_services.favorites->removeRecentPlace(m_recent->rows().at(row).item.value<Place>());
}

void RouteScreenModel::clearRecent() {
    if (!m_services.favorites) return;
    const QList<Place> old = m_services.favorites->clearRecentPlaces();
    // The undo keeps a guarded pointer to the store and its own copy of the list, but not this
    // model, so it works after the tab has gone and does nothing once the store has.
    QPointer<FavoritesStore> store = m_services.favorites;
    SnackHost::instance()->dismiss();
    showUndoSnack(pick(QStringLiteral("Search history cleared"), QStringLiteral("Suchverlauf gelöscht")),
                  [store, old] {
                      if (store) store->restoreRecentPlaces(old);
                  });
}

