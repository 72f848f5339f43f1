/*
 * Keeps the ride page's picture current: the page's arguments become a tracked ride, and one set
 * of rows, card and map is stored and republished when the tracker, the line feed, the clock, the
 * location or the language changes. start() comes first; it obtains the tracker and wires the
 * feeds. Tracker changes then pass through onTracker(), which settles the exit, the feeds'
 * stations and the followed ride before recompute() runs. The getters read the tracker and the
 * results of the last recompute(). The connections have a signal of their own, because they depend
 * on the exit's feed and not on the clock.
 */
#include "screens/journey/journey_screen.h"

#include "app_scope.h"
#include "data/station_repository.h"
#include "data/trip_index.h"
#include "l10n/l10n.h"
#include "services/clock.h"
#include "services/departure_service.h"
#include "services/line_live.h"
#include "services/location_service.h"
#include "services/monitor_feed.h"
#include "utils/format.h"
#include "utils/time_source.h"
#include "widgets/haptics.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"

using namespace JourneyView;

namespace {

QString t(const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); }

// Turns an unset time into no value, so that it drops out of the time base and the wake-ups in
// recompute().
std::optional<QDateTime> present(const QDateTime& t) { return t.isValid() ? std::optional(t) : std::nullopt; }

}  // namespace

// ---- model

JourneyScreenModel::JourneyScreenModel(QObject* parent)
    : QObject(parent), m_rowList(new KeyedRows(this)), m_dotList(new KeyedRows(this)), m_connectionRows(new KeyedRows(this)) {
    // Row, card and map texts are stored ready-made in the current language, so a switch has to
    // rebuild them. The connections are signalled separately because recompute() does not touch
    // them.
    connect(Language::instance(), &Language::changed, this, [this] {
        recompute();
        emit connectionsChanged();
    });
    // Connected in the constructor, so the keyed rows are rebuilt before receivers that connect
    // later hear the same signal.
    connect(this, &JourneyScreenModel::connectionsChanged, this, &JourneyScreenModel::updateConnections);
}

// Connections are cut before the tracker is given back, so that nothing release() sets off can
// call into a model that is being torn down.
JourneyScreenModel::~JourneyScreenModel() {
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
    // The tracker goes back once; the controller decides whether it lives on.
    if (m_tracker) disconnect(m_tracker, nullptr, this, nullptr);
    // m_rides is a guarded pointer, so a controller that is already gone is skipped. A tracker
    // made without a controller is a child of this model and is deleted with it.
    if (!m_released && m_tracker && m_rides) m_rides->release(m_tracker);
    m_released = true;
    if (m_exitFeed) m_exitFeed->dispose();
    if (m_line) m_line->dispose();
}

JourneyScreenModel::Inputs JourneyScreenModel::inputsOf(int boardDiva, const QString& line, const QDateTime& planned,
                                                        const QString& towards, const QVariantMap& options) {
    Inputs in;
    in.boardDiva = boardDiva;
    in.line = line;
    in.planned = planned;
    in.towards = towards;
    const QVariant real = options.value(QStringLiteral("real"));
    if (real.isValid() && !real.isNull()) in.real = real.toDateTime();
    bool ok = false;
    const QVariant exit = options.value(QStringLiteral("destinationDiva"));
    // ok stays false when the option is missing, so the check that follows covers absent,
    // unreadable and non-positive numbers together: "abc" and 0 both leave the ride without an
    // exit.
    const int diva = exit.isValid() && !exit.isNull() ? exit.toInt(&ok) : 0;
    if (ok && diva > 0) in.destinationDiva = diva;
    const QVariant then = options.value(QStringLiteral("then"));
    if (then.isValid() && !then.isNull() && !then.toString().isEmpty()) in.then = then.toString();
    const QVariant fallback = options.value(QStringLiteral("fallback"));
    // The type has to match exactly, since value<Journey>() on another type can yield a default
    // Journey that would then pass for a real fallback.
    if (fallback.metaType() == QMetaType::fromType<Journey>()) in.fallback = fallback.value<Journey>();
    return in;
}

