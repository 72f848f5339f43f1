/*
 * Turns the repository's line names and the disruption store's lists into the texts, maps and rows
 * that the lines tab shows. The static functions hold the rules and work on plain values; the
 * model calls them with whatever its services return at that moment. A new service set, a store
 * change, a language change, typed text and a toggled group all end in the same changed signal.
 * Its first receiver refills the two keyed lists, while the other properties are worked out again
 * when they are read.
 */
#include "screens/lines/lines_tab.h"

#include <QRegularExpression>
#include <algorithm>

#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "screens/favorites/favorites_scope.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/shell_controller.h"
#include "widgets/navigator.h"
#include "widgets/pin_toggle.h"
#include "widgets/pinned_lines.h"

// " 13a " becomes "13A". Blanks alone become an empty query, which means no filter to matching(),
// summary() and grids().
QString LinesTab::query(const QString& text) { return text.trimmed().toUpper(); }

QHash<QString, Disruption> LinesTab::disruptionMap(const QList<Disruption>& major) {
    QHash<QString, Disruption> out;
    // The first disruption to name a line keeps it, as insert() would replace the earlier entry.
    // With A naming U1 and U2 and B naming U2, U2 stays with A.
    for (const Disruption& d : major)
        for (const QString& line : d.lines)
            if (!out.contains(line)) out.insert(line, d);
    return out;
}

QHash<QString, int> LinesTab::outageCounts(const QList<Disruption>& elevators) {
    QHash<QString, int> out;
    // operator[] starts a missing line at 0 before the increment. Lines without an outage get no
    // entry, so readers use value(), which gives 0 for them.
    for (const Disruption& d : elevators)
        for (const QString& line : d.lines) ++out[line];
    return out;
}

// The query must already have gone through query(), since only the line names are upper-cased
// here. "1" finds 1 and 13A but not 41, because the match is at the start of the name.
QStringList LinesTab::matching(const QStringList& lines, const QString& query) {
    if (query.isEmpty()) return lines;
    QStringList out;
    for (const QString& line : lines)
        if (line.toUpper().startsWith(query)) out.append(line);
    return out;
}

QStringList LinesTab::affected(const QStringList& myLines, const QHash<QString, Disruption>& map) {
    QStringList out;
    // A line listed twice in myLines is taken once, so the banner doesn't repeat it.
    for (const QString& line : myLines)
        if (map.contains(line) && !out.contains(line)) out.append(line);
    Lines::sort(out);
    return out;
}

LinesTab::MetroStatus LinesTab::metroStatus(const QStringList& allLines, const QHash<QString, Disruption>& map) {
    MetroStatus status;
    for (const QString& line : allLines) {
        // The kind is judged from the name alone. Other kinds count in neither number: five metro
        // lines with one in the map give normal 4 and total 5, however many buses are disrupted.
        if (Lines::guessKind(line) != LineKind::metro) continue;
        ++status.total;
        if (!map.contains(line)) ++status.normal;
    }
    return status;
}

QString LinesTab::statusText(const MetroStatus& status) {
    // Each arg() fills the lowest-numbered place marker left, so normal goes to %1 and total to
    // %2. A translation may move the markers but has to keep their numbers.
    return pick(QStringLiteral("Network status · %1 of %2 metro lines in normal service"),
                QStringLiteral("Netzstatus · %1 von %2 U-Bahnen im Normalbetrieb"))
        .arg(status.normal)
        .arg(status.total);
}

