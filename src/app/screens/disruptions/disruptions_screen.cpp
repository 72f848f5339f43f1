/*
 * Turns the store's notice lists into the rows, tab labels and state that QML shows for one filter
 * and one tab. The DisruptionsTab functions hold the rules and keep no state; the model holds
 * filter, tab and expanded sections and passes them through in recompute(): filter and sort, label
 * the tabs, pick the tab's sections, flatten them into keyed rows. Store, favourites and language
 * signals lead there, as does a changed choice, and each run ends with changed(). Getters then
 * serve what that run stored or ask the store directly. Services are taken once, from
 * setServices() or through componentComplete().
 */
#include "screens/disruptions/disruptions_screen.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "models/line.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "utils/format.h"

namespace {

using Filter = DisruptionsTab::Filter;
using Section = DisruptionsTab::Section;

// Picks by the language at the time of the call, so a stored result goes stale on a language
// change until recompute() runs again. fromUtf8 is needed for the umlauts in the German literals.
QString t(const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); }

// Keeps the order of `list`. Without `kind`, notices of every kind are considered.
QList<Disruption> filtered(Filter filter, const QList<Disruption>& list, const QSet<QString>& mine,
                           std::optional<DisruptionKind> kind = std::nullopt) {
    QList<Disruption> out;
    for (const Disruption& d : list)
        if ((!kind || d.kind == *kind) && DisruptionsTab::matches(filter, d, mine)) out.append(d);
    return out;
}

// The order of Disruption::compare, with each notice's terms worked out once instead of at
// every comparison (the urgency reads the texts in lower case).
void sortMine(QList<Disruption>& list, const QSet<QString>& mine) {
    struct Key {
        // Compared in the order urgency, other, since; a smaller value comes first in each.
        int urgency;
        // False sorts before true, so notices about the user's lines lead within one urgency. With
        // `mine` empty it is false for all and decides nothing.
        bool other;  // not about `mine`
        // Starts at 1000 and 2000 ms become -1000 and -2000, so the later one sorts first. A
        // notice without a valid start gets 0 and lands behind every start after 1970.
        qint64 since;  // the negated start, later first
        // Position in the unsorted list, from which the notice is fetched once the keys are in
        // order.
        qsizetype at;
    };
    std::vector<Key> keys;
    keys.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Disruption& d = list.at(i);
        keys.push_back({d.urgency(), !mine.isEmpty() && !d.affectsAny(mine),
                        d.start.isValid() ? -d.start.toMSecsSinceEpoch() : 0, i});
    }
    // Stable, so notices equal in all three terms keep the order they came in.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.urgency, a.other, a.since) < std::tie(b.urgency, b.other, b.since);
    });
    QList<Disruption> sorted;
    sorted.reserve(list.size());
    // Each index occurs in exactly one key, so no element is moved from twice; the emptied list is
    // then replaced as a whole.
    for (const Key& k : keys) sorted.append(std::move(list[k.at]));
    list = std::move(sorted);
}

// The enum's number rather than the title, so row keys stay the same when the language changes.
QString sectionKey(Section s) { return QString::number(int(s)); }

}  // namespace

// ---- rules

QString DisruptionsTab::filterLabel(Filter filter) {
    switch (filter) {
    case Filter::all: return t("All", "Alle");
    case Filter::mine: return t("My lines", "Meine Linien");
    case Filter::metro: return t("Metro", "U-Bahn");
    case Filter::tram: return t("Tram", "Bim");
    case Filter::bus: return QStringLiteral("Bus");
    }
    return {};
}

// Untranslated on purpose of identity: recompute() keys the filter strip's rows by it, so a
// language change alters the labels but not the keys.
QString DisruptionsTab::filterKey(Filter filter) {
    switch (filter) {
    case Filter::all: return QStringLiteral("all");
    case Filter::mine: return QStringLiteral("mine");
    case Filter::metro: return QStringLiteral("metro");
    case Filter::tram: return QStringLiteral("tram");
    case Filter::bus: return QStringLiteral("bus");
    }
    return {};
}

QString DisruptionsTab::sectionTitle(Section section) {
    switch (section) {
    case Section::major: return t("Service disruptions", "Betriebsstörungen");
    case Section::minor: return t("Stop notices", "Hinweise zu Haltestellen");
    case Section::elevatorsOut: return t("Out of service", "Außer Betrieb");
    case Section::elevatorsPlanned: return t("Planned maintenance", "Geplante Wartung");
    case Section::news: return t("News & construction work", "Neuigkeiten & Bauarbeiten");
    }
    return {};
}

