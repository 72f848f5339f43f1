#pragma once
// The operator's current notices for the whole application: disruptions and lift outages
// (traffic) and news with planned lift works, refreshed in the background every 120 s each,
// 60 s apart, never paused. Derives the lists the screens show.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "models/disruption.h"

class RealtimeApi;
class Timer;

class KOLVANE_APP_EXPORT DisruptionStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("DisruptionStore comes from the application scope")
    Q_PROPERTY(QVariantList traffic READ trafficValues NOTIFY changed)
    Q_PROPERTY(QVariantList news READ newsValues NOTIFY changed)
    Q_PROPERTY(QVariantList major READ majorValues NOTIFY changed)
    Q_PROPERTY(QVariantList minor READ minorValues NOTIFY changed)
    Q_PROPERTY(QVariantList elevators READ elevatorValues NOTIFY changed)
    Q_PROPERTY(int majorCount READ majorCount NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QDateTime updatedAt READ updatedAt NOTIFY changed)
public:
    static constexpr qint64 kPeriodMs = 120'000;
    static constexpr qint64 kNewsOffsetMs = 60'000;

    // `realtime` must outlive this object.
    explicit DisruptionStore(RealtimeApi* realtime, QObject* parent = nullptr);
    ~DisruptionStore() override;

    // A visible refresh of both lists now, then the two timers (kept when already there).
    void start();
    // Traffic first, then news. A call while a refresh runs does nothing.
    QCoro::Task<> refresh(bool silent = false, bool withNews = true, bool withTraffic = true);
    // Pull-to-refresh and retry: a visible refresh of both lists.
    Q_INVOKABLE void reload();
    // Stops both timers; nobody is notified afterwards.
    void dispose();

    const QList<Disruption>& traffic() const { return m_traffic; }
    const QList<Disruption>& news() const { return m_news; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    QDateTime updatedAt() const { return m_updatedAt.value_or(QDateTime()); }

    // Active major disruptions, most urgent first.
    QList<Disruption> major() const;
    // The same active at `now`: a screen's own time.
    QList<Disruption> majorAt(const QDateTime& now) const;
    // Minor disruptions, ended ones included, most urgent first.
    QList<Disruption> minor() const;
    // Lift outages in feed order.
    QList<Disruption> elevators() const;
    // The entries of major() that concern any of `lines`.
    QList<Disruption> majorFor(const QSet<QString>& lines) const;
    QList<Disruption> majorFor(const QSet<QString>& lines, const QDateTime& now) const;
    // Each notice's current traffic entry, or the notice without its times when unknown.
    QList<Disruption> resolve(const QList<Disruption>& notices) const;

    Q_INVOKABLE QVariantList majorForLines(const QStringList& lines) const;
    Q_INVOKABLE QVariantList resolveNotices(const QVariantList& notices) const;

    // Whether the timers run (diagnostics and tests).
    bool started() const { return m_trafficTimer != nullptr; }

signals:
    void changed();

private:
    void notify();
    QVariantList trafficValues() const;
    QVariantList newsValues() const;
    QVariantList majorValues() const;
    QVariantList minorValues() const;
    QVariantList elevatorValues() const;
    int majorCount() const { return int(major().size()); }

    QPointer<RealtimeApi> m_realtime;
    QList<Disruption> m_traffic;
    QList<Disruption> m_news;
    bool m_loading = false;
    bool m_disposed = false;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_updatedAt;
    Timer* m_trafficTimer = nullptr;
    Timer* m_newsTimer = nullptr;
};
