#pragma once
// The countdown pill and the departure row: what they show, decided from a departure and
// the clock.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"
#include "models/departure.h"
#include "services/clock.h"
#include "theme.h"

struct KOLVANE_APP_EXPORT PillState {
    enum class Mode { now, minutes, time };
    Mode mode = Mode::time;
    QString text;      // "jetzt", "7", "<1" or "14:05"
    QString unit;      // " min" with minutes, else empty
    int minutes = 0;   // whole minutes to go; keys the rolling text
    QColor textColor;
    QColor background;
    bool live = false;
    bool dashed = false;   // no live data: dashed outline and the tooltip
    bool pulse = false;
    QString tooltip;
    QDateTime wake;        // when the clock must tick for "now"; invalid: no extra tick
};

class KOLVANE_APP_EXPORT CountdownPill {
public:
    CountdownPill() = delete;
    static constexpr QRgb kSoon = 0xFF0B7F52, kLate = 0xFFB45309;
    static PillState decide(const Departure& departure, const QDateTime& now, const ColorScheme& scheme);
    static QString scheduledTooltip();
};

class KOLVANE_APP_EXPORT DepartureRow {
public:
    DepartureRow() = delete;
    // A departure is still shown this long after its time.
    static constexpr int kGraceSecs = 30;
    static constexpr int kShown = 3;

    // The clock time, or the newest fetch time of the group's departures when later.
    static QDateTime reference(const LineDepartures& group, const QDateTime& clockNow);
    // The first three departures not earlier than reference - 30 s, in list order.
    static QList<Departure> shown(const LineDepartures& group, const QDateTime& reference);
    // A following departure: minutes below 60, else its time.
    static QString shortText(const Departure& departure, const QDateTime& reference);
    // Short forms of the second and third shown departures joined by " · ".
    static QString following(const QList<Departure>& shown, const QDateTime& reference);
    static QString noDepartures();
};

// QML view-model of one pill. Asks the clock for the "now" tick once per recompute.
class KOLVANE_APP_EXPORT CountdownPillModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Departure departure READ departure WRITE setDeparture NOTIFY inputChanged)
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY inputChanged)
    Q_PROPERTY(Clock* clock READ clock WRITE setClock NOTIFY inputChanged)
    Q_PROPERTY(bool isNow READ isNow NOTIFY changed)
    Q_PROPERTY(bool isMinutes READ isMinutes NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString unit READ unit NOTIFY changed)
    Q_PROPERTY(int minutes READ minutes NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool dashed READ dashed NOTIFY changed)
    Q_PROPERTY(bool pulse READ pulse NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
public:
    explicit CountdownPillModel(QObject* parent = nullptr);

    Departure departure() const { return m_departure; }
    void setDeparture(const Departure& d);
    QDateTime now() const { return m_now; }
    void setNow(const QDateTime& now);
    Clock* clock() const { return m_clock; }
    void setClock(Clock* clock);

    const PillState& state() const { return m_state; }
    bool isNow() const { return m_state.mode == PillState::Mode::now; }
    bool isMinutes() const { return m_state.mode == PillState::Mode::minutes; }
    QString text() const { return m_state.text; }
    QString unit() const { return m_state.unit; }
    int minutes() const { return m_state.minutes; }
    QColor textColor() const { return m_state.textColor; }
    QColor background() const { return m_state.background; }
    bool live() const { return m_state.live; }
    bool dashed() const { return m_state.dashed; }
    bool pulse() const { return m_state.pulse; }
    QString tooltip() const { return m_state.tooltip; }

signals:
    void inputChanged();
    void changed();

private:
    void recompute(bool askClock);
    Departure m_departure;
    QDateTime m_now;
    QPointer<Clock> m_clock;
    PillState m_state;
};

// QML view-model of one row: follows the clock and picks the shown departures.
class KOLVANE_APP_EXPORT DepartureRowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LineDeparturesView group READ group WRITE setGroup NOTIFY inputChanged)
    // A station id, or undefined: then neither row nor badge takes taps.
    Q_PROPERTY(QVariant diva READ diva WRITE setDiva NOTIFY inputChanged)
    Q_PROPERTY(Clock* clock READ clock WRITE setClock NOTIFY inputChanged)
    Q_PROPERTY(QDateTime reference READ reference NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(Departure next READ next NOTIFY changed)
    Q_PROPERTY(QString following READ following NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool rowTappable READ rowTappable NOTIFY changed)
    Q_PROPERTY(bool badgeTappable READ badgeTappable NOTIFY changed)
public:
    explicit DepartureRowModel(QObject* parent = nullptr);

    LineDeparturesView group() const { return m_group; }
    void setGroup(const LineDeparturesView& group);
    QVariant diva() const { return m_diva ? QVariant(*m_diva) : QVariant(); }
    void setDiva(const QVariant& diva);
    Clock* clock() const { return m_clock; }
    void setClock(Clock* clock);

    QDateTime reference() const { return m_reference; }
    bool hasNext() const { return !m_shown.isEmpty(); }
    Departure next() const { return m_shown.isEmpty() ? Departure() : m_shown.constFirst(); }
    QList<Departure> shownDepartures() const { return m_shown; }
    QString following() const { return m_following; }
    QString emptyText() const { return DepartureRow::noDepartures(); }
    bool rowTappable() const { return m_diva && hasNext(); }
    bool badgeTappable() const { return bool(m_diva); }

    // Ask the navigator for the line, or for the ride of the next departure; ignored when
    // the badge or the row takes no taps.
    Q_INVOKABLE void openLine() const;
    Q_INVOKABLE void openRide() const;

signals:
    void inputChanged();
    void changed();

private:
    void recompute();
    LineDeparturesView m_group;
    std::optional<int> m_diva;
    QPointer<Clock> m_clock;
    QMetaObject::Connection m_tick;
    QDateTime m_reference;
    QList<Departure> m_shown;
    QString m_following;
};
