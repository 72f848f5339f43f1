#pragma once
// A list of rows with stable identities for the planner's screens: an update moves,
// inserts, removes and changes rows by key, so delegates keep their state.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "widgets/keyed_list_model.h"

class KOLVANE_APP_EXPORT PlanRows : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens' models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Row {
        QString key;
        QVariant value;
        QVariant extra;
    };
    enum Role { KeyRole = Qt::UserRole + 1, ValueRole, ExtraRole };

    using KeyedListModel::KeyedListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }
    Q_INVOKABLE QVariant valueAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row).value : QVariant(); }
    Q_INVOKABLE QString keyAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : QString(); }

    // Keys must be unique within `rows`.
    void update(const QList<Row>& rows);

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};
