#include "widgets/keyed_rows.h"

#include <QSet>

QVariant KeyedRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const KeyedRow& r = m_rows.at(index.row());
    if (role == KeyRole) return r.key;
    if (role == KindRole) return r.kind;
    if (role == RowRole) return r.values;
    return {};
}

QHash<int, QByteArray> KeyedRows::roleNames() const {
    return {{KeyRole, "key"}, {KindRole, "kind"}, {RowRole, "row"}};
}

QStringList KeyedRows::keys() const {
    QStringList out;
    out.reserve(m_rows.size());
    for (const KeyedRow& r : m_rows) out << r.key;
    return out;
}

QString KeyedRows::uniqueKey(const QString& key, QHash<QString, int>& taken) {
    int& n = taken[key];
    ++n;
    if (n == 1) return key;
    // A suffixed key can itself be taken by a literal key; count on until one is free.
    for (int i = n;; ++i) {
        const QString candidate = key + QLatin1Char('#') + QString::number(i);
        if (!taken.contains(candidate)) {
            taken.insert(candidate, 1);
            return candidate;
        }
    }
}

void KeyedRows::update(const QList<KeyedRow>& rows) {
    const int before = int(m_rows.size());
    QSet<QString> wanted;
    wanted.reserve(rows.size());
    for (const KeyedRow& r : rows) wanted.insert(r.key);
    // Rows whose key went, from the end, in runs.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (wanted.contains(m_rows.at(i).key)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).key)) --first;
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }
    for (int i = 0; i < rows.size(); ++i) {
        const KeyedRow& next = rows.at(i);
        int at = -1;
        for (int j = i; j < m_rows.size(); ++j)
            if (m_rows.at(j).key == next.key) {
                at = j;
                break;
            }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, next);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        KeyedRow& row = m_rows[i];
        QList<int> roles;
        if (row.kind != next.kind) roles << KindRole;
        if (row.values != next.values) roles << RowRole;
        row = next;
        if (!roles.isEmpty()) emit dataChanged(index(i), index(i), roles);
    }
    if (before != m_rows.size()) emit countChanged();
}
