/*
 * Turns the position, the station boards and the destination into the cards, chips and texts the
 * page binds to. start() wires the services up; from then on a new position goes through
 * onLocation(), which picks the stations and hands them to the feed, and the feed's answer comes
 * back as a call to recompute(). That runs the static compute(), stores its View in the members,
 * updates the keyed rows and signals the page. The banner and title getters read those members,
 * the feed and the location service, so they are current once changed() is emitted.
 */
#include "screens/go/on_the_go_model.h"

#include <QTimer>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "screens/route/place_search.h"
#include "models/line.h"
#include "services/clock.h"
#include "services/favorites_store.h"
#include "services/location_service.h"
#include "services/monitor_feed.h"
#include "utils/format.h"
#include "utils/time_source.h"
#include "widgets/haptics.h"
#include "widgets/snack_host.h"

namespace {

const QString kGreen = QStringLiteral("#0B7F52");
const QString kAmber = QStringLiteral("#B45309");

// Both texts are read as UTF-8, so the literals may hold umlauts, dots and dashes.
QString s(const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); }

// "Gleis" only where German speakers say it: S-Bahn and trains.
QString platformText(const QString& platform, LineKind kind) {
    // An empty result tells card() to leave the platform out of the detail line.
    if (platform.isEmpty()) return {};
    if (!isGerman()) return QStringLiteral("Platform ") + platform;
    const bool rail = kind == LineKind::sbahn || kind == LineKind::train;
    return (rail ? QStringLiteral("Gleis ") : QStringLiteral("Steig ")) + platform;
}

// The singular is for exactly 1; 0 takes the plural like 2 and above.
QString stationsRidden(int n) {
    if (isGerman()) return n == 1 ? QStringLiteral("1 Station") : QStringLiteral("%1 Stationen").arg(n);
    return n == 1 ? QStringLiteral("1 station") : QStringLiteral("%1 stations").arg(n);
}

}  // namespace

QUrl OnTheGoScreen::route() { return QUrl(QStringLiteral("qrc:/qt/qml/Kolvane/screens/go/OnTheGoScreen.qml")); }

OnTheGoModel::OnTheGoModel(QObject* parent)
    : QObject(parent), m_optionRows(new KeyedRows(this)), m_alsoRows(new KeyedRows(this)) {
    // Default picker, replaceable through setPicker(). The question is put together when the
    // picker opens, so it follows a language change made after construction.
    m_picker = [](QQuickItem* context) {
        return PlaceSearchScreen::pick(context, pick(QStringLiteral("Where are you going?"), QStringLiteral("Wohin gehst du?")),
                                       false);
    };
    connect(Language::instance(), &Language::changed, this, &OnTheGoModel::recompute);
}

// The services can outlive the model, so their connections are cut first. The feed is a child
// object and is deleted in ~QObject, when this class's members are already gone; dispose() is
// therefore called here, while they still exist.
OnTheGoModel::~OnTheGoModel() {
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
    if (m_feed) m_feed->dispose();
}

// Only the first call counts; later ones are ignored, even with other services. Each service may
// be null, and what depends on it then stays empty.
void OnTheGoModel::start(const Services& services) {
    if (m_started) return;
    m_started = true;
    m_services = services;
    if (services.departures) {
        m_feed = new MonitorFeed(services.departures, std::chrono::milliseconds(kInterval), this);
        // setShown() may have run before there was a feed, so the stored value is passed on here.
        m_feed->setVisible(m_shown);
        connect(m_feed, &MonitorFeed::changed, this, &OnTheGoModel::recompute);
    }
    if (services.clock) m_connections << connect(services.clock, &Clock::ticked, this, &OnTheGoModel::recompute);
    if (services.favorites) m_connections << connect(services.favorites, &FavoritesStore::changed, this, &OnTheGoModel::recompute);
    if (services.location)
        m_connections << connect(services.location, &LocationService::changed, this, [this] {
            // The stations are chosen first, so that the recompute works on the new list and not
            // on the one for the old position.
            onLocation();
            recompute();
        });
    // After the first frame: ask for a fix when there is none, then take what there is.
    QPointer<OnTheGoModel> self(this);
    // The zero timer runs once control is back in the event loop. The pointer is checked again
    // after start(), since that call runs outside code between the two uses of the model.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        if (self->m_services.location && !self->m_services.location->hasFix()) (void)self->m_services.location->start();
        if (!self) return;
        self->onLocation();
        self->recompute();
    });
    // Fills the chips and texts at once. No stations have been looked up yet, so this pass lists
    // no options.
    recompute();
}