// One fitting line is enough: a notice for a tram and a bus line passes both filters. The mode is
// guessed from the line's name; `wlb` counts as tram and `night` as bus. A notice without lines
// skips the loop and fails the three mode filters.
bool DisruptionsTab::matches(Filter filter, const Disruption& d, const QSet<QString>& mine) {
    if (filter == Filter::all) return true;
    if (filter == Filter::mine) return d.affectsAny(mine);
    for (const QString& line : d.lines) {
        const LineKind kind = Lines::guessKind(line);
        switch (filter) {
        case Filter::metro:
            if (kind == LineKind::metro) return true;
            break;
        case Filter::tram:
            if (kind == LineKind::tram || kind == LineKind::wlb) return true;
            break;
        case Filter::bus:
            if (kind == LineKind::bus || kind == LineKind::night) return true;
            break;
        default: break;
        }
    }
    return false;
}

// The news list feeds two results, split by kind: planned lift works and news proper; a notice of
// another kind in it lands in neither. Outages and planned works keep the order they arrive in,
// while the other three are sorted with the user's lines considered.
DisruptionsTab::Lists DisruptionsTab::lists(Filter filter, const QList<Disruption>& major,
                                            const QList<Disruption>& minor, const QList<Disruption>& elevators,
                                            const QList<Disruption>& news, const QSet<QString>& mine) {
    Lists out;
    out.major = filtered(filter, major, mine);
    sortMine(out.major, mine);
    out.minor = filtered(filter, minor, mine);
    sortMine(out.minor, mine);
    out.outages = filtered(filter, elevators, mine);
    out.planned = filtered(filter, news, mine, DisruptionKind::elevatorPlanned);
    out.news = filtered(filter, news, mine, DisruptionKind::news);
    sortMine(out.news, mine);
    return out;
}

// Counts come from the filtered lists, so they follow the chosen filter: three outages give
// "Elevators · 3", none gives plain "Elevators". Planned works and stop notices are not counted,
// and the first tab has a dot instead of a number, set only by major disruptions.
QList<DisruptionsTab::TabLabel> DisruptionsTab::tabLabels(const Lists& lists) {
    const auto counted = [](const QString& label, qsizetype n) {
        return n > 0 ? label + QStringLiteral(" · ") + QString::number(n) : label;
    };
    return {
        {t("Disruptions", "Störungen"), !lists.major.isEmpty()},
        {counted(t("Elevators", "Aufzüge"), lists.outages.size()), false},
        {counted(t("Info", "Infos"), lists.news.size()), false},
    };
}

// Earlier data outranks both states, so a later failure or reload leaves the lists on screen.
// Before the first success the error is tested first: a retry shows as loading only if the error
// flag is down.
DisruptionsTab::Body DisruptionsTab::body(bool hasError, bool everLoaded, bool loading) {
    if (hasError && !everLoaded) return Body::error;
    if (loading && !everLoaded) return Body::loading;
    return Body::list;
}

// Empty sections are returned too; rows() leaves them out. The second section of a tab is the
// collapsible one, which rows() shows closed until its number is in the expanded set.
QList<DisruptionsTab::SectionEntry> DisruptionsTab::sections(int tab, const Lists& lists) {
    switch (tab) {
    case 0: return {{Section::major, lists.major, false}, {Section::minor, lists.minor, true}};
    case 1: return {{Section::elevatorsOut, lists.outages, false}, {Section::elevatorsPlanned, lists.planned, true}};
    default: return {{Section::news, lists.news, false}};
    }
}

QList<KeyedRow> DisruptionsTab::rows(const QList<SectionEntry>& sections, const QSet<int>& expanded,
                                     const QSet<QString>& mine, bool allClear) {
    QList<KeyedRow> out;
    qsizetype total = 0;
    for (const SectionEntry& s : sections) total += s.list.size();
    // Tested before the banner, so a tab without notices yields no rows at all and the model
    // reports it as empty. The banner therefore appears only above other notices, such as stop
    // notices without a major disruption.
    if (total == 0) return out;
    if (allClear)
        out.append({QStringLiteral("banner"), QStringLiteral("banner"),
                    {{QStringLiteral("title"),
                      t("No service disruptions – all flowing smoothly.", "Keine Betriebsstörungen – alles im Fluss.")}}});
    // Shared by all sections of this call, so uniqueKey() can tell apart cards whose section and
    // name coincide.
    QHash<QString, int> taken;
    for (const SectionEntry& s : sections) {
        if (s.list.isEmpty()) continue;
        // A section that does not collapse is open whatever the set says.
        const bool open = !s.collapsible || expanded.contains(int(s.section));
        out.append({QStringLiteral("header-") + sectionKey(s.section), QStringLiteral("header"),
                    {{QStringLiteral("title"), sectionTitle(s.section) + QStringLiteral(" (") +
                                                   QString::number(s.list.size()) + QLatin1Char(')')},
                     {QStringLiteral("section"), int(s.section)},
                     {QStringLiteral("collapsible"), s.collapsible},
                     {QStringLiteral("expanded"), open}}});
        // The header stays, with its full count, so that a closed section can be opened again.
        if (!open) continue;
        // Position of the card within its section, from 0; it restarts with each section.
        int number = 0;
        for (const Disruption& d : s.list) {
            const QString key = KeyedRows::uniqueKey(QStringLiteral("card-") + sectionKey(s.section) +
                                                         QLatin1Char('-') + d.name, taken);
            out.append({key, QStringLiteral("card"),
                        {{QStringLiteral("disruption"), QVariant::fromValue(d)},
                         {QStringLiteral("compact"), s.collapsible},
                         {QStringLiteral("highlighted"), d.affectsAny(mine)},
                         {QStringLiteral("gap"), s.collapsible ? 6 : 10},
                         {QStringLiteral("section"), int(s.section)},
                         {QStringLiteral("number"), number++}}});
        }
    }
    return out;
}

