/*
 * Keeps the latest traffic notices and news in memory and derives filtered lists from them on
 * request. One coroutine does all the loading, whether begun by start(), by reload() or by a
 * timer, and a shared loading flag lets only one run at a time. A failed request leaves the old
 * list in place; only a traffic failure is shown as an error. After disposal the timers are
 * stopped and changed() is no longer emitted.
 */
#include "services/disruption_store.h"

#include <QHash>
#include <QLoggingCategory>
#include <algorithm>

#include "api/api_exception.h"
#include "api/realtime_api.h"
#include "utils/time_source.h"

Q_LOGGING_CATEGORY(lcDisruptions, "kolvane.disruptions")

namespace {

// Stable, so notices that compare as equal keep their feed order.
QList<Disruption> sorted(QList<Disruption> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Disruption& a, const Disruption& b) { return Disruption::compare(a, b) < 0; });
    return list;
}

QVariantList values(const QList<Disruption>& list) {
    QVariantList out;
    out.reserve(list.size());
    for (const Disruption& d : list) out.append(QVariant::fromValue(d));
    return out;
}

// Rethrows the stored exception to learn its type. An ApiException brings its own message;
// everything else yields the general text, with the details of a std::exception going to the log
// only.
QString failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.message();
    } catch (const std::exception& e) {
        qCDebug(lcDisruptions) << "request failed:" << e.what();
    } catch (...) {
    }
    return ApiMessages::unexpectedResponse();
}

}  // namespace

DisruptionStore::DisruptionStore(RealtimeApi* realtime, QObject* parent) : QObject(parent), m_realtime(realtime) {}

DisruptionStore::~DisruptionStore() { dispose(); }

void DisruptionStore::notify() {
    if (!m_disposed) emit changed();
}

void DisruptionStore::start() {
    if (m_disposed) return;
    (void)refresh();
    // Each timer is created once, so a further call to start() refreshes the lists but leaves the
    // rhythm as it is.
    if (!m_trafficTimer) {
        m_trafficTimer = timeSource().createTimer(this);
        m_trafficTimer->setSingleShot(false);
        connect(m_trafficTimer, &Timer::timeout, this, [this] { (void)refresh(true, false, true); });
        m_trafficTimer->start(kPeriodMs);
    }
    if (!m_newsTimer) {
        // News runs half a period behind traffic: a one-shot offset that turns periodic.
        m_newsTimer = timeSource().createTimer(this);
        m_newsTimer->setSingleShot(true);
        connect(m_newsTimer, &Timer::timeout, this, [this] {
            // The first timeout only switches to the full period and loads nothing, as start() has
            // already asked for the news. Counted from the start, news is due at 180 s and 300 s,
            // traffic at 120 s and 240 s.
            if (m_newsTimer->isSingleShot()) {
                m_newsTimer->setSingleShot(false);
                m_newsTimer->start(kPeriodMs);
                return;
            }
            (void)refresh(true, true, false);
        });
        m_newsTimer->start(kNewsOffsetMs);
    }
}

void DisruptionStore::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    if (m_trafficTimer) m_trafficTimer->stop();
    if (m_newsTimer) m_newsTimer->stop();
}

void DisruptionStore::reload() { (void)refresh(); }

