#pragma once
// The pinned lines strip and the sheet that pins lines, both over the favourites store's
// pinned lines. The strip shows every pinned line in stored order, so a shown position is
// a stored one: a tap opens the line (or unpins it with an undo while editing), a drop
// reorders. The sheet lists the network's lines by group and pins or unpins on a tap.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app_export.h"
#include "widgets/keyed_rows.h"
#include "models/line.h"

class FavoritesStore;
class StationRepository;

// The five groups the network's lines are shown in: metro, S-Bahn, tram (with the local
// railway), bus, night. Train, walk and other lines belong to none.
class KOLVANE_APP_EXPORT LineGroups {
public:
    LineGroups() = delete;
    static constexpr int kCount = 5;
    // 0 .. 4, or -1 for a kind no group shows.
    static int of(LineKind kind);
    static QString title(int group);
    // The lines of `lines` per group, each group in the order given.
    static QList<QStringList> split(const QStringList& lines);
};

// Rules of the strip, free of services.
class KOLVANE_APP_EXPORT PinnedStrip {
public:
    PinnedStrip() = delete;
    // Where a dragged chip lands, counted in the list without it: the number of the other
    // chips whose middle lies before `centre`, with the others laid out side by side from 0.
    // `widths` are the slots of all chips (chip and its gap), `from` the dragged one.
    static int dropIndex(const QList<qreal>& widths, int from, qreal centre);
    // The accessible label of a chip.
    static QString chipLabel(const QString& line, bool editing, bool disrupted);
};

class KOLVANE_APP_EXPORT PinnedLinesModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Line name → Disruption; a chip with an entry carries the disruption mark, unless editing.
    Q_PROPERTY(QVariantMap disruptions READ disruptions WRITE setDisruptions NOTIFY changed)
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY changed)
    // One map per pinned line, in stored order: line, marked, label; keyed by line, so a
    // chip keeps its delegate (a held press, a drag) over a change of the others.
    Q_PROPERTY(KeyedRows* chips READ chipRows CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    static constexpr int kHeight = 52;
    explicit PinnedLinesModel(QObject* parent = nullptr);

    void setStore(FavoritesStore* store);
    void classBegin() override {}
    void componentComplete() override;

    QVariantMap disruptions() const { return m_disruptions; }
    void setDisruptions(const QVariantMap& disruptions);
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    QVariantList chips() const;
    KeyedRows* chipRows() const { return m_chips; }
    static QVariantMap texts();

    // Opens the line, or while editing unpins it with an undo.
    Q_INVOKABLE void tap(const QString& line);
    // A drop: `to` counted without the moved chip; a drop in place does nothing.
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE int dropIndex(const QList<qreal>& widths, int from, qreal centre) const {
        return PinnedStrip::dropIndex(widths, from, centre);
    }

signals:
    void changed();

private:
    QPointer<FavoritesStore> m_store;
    QVariantMap m_disruptions;
    bool m_editing = false;
    KeyedRows* m_chips = nullptr;
};

class KOLVANE_APP_EXPORT PinLinesSheetModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // One map per group holding a matching line: title, tiles (maps of line, pinned, label);
    // keyed by title.
    Q_PROPERTY(KeyedRows* groups READ groupRows CONSTANT)
    // No routed line at all begins with the query.
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit PinLinesSheetModel(QObject* parent = nullptr);

    void setServices(FavoritesStore* store, std::shared_ptr<const StationRepository> repository);
    void classBegin() override {}
    void componentComplete() override;

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString subtitle() const;

    struct Group {
        QString title;
        QStringList lines;
    };
    // The groups in fixed order, each with the matching lines of its kinds in line order;
    // groups without a match are left out.
    QList<Group> groups() const;
    QVariantList groupValues() const;
    KeyedRows* groupRows() const { return m_groups; }
    bool nothingFound() const;
    static QVariantMap texts();

    // Unpins the line, or pins it at the end when it was not pinned; no message, no undo.
    Q_INVOKABLE void toggle(const QString& line);

signals:
    void changed();

private:
    QStringList matching() const;

    QPointer<FavoritesStore> m_store;
    std::shared_ptr<const StationRepository> m_repository;
    QString m_query;
    KeyedRows* m_groups = nullptr;
};
