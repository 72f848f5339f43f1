#pragma once
// The day and time sheet: its texts and choices, and the two ways to open it.

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

#include "app_export.h"
#include "widgets/keyed_rows.h"

class QQuickItem;
class QQmlEngine;
class QJSEngine;

// A journey search's time: none means "now".
struct KOLVANE_APP_EXPORT TripTime {
    bool arrival = false;
    std::optional<QDateTime> time;
    friend bool operator==(const TripTime&, const TripTime&) = default;
};

class KOLVANE_APP_EXPORT TimeSheet {
public:
    TimeSheet() = delete;
    static constexpr int kDays = 5;       // today and the next four days
    static constexpr int kPickerAhead = 60;  // days the calendar reaches ahead

    static QDateTime minuteOf(const QDateTime& t);
    // "Today" / "Tomorrow" (capitalised), else the full weekday name.
    static QString dayName(const QDate& day, const QDateTime& now);
    // "now", "in 25 min" on today; "Departure Wed, 3 Sept" / "Arrival …" on other days.
    static QString sub(const QDateTime& value, const QDate& day, bool arrival, const QDateTime& now);
    // "5.1." / "5/1".
    static QString dayDate(const QDate& day);
    static QList<int> chipOffsets() { return {0, 15, 30, 60}; }
    static QString chipLabel(int offsetMinutes);
    // Today and the next four days, then `day` when it is none of them.
    static QList<QDate> dayList(const QDate& day, const QDateTime& now);
    static QString confirmLabel(bool hasSwitch, bool arrival, const QDateTime& value);

    // The calendar's range by calendar dates: yesterday (now - 24 h) to now + 60 days,
    // and the day it opens on, `day` clamped into that range.
    struct PickerRange {
        QDate first, last, initial;
    };
    static PickerRange pickerRange(const QDate& day, const QDateTime& now);

    // What pickTripTime makes of the sheet's result: a departure not later than the current
    // minute becomes "now".
    static TripTime tripResult(bool arrival, const QDateTime& time, const QDateTime& now);
};

class KOLVANE_APP_EXPORT TimeSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs, read when the sheet opens.
    Q_PROPERTY(QDateTime initial READ initial WRITE setInitial NOTIFY changed)
    // undefined: no departure / arrival switch; else the side selected first.
    Q_PROPERTY(QVariant arrivalInput READ arrivalInput WRITE setArrivalInput NOTIFY changed)

    Q_PROPERTY(bool hasSwitch READ hasSwitch NOTIFY changed)
    Q_PROPERTY(bool arrival READ arrival NOTIFY changed)
    Q_PROPERTY(QStringList segments READ segments NOTIFY changed)
    Q_PROPERTY(QDate day READ day NOTIFY changed)
    Q_PROPERTY(int hour READ hour NOTIFY changed)
    Q_PROPERTY(int minute READ minute NOTIFY changed)
    Q_PROPERTY(QDateTime value READ value NOTIFY changed)
    Q_PROPERTY(int wheelGeneration READ wheelGeneration NOTIFY changed)
    Q_PROPERTY(QString headLine READ headLine NOTIFY changed)
    Q_PROPERTY(QString subLine READ subLine NOTIFY changed)
    // [{key, label, selected}], keyed by the chip's offset: a choice restyles the pills
    // instead of building them again.
    Q_PROPERTY(KeyedRows* chips READ chipRows CONSTANT)
    // [{key, label, date, selected}], keyed by the day.
    Q_PROPERTY(KeyedRows* days READ dayRows CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY changed)
    Q_PROPERTY(QString otherDateLabel READ otherDateLabel NOTIFY changed)
    Q_PROPERTY(QString pickerHelp READ pickerHelp NOTIFY changed)
    Q_PROPERTY(QDate pickerFirst READ pickerFirst NOTIFY changed)
    Q_PROPERTY(QDate pickerLast READ pickerLast NOTIFY changed)
    Q_PROPERTY(QDate pickerInitial READ pickerInitial NOTIFY changed)
    Q_PROPERTY(int pickerYear READ pickerYear NOTIFY changed)
    Q_PROPERTY(int pickerMonth READ pickerMonth NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY finished)
    // "de_AT" or "en_GB", for the calendar.
    Q_PROPERTY(QString localeName READ localeName NOTIFY changed)
