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
    const int before = int(m_rows.size());
    QSet<QString> keys;
    for (const Row& r : rows) keys.insert(r.key);
    for (int i = int(m_rows.size()) - 1; i >= 0; --i)
        if (!keys.contains(m_rows.at(i).key)) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    for (int i = 0; i < rows.size(); ++i) {
        int at = -1;
        for (int j = i; j < m_rows.size(); ++j)
            if (m_rows.at(j).key == rows.at(i).key) {
                at = j;
                break;
            }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, rows.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        m_rows[i] = rows.at(i);
        emit dataChanged(index(i), index(i), {ValueRole, ExtraRole});
    }
    if (before != m_rows.size()) emit countChanged();
}
