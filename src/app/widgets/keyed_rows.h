#pragma once
// A list model of rows with stable keys for screens whose lists change while shown (search
// results, notice sections): an update moves, inserts, removes and changes rows so that a
// row keeps its delegate, and with it its state and scroll position.

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

struct KOLVANE_APP_EXPORT KeyedRow {
    QString key;
    QString kind;
    QVariantMap values;
};

class KOLVANE_APP_EXPORT KeyedRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from a screen's view-model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole, RowRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<KeyedRow>& rows() const { return m_rows; }
    QStringList keys() const;
    // The row of `key`, null when there is none; valid until the next update. `near`: where
    // it likely is (rows mostly stay in place), looked at first.
    const KeyedRow* find(const QString& key, int near = -1) const;

    // Keys must be unique within `rows` (see uniqueKey). A row whose values share their data
    // with the shown row's (a producer that reused them, see find) counts as unchanged
    // without a comparison.
    void update(const QList<KeyedRow>& rows);
    // `key`, or `key` with "#2", "#3" … when `taken` holds it already; adds the result.
    static QString uniqueKey(const QString& key, QHash<QString, int>& taken);
    // The n-th key (from 2) that uniqueKey makes of `key`: `key` + "#" + n.
    static QString repeatKey(const QString& key, int n);

signals:
    void countChanged();

private:
    void change(int i, const KeyedRow& next);

    QList<KeyedRow> m_rows;
    // Key to position, built by the first find after an update.
    mutable QHash<QString, int> m_index;
    mutable bool m_indexed = false;
};
