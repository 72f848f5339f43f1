#pragma once
// What one planned connection's card shows: the leave-in countdown, times, delays, the
// compact leg sequence, the footer and the worst major disruption on its lines. Pure
// values, worked out in C++ so the card only lays them out.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app_export.h"
#include "models/disruption.h"
#include "models/trip.h"
#include "services/planner_controller.h"

// One tag chip of a card.
struct KOLVANE_APP_EXPORT TripCardTag {
    Q_GADGET
    QML_VALUE_TYPE(tripCardTag)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(bool fastest MEMBER fastest CONSTANT)
public:
    QString label;
    QString icon;
    bool fastest = false;
    friend bool operator==(const TripCardTag&, const TripCardTag&) = default;
};

// One piece of the leg sequence: a walk with its minutes, or a line with its delay mark.
struct KOLVANE_APP_EXPORT LegStripItem {
    Q_GADGET
    QML_VALUE_TYPE(legStripItem)
    Q_PROPERTY(bool walk MEMBER walk CONSTANT)
    Q_PROPERTY(int minutes MEMBER minutes CONSTANT)
    Q_PROPERTY(QString line MEMBER line CONSTANT)
    Q_PROPERTY(int kind MEMBER kind CONSTANT)
    // "+3", or empty when on time.
    Q_PROPERTY(QString plus MEMBER plus CONSTANT)
public:
    bool walk = false;
    int minutes = 0;
    QString line;
    int kind = int(LineKind::other);
    QString plus;
    friend bool operator==(const LegStripItem&, const LegStripItem&) = default;
};

struct KOLVANE_APP_EXPORT TripCardView {
    Q_GADGET
    QML_VALUE_TYPE(tripCardView)
    Q_PROPERTY(bool statusRow MEMBER statusRow CONSTANT)
    Q_PROPERTY(QList<TripCardTag> tags MEMBER tags CONSTANT)
    Q_PROPERTY(QStringList delayChips MEMBER delayChips CONSTANT)
    Q_PROPERTY(bool countdown MEMBER countdown CONSTANT)
    Q_PROPERTY(bool urgent MEMBER urgent CONSTANT)
    Q_PROPERTY(QString countdownText MEMBER countdownText CONSTANT)
    Q_PROPERTY(QString times MEMBER times CONSTANT)
    Q_PROPERTY(QString delayMark MEMBER delayMark CONSTANT)
    Q_PROPERTY(QString durationText MEMBER durationText CONSTANT)
    Q_PROPERTY(QList<LegStripItem> strip MEMBER strip CONSTANT)
    Q_PROPERTY(QString footerStart MEMBER footerStart CONSTANT)
    Q_PROPERTY(QString footerEnd MEMBER footerEnd CONSTANT)
    Q_PROPERTY(bool severe MEMBER severe CONSTANT)
    Q_PROPERTY(bool fastest MEMBER fastest CONSTANT)
    Q_PROPERTY(bool hasDisruption MEMBER hasDisruption CONSTANT)
    Q_PROPERTY(QString disruptionTitle MEMBER disruptionTitle CONSTANT)
public:
    int minutes = 0;  // whole minutes until leaving, 0 when due or past
    int delay = 0;    // of the first ride's departure
    bool statusRow = false;
    QList<TripCardTag> tags;
    QStringList delayChips;
    bool countdown = false;
    bool urgent = false;
    QString countdownText;
    QString times;
    QString delayMark;
    QString durationText;
    QList<LegStripItem> strip;
    QString footerStart;
    QString footerEnd;
    bool severe = false;
    bool fastest = false;
    bool hasDisruption = false;
    QString disruptionTitle;
    // An unchanged card compares equal, so a tick that changes nothing signals nothing.
    friend bool operator==(const TripCardView&, const TripCardView&) = default;
};

class KOLVANE_APP_EXPORT TripCards {
public:
    TripCards() = delete;

    // The major disruptions by line, built once per change of the store rather than once
    // per card: urgency reads the texts.
    struct Majors {
        QList<Disruption> list;  // the store's order
        QList<int> urgency;      // parallel to list
        // Line names in order, each with its disruptions; a binary search over a few dozen
        // short names beats hashing them.
        QList<std::pair<QString, QList<int>>> byLine;
    };
    static Majors index(const QList<Disruption>& major);

    // The worst major disruption on any of `lines`: the least urgency, the store's order
    // among equals. Its index in `majors.list`, or none.
    static std::optional<int> worst(const Majors& majors, const QStringList& lines);
    static std::optional<int> worst(const Majors& majors, const QString* lines, qsizetype count);

    // Local times as instants without asking the zone database each time: Qt converts a
    // local date-time through mktime on every difference and comparison. Within the stretch
    // of one UTC offset around now, a local time's instant is its wall-clock time minus that
    // offset; outside it the exact conversion runs.
    class Instants {
    public:
        explicit Instants(const QDateTime& now);
        qint64 nowMs() const { return m_now; }
        // Ms since the epoch; `t` must be valid.
        qint64 of(const QDateTime& t) const;
        // "HH:mm" of an instant in local time.
        QString clockAt(qint64 ms) const;

    private:
        qint64 m_now = 0;
        qint64 m_offset = 0;
        qint64 m_from = 0, m_until = 0;  // wall-clock ms where m_offset holds
    };

    static TripCardView card(const Trip& trip, const QList<TripTag>& tags, const Majors& majors,
                             const QDateTime& now);
    // The same with the instants worked out once for many cards.
    static TripCardView card(const Trip& trip, const QList<TripTag>& tags, const Majors& majors,
                             const Instants& instants);
    // Every card of a list of trips with their index-parallel tags.
    static QList<TripCardView> cards(const QList<Trip>& trips, const QList<QList<TripTag>>& tags, const Majors& majors,
                                     const QDateTime& now);
    // "HH:mm" of a time, as hm gives it.
    static QString clock(const QDateTime& t);

    // The footer's platform label: "Plat. 2", "Gleis 2" on rail, else "Steig 2".
    static QString platformLabel(const TripLeg& leg, const QString& platform);
    static QString transfers(int count);
};