// A start() made before completion wins over the application scope. Without a scope the model
// stays unstarted, and start() can still be called later.
void OnTheGoModel::componentComplete() {
    if (m_started) return;
    AppScope* scope = AppScope::current();
    if (!scope) return;
    // The values are matched to the fields of Services by position, so this order must follow the
    // struct.
    start({scope->departures(), scope->favorites(), scope->location(), scope->clock(), scope->repository()});
}

// Before start() there is no feed to tell; the value is kept and start() applies it.
void OnTheGoModel::setShown(bool shown) {
    if (m_shown == shown) return;
    m_shown = shown;
    if (m_feed) m_feed->setVisible(shown);
    emit shownChanged();
}

// Needs both coordinates. Options, section title, footnote and the empty banner go by this point,
// while hasGoal() and the goal card's name go by m_goal itself.
std::optional<LatLon> OnTheGoModel::goalPoint() const {
    if (!m_goal || !m_goal->lat() || !m_goal->lon()) return std::nullopt;
    return LatLon{*m_goal->lat(), *m_goal->lon()};
}

// Only a live fix: a remembered or default position would offer departures from
// somewhere the user is not.
std::optional<LatLon> OnTheGoModel::ownPosition() const {
    if (!m_services.location || !m_services.location->hasFix()) return std::nullopt;
    return LatLon{m_services.location->lat(), m_services.location->lon()};
}

// Looks the stations up again after a real move. Without a fix or repository it returns early, so
// the last stations stay watched when the fix is lost.
void OnTheGoModel::onLocation() {
    const std::optional<LatLon> p = ownPosition();
    if (!p || !m_services.repository) return;
    // The distance is measured from the position of the last lookup, not from the last reading, so
    // small steps add up: 20 m is ignored, and another 20 m the same way makes 40 m and triggers a
    // lookup.
    if (m_lastFix && haversine(*m_lastFix, *p) < kMoveMetres) return;
    m_lastFix = p;
    m_nearby = m_services.repository->nearby(kStations, p->lat, p->lon, m_fast ? 750 : 600);
    QList<int> ids;
    for (const NearbyStation& n : std::as_const(m_nearby)) ids << n.station.diva;
    if (m_feed) m_feed->setStations(ids);
}

// Works from its arguments alone and touches no member; recompute() stores the result. It fixes
// the time first, then splits the options, then builds the cards and finds the next wake time.
OnTheGoModel::View OnTheGoModel::compute(const QList<NearbyStation>& nearby, const QHash<int, StationMonitorPtr>& boards,
                                         const std::optional<LatLon>& goal, const std::optional<LatLon>& own, bool fast,
                                         const QDateTime& now, const StationRepository& repository) {
    View view;
    // Which options there are and how their cards count down are decided at one time, never
    // before the newest data: an option chosen at an older time could show green and not
    // "tight" on a card counting from a later one.
    view.now = now;
    // Boards of stations no longer nearby don't count. With a given time of 12:00:05 and boards
    // fetched at 12:00:03 and 12:00:07, the view is worked out at 12:00:07.
    for (const NearbyStation& n : nearby)
        if (const auto it = boards.constFind(n.station.diva); it != boards.cend() && *it && (*it)->fetchedAt > view.now)
            view.now = (*it)->fetchedAt;
    const QList<GoOption> all = OnTheGo::options(nearby, boards, goal, own, fast, view.now, repository);
    for (const GoOption& o : all) {
        // Without a goal each option goes to `shown` and `also` stays empty; with one, those that
        // don't help go to `also`.
        if (!goal || o.help) view.shown << o;
        else view.also << o;
    }
    // Keeps the earliest moment at which a built card turns to "now". An option without a card
    // asks for no wake-up.
    const auto add = [&](QVariantList& cards, const GoOption& o) {
        cards << card(o, view.now);
        const QDateTime here = o.departure.hereFrom(view.now);
        if (here.isValid() && (!view.wake || here < *view.wake)) view.wake = here;
    };
    // The limits apply to the cards; the option lists stay whole. 15 shown options give 12 cards,
    // while shownOptions() still returns 15.
    for (int i = 0; i < view.shown.size() && i < kShown; ++i) add(view.cards, view.shown.at(i));
    for (int i = 0; i < view.also.size() && i < kAlso; ++i) add(view.alsoCards, view.also.at(i));
    return view;
}