QVariantMap DisruptionsTab::emptyState(int tab) {
    switch (tab) {
    case 0:
        return {{QStringLiteral("icon"), QStringLiteral("check_circle_outline")},
                {QStringLiteral("title"), t("All flowing smoothly", "Alles im Fluss")},
                {QStringLiteral("subtitle"),
                 t("No disruptions are currently reported.", "Derzeit sind keine Störungen gemeldet.")}};
    case 1:
        return {{QStringLiteral("icon"), QStringLiteral("elevator")},
                {QStringLiteral("title"), t("All elevators in service", "Alle Aufzüge in Betrieb")},
                {QStringLiteral("subtitle"), QString()}};
    default:
        return {{QStringLiteral("icon"), QStringLiteral("campaign")},
                {QStringLiteral("title"), t("No news", "Keine Neuigkeiten")},
                {QStringLiteral("subtitle"), QString()}};
    }
}

// An absent and an invalid time are treated alike: the source stands alone, without a time.
QString DisruptionsTab::sourceLine(const std::optional<QDateTime>& updatedAt) {
    const QString source = QStringLiteral("Wiener Linien");
    if (!updatedAt || !updatedAt->isValid()) return source;
    return source + QStringLiteral(" · ") + t("Updated ", "Stand ") + hm(*updatedAt);
}

// ---- model

DisruptionsScreenModel::DisruptionsScreenModel(QObject* parent)
    : QObject(parent), m_rows(new KeyedRows(this)), m_filterRows(new KeyedRows(this)) {
    // Titles and labels are stored already translated, so a language change needs a full
    // recompute.
    connect(Language::instance(), &Language::changed, this, &DisruptionsScreenModel::recompute);
}

// Cuts the service connections while the members still exist; QObject's own destructor would do so
// only after they are gone, and recompute() uses them.
DisruptionsScreenModel::~DisruptionsScreenModel() {
    for (const QMetaObject::Connection& c : m_connections) disconnect(c);
}

// The first call wins, even with null services: later calls return at once, so the signals are not
// connected twice. Either store may be null; recompute() then works without it.
void DisruptionsScreenModel::setServices(const Services& services) {
    if (m_started) return;  // once
    m_started = true;
    m_services = services;
    m_store = services.disruptions;
    m_favorites = services.favorites;
    if (m_store) m_connections << connect(m_store, &DisruptionStore::changed, this, &DisruptionsScreenModel::recompute);
    if (m_favorites)
        m_connections << connect(m_favorites, &FavoritesStore::changed, this, &DisruptionsScreenModel::recompute);
    recompute();
}

// Called by the QML engine once the properties are set. Services given earlier are kept. Without a
// current AppScope nothing is marked as started, so setServices() can still follow.
void DisruptionsScreenModel::componentComplete() {
    if (m_started) return;
    AppScope* scope = AppScope::current();
    if (!scope) return;
    setServices({scope->disruptions(), scope->favorites(), scope->repository()});
}

// The order matters: labels and sections are derived from m_lists, m_empty from the rows just
// updated, and changed() comes last so that bindings reading the getters see one consistent state.
void DisruptionsScreenModel::recompute() {
    ++m_recomputes;
    QSet<QString> mine;
    // The user's lines need both the favourites and the repository; without either the set stays
    // empty.
    if (m_favorites && m_services.repository) {
        const QStringList lines = m_favorites->myLines(*m_services.repository);
        mine = QSet<QString>(lines.cbegin(), lines.cend());
    }
    if (m_store) {
        m_lists = DisruptionsTab::lists(m_filter, m_store->major(), m_store->minor(), m_store->elevators(),
                                        m_store->news(), mine);
        // A valid update time stands for "a load has succeeded".
        m_body = DisruptionsTab::body(m_store->hasError(), m_store->updatedAt().isValid(), m_store->loading());
    } else {
        m_lists = {};
        m_body = DisruptionsTab::Body::list;
    }
    m_tabLabels = DisruptionsTab::tabLabels(m_lists);
    const QList<DisruptionsTab::SectionEntry> sections = DisruptionsTab::sections(m_tab, m_lists);
    // The all-clear banner is requested only on the first tab, judged by the major list after
    // filtering.
    m_rows->update(DisruptionsTab::rows(sections, m_expanded, mine, m_tab == 0 && m_lists.major.isEmpty()));
    m_empty = m_rows->count() == 0;
    // Refilled every time because both the translated labels and the selected flag may have
    // changed.
    m_filterRows->setSource(filterValues(), QStringLiteral("key"));
    emit changed();
}