// Runs after QML has set the properties, so the inputs are read as one set. A model already
// started directly keeps what it was given; without an app scope or a boarding station nothing
// starts, and state() then reports an error.
void JourneyScreenModel::componentComplete() {
    m_complete = true;
    if (m_started) return;
    AppScope* scope = AppScope::current();
    if (!scope || m_boardDiva <= 0) return;
    start(inputsOf(m_boardDiva, m_lineName, m_planned, m_towards, m_options),
          {scope->rides(), scope->efa(), scope->realtime(), scope->departures(), scope->clock(), scope->location(),
           scope->repository()});
}

void JourneyScreenModel::start(const Inputs& inputs, const Services& services) {
    if (m_started) return;
    m_started = true;
    m_inputs = inputs;
    m_services = services;
    m_rides = services.rides;

    JourneyTracker::Ride ride;
    ride.boardDiva = inputs.boardDiva;
    ride.destinationDiva = inputs.destinationDiva;
    ride.line = inputs.line;
    ride.planned = inputs.planned;
    ride.towards = inputs.towards;
    ride.fallback = inputs.fallback;
    ride.initialReal = inputs.real;
    // The key is what the controller knows the ride by, so it is taken from the completely filled
    // ride, before acquire(), and used again for follow().
    m_key = rideKeyOf(ride);
    const TrainTimetable* timetable = services.repository ? services.repository->timetable() : nullptr;
    const auto create = JourneyTracker::creator(ride, services.efa, services.realtime, timetable);
    // acquire() may return a tracker that already exists, in which case the factory is not what
    // supplied it. Without a controller the model creates one itself and becomes its parent.
    m_tracker = m_rides ? m_rides->acquire(m_key, create) : create();
    if (!m_rides) m_tracker->setParent(this);
    connect(m_tracker, &JourneyTracker::changed, this, &JourneyScreenModel::onTracker);

    m_exitFeed = new MonitorFeed(services.departures, MonitorFeed::kDefaultInterval, this);
    m_line = new MonitorFeed(services.departures, std::chrono::milliseconds(kLineInterval), this);
    // setShown() may have been called before the feeds existed; they take over the remembered
    // value here.
    m_exitFeed->setVisible(m_shown);
    m_line->setVisible(m_shown);
    connect(m_line, &MonitorFeed::changed, this, &JourneyScreenModel::recompute);
    connect(m_exitFeed, &MonitorFeed::changed, this, &JourneyScreenModel::connectionsChanged);
    // The services can outlive the page, so these connections are kept and cut by hand at the
    // start of the destructor.
    if (services.clock) m_connections << connect(services.clock, &Clock::ticked, this, &JourneyScreenModel::recompute);
    if (services.location)
        m_connections << connect(services.location, &LocationService::changed, this, &JourneyScreenModel::recompute);
    // A shared tracker may already hold its run.
    onTracker();
}

void JourneyScreenModel::setShown(bool shown) {
    if (m_shown == shown) return;
    m_shown = shown;
    if (m_exitFeed && m_exitFeed->visible() != shown) m_exitFeed->setVisible(shown);
    if (m_line && m_line->visible() != shown) m_line->setVisible(shown);
    emit shownChanged();
}

// The map is computed only while the flag is on, so switching it on needs a recompute at once. The
// notify signal comes from there too.
void JourneyScreenModel::setShowMap(bool on) {
    if (m_showMap == on) return;
    m_showMap = on;
    recompute();
}

// Handles a change of the tracker in a fixed order: exit station, line feed, followed ride, and
// the picture last, so that it is built with the feeds already set for the current exit.
void JourneyScreenModel::onTracker() {
    if (!m_tracker) return;
    const std::optional<Journey>& journey = m_tracker->journey();
    const std::optional<int> exit = m_tracker->destinationIndex();
    std::optional<int> exitDiva;
    // An exit stop without a station number leaves this empty, and the exit feed then gets an
    // empty station list.
    if (journey && exit && *exit < journey->stops.size()) exitDiva = journey->stops[*exit].diva;
    if (exitDiva != m_exitDiva) {
        m_exitDiva = exitDiva;
        m_exitFeed->setStations(exitDiva ? QList<int>{*exitDiva} : QList<int>{});
        // Another exit station arms the get-off haptic again, so moving the exit during the ride
        // can lead to a second one.
        m_warned = false;
        // Done now instead of waiting for the feed's next change, so the former exit's connections
        // do not stay on the page.
        updateConnections();
    }
    if (journey) {
        // The line feed gets its stations from the first journey that arrives and keeps them. A
        // schedule-only run gets none, in step with frame(), which looks for no other vehicles on
        // such a run.
        if (!m_lineStarted) {
            m_lineStarted = true;
            if (!journey->scheduleOnly()) {
                QList<int> ids;
                // A run can call at the same station twice; its number goes in once.
                for (const JourneyStop& s : journey->stops)
                    if (s.diva && !ids.contains(*s.diva)) ids.append(*s.diva);
                m_line->setStations(ids);
            }
        }
        if (m_rides) {
            // An exit is what makes the ride a followed one. After endRide() the declined flag
            // keeps a late tracker change from following it again.
            if (exit && !m_liveDeclined) m_rides->follow(m_tracker, m_key, m_inputs.then);
            else if (!exit && m_rides->isFollowing(m_tracker)) m_rides->stop();
        }
    }
    recompute();
}

