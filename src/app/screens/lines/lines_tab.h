#pragma once
// The lines tab: every routed line of the network by group, with the network's state at a
// glance (metro lines in normal service, lines with an active major disruption, lifts out
// per metro line, whether the user's own lines are affected). Rebuilt from the stores on
// every change; nothing is cached between rebuilds but the typed text and the open groups.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app_export.h"
#include "models/disruption.h"
#include "models/line.h"
#include "widgets/keyed_rows.h"

class DisruptionStore;
class FavoritesStore;
class ShellController;
class StationRepository;

// The tab's rules, free of services.
class KOLVANE_APP_EXPORT LinesTab {
public:
    LinesTab() = delete;
    static constexpr int kDisruptionsTab = 4;

    // Trimmed, upper-cased.
    static QString query(const QString& text);
    // Each line to the first active major disruption that names it, in the store's order.
    static QHash<QString, Disruption> disruptionMap(const QList<Disruption>& major);
    // Lifts out per line: each outage counts once for each line it names.
    static QHash<QString, int> outageCounts(const QList<Disruption>& elevators);
    // The lines whose upper-cased name begins with the query (all for an empty one).
    static QStringList matching(const QStringList& lines, const QString& query);
    // The user's lines that have a disruption, in line order.
    static QStringList affected(const QStringList& myLines, const QHash<QString, Disruption>& map);
    struct MetroStatus {
        int normal = 0;  // without a disruption
        int total = 0;
    };
    // Over the whole line list, whatever the query.
    static MetroStatus metroStatus(const QStringList& allLines, const QHash<QString, Disruption>& map);
    static QString statusText(const MetroStatus& status);
    // The title without a leading "<line>:", "<line> –" or "<line> -" (case ignored, once).
    static QString shortTitle(const QString& title, const QString& line);

    // One tile group as shown.
    struct Grid {
        QStringList shown;
        QString button;  // "Show all N" / "Show less", empty without a button
        bool showingAll = true;
    };
    static Grid grid(const QStringList& lines, int columns, bool collapse, bool expanded);

    // The status text of a metro card.
    static QString metroStatusText(const Disruption* disruption, const QString& line, int outages);
    static QString summaryTitle(int count);
    static QString summarySubtitle(const QStringList& affected);
};

class KOLVANE_APP_EXPORT LinesTabModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The search field's text as typed.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // Shown: title, subtitle, pulse; empty while hidden.
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
    // One map per metro line: line, terminals, status, tone ("normal", "elevator", "disrupted");
    // keyed by line.
    Q_PROPERTY(KeyedRows* metro READ metroRows CONSTANT)
    // The S-Bahn, tram, bus and night groups with lines: kind, title, columns, note, button,
    // tiles (maps of line, disrupted, tooltip); keyed by kind.
    Q_PROPERTY(KeyedRows* grids READ gridRows CONSTANT)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY changed)
    // Line name → Disruption, for the pinned lines strip.
    Q_PROPERTY(QVariantMap disruptions READ disruptionValues NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    struct Services {
        FavoritesStore* favorites = nullptr;
        DisruptionStore* disruptions = nullptr;  // may be missing: no disruption data
        ShellController* shell = nullptr;
        std::shared_ptr<const StationRepository> repository;
    };

    explicit LinesTabModel(QObject* parent = nullptr);

    void setServices(const Services& services);
    void classBegin() override {}
    void componentComplete() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString status() const;
    QVariantMap summary() const;
    QVariantList metro() const;
    QVariantList grids() const;
    KeyedRows* metroRows() const { return m_metro; }
    KeyedRows* gridRows() const { return m_grids; }
    bool nothingFound() const;
    QVariantMap disruptionValues() const;
    bool refreshing() const;
    static QVariantMap texts();

    QHash<QString, Disruption> disruptionMap() const;
    bool isExpanded(LineKind kind) const { return m_expanded.contains(kind); }

    // The show-all / show-less button of a group.
    Q_INVOKABLE void toggleGroup(int kind);
    Q_INVOKABLE void openLine(const QString& line);
    Q_INVOKABLE void togglePin(const QString& line);
    // The banner: the disruptions tab.
    Q_INVOKABLE void openDisruptions();
    // Pull to refresh: the disruption store asks again (ignored while it already does).
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    QStringList allLines() const;
    QStringList matchingLines() const;
    // The keyed lists follow every change.
    void syncRows();

    Services m_services;
    QPointer<FavoritesStore> m_store;
    QPointer<DisruptionStore> m_disruptions;
    QPointer<ShellController> m_shell;
    QString m_text;
    QSet<LineKind> m_expanded;
    KeyedRows* m_metro = nullptr;
    KeyedRows* m_grids = nullptr;
};
