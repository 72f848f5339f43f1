#pragma once
// A list model of rows with stable keys for lists that change while shown: an update moves,
// inserts, removes and changes rows so that a row keeps its delegate, and with it its state
// (an opened card, a held press), its running animation and its scroll position.
// A view-model fills it with update(); a list that arrives inside another row's values (the
// chips of a card, the stops of a leg) is handed to one made in QML through `source`.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "widgets/keyed_list_model.h"

struct KOLVANE_APP_EXPORT KeyedRow {
    QString key;
    QString kind;
    QVariantMap values;
    // What the delegate's `modelData` reads: the source element, or the values when empty.
    QVariant item;
};

class KOLVANE_APP_EXPORT KeyedRows : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // A list of maps keyed by their `keyField` member, of gadgets keyed by their property of
    // that name, or of plain values (strings, numbers) keyed by themselves; the n-th repeat
    // of a key gets the suffix of repeatKey.
    // A map's "kind" member fills the kind role. Setting an equal list changes nothing.
    Q_PROPERTY(QVariantList source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString keyField READ keyField WRITE setKeyField NOTIFY keyFieldChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole, RowRole, ModelDataRole };
    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<KeyedRow>& rows() const { return m_rows; }
    QStringList keys() const;
    // The row of `key`, null when there is none; valid until the next update. `near`: where
    // it likely is (rows mostly stay in place), looked at first.
    const KeyedRow* find(const QString& key, int near = -1) const;

    // Afterwards the rows are `rows`, in order, whatever their keys. Rows keep their
    // delegates by key, so keys should be unique (see uniqueKey); a key listed twice is two
    // rows, matched in order. A row whose values share their data with the shown row's (a
    // producer that reused them, see find) counts as unchanged without a comparison.
    void update(const QList<KeyedRow>& rows);
    // `key`, or `key` with "#2", "#3" … when `taken` holds it already; adds the result.
    static QString uniqueKey(const QString& key, QHash<QString, int>& taken);
    // The n-th key (from 2) that uniqueKey makes of `key`: `key` + "#" + n.
    static QString repeatKey(const QString& key, int n);

    QVariantList source() const { return m_source; }
    void setSource(const QVariantList& source);
    // A view-model's list keyed by `keyField`: both properties at once, and no more than a
    // comparison when the list is the one shown.
    void setSource(const QVariantList& source, const QString& keyField);
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString& field);
    // The rows `source` turns into, keyed by `keyField`.
    static QList<KeyedRow> rowsOf(const QVariantList& source, const QString& keyField);

signals:
    void countChanged();
    void sourceChanged();
    void keyFieldChanged();

private:
    void change(int i, const KeyedRow& next);

    QList<KeyedRow> m_rows;
    // Key to position, built by the first find after an update.
    mutable QHash<QString, int> m_index;
    mutable bool m_indexed = false;
    QVariantList m_source;
    QString m_keyField = QStringLiteral("key");
};