public:
    explicit TimeSheetModel(QObject* parent = nullptr);
    ~TimeSheetModel() override;

    QDateTime initial() const { return m_initial; }
    void setInitial(const QDateTime& t);
    QVariant arrivalInput() const { return m_hasSwitch ? QVariant(m_arrivalInput) : QVariant(); }
    void setArrivalInput(const QVariant& v);

    bool hasSwitch() const { return m_hasSwitch; }
    bool arrival() const { return m_arrival; }
    QStringList segments() const;
    QDate day() const { return m_day; }
    int hour() const { return m_time.hour(); }
    int minute() const { return m_time.minute(); }
    QDateTime value() const { return QDateTime(m_day, m_time); }
    int wheelGeneration() const { return m_generation; }
    QString headLine() const;
    QString subLine() const;
    QVariantList chips() const;
    QVariantList days() const;
    KeyedRows* chipRows() const { return m_chipRows; }
    KeyedRows* dayRows() const { return m_dayRows; }
    QString confirmLabel() const { return TimeSheet::confirmLabel(m_hasSwitch, m_arrival, value()); }
    QString cancelLabel() const;
    QString otherDateLabel() const;
    QString pickerHelp() const;
    QDate pickerFirst() const { return range().first; }
    QDate pickerLast() const { return range().last; }
    QDate pickerInitial() const { return range().initial; }
    int pickerYear() const { return range().initial.year(); }
    int pickerMonth() const { return range().initial.month(); }
    bool done() const { return m_done; }
    QString localeName() const;

    Q_INVOKABLE void selectSegment(int index);
    Q_INVOKABLE void chooseChip(int index);
    Q_INVOKABLE void chooseDay(int index);
    Q_INVOKABLE void setWheel(int hour, int minute);
    // A date from the calendar; one outside its range is ignored.
    Q_INVOKABLE void pickDate(const QDate& date);
    // The sheet rebuilds against the current time (a new day list after midnight).
    Q_INVOKABLE void refresh() { emit changed(); }
    // The calendar, by year, month (1-12) and day.
    Q_INVOKABLE bool selectable(int year, int month, int day) const;
    Q_INVOKABLE bool monthSelectable(int year, int month) const;
    Q_INVOKABLE void pickDay(int year, int month, int day) { pickDate(QDate(year, month, day)); }
    Q_INVOKABLE QString monthTitle(int year, int month) const;
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void finished(bool confirmed, bool arrival, const QDateTime& time);

private:
    TimeSheet::PickerRange range() const;
    void finish(bool confirmed);
    void syncRows();
    KeyedRows* m_chipRows = nullptr;
    KeyedRows* m_dayRows = nullptr;
    QDateTime m_initial;
    bool m_hasSwitch = false;
    bool m_arrivalInput = false;
    bool m_arrival = false;
    QDate m_day;
    QTime m_time;
    int m_generation = 0;
    bool m_done = false;
};

// Opens the sheet over `context`'s window. Nothing when dismissed or cancelled.
KOLVANE_APP_EXPORT QCoro::Task<std::optional<QDateTime>> pickDateTime(QQuickItem* context, QDateTime initial);
KOLVANE_APP_EXPORT QCoro::Task<std::optional<TripTime>> pickTripTime(QQuickItem* context, bool arrival,
                                                                      std::optional<QDateTime> time);

// QML face of the two entry points; the tasks complete with undefined for no result,
// a date for pickDateTime, and {arrival, time} (time null for "now") for pickTripTime.
class KOLVANE_APP_EXPORT TimeSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TimeSheets(QObject* parent);
    static TimeSheets* instance();
    static TimeSheets* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QCoro::QmlTask pickDateTime(QQuickItem* context, const QDateTime& initial);
    Q_INVOKABLE QCoro::QmlTask pickTripTime(QQuickItem* context, bool arrival, const QVariant& time);
    // The sheet currently open, for tests; null when none.
    Q_INVOKABLE QObject* openSheet() const { return m_open; }

    void setOpenSheet(QObject* sheet) { m_open = sheet; }

private:
    QPointer<QObject> m_open;
};