// Rebuilds the picture and emits changed() once. With no journey, or one without stops, the rows,
// card, map and other vehicles are emptied first, so the getters do not go on serving the previous
// run.
void JourneyScreenModel::recompute() {
    if (!m_tracker) return;
    ++m_recomputes;
    const std::optional<Journey>& journey = m_tracker->journey();
    if (!journey || journey->stops.isEmpty()) {
        m_rows = {};
        m_card = {};
        m_map = {};
        m_others.clear();
        m_rowList->update({});
        m_dotList->update({});
        emit changed();
        return;
    }
    const QDateTime clockNow = m_services.clock ? m_services.clock->now() : timeSource().now();
    m_now = notBefore(clockNow, {present(m_tracker->lastPoll()), present(m_line->updatedAt())});
    const std::optional<LatLon> fix = m_services.location ? m_services.location->position() : std::nullopt;
    // Rows, card and map come out of one frame at m_now, so they agree on where the vehicle is.
    // m_runless is handed over by address because its keys carry on from one recompute to the
    // next.
    Frame f = frame(*m_tracker, m_now, m_line->monitors(), m_inputs.towards, m_services.repository.get(), fix,
                    m_showEarlier, m_showMap, &m_runless);
    m_position = f.position;
    m_phase = f.phase;
    // One haptic per exit station: the flag stays set through the following ticks, while the card
    // goes on showing the hint.
    if (f.getOffSoon && !m_warned) {
        m_warned = true;
        Haptics::instance()->heavyImpact();
    }
    m_others = std::move(f.others);
    // Asks the clock to wake at the moments when the picture changes without new data. Its tick
    // leads back into this method, which then asks for the next ones.
    if (m_services.clock) {
        m_services.clock->wakeAt(present(m_tracker->nextChangeAfter(m_now)));
        for (const OtherVehicle& o : std::as_const(m_others)) m_services.clock->wakeAt(present(o.departure.hereFrom(m_now)));
    }
    m_rows = std::move(f.rows);
    m_card = std::move(f.card);
    m_map = std::move(f.map);

    // The frame has been moved from by now, so the list items are built from the members.
    QList<KeyedRow> rowItems;
    rowItems.reserve(m_rows.rows.size());
    for (const Row& r : std::as_const(m_rows.rows)) rowItems.append({r.key, {}, r.toMap(), {}});
    m_rowList->update(rowItems);
    QList<KeyedRow> dotItems;
    dotItems.reserve(m_rows.others.size());
    for (const Dot& d : std::as_const(m_rows.others)) dotItems.append({d.key, {}, d.toMap(), {}});
    m_dotList->update(dotItems);

    // The first filled picture scrolls without animation, to the boarding stop while the vehicle
    // is still approaching and otherwise to the vehicle. The flag is spent on this one attempt, so
    // later ticks leave the list where the user has scrolled it.
    if (!m_scrolled) {
        m_scrolled = true;
        const int target = m_phase == JourneyPhase::approaching ? m_tracker->boardIndex() : m_position.index;
        if (const std::optional<double> y = m_rows.scrollTo(target)) emit scrollRequested(*y, false);
    }
    emit changed();
}