QString LinesTab::shortTitle(const QString& title, const QString& line) {
    // With an empty line name the pattern would strip a bare leading colon or dash from the title.
    if (line.isEmpty()) return title;
    // The name is escaped so that its characters are matched literally. A separator must follow
    // it: for U1, "u1: Delay" becomes "Delay", while "U10: Delay" stays whole. The hyphen stands
    // last in the brackets so that it isn't read as a range.
    const QRegularExpression prefix(QStringLiteral("^") + QRegularExpression::escape(line) +
                                        QStringLiteral("\\s*[:\u2013-]\\s*"),
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = prefix.match(title);
    // The pattern is anchored at the start, so the length of the match is also where the rest of
    // the title begins.
    return m.hasMatch() ? title.mid(m.capturedLength()) : title;
}

LinesTab::Grid LinesTab::grid(const QStringList& lines, int columns, bool collapse, bool expanded) {
    // A collapsed group shows three full rows. With 6 columns the limit is 18: 18 lines get no
    // button, 20 lines show 18 and "Show all 20", and once expanded they show all 20 and "Show
    // less".
    const int limit = 3 * columns;
    const bool long_ = collapse && lines.size() > limit;
    Grid g;
    // A short or non-collapsible list counts as fully shown whatever expanded says, so a group
    // left open has no effect while it fits.
    g.showingAll = !(long_ && !expanded);
    g.shown = g.showingAll ? lines : lines.mid(0, limit);
    if (long_)
        g.button = g.showingAll ? pick(QStringLiteral("Show less"), QStringLiteral("Weniger"))
                                : pick(QStringLiteral("Show all %1"), QStringLiteral("Alle %1 anzeigen")).arg(lines.size());
    return g;
}

// A disruption hides the elevator count, and metro() picks the tone in the same order, so text and
// tone must be changed together.
QString LinesTab::metroStatusText(const Disruption* disruption, const QString& line, int outages) {
    if (disruption) return shortTitle(disruption->title, line);
    if (outages == 1) return pick(QStringLiteral("1 elevator out of service"), QStringLiteral("1 Aufzug außer Betrieb"));
    if (outages > 1)
        return QString::number(outages) +
               pick(QStringLiteral(" elevators out of service"), QStringLiteral(" Aufzüge außer Betrieb"));
    return pick(QStringLiteral("Normal service"), QStringLiteral("Normalbetrieb"));
}

// Zero would read as a plural, but summary() returns early on an empty map and doesn't ask for it.
QString LinesTab::summaryTitle(int count) {
    if (count == 1) return pick(QStringLiteral("1 line disrupted"), QStringLiteral("1 Linie mit Störung"));
    return QString::number(count) + pick(QStringLiteral(" lines disrupted"), QStringLiteral(" Linien mit Störung"));
}

QString LinesTab::summarySubtitle(const QStringList& affected) {
    if (affected.isEmpty())
        return pick(QStringLiteral("Your lines are running on schedule"), QStringLiteral("Deine Linien fahren planmäßig"));
    return pick(QStringLiteral("Affects your lines: "), QStringLiteral("Betrifft deine Linien: ")) +
           affected.join(QStringLiteral(", "));
}

// ---- model

LinesTabModel::LinesTabModel(QObject* parent) : QObject(parent), m_metro(new KeyedRows(this)), m_grids(new KeyedRows(this)) {
    // Connected first: the lists are up to date before anything else hears of the change.
    connect(this, &LinesTabModel::changed, this, &LinesTabModel::syncRows);
    // Row texts are translated while the rows are built, so a new language has to rebuild the
    // lists as well.
    connect(Language::instance(), &Language::changed, this, &LinesTabModel::changed);
}

// The second argument names the map entry that identifies a row. It must stay equal to the key
// written in metro() and grids().
void LinesTabModel::syncRows() {
    m_metro->setSource(metro(), QStringLiteral("line"));
    m_grids->setSource(grids(), QStringLiteral("kind"));
}

void LinesTabModel::setServices(const Services& services) {
    // The old stores are cut off before the pointers change. Otherwise a replaced store would go
    // on triggering rebuilds, and a store passed in twice would trigger each one twice.
    if (m_store) disconnect(m_store, nullptr, this, nullptr);
    if (m_disruptions) disconnect(m_disruptions, nullptr, this, nullptr);
    m_services = services;
    // The QPointers become null when their object is destroyed, so later calls test these and take
    // only the repository from m_services.
    m_store = services.favorites;
    m_disruptions = services.disruptions;
    m_shell = services.shell;
    if (m_store) connect(m_store, &FavoritesStore::changed, this, &LinesTabModel::changed);
    if (m_disruptions) connect(m_disruptions, &DisruptionStore::changed, this, &LinesTabModel::changed);
    emit changed();
}

void LinesTabModel::componentComplete() {
    // A favorites store means that setServices() has already run, and its services are kept. Only
    // this store is tested, so a set handed in without one is replaced by the application's.
    if (m_store) return;
    const FavoritesScope scope = FavoritesScope::fromApp();
    // The values are matched by position and must follow the field order of Services.
    setServices({scope.favorites, scope.disruptions, scope.shell, scope.repository});
}

void LinesTabModel::setText(const QString& text) {
    if (m_text == text) return;
    m_text = text;
    emit changed();
}

// Without a repository the tab is empty rather than failing: the status counts 0 of 0 and
// nothingFound() is true.
QStringList LinesTabModel::allLines() const {
    return m_services.repository ? m_services.repository->lineNames() : QStringList();
}

QStringList LinesTabModel::matchingLines() const { return LinesTab::matching(allLines(), LinesTab::query(m_text)); }

QHash<QString, Disruption> LinesTabModel::disruptionMap() const {
    return m_disruptions ? LinesTab::disruptionMap(m_disruptions->major()) : QHash<QString, Disruption>();
}

QString LinesTabModel::status() const { return LinesTab::statusText(LinesTab::metroStatus(allLines(), disruptionMap())); }

QVariantMap LinesTabModel::summary() const {
    const auto map = disruptionMap();
    // The banner is hidden during a search and when no line is disrupted; the empty map tells QML
    // so.
    if (!LinesTab::query(m_text).isEmpty() || map.isEmpty()) return {};
    const QStringList mine = m_store && m_services.repository ? m_store->myLines(*m_services.repository) : QStringList();
    const QStringList hit = LinesTab::affected(mine, map);
    // The title counts every line in the map, the subtitle names only the user's own. With U1, U4
    // and 13A disrupted and U4 pinned, it reads "3 lines disrupted" and "Affects your lines: U4",
    // and pulse is true.
    return {{QStringLiteral("title"), LinesTab::summaryTitle(int(map.size()))},
            {QStringLiteral("subtitle"), LinesTab::summarySubtitle(hit)},
            {QStringLiteral("pulse"), !hit.isEmpty()}};
}

QVariantList LinesTabModel::metro() const {
    const auto map = disruptionMap();
    const auto outages = m_disruptions ? LinesTab::outageCounts(m_disruptions->elevators()) : QHash<QString, int>();
    QVariantList out;
    const QList<QStringList> split = LineGroups::split(matchingLines());
    for (const QString& line : split.at(0)) {
        const auto it = map.constFind(line);
        // The pointer refers into the local map, which is const and outlives the loop, so it stays
        // valid while the row is built.
        const Disruption* disruption = it == map.cend() ? nullptr : &it.value();
        const int lifts = outages.value(line);
        const QString tone = disruption ? QStringLiteral("disrupted")
                             : lifts > 0 ? QStringLiteral("elevator")
                                         : QStringLiteral("normal");
        out.append(QVariantMap{{QStringLiteral("line"), line},
                               {QStringLiteral("terminals"),
                                m_services.repository ? m_services.repository->terminals(line) : QString()},
                               {QStringLiteral("status"), LinesTab::metroStatusText(disruption, line, lifts)},
                               {QStringLiteral("tone"), tone}});
    }
    return out;
}

QVariantList LinesTabModel::grids() const {
    // group is the index into the result of LineGroups::split() and also selects the title. Index
    // 0, the metro lines, is left to metro().
    struct Layout {
        int group;
        LineKind kind;
        int columns;
        bool collapsible;
        QString note;
    };
    // Bus and night groups collapse only without a query, so a search shows all its matches.
    // m_expanded is left alone meanwhile, and an open group is open again once the field is
    // cleared.
    const bool blank = LinesTab::query(m_text).isEmpty();
    const Layout layouts[] = {{1, LineKind::sbahn, 5, false, pick(QStringLiteral("Timetable"), QStringLiteral("Fahrplan"))},
                          {2, LineKind::tram, 6, false, {}},
                          {3, LineKind::bus, 6, blank, {}},
                          {4, LineKind::night, 6, blank, {}}};
    const auto map = disruptionMap();
    const QList<QStringList> split = LineGroups::split(matchingLines());
    QVariantList out;
    for (const Layout& layout : layouts) {
        const QStringList& lines = split.at(layout.group);
        // A group without matches gets no row, so its heading disappears too.
        if (lines.isEmpty()) continue;
        const LinesTab::Grid g = LinesTab::grid(lines, layout.columns, layout.collapsible, m_expanded.contains(layout.kind));
        QVariantList tiles;
        for (const QString& line : g.shown) {
            const auto it = map.constFind(line);
            tiles.append(QVariantMap{
                {QStringLiteral("line"), line},
                {QStringLiteral("disrupted"), it != map.cend()},
                {QStringLiteral("tooltip"), it != map.cend() ? it->title
                                                              : pick(QStringLiteral("Line "), QStringLiteral("Linie ")) + line}});
        }
        // The note gives way to the button, so a group shows at most one of them.
        out.append(QVariantMap{{QStringLiteral("kind"), int(layout.kind)},
                               {QStringLiteral("title"), LineGroups::title(layout.group)},
                               {QStringLiteral("columns"), layout.columns},
                               {QStringLiteral("note"), g.button.isEmpty() ? layout.note : QString()},
                               {QStringLiteral("button"), g.button},
                               {QStringLiteral("tiles"), tiles}});
    }
    return out;
}

bool LinesTabModel::nothingFound() const { return matchingLines().isEmpty(); }

QVariantMap LinesTabModel::disruptionValues() const {
    QVariantMap out;
    const auto map = disruptionMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) out.insert(it.key(), QVariant::fromValue(it.value()));
    return out;
}