QSet<QString> OnTheGoModel::freshKeys(const QList<GoOption>& shown, const QSet<QString>& notified, bool withGoal) {
    QSet<QString> fresh;
    for (const GoOption& o : shown) {
        // The division drops the remainder: a slack count of 359 gives 5 and qualifies, 360 gives
        // 6 and does not.
        const bool candidate = withGoal ? o.help.has_value() : o.slack.count() / 60 <= 5;
        if (candidate) {
            const QString key = o.key();
            if (!notified.contains(key)) fresh.insert(key);
        }
    }
    return fresh;
}

// The one place that replaces the stored view. Members are set before the rows, the clock and the
// signals, so whoever reacts to those reads values of the same pass.
void OnTheGoModel::recompute() {
    // The clock's time, as every card counts by it (and tests can drive it).
    const QDateTime now = m_services.clock ? m_services.clock->now() : timeSource().now();
    View view;
    // Without a repository or feed the view stays empty and its time invalid, which is why m_now
    // falls back to the clock's time below.
    if (m_services.repository && m_feed)
        view = compute(m_nearby, m_feed->monitors(), goalPoint(), ownPosition(), m_fast, now, *m_services.repository);
    m_now = view.now.isValid() ? view.now : now;
    m_shownOptions = std::move(view.shown);
    m_alsoOptions = std::move(view.also);
    m_cards = std::move(view.cards);
    m_also = std::move(view.alsoCards);
    // `taken` starts empty for each list and is shared by its rows, so equal option keys are told
    // apart within a list, and the two lists don't affect each other.
    const auto rowsOf = [](const QVariantList& cards) {
        QList<KeyedRow> rows;
        rows.reserve(cards.size());
        QHash<QString, int> taken;
        for (const QVariant& c : cards) {
            const QVariantMap values = c.toMap();
            rows.append({KeyedRows::uniqueKey(values.value(QStringLiteral("key")).toString(), taken), {}, values, {}});
        }
        return rows;
    };
    m_optionRows->update(rowsOf(m_cards));
    m_alsoRows->update(rowsOf(m_also));
    // Asks for a wake-up at the moment the next card turns to "now", which may lie between two
    // ticks.
    if (m_services.clock && view.wake) m_services.clock->wakeAt(view.wake);
    notifyNew(m_shownOptions);
    QVariantList chips = chipValues();
    // Chips have their own signal, so a pass that leaves them equal doesn't make the page rebuild
    // them.
    if (chips != m_chips) {
        m_chips = std::move(chips);
        emit chipsChanged();
    }
    emit changed();
}

// The first batch after the set was empty is recorded silently, as the user has just opened the
// list or picked a goal. If A and B come first and C joins later, C gives one impact; several new
// keys at once also give one. Keys stay recorded, so an option that drops out and returns is not
// announced again.
void OnTheGoModel::notifyNew(const QList<GoOption>& shown) {
    const QSet<QString> fresh = freshKeys(shown, m_notified, m_goal.has_value());
    if (fresh.isEmpty()) return;
    // Must be read before unite(), which fills the set.
    const bool first = m_notified.isEmpty();
    m_notified.unite(fresh);
    if (first) return;
    // After the frame, never in the middle of an update.
    QTimer::singleShot(0, this, [] { Haptics::instance()->mediumImpact(); });
}

