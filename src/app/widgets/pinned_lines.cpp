/*
 * Turns the favourites store's pinned lines into rows for two QML models, a strip of chips and a
 * sheet of tiles by group. A change of the store, the language or a property raises changed(), and
 * the first receiver of that signal rebuilds the keyed rows. Taps and drops write to the store and
 * never touch the rows, which follow once the store signals. Each model takes its store from a
 * setter or, failing that, from the application scope when QML completes the component.
 */
#include "widgets/pinned_lines.h"

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "services/favorites_store.h"
#include "widgets/haptics.h"
#include "widgets/navigator.h"
#include "widgets/pin_toggle.h"

// ---- groups

int LineGroups::of(LineKind kind) {
    // The result is an index as well as a name: split() files lines under it and title() switches
    // on the same numbers, so a new group needs a case in both switches and a larger kCount.
    switch (kind) {
    case LineKind::metro: return 0;
    case LineKind::sbahn: return 1;
    case LineKind::tram:
    case LineKind::wlb: return 2;
    case LineKind::bus: return 3;
    case LineKind::night: return 4;
    default: return -1;
    }
}

QString LineGroups::title(int group) {
    switch (group) {
    case 0: return pick(QStringLiteral("Metro"), QStringLiteral("U-Bahn"));
    case 1: return QStringLiteral("S-Bahn (ÖBB)");
    case 2: return pick(QStringLiteral("Tram"), QStringLiteral("Straßenbahn"));
    case 3: return QStringLiteral("Bus");
    case 4: return QStringLiteral("Nightline");
    default: return {};
    }
}

QList<QStringList> LineGroups::split(const QStringList& lines) {
    // Starts with one empty list per group, so callers may index up to kCount - 1 even when
    // nothing matched.
    QList<QStringList> out(kCount);
    for (const QString& line : lines) {
        const int group = of(Lines::guessKind(line));
        // Lines whose guessed kind has no group give -1 and are dropped here; using that as an
        // index would be out of range.
        if (group >= 0) out[group].append(line);
    }
    return out;
}

// ---- strip

int PinnedStrip::dropIndex(const QList<qreal>& widths, int from, qreal centre) {
    // With widths 50, 60, 40, the first chip dragged and its centre at 75, the others have their
    // middles at 30 and 80, so the result is 1: between them.
    int index = 0;
    qreal x = 0;
    for (int i = 0; i < widths.size(); ++i) {
        // The dragged chip adds neither to the count nor to x, so the others close up over its
        // gap.
        if (i == from) continue;
        if (x + widths.at(i) / 2 < centre) ++index;
        x += widths.at(i);
    }
    return index;
}

QString PinnedStrip::chipLabel(const QString& line, bool editing, bool disrupted) {
    if (editing) return pick(QStringLiteral("Unpin line "), QStringLiteral("Linie ")) + line + pick(QString(), QStringLiteral(" lösen"));
    if (disrupted)
        return pick(QStringLiteral("Open line "), QStringLiteral("Linie ")) + line +
               pick(QStringLiteral(" live, disruption"), QStringLiteral(" live öffnen, Störung"));
    return pick(QStringLiteral("Open line "), QStringLiteral("Linie ")) + line +
           pick(QStringLiteral(" live"), QStringLiteral(" live öffnen"));
}

PinnedLinesModel::PinnedLinesModel(QObject* parent) : QObject(parent), m_chips(new KeyedRows(this)) {
    // Connected first: the chips are up to date before anything else hears of the change.
    connect(this, &PinnedLinesModel::changed, this, [this] { m_chips->setSource(chips(), QStringLiteral("line")); });
    connect(Language::instance(), &Language::changed, this, &PinnedLinesModel::changed);
}

void PinnedLinesModel::setStore(FavoritesStore* store) {
    // Without this the former store would go on triggering rebuilds here. Only connections from
    // that store to this model are cut.
    if (m_store) disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) connect(m_store, &FavoritesStore::changed, this, &PinnedLinesModel::changed);
    // Raised even for a null store, so that the chips of the former one are cleared.
    emit changed();
}

void PinnedLinesModel::componentComplete() {
    // A store set before completion wins over the scope's.
    if (m_store) return;
    AppScope* scope = AppScope::current();
    setStore(scope ? scope->favorites() : nullptr);
}

void PinnedLinesModel::setDisruptions(const QVariantMap& disruptions) {
    // Equal maps stop here, since each changed() rebuilds all chips.
    if (disruptions == m_disruptions) return;
    m_disruptions = disruptions;
    emit changed();
}

void PinnedLinesModel::setEditing(bool editing) {
    if (m_editing == editing) return;
    m_editing = editing;
    emit changed();
}

QVariantList PinnedLinesModel::chips() const {
    QVariantList out;
    if (!m_store) return out;
    for (const QString& line : m_store->pinnedLines()) {
        const bool disrupted = m_disruptions.contains(line);
        // While editing, the mark is held back but the entry stays in m_disruptions, so it returns
        // when editing ends.
        out.append(QVariantMap{{QStringLiteral("line"), line},
                               {QStringLiteral("marked"), !m_editing && disrupted},
                               {QStringLiteral("label"), PinnedStrip::chipLabel(line, m_editing, disrupted)}});
    }
    return out;
}

