#pragma once
// The one way the screens' lists change while shown: rows are matched by key, so a row
// whose key stays keeps its delegate (its state, its running animation, its scroll place).
// The screens' own models and the general KeyedRows all change their rows through reconcile.

#include <QAbstractListModel>
#include <QList>
#include <QHash>
#include <QtQml/qqmlregistration.h>
#include <type_traits>

#include "app_export.h"

class KOLVANE_APP_EXPORT KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Turns `rows` into `next`, in order, whatever the keys: rows whose key went (or is now
    // listed fewer times) are removed, new ones inserted, the rest moved into place;
    // `change(i, row)` then updates row i (which has row's key already) and signals what
    // changed. Keys should be unique for rows to keep their delegates. True when the count
    // changed.
    template <typename Row, typename KeyOf, typename Change>
    bool reconcile(QList<Row>& rows, const QList<Row>& next, KeyOf keyOf, Change change) {
        const qsizetype before = rows.size();
        // The usual case, the same keys in the same order, needs no look-up.
        bool inPlace = next.size() == rows.size();
        for (qsizetype i = 0; inPlace && i < next.size(); ++i) inPlace = keyOf(next.at(i)) == keyOf(rows.at(i));
        if (!inPlace) {
            // A shown row beyond its key's count in `next` goes.
            QHash<std::decay_t<decltype(keyOf(next.at(0)))>, int> wanted;
            wanted.reserve(next.size());
            for (const Row& r : next) ++wanted[keyOf(r)];
            QList<bool> keep(rows.size(), false);
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const auto it = wanted.find(keyOf(rows.at(i)));
                if (it != wanted.end() && *it > 0) {
                    --*it;
                    keep[i] = true;
                }
            }
            // Rows that go, from the end, in runs.
            for (int i = int(rows.size()) - 1; i >= 0;) {
                if (keep.at(i)) {
                    --i;
                    continue;
                }
                int first = i;
                while (first > 0 && !keep.at(first - 1)) --first;
                beginRemoveRows({}, first, i);
                rows.remove(first, i - first + 1);
                endRemoveRows();
                i = first - 1;
            }
        }
        for (int i = 0; i < int(next.size()); ++i) {
            int at = -1;
            for (int j = i; j < int(rows.size()); ++j)
                if (keyOf(rows.at(j)) == keyOf(next.at(i))) {
                    at = j;
                    break;
                }
            if (at < 0) {
                beginInsertRows({}, i, i);
                rows.insert(i, next.at(i));
                endInsertRows();
                continue;
            }
            if (at != i) {
                beginMoveRows({}, at, at, {}, i);
                rows.move(at, i);
                endMoveRows();
            }
            change(i, next.at(i));
        }
        return rows.size() != before;
    }
};
