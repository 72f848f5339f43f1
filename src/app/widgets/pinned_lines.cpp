#include "widgets/pinned_lines.h"

#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "screens/favorites/favorites_scope.h"
#include "services/favorites_store.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"

void unpinLineWithUndo(FavoritesStore* store, const QString& line) {
    if (!store) return;
    const int index = store->unpinLine(line);
    if (index < 0) return;
    QPointer<FavoritesStore> guard(store);
    showUndoSnack(pick(QStringLiteral("Line "), QStringLiteral("Linie ")) + line +
                      pick(QStringLiteral(" unpinned"), QStringLiteral(" gelöst")),
                  [guard, line, index] {
                      if (guard) guard->pinLine(line, index);
                  });
}

// ---- strip

PinnedLinesModel::PinnedLinesModel(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &PinnedLinesModel::changed);
}

void PinnedLinesModel::setStore(FavoritesStore* store) {
    if (m_store) disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) connect(m_store, &FavoritesStore::changed, this, &PinnedLinesModel::changed);
    emit changed();
}

void PinnedLinesModel::componentComplete() {
    if (!m_store) setStore(FavoritesScope::fromApp().favorites);
}

void PinnedLinesModel::setAlerts(const QVariantMap& alerts) {
    m_alerts = alerts;
    emit changed();
}

void PinnedLinesModel::setEditing(bool editing) {
    if (m_editing == editing) return;
    m_editing = editing;
    emit changed();
}

void PinnedLinesModel::setStar(bool star) {
    if (m_star == star) return;
    m_star = star;
    emit changed();
}

QVariantList PinnedLinesModel::lines() const {
    QVariantList out;
    if (!m_store) return out;
    for (const QString& line : m_store->pinnedLines())
        out.append(QVariantMap{{QStringLiteral("line"), line},
                               {QStringLiteral("alert"), !m_editing && m_alerts.contains(line)}});
    return out;
}

QString PinnedLinesModel::prompt() {
    return pick(QStringLiteral("Pin a line to see it live with one tap"),
                QStringLiteral("Hefte eine Linie an, um sie mit einem Tipp live zu sehen"));
}

QString PinnedLinesModel::addLabel() { return pick(QStringLiteral("Pin a line"), QStringLiteral("Linie anheften")); }

void PinnedLinesModel::tap(const QString& line) {
    if (!m_store || !m_store->isLinePinned(line)) return;
    if (m_editing) unpinLineWithUndo(m_store, line);
    else Navigator::instance()->openLine(line);
}

void PinnedLinesModel::move(int from, int to) {
    if (m_store && from != to) m_store->reorderLines(from, to);
}

// ---- sheet

PinLinesSheetModel::PinLinesSheetModel(QObject* parent) : QObject(parent) {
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
    if (m_store) return;
    const FavoritesScope scope = FavoritesScope::fromApp();
    setServices(scope.favorites, scope.repository);
}

void PinLinesSheetModel::setQuery(const QString& query) {
    if (m_query == query) return;
    m_query = query;
    emit changed();
}

QStringList PinLinesSheetModel::resultLines() const {
    if (!m_repository) return {};
    const QString q = m_query.trimmed();
    if (!q.isEmpty()) return m_repository->searchLines(q);
    QStringList out = m_store ? m_store->pinnedLines() : QStringList();
    for (const QString& line : m_repository->lineNames()) {
        if (out.size() >= kBlankLimit) break;
        if (!out.contains(line)) out.append(line);
    }
    return out;
}

QVariantList PinLinesSheetModel::results() const {
    QVariantList out;
    for (const QString& line : resultLines())
        out.append(QVariantMap{{QStringLiteral("line"), line},
                               {QStringLiteral("pinned"), m_store && m_store->isLinePinned(line)},
                               {QStringLiteral("terminals"), m_repository ? m_repository->terminals(line) : QString()}});
    return out;
}

QVariantMap PinLinesSheetModel::texts() {
    return {{QStringLiteral("title"), pick(QStringLiteral("Pin a line"), QStringLiteral("Linie anheften"))},
            {QStringLiteral("hint"), pick(QStringLiteral("Search line, e.g. U6 or 13A"), QStringLiteral("Linie suchen, z. B. U6 oder 13A"))},
            {QStringLiteral("none"), pick(QStringLiteral("No line found."), QStringLiteral("Keine Linie gefunden."))}};
}

void PinLinesSheetModel::toggle(const QString& line) {
    if (!m_store || line.trimmed().isEmpty()) return;
    if (m_store->isLinePinned(line)) m_store->unpinLine(line);
    else m_store->pinLine(line);
}