QVariantMap PinnedLinesModel::texts() {
    return {{QStringLiteral("pinLine"), pick(QStringLiteral("Pin a line"), QStringLiteral("Linie anheften"))},
            {QStringLiteral("hint"), pick(QStringLiteral("Your lines will show up here – one tap and you see them live."),
                                          QStringLiteral("Deine Linien stehen dann hier – ein Tipp und du siehst sie live."))}};
}

void PinnedLinesModel::tap(const QString& line) {
    // A tap may name a line that has been unpinned meanwhile. In edit mode the toggle below would
    // then pin it again instead of removing it.
    if (!m_store || !m_store->isLinePinned(line)) return;
    if (m_editing) togglePinnedLine(m_store, line);
    else Navigator::instance()->openLine(line);
}

void PinnedLinesModel::move(int from, int to) {
    if (!m_store || from == to) return;
    const int count = int(m_store->pinnedLines().size());
    // `to` counts the chips without the moved one, so of 4 chips the last place is 3, and 4 is
    // already out of range. For the same reason from == to means the chip was dropped where it
    // was.
    if (from < 0 || from >= count || to < 0 || to >= count) return;
    m_store->reorderLines(from, to);
}

// ---- sheet

PinLinesSheetModel::PinLinesSheetModel(QObject* parent) : QObject(parent), m_groups(new KeyedRows(this)) {
    // Connected in the constructor, ahead of outside receivers, so the rows are fresh when those
    // hear of the change.
    connect(this, &PinLinesSheetModel::changed, this,
            [this] { m_groups->setSource(groupValues(), QStringLiteral("title")); });
    connect(Language::instance(), &Language::changed, this, &PinLinesSheetModel::changed);
}

void PinLinesSheetModel::setServices(FavoritesStore* store, std::shared_ptr<const StationRepository> repository) {
    if (m_store) disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    m_repository = std::move(repository);
    if (m_store) connect(m_store, &FavoritesStore::changed, this, &PinLinesSheetModel::changed);
    emit changed();
}

void PinLinesSheetModel::componentComplete() {
    // Only the store is checked: a repository set without a store is replaced by the scope's.
    if (m_store) return;
    AppScope* scope = AppScope::current();
    setServices(scope ? scope->favorites() : nullptr, scope ? scope->repository() : nullptr);
}

void PinLinesSheetModel::setQuery(const QString& query) {
    if (m_query == query) return;
    m_query = query;
    emit changed();
}

QString PinLinesSheetModel::subtitle() const {
    const qsizetype count = m_store ? m_store->pinnedLines().size() : 0;
    if (count > 0)
        return QString::number(count) + pick(QStringLiteral(" pinned · tap to pin or unpin"),
                                             QStringLiteral(" angeheftet · antippen zum Anheften oder Lösen"));
    return pick(QStringLiteral("Tap a line – it will then sit at the very top of the Lines tab."),
                QStringLiteral("Antippen – die Linie steht dann ganz oben im Linien-Tab."));
}

QStringList PinLinesSheetModel::matching() const {
    if (!m_repository) return {};
    // Trimmed and upper-cased like the names it is compared with, so " 13a" finds 13A. It must
    // match from the start: "3A" does not find 13A. A blank query matches every line.
    const QString q = m_query.trimmed().toUpper();
    QStringList out;
    for (const QString& line : m_repository->lineNames())
        if (line.toUpper().startsWith(q)) out.append(line);
    return out;
}

QList<PinLinesSheetModel::Group> PinLinesSheetModel::groups() const {
    QList<Group> out;
    const QList<QStringList> split = LineGroups::split(matching());
    // Walking the group numbers fixes the order of the sections whatever the order of the names;
    // empty groups get no heading.
    for (int g = 0; g < LineGroups::kCount; ++g)
        if (!split.at(g).isEmpty()) out.append({LineGroups::title(g), split.at(g)});
    return out;
}

QVariantList PinLinesSheetModel::groupValues() const {
    QVariantList out;
    for (const Group& group : groups()) {
        QVariantList tiles;
        for (const QString& line : group.lines)
            tiles.append(QVariantMap{{QStringLiteral("line"), line},
                                     {QStringLiteral("pinned"), m_store && m_store->isLinePinned(line)},
                                     {QStringLiteral("label"), pick(QStringLiteral("Line "), QStringLiteral("Linie ")) + line}});
        out.append(QVariantMap{{QStringLiteral("title"), group.title}, {QStringLiteral("tiles"), tiles}});
    }
    return out;
}

// Also true while there is no repository, as matching() is empty then.
bool PinLinesSheetModel::nothingFound() const { return matching().isEmpty(); }

QVariantMap PinLinesSheetModel::texts() {
    return {{QStringLiteral("title"), pick(QStringLiteral("Pin lines"), QStringLiteral("Linien anheften"))},
            {QStringLiteral("hint"), pick(QStringLiteral("Search for a line, e.g. 13A or S45"),
                                          QStringLiteral("Linie suchen, z. B. 13A oder S45"))},
            {QStringLiteral("none"), pick(QStringLiteral("No line found"), QStringLiteral("Keine Linie gefunden"))}};
}

void PinLinesSheetModel::toggle(const QString& line) {
    if (!m_store || line.trimmed().isEmpty()) return;
    Haptics::instance()->selectionClick();
    // Unpinning is tried first and its negative result means the line was not pinned, so a single
    // tap does exactly one of the two.
    if (m_store->unpinLine(line) < 0) m_store->pinLine(line);
}
