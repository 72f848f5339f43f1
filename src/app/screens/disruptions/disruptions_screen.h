#pragma once
// Home tab 4: what the operator reports now, in three tabs (disruptions with stop notices,
// lift outages with planned lift works, news), narrowed by one filter to the user's lines
// or one mode. It renders the shared DisruptionStore and asks it to refresh on demand; the
// view-model decides and computes, its QML lays out.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "models/disruption.h"
#include "widgets/keyed_rows.h"

class DisruptionStore;
class FavoritesStore;
class StationRepository;

// The tab's rules, free of services.
class KOLVANE_APP_EXPORT DisruptionsTab {
public:
    DisruptionsTab() = delete;
    enum class Filter { all, mine, metro, tram, bus };
    enum class Section { major, minor, elevatorsOut, elevatorsPlanned, news };
    static constexpr int kFilters = 5;
    static constexpr int kTabs = 3;

    static QString filterLabel(Filter filter);
    static QString filterKey(Filter filter);
    static QString sectionTitle(Section section);
    // Whether a notice passes the filter; one without lines passes only `all`.
    static bool matches(Filter filter, const Disruption& d, const QSet<QString>& mine);

    struct Lists {
        QList<Disruption> major, minor, outages, planned, news;
    };
    // From the store's sorted major and minor lists, its lift outages and its news list.
    static Lists lists(Filter filter, const QList<Disruption>& major, const QList<Disruption>& minor,
                       const QList<Disruption>& elevators, const QList<Disruption>& news, const QSet<QString>& mine);

    struct TabLabel {
        QString text;
        bool dot = false;  // the red dot before the label
    };
    static QList<TabLabel> tabLabels(const Lists& lists);

    enum class Body { error, loading, list };
    // The error view only while no traffic load ever succeeded: a successful load that was
    // empty still shows the lists.
    static Body body(bool hasError, bool everLoaded, bool loading);

    struct SectionEntry {
        Section section;
        QList<Disruption> list;
        bool collapsible = false;
    };
    static QList<SectionEntry> sections(int tab, const Lists& lists);
    // Kinds "banner" (title), "header" (title, section, collapsible, expanded) and "card"
    // (disruption, compact, highlighted, gap).
    static QList<KeyedRow> rows(const QList<SectionEntry>& sections, const QSet<int>& expanded,
                                const QSet<QString>& mine, bool allClear);
    // Icon, title and subtitle of a tab with nothing to list.
    static QVariantMap emptyState(int tab);
    // "Wiener Linien", then " · Updated 14:05" once a load succeeded.
    static QString sourceLine(const std::optional<QDateTime>& updatedAt);
};

class KOLVANE_APP_EXPORT DisruptionsScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int filter READ filter NOTIFY changed)
    Q_PROPERTY(int tab READ tab NOTIFY changed)
    // Maps of value, key, label, selected, star; keyed by key, so a choice keeps the strip
    // where it was scrolled.
    Q_PROPERTY(KeyedRows* filters READ filterRows CONSTANT)
    // Maps of value, label, dot.
    Q_PROPERTY(QVariantList tabs READ tabValues NOTIFY changed)
    // "error", "loading" or "list".
    Q_PROPERTY(QString body READ bodyName NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString sourceLine READ sourceLine NOTIFY changed)
    // The store's refresh runs: the refresh button is disabled.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // A refresh asked for here (pull or retry) has not completed yet.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(KeyedRows* rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QVariantMap emptyState READ emptyState NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    struct Services {
        DisruptionStore* disruptions = nullptr;
        FavoritesStore* favorites = nullptr;
        std::shared_ptr<const StationRepository> repository;
    };

    explicit DisruptionsScreenModel(QObject* parent = nullptr);
    ~DisruptionsScreenModel() override;

    void setServices(const Services& services);
    void classBegin() override {}
    void componentComplete() override;

    int filter() const { return int(m_filter); }
    int tab() const { return m_tab; }
    QVariantList filterValues() const;
    QVariantList tabValues() const;
    QString bodyName() const;
    DisruptionsTab::Body body() const { return m_body; }
    QString errorText() const;
    QString sourceLine() const;
    bool loading() const;
    bool refreshing() const { return m_refreshing > 0; }
    KeyedRows* rows() const { return m_rows; }
    KeyedRows* filterRows() const { return m_filterRows; }
    bool empty() const { return m_empty; }
    QVariantMap emptyState() const { return DisruptionsTab::emptyState(m_tab); }
    static QVariantMap texts();
    const DisruptionsTab::Lists& lists() const { return m_lists; }
    const QList<DisruptionsTab::TabLabel>& tabLabels() const { return m_tabLabels; }
    int recomputes() const { return m_recomputes; }

    Q_INVOKABLE void selectFilter(int filter);
    Q_INVOKABLE void selectTab(int tab);
    // Opens a collapsible section or closes it; the set is shared by every tab and filter.
    Q_INVOKABLE void toggleSection(int section);
    Q_INVOKABLE bool isExpanded(int section) const { return m_expanded.contains(section); }
    // Pull to refresh, the retry and the refresh button: a visible refresh of both lists;
    // `refreshing` holds until it completes (at once when the store ignores it).
    Q_INVOKABLE void refresh();
    QCoro::Task<> refreshNow();
    // The recompute, as the store or the favourites notify (benchmarks, tests).
    void recompute();

signals:
    void changed();
    void refreshingChanged();

private:
    Services m_services;
    QPointer<DisruptionStore> m_store;
    QPointer<FavoritesStore> m_favorites;
    DisruptionsTab::Filter m_filter = DisruptionsTab::Filter::all;
    int m_tab = 0;
    QSet<int> m_expanded;
    bool m_started = false;
    DisruptionsTab::Lists m_lists;
    QList<DisruptionsTab::TabLabel> m_tabLabels;
    DisruptionsTab::Body m_body = DisruptionsTab::Body::list;
    bool m_empty = true;
    int m_refreshing = 0;
    int m_recomputes = 0;
    KeyedRows* m_rows = nullptr;
    KeyedRows* m_filterRows = nullptr;
    QList<QMetaObject::Connection> m_connections;
};