QVariantMap OnTheGoModel::card(const GoOption& o, const QDateTime& now) {
    const Departure& d = o.departure;
    const bool here = d.showsNowAt(now);
    const int minutes = minutesUntil(d.shown(), now);
    // A slack count of 60 is green, 59 is amber.
    const QString color = o.slack.count() >= 60 ? kGreen : kAmber;
    // Line data from the option is preferred, here and in the values below; the departure's own
    // fields are the fallback. For the platform it is the other way round.
    const LineKind kind = o.line ? o.line->kind : d.kind;
    QStringList detail{s("from ", "ab ") + o.station.name,
                       QString::number(o.walkMinutes()) + s(" min walk", " min zu Fuß")};
    const QString platform = platformText(!d.platform.isEmpty() ? d.platform : (o.line ? o.line->platform : QString()), kind);
    if (!platform.isEmpty()) detail << platform;
    QString help;
    // Reads like "To X (3 stations) · arrive ~14:32 · saves 6 min"; stays empty for an option
    // without help.
    if (o.help) {
        help = s("To ", "Bis ") + o.help->exit.name + QStringLiteral(" (") + stationsRidden(o.help->stops) + QStringLiteral(")") +
               QStringLiteral(" · ") + s("arrive ~", "an ~") + hm(o.help->arrival) + QStringLiteral(" · ") +
               s("saves ", "spart ") + QString::number(o.help->savedMinutes) + QStringLiteral(" min");
    }
    // recompute() takes the row key from "key". When the vehicle is here, "minutes" is empty and
    // "unit" carries the word; otherwise 0 minutes is written "<1". "destinationDiva" is an
    // invalid QVariant without help.
    return {
        {QStringLiteral("key"), o.key()},
        {QStringLiteral("now"), here},
        {QStringLiteral("minutes"), here ? QString() : (minutes == 0 ? QStringLiteral("<1") : QString::number(minutes))},
        {QStringLiteral("unit"), here ? s("now", "jetzt") : QStringLiteral("min")},
        {QStringLiteral("color"), color},
        {QStringLiteral("pulse"), minutes < 3},
        {QStringLiteral("line"), o.line ? o.line->line : d.line},
        {QStringLiteral("kind"), int(kind)},
        {QStringLiteral("towards"), o.line ? o.line->towards : d.towards},
        {QStringLiteral("detail"), detail.join(QStringLiteral(" · "))},
        {QStringLiteral("tight"), o.tight() ? s("tight – walk fast", "knapp – zügig gehen") : QString()},
        {QStringLiteral("help"), help},
        {QStringLiteral("diva"), o.station.diva},
        {QStringLiteral("planned"), d.planned},
        {QStringLiteral("real"), d.real},
        {QStringLiteral("destinationDiva"), o.help ? QVariant(o.help->exit.diva) : QVariant()},
    };
}

QVariantMap OnTheGoModel::texts() const {
    return {{QStringLiteral("title"), s("On the go", "Unterwegs")},
            {QStringLiteral("hurry"), s("In a hurry", "Eilig")},
            {QStringLiteral("question"), s("Where are you going?", "Wohin gehst du?")},
            {QStringLiteral("pitch"), s("With a destination, we only show what gets you there faster than walking.",
                                        "Mit Ziel zeigen wir nur, was dich schneller hinbringt als zu Fuß.")},
            {QStringLiteral("destinationMode"), s("DESTINATION MODE", "ZIEL-MODUS")},
            {QStringLiteral("change"), s("Change destination", "Ziel ändern")},
            {QStringLiteral("remove"), s("Remove destination", "Ziel entfernen")},
            {QStringLiteral("alsoNearby"), s("Also nearby", "Sonst in der Nähe")},
            {QStringLiteral("loading"), s("Loading departures …", "Lade Abfahrten …")}};
}

