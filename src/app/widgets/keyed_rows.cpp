/*
 * Turns lists into keyed rows and answers the views and key look-ups that read them. A source list
 * goes through `rowsOf`, which gives each element a distinct key, then through `update`, which
 * lets `reconcile` shift the rows and call `change` for those that stay. `change` signals just the
 * roles that differ. `find` reads an index that `update` marks stale and the next look-up rebuilds
 * when its hint misses.
 */
#include "widgets/keyed_rows.h"

#include <QMetaProperty>

QVariant KeyedRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const KeyedRow& r = m_rows.at(index.row());
    if (role == KeyRole) return r.key;
    if (role == KindRole) return r.kind;
    if (role == RowRole) return r.values;
    if (role == ModelDataRole) return r.item.isValid() ? r.item : QVariant(r.values);
    return {};
}

QHash<int, QByteArray> KeyedRows::roleNames() const {
    return {{KeyRole, "key"}, {KindRole, "kind"}, {RowRole, "row"}, {ModelDataRole, "modelData"}};
}

QStringList KeyedRows::keys() const {
    QStringList out;
    out.reserve(m_rows.size());
    for (const KeyedRow& r : m_rows) out << r.key;
    return out;
}

// The hint is checked against the rows themselves, so a wrong one costs a single comparison. For a
// key listed twice the index holds its last row, as each insert replaces the one before.
const KeyedRow* KeyedRows::find(const QString& key, int near) const {
    if (near >= 0 && near < m_rows.size() && m_rows.at(near).key == key) return &m_rows.at(near);
    if (!m_indexed) {
        m_index.clear();
        m_index.reserve(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i) m_index.insert(m_rows.at(i).key, i);
        m_indexed = true;
    }
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? nullptr : &m_rows.at(*it);
}

// For the keys a, a#2, a the second "a" counts to 2, finds "a#2" taken and becomes "a#3".
QString KeyedRows::uniqueKey(const QString& key, QHash<QString, int>& taken) {
    int& n = taken[key];
    ++n;
    if (n == 1) return key;
    // A suffixed key can itself be taken by a literal key; count on until one is free.
    for (int i = n;; ++i) {
        const QString candidate = repeatKey(key, i);
        if (!taken.contains(candidate)) {
            taken.insert(candidate, 1);
            return candidate;
        }
    }
}

QString KeyedRows::repeatKey(const QString& key, int n) { return key + QLatin1Char('#') + QString::number(n); }

void KeyedRows::change(int i, const KeyedRow& next) {
    KeyedRow& row = m_rows[i];
    QList<int> roles;
    if (row.kind != next.kind) roles << KindRole;
    // Values that share their data are equal without a look inside.
    const bool valuesChanged = row.values != next.values;
    if (valuesChanged) roles << RowRole;
    // `modelData` is the values where there is no item of its own.
    if (row.item != next.item || (!next.item.isValid() && valuesChanged)) roles << ModelDataRole;
    // Stored even when nothing differs, so that the row shares the new values' data and the next
    // comparison can be quick. The roles must be gathered before this, while the old values are
    // still there.
    row = next;
    if (!roles.isEmpty()) emit dataChanged(index(i), index(i), roles);
}

void KeyedRows::update(const QList<KeyedRow>& rows) {
    m_indexed = false;
    const auto keyOf = [](const KeyedRow& r) -> const QString& { return r.key; };
    if (reconcile(m_rows, rows, keyOf, [this](int i, const KeyedRow& next) { change(i, next); })) emit countChanged();
}

QList<KeyedRow> KeyedRows::rowsOf(const QVariantList& source, const QString& keyField) {
    QList<KeyedRow> rows;
    rows.reserve(source.size());
    QHash<QString, int> taken;
    for (const QVariant& element : source) {
        KeyedRow row;
        if (element.metaType().id() == QMetaType::QVariantMap) {
            row.values = element.toMap();
            // A map without the field gets an empty key; the second such map becomes "#2".
            row.key = row.values.value(keyField).toString();
            row.kind = row.values.value(QStringLiteral("kind")).toString();
        } else if (const QMetaObject* mo = element.metaType().metaObject();
                   mo && !(element.metaType().flags() & QMetaType::PointerToQObject)) {
            // A gadget: keyed by its property of that name.
            const int at = mo->indexOfProperty(keyField.toUtf8().constData());
            // `readOnGadget` needs the gadget's own storage, whereas a QObject pointer's storage
            // holds just an address; hence the flag test above.
            if (at >= 0) row.key = mo->property(at).readOnGadget(element.constData()).toString();
            row.item = element;
        } else {
            row.key = element.toString();
            row.item = element;
        }
        row.key = uniqueKey(row.key, taken);
        rows << row;
    }
    return rows;
}

void KeyedRows::setSource(const QVariantList& source) {
    if (source == m_source) return;
    m_source = source;
    update(rowsOf(m_source, m_keyField));
    emit sourceChanged();
}

void KeyedRows::setSource(const QVariantList& source, const QString& keyField) {
    if (keyField != m_keyField) {
        m_keyField = keyField;
        emit keyFieldChanged();
        // `setSource` would return early on an equal list, so the new keys are applied here.
        if (source == m_source) {
            update(rowsOf(m_source, m_keyField));
            return;
        }
    }
    setSource(source);
}

void KeyedRows::setKeyField(const QString& field) {
    if (field == m_keyField) return;
    m_keyField = field;
    // Without a source, rows given straight to `update` stay as they are.
    if (!m_source.isEmpty()) update(rowsOf(m_source, m_keyField));
    emit keyFieldChanged();
}