QCoro::Task<> DisruptionStore::refresh(bool silent, bool withNews, bool withTraffic) {
    // Such a call is dropped, not queued; a timer's refresh is then made up for at its next
    // timeout.
    if (m_loading) co_return;
    m_loading = true;
    // Lets the screens show the loading state. A silent refresh skips this and notifies only at
    // the end, when the lists are in.
    if (!silent) notify();
    // The store may be destroyed while a request is pending, so members are touched after an await
    // only once this pointer has been checked.
    const QPointer<DisruptionStore> self(this);

    if (withTraffic) {
        const QPointer<RealtimeApi> realtime = m_realtime;
        std::exception_ptr failure;
        QList<Disruption> traffic;
        try {
            if (!realtime) throw ApiException(ApiMessages::noConnection());
            traffic = co_await realtime->trafficInfos();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        if (failure) {
            // The old list and updatedAt stay, so the screens can show the error beside the last
            // known state. updatedAt therefore tells the age of the traffic list, not of the news.
            m_error = failureText(failure);
        } else {
            m_traffic = traffic;
            m_error.reset();
            m_updatedAt = timeSource().now();
        }
    }
    if (withNews) {
        const QPointer<RealtimeApi> realtime = m_realtime;
        try {
            if (realtime) {
                const QList<Disruption> news = co_await realtime->news();
                if (!self) co_return;
                m_news = news;
            }
        } catch (...) {
            if (!self) co_return;
            // A failed news request stays silent; the old list remains.
        }
    }

    // Failures of both requests are caught above so that this line is still reached; a flag left
    // set would block all later refreshes.
    m_loading = false;
    notify();
}

QList<Disruption> DisruptionStore::major() const { return majorAt(timeSource().now()); }

QList<Disruption> DisruptionStore::majorAt(const QDateTime& now) const {
    QList<Disruption> out;
    for (const Disruption& d : m_traffic)
        if (d.kind == DisruptionKind::major && d.isActiveAt(now)) out.append(d);
    return sorted(out);
}

QList<Disruption> DisruptionStore::minor() const {
    QList<Disruption> out;
    for (const Disruption& d : m_traffic)
        if (d.kind == DisruptionKind::minor) out.append(d);
    return sorted(out);
}

QList<Disruption> DisruptionStore::elevators() const {
    QList<Disruption> out;
    for (const Disruption& d : m_traffic)
        if (d.kind == DisruptionKind::elevator) out.append(d);
    return out;
}

QList<Disruption> DisruptionStore::majorFor(const QSet<QString>& lines) const {
    return majorFor(lines, timeSource().now());
}

QList<Disruption> DisruptionStore::majorFor(const QSet<QString>& lines, const QDateTime& now) const {
    QList<Disruption> out;
    // Without lines nothing can be affected, so the filtering and sorting are spared.
    if (lines.isEmpty()) return out;
    for (const Disruption& d : majorAt(now))
        if (d.affectsAny(lines)) out.append(d);
    return out;
}

QList<Disruption> DisruptionStore::resolve(const QList<Disruption>& notices) const {
    // Notices are matched to traffic entries by name. With the names X, Y, X in the list, X leads
    // to index 2.
    QHash<QString, qsizetype> byName;  // the last entry of a name wins
    for (qsizetype i = 0; i < m_traffic.size(); ++i) byName.insert(m_traffic.at(i).name, i);
    QList<Disruption> out;
    out.reserve(notices.size());
    for (const Disruption& notice : notices) {
        if (const auto it = byName.constFind(notice.name); it != byName.constEnd()) {
            out.append(m_traffic.at(*it));
        } else {
            // Changed on a copy, so the caller's notice keeps its times.
            Disruption copy = notice;
            copy.start = QDateTime();
            copy.end = QDateTime();
            out.append(copy);
        }
    }
    return out;
}

QVariantList DisruptionStore::majorForLines(const QStringList& lines) const {
    return values(majorFor(QSet<QString>(lines.cbegin(), lines.cend())));
}

QVariantList DisruptionStore::resolveNotices(const QVariantList& notices) const {
    QList<Disruption> list;
    // Values that do not hold a Disruption are left out, so the result can be shorter than the
    // input.
    for (const QVariant& v : notices)
        if (v.canConvert<Disruption>()) list.append(v.value<Disruption>());
    return values(resolve(list));
}

// These lists are built anew on each read. The major one is filtered by the time of the read, so
// it can differ between two reads without a refresh in between.
QVariantList DisruptionStore::trafficValues() const { return values(m_traffic); }
QVariantList DisruptionStore::newsValues() const { return values(m_news); }
QVariantList DisruptionStore::majorValues() const { return values(major()); }
QVariantList DisruptionStore::minorValues() const { return values(minor()); }
QVariantList DisruptionStore::elevatorValues() const { return values(elevators()); }