QVariantMap OnTheGoModel::goalCard() const {
    if (!m_goal) return {};
    QString line;
    const std::optional<LatLon> own = ownPosition();
    const std::optional<LatLon> to = goalPoint();
    // Without a fix or goal coordinates the walk line stays empty, and the card still shows the
    // name.
    if (own && to) {
        const auto walk = OnTheGo::walkTime(m_fast, haversine(*own, *to));
        // The time of the last recompute, so the arrival on foot agrees with the cards. The raw
        // count goes to addSecs(), so walkTime() has to return seconds.
        const QDateTime& now = m_now;
        const QString d = duration(std::chrono::duration_cast<std::chrono::milliseconds>(walk));
        const QString t = hm(now.addSecs(walk.count()));
        line = isGerman() ? QStringLiteral("zu Fuß ") + d + QStringLiteral(" · an ") + t
                          : d + QStringLiteral(" on foot · arrive ") + t;
    }
    return {{QStringLiteral("caption"), s("DESTINATION", "ZIEL")},
            {QStringLiteral("name"), m_goal->name()},
            {QStringLiteral("walk"), line}};
}

QVariantList OnTheGoModel::chipValues() const {
    QVariantList out;
    const auto chip = [&out](const QString& label, const QString& action, int diva = 0) {
        // The key joins action and station, as in "home-0". The index is the list size before the
        // append, hence the chip's own position, which chooseChip() expects back.
        out << QVariantMap{{QStringLiteral("key"), action + u'-' + QString::number(diva)},
                           {QStringLiteral("label"), label}, {QStringLiteral("action"), action},
                           {QStringLiteral("diva"), diva}, {QStringLiteral("index"), out.size()}};
    };
    FavoritesStore* store = m_services.favorites;
    if (store && store->home()) chip(s("Home", "Zuhause"), QStringLiteral("home"));
    else chip(s("Set home", "Zuhause festlegen"), QStringLiteral("setHome"));
    if (store && store->work()) chip(s("Work", "Arbeit"), QStringLiteral("work"));
    if (store && m_services.repository) {
        int n = 0;
        for (int diva : store->favorites()) {
            if (n >= 3) break;
            const Station* st = m_services.repository->byDiva(diva);
            // Favourites the repository doesn't know are skipped and don't use up one of the three
            // places.
            if (!st) continue;
            chip(st->name, QStringLiteral("station"), diva);
            ++n;
        }
    }
    chip(s("Search", "Suchen"), QStringLiteral("search"));
    return out;
}

QVariantMap OnTheGoModel::locationBanner() const {
    LocationService* loc = m_services.location;
    // Without a location service the banner stays hidden too.
    if (!loc || loc->hasFix()) return {{QStringLiteral("shown"), false}};
    const bool loading = loc->status() == LocationStatuses::LocationStatus::loading;
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("title"), loading ? s("Finding your location …", "Suche deinen Standort …")
                                              : s("Location unavailable", "Standort nicht verfügbar")},
            {QStringLiteral("subtitle"), s("On the go mode needs GPS.", "Der Unterwegs-Modus braucht GPS.")},
            {QStringLiteral("retry"), s("Retry", "Erneut")}};
}

QString OnTheGoModel::sectionTitle() const {
    return goalPoint() ? s("Gets you to your destination faster", "Bringt dich schneller ans Ziel")
                       : s("Leaving soon near you", "Gleich in deiner Nähe");
}

QString OnTheGoModel::liveText() const {
    if (!m_feed || !m_feed->updatedAt().isValid()) return {};
    return QStringLiteral("Live · ") + hm(m_feed->updatedAt());
}

// Unlike spinner(), this doesn't ask whether a load is running, but it needs a fix and at least
// one station.
bool OnTheGoModel::waiting() const {
    return ownPosition() && !m_nearby.isEmpty() && m_feed && !m_feed->updatedAt().isValid();
}

bool OnTheGoModel::spinner() const { return m_feed && !m_feed->updatedAt().isValid() && m_feed->loading(); }