// A journey at hand outranks loading and errors, so a reload does not blank the page while the
// tracker holds one.
QString JourneyScreenModel::state() const {
    if (!m_tracker) return QStringLiteral("error");
    if (m_tracker->journey()) return QStringLiteral("shown");
    return m_tracker->loading() ? QStringLiteral("loading") : QStringLiteral("error");
}

QString JourneyScreenModel::errorText() const {
    const QString own = m_tracker ? m_tracker->errorText() : QString();
    return own.isEmpty() ? t("Ride not found.", "Fahrt nicht gefunden.") : own;
}

bool JourneyScreenModel::hasJourney() const { return m_tracker && m_tracker->journey(); }

QString JourneyScreenModel::title() const {
    if (hasJourney() && !m_tracker->journey()->towards.isEmpty()) return m_tracker->journey()->towards;
    return m_inputs.towards;
}

QString JourneyScreenModel::subtitle() const {
    if (!hasJourney() || m_tracker->journey()->stops.isEmpty()) return {};
    const Journey& j = *m_tracker->journey();
    const int board = m_tracker->boardIndex();
    QStringList parts{t("from ", "ab ") + j.stops[board].name + u' ' + hm(m_tracker->timeAt(board))};
    if (!j.stops[board].platform.isEmpty()) parts << platformLabel(j, j.stops[board].platform);
    if (!j.tripName.isEmpty()) parts << j.tripName;
    return parts.join(QStringLiteral(" · "));
}

// -1 stands for a kind that is not known yet, as no journey has arrived.
int JourneyScreenModel::kind() const {
    if (hasJourney()) return int(m_tracker->journey()->kind);
    return -1;
}

// Until the journey arrives the colour comes from the line's name alone; afterwards the run's kind
// counts too.
QColor JourneyScreenModel::lineColor() const {
    if (hasJourney()) return JourneyView::lineColor(*m_tracker->journey());
    return Lines::style(m_inputs.line).backgroundColor();
}

QString JourneyScreenModel::foldTitle() const { return m_rows.first > 0 ? JourneyView::foldTitle(m_rows.first) : QString(); }

QString JourneyScreenModel::foldSubtitle() const {
    return m_rows.first > 0 && hasJourney() ? JourneyView::foldSubtitle(*m_tracker) : QString();
}

bool JourneyScreenModel::legendVisible() const { return hasJourney() && !m_tracker->journey()->scheduleOnly(); }

// Has no value until the line feed has updated once, so the legend can tell "not known yet" from
// "none running".
std::optional<int> JourneyScreenModel::legendCount() const {
    if (!m_line || !m_line->updatedAt().isValid()) return std::nullopt;
    return int(m_others.size());
}

QString JourneyScreenModel::legendText() const { return JourneyView::legendText(legendCount()); }

bool JourneyScreenModel::hasExit() const { return hasJourney() && m_tracker->destinationIndex().has_value(); }

bool JourneyScreenModel::showActions() const { return hasExit() && m_phase != JourneyPhase::arrived; }

QString JourneyScreenModel::connectionsTitle() const {
    if (!hasExit()) return {};
    return t("Connections at ", "Anschlüsse in ") + m_tracker->journey()->stops[*m_tracker->destinationIndex()].name;
}

// Once the exit's board is there, a later poll no longer counts as loading, and the list stays
// visible meanwhile.
bool JourneyScreenModel::connectionsLoading() const {
    if (!m_exitFeed || !m_exitDiva) return false;
    return !m_exitFeed->monitor(*m_exitDiva) && m_exitFeed->loading();
}

QList<LineDeparturesPtr> JourneyScreenModel::connections() const {
    if (!m_exitFeed || !m_exitDiva) return {};
    return JourneyView::connections(m_exitFeed->monitor(*m_exitDiva), m_inputs.line);
}

void JourneyScreenModel::updateConnections() {
    QList<KeyedRow> rows;
    QHash<QString, int> taken;
    for (const LineDeparturesPtr& g : connections()) {
        // Two groups may share line, direction and destination; `taken` keeps their keys apart.
        const QString key = KeyedRows::uniqueKey(g->line + u'|' + g->direction + u'|' + g->towards, taken);
        rows.append({key, {}, {}, QVariant::fromValue(LineDeparturesView(g))});
    }
    m_connectionRows->update(rows);
}