// Casting the index relies on the enumerators running from 0 to kFilters - 1. `value` is the
// number selectFilter() expects back.
QVariantList DisruptionsScreenModel::filterValues() const {
    QVariantList out;
    for (int i = 0; i < DisruptionsTab::kFilters; ++i) {
        const auto f = DisruptionsTab::Filter(i);
        out.append(QVariantMap{{QStringLiteral("value"), i},
                               {QStringLiteral("key"), DisruptionsTab::filterKey(f)},
                               {QStringLiteral("label"), DisruptionsTab::filterLabel(f)},
                               {QStringLiteral("selected"), f == m_filter},
                               {QStringLiteral("star"), f == DisruptionsTab::Filter::mine}});
    }
    return out;
}

QVariantList DisruptionsScreenModel::tabValues() const {
    QVariantList out;
    for (int i = 0; i < m_tabLabels.size(); ++i)
        out.append(QVariantMap{{QStringLiteral("value"), i},
                               {QStringLiteral("label"), m_tabLabels.at(i).text},
                               {QStringLiteral("dot"), m_tabLabels.at(i).dot}});
    return out;
}

QString DisruptionsScreenModel::bodyName() const {
    switch (m_body) {
    case DisruptionsTab::Body::error: return QStringLiteral("error");
    case DisruptionsTab::Body::loading: return QStringLiteral("loading");
    case DisruptionsTab::Body::list: break;
    }
    return QStringLiteral("list");
}

QString DisruptionsScreenModel::errorText() const { return m_store ? m_store->errorText() : QString(); }

QString DisruptionsScreenModel::sourceLine() const {
    std::optional<QDateTime> at;
    if (m_store && m_store->updatedAt().isValid()) at = m_store->updatedAt();
    return DisruptionsTab::sourceLine(at);
}

bool DisruptionsScreenModel::loading() const { return m_store && m_store->loading(); }

QVariantMap DisruptionsScreenModel::texts() {
    return {{QStringLiteral("title"), t("Disruptions", "Störungen")}, {QStringLiteral("refresh"), t("Refresh", "Aktualisieren")}};
}

// QML passes a plain int, so the range is checked before the cast. Choosing the current filter
// again does no work.
void DisruptionsScreenModel::selectFilter(int filter) {
    if (filter < 0 || filter >= DisruptionsTab::kFilters || DisruptionsTab::Filter(filter) == m_filter) return;
    m_filter = DisruptionsTab::Filter(filter);
    recompute();
}

void DisruptionsScreenModel::selectTab(int tab) {
    if (tab < 0 || tab >= DisruptionsTab::kTabs || tab == m_tab) return;
    m_tab = tab;
    recompute();
}

// The upper bound relies on `news` being the last enumerator. remove() returns false when the
// section was not in the set, which is the case where it must be inserted.
void DisruptionsScreenModel::toggleSection(int section) {
    if (section < 0 || section > int(DisruptionsTab::Section::news)) return;
    if (!m_expanded.remove(section)) m_expanded.insert(section);
    recompute();
}

// The task can be dropped: a QCoro task starts at once and runs on without its handle.
void DisruptionsScreenModel::refresh() { (void)refreshNow(); }

// Counts overlapping calls, and only the first start and the last end are signalled: two
// overlapping refreshes take the counter through 1, 2, 1, 0 and emit refreshingChanged() twice.
// Without a store it ends before any signal.
QCoro::Task<> DisruptionsScreenModel::refreshNow() {
    const QPointer<DisruptionStore> store = m_store;
    if (!store) co_return;
    // The model may be destroyed while the coroutine is suspended. This pointer lives in the
    // coroutine's frame and is tested after the wait, before any member is touched.
    const QPointer<DisruptionsScreenModel> self(this);
    ++m_refreshing;
    if (m_refreshing == 1) emit refreshingChanged();
    co_await store->refresh();
    if (!self) co_return;
    --m_refreshing;
    if (m_refreshing == 0) emit refreshingChanged();
}