QVariantMap OnTheGoModel::emptyBanner() const {
    const bool loaded = m_feed && m_feed->updatedAt().isValid();
    // Before the first completed load an empty list means nothing yet. Just the main list is
    // tested, so with a goal the banner can stand above "also nearby" cards.
    if (!loaded || !m_shownOptions.isEmpty()) return {{QStringLiteral("shown"), false}};
    const bool withGoal = goalPoint().has_value();
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("title"), withGoal ? s("Walking is fastest right now", "Zu Fuß bist du gerade am schnellsten")
                                               : s("Nothing you can catch is leaving here right now",
                                                   "Gerade fährt hier nichts ab, das du erreichst")},
            {QStringLiteral("subtitle"), s("The list updates as you walk.", "Die Liste aktualisiert sich, während du gehst.")},
            {QStringLiteral("icon"), withGoal ? QStringLiteral("check_circle") : QStringLiteral("directions_walk")},
            {QStringLiteral("color"), withGoal ? kGreen : QString()}};
}

QString OnTheGoModel::footnote() const {
    const QString v = QString::number(m_fast ? 100 : 80);
    if (goalPoint())
        return isGerman() ? QStringLiteral("Gehzeiten mit ") + v + QStringLiteral(" m/min geschätzt, Fahrzeiten grob aus dem Linienverlauf.")
                          : QStringLiteral("Walking times estimated at ") + v + QStringLiteral(" m/min, ride times roughly from the line route.");
    return isGerman() ? QStringLiteral("Gehzeiten mit ") + v + QStringLiteral(" m/min geschätzt.")
                      : QStringLiteral("Walking times estimated at ") + v + QStringLiteral(" m/min.");
}

void OnTheGoModel::toggleHurry() {
    m_fast = !m_fast;
    // Forgetting the last fix gets onLocation() past its distance test; the lookup depends on
    // m_fast and must be repeated even if the user stands still.
    m_lastFix.reset();
    onLocation();
    recompute();
}

void OnTheGoModel::chooseChip(int index) {
    const QVariantList list = chips();
    if (index < 0 || index >= list.size()) return;
    const QVariantMap chip = list.at(index).toMap();
    const QString action = chip.value(QStringLiteral("action")).toString();
    FavoritesStore* store = m_services.favorites;
    std::optional<Place> place;
    if (action == QLatin1String("home") && store) place = store->home();
    else if (action == QLatin1String("work") && store) place = store->work();
    else if (action == QLatin1String("station") && m_services.repository) {
        if (const Station* st = m_services.repository->byDiva(chip.value(QStringLiteral("diva")).toInt()))
            place = Place::station(st->diva, st->name, st->lat, st->lon);
    }
    // "setHome" and "search" lead to no place, nor does a station that is no longer known; the
    // current goal then stays.
    if (!place) return;
    m_goal = place;
    // With the set emptied, the first options for the new goal are recorded without an impact.
    m_notified.clear();
    recompute();
}

void OnTheGoModel::clearGoal() {
    if (!m_goal) return;
    m_goal.reset();
    recompute();
}

QCoro::Task<> OnTheGoModel::chooseGoal(QQuickItem* context) {
    if (!m_picker) co_return;
    // The model may be destroyed while the picker is open, so members are touched after co_await
    // only once this pointer has been checked. A dismissed picker or a refused place keeps the
    // previous goal.
    QPointer<OnTheGoModel> self(this);
    const std::optional<Place> place = co_await m_picker(context);
    if (!self || !place) co_return;
    if (!place->lat() || !place->lon()) {
        showSnack(s("This place has no coordinates – please choose a station.",
                    "Für diesen Ort fehlen Koordinaten – bitte eine Station wählen."));
        co_return;
    }
    m_goal = place;
    m_notified.clear();
    recompute();
}

void OnTheGoModel::retryLocation() {
    if (m_services.location) (void)m_services.location->start();
}

void OnTheGoModel::refresh() {
    if (m_feed) (void)m_feed->refresh(true);
}