QVariantMap JourneyScreenModel::texts() const {
    return {
        {QStringLiteral("loading"), t("Loading ride …", "Lade Fahrtverlauf …")},
        {QStringLiteral("map"), t("Map", "Karte")},
        {QStringLiteral("stops"), t("Stops", "Halte")},
        {QStringLiteral("wholeLine"), t("Whole line", "Ganze Linie")},
        {QStringLiteral("changeExit"), t("Change destination", "Ziel ändern")},
        {QStringLiteral("endRide"), t("End ride", "Fahrt beenden")},
        {QStringLiteral("yourRide"), t("Your ride", "Deine Fahrt")},
        {QStringLiteral("you"), t("You", "Du")},
        {QStringLiteral("openStation"), t("Open station", "Station öffnen")},
        {QStringLiteral("noOtherLines"), t("No other lines", "Keine weiteren Linien")},
        {QStringLiteral("nextStop"), t("Next stop ", "Nächster Halt ")},
        {QStringLiteral("noMapData"), t("No map data", "Keine Kartendaten")},
        {QStringLiteral("back"), t("Back", "Zurück")},
    };
}

void JourneyScreenModel::tapRow(int index) {
    if (!hasJourney() || index < 0 || index >= m_tracker->journey()->stops.size()) return;
    if (index <= m_tracker->boardIndex()) {
        openStation(index);
        return;
    }
    // setDestination() sends signals that may end in the tracker or the page going away. This
    // guarded copy lives on the stack, so it can be checked after the call in either case.
    const QPointer<JourneyTracker> tracker = m_tracker;
    tracker->setDestination(index);
    if (tracker) showSnack(exitSnack(*tracker, index));
}

void JourneyScreenModel::openStation(int index) {
    if (!hasJourney() || index < 0 || index >= m_tracker->journey()->stops.size()) return;
    const std::optional<int> diva = m_tracker->journey()->stops[index].diva;
    if (!diva || !m_services.repository) return;
    if (const Station* station = m_services.repository->byDiva(*diva)) Navigator::instance()->openStation(*station);
}

void JourneyScreenModel::unfold() {
    if (m_showEarlier) return;
    m_showEarlier = true;
    recompute();
}

// The scroll needs an exit whose row is shown; the hint appears regardless, since it also explains
// how to choose a first exit.
void JourneyScreenModel::changeExit() {
    if (hasExit())
        if (const std::optional<double> y = m_rows.scrollTo(*m_tracker->destinationIndex())) emit scrollRequested(*y, true);
    showSnack(t("Tap a stop to get off there", "Tippe auf einen Halt, um dort auszusteigen"));
}

// The ride is stopped and marked as declined before the exit is cleared, because clearing it can
// run onTracker(), which must not follow the ride again.
void JourneyScreenModel::endRide() {
    if (!m_tracker) return;
    if (m_rides && m_rides->isFollowing(m_tracker)) m_rides->stop();
    m_liveDeclined = true;
    m_tracker->setDestination(std::nullopt);
    emit closeRequested();
}

void JourneyScreenModel::retry() {
    if (m_tracker) (void)m_tracker->load();
}

void JourneyScreenModel::refresh() { (void)pull(); }

// A second call returns at once while a refresh is running. The flag is reset when both loads are
// done, provided the page still exists.
QCoro::Task<> JourneyScreenModel::pull() {
    if (!m_tracker || m_refreshing) co_return;
    const QPointer<JourneyScreenModel> self(this);
    m_refreshing = true;
    emit changed();
    // QCoro tasks begin running when they are created, so the tracker and the line feed load side
    // by side although they are awaited in turn.
    QCoro::Task<> load = m_tracker->load();
    QCoro::Task<> feed = m_line->refresh();
    co_await std::move(load);
    // The tracker may outlive the page: nothing of the page is touched once it has gone.
    if (!self) co_return;
    co_await std::move(feed);
    if (!self) co_return;
    m_refreshing = false;
    emit changed();
}

// Uses what the page was opened with, so it works before a journey has loaded.
void JourneyScreenModel::openWholeLine() const {
    Navigator::instance()->openLine(m_inputs.line, m_inputs.towards, std::optional<int>(m_inputs.boardDiva));
}

void JourneyScreenModel::openLine(const QString& line, const QVariant& diva) const {
    Navigator::instance()->openLine(line, QString(), diva);
}