bool LinesTabModel::refreshing() const { return m_disruptions && m_disruptions->loading(); }

QVariantMap LinesTabModel::texts() {
    return {{QStringLiteral("title"), pick(QStringLiteral("Lines"), QStringLiteral("Linien"))},
            {QStringLiteral("searchTooltip"), pick(QStringLiteral("Search for a line"), QStringLiteral("Linie suchen"))},
            {QStringLiteral("searchHint"), pick(QStringLiteral("Search for a line, e.g. 13A or S45"),
                                                QStringLiteral("Linie suchen, z. B. 13A oder S45"))},
            {QStringLiteral("metro"), LineGroups::title(0)},
            {QStringLiteral("none"), pick(QStringLiteral("No line found"), QStringLiteral("Keine Linie gefunden"))}};
}

void LinesTabModel::toggleGroup(int kind) {
    const auto k = LineKind(kind);
    // Only the kinds that grids() can collapse are accepted; another number from QML changes
    // nothing and triggers no rebuild.
    if (k != LineKind::bus && k != LineKind::night) return;
    // remove() returns true if the group was open, which closes it; otherwise it is opened.
    if (!m_expanded.remove(k)) m_expanded.insert(k);
    emit changed();
}

void LinesTabModel::openLine(const QString& line) { Navigator::instance()->openLine(line); }

void LinesTabModel::togglePin(const QString& line) { togglePinnedLine(m_store, line); }

void LinesTabModel::openDisruptions() {
    if (m_shell) m_shell->go(LinesTab::kDisruptionsTab);
}

// Nothing is emitted here. The rows and refreshing follow when the store signals its own change.
void LinesTabModel::refresh() {
    if (m_disruptions) m_disruptions->reload();
}
