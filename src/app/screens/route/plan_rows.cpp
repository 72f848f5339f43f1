/*
 * Serves keyed rows to QML and moves them to a new list by key: reconcile works out the steps,
 * while this code supplies the key, the write in place and the signals.
 */
#include "screens/route/plan_rows.h"

QVariant PlanRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case KeyRole: return row.key;
    case ValueRole: return row.value;
    case ExtraRole: return row.extra;
    default: return {};
    }
}

QHash<int, QByteArray> PlanRows::roleNames() const {
    return {{KeyRole, "key"}, {ValueRole, "value"}, {ExtraRole, "extra"}};
}

void PlanRows::update(const QList<Row>& rows) {
    const bool counted = reconcile(m_rows, rows, [](const Row& r) { return r.key; }, [this](int i, const Row& row) {
        m_rows[i] = row;
        // KeyRole is left out, because a row changed in place was matched by its key.
        emit dataChanged(index(i), index(i), {ValueRole, ExtraRole});
    });
    if (counted) emit countChanged();
}
