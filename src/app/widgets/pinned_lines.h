#pragma once
// The pinned lines strip and the sheet that pins lines: both work on the favourites
// store's pinned lines. The strip opens a line on a tap, or unpins it with an undo while
// editing; a drop reorders. The sheet searches lines and pins or unpins on a tap.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app_export.h"

class FavoritesStore;
class StationRepository;

// Unpins `line` and offers "Undo", which pins it again at its old index.
KOLVANE_APP_EXPORT void unpinLineWithUndo(FavoritesStore* store, const QString& line);

class KOLVANE_APP_EXPORT PinnedLinesModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Line name → Disruption; a line with an entry carries an alert mark (not while editing).
    Q_PROPERTY(QVariantMap alerts READ alerts WRITE setAlerts NOTIFY changed)
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY changed)
    Q_PROPERTY(bool star READ star WRITE setStar NOTIFY changed)
    // One map per pinned line, in order: line, alert.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY changed)
public:
    static constexpr int kHeight = 52;
    explicit PinnedLinesModel(QObject* parent = nullptr);

    void setStore(FavoritesStore* store);
    void classBegin() override {}
    void componentComplete() override;

    QVariantMap alerts() const { return m_alerts; }
    void setAlerts(const QVariantMap& alerts);
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    bool star() const { return m_star; }
    void setStar(bool star);
    QVariantList lines() const;
    static QString prompt();
    static QString addLabel();

    // Opens the line, or unpins it while editing.
    Q_INVOKABLE void tap(const QString& line);
    Q_INVOKABLE void move(int from, int to);

signals:
    void changed();

private:
    QPointer<FavoritesStore> m_store;
    QVariantMap m_alerts;
    bool m_editing = false;
    bool m_star = false;
};

class KOLVANE_APP_EXPORT PinLinesSheetModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // line, pinned, terminals.
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    static constexpr int kBlankLimit = 40;
    explicit PinLinesSheetModel(QObject* parent = nullptr);

    void setServices(FavoritesStore* store, std::shared_ptr<const StationRepository> repository);
    void classBegin() override {}
    void componentComplete() override;

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    // Blank: the pinned lines first, then the network's lines in line order.
    QStringList resultLines() const;
    QVariantList results() const;
    static QVariantMap texts();

    Q_INVOKABLE void toggle(const QString& line);

signals:
    void changed();

private:
    QPointer<FavoritesStore> m_store;
    std::shared_ptr<const StationRepository> m_repository;
    QString m_query;
};
