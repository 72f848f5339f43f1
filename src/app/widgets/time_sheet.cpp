/*
 * Lets the user pick a date and time in a QML sheet and hands the choice back as the result of a
 * coroutine. TimeSheet holds the calculations and labels, TimeSheetModel the chosen day, time and
 * side of one open sheet, reading the clock anew whenever it needs the current time. show()
 * creates the sheet, fills its model, opens it and waits for the model's finished signal, which
 * m_done limits to one per sheet. pickDateTime() and pickTripTime() turn that answer into their
 * own result types, and the TimeSheets singleton offers both to QML as variants.
 */
#include "widgets/time_sheet.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <utility>
#include <QCoro/QCoroQml>

#include "l10n/l10n.h"
#include "utils/completion.h"
#include "utils/format.h"
#include "utils/time_source.h"

// Cuts and doesn't round: 14:07:59 becomes 14:07:00. The result is a local time built from the
// clock reading of `t`, so `t` should be local already.
QDateTime TimeSheet::minuteOf(const QDateTime& t) {
    const QTime time = t.time();
    return QDateTime(t.date(), QTime(time.hour(), time.minute()));
}

// Only today and tomorrow get a relative name; yesterday and all other days get their weekday. A
// day one week ahead therefore has the same weekday name as today, and only dayDate() tells them
// apart. Noon stands for the day because relativeDay() takes a date with a time.
QString TimeSheet::dayName(const QDate& day, const QDateTime& now) {
    const qint64 days = now.date().daysTo(day);
    if (days == 0 || days == 1) {
        QString name = relativeDay(QDateTime(day, QTime(12, 0)), now);
        if (!name.isEmpty()) name[0] = name.at(0).toUpper();
        return name;
    }
    const QLocale locale = isEnglish() ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                       : QLocale(QLocale::German, QLocale::Austria);
    return locale.dayName(day.dayOfWeek(), QLocale::LongFormat);
}

QString TimeSheet::sub(const QDateTime& value, const QDate& day, bool arrival, const QDateTime& now) {
    if (day == now.date()) {
        // The current time is cut to its minute because the picked one has no seconds. At 14:07:40
        // a pick of 14:08 is a full minute after 14:07:00 and gets "in ..."; counted from 14:07:40
        // it would be 20 seconds away and read "now". Earlier times today give a negative span and
        // read "now" too.
        const qint64 ms = minuteOf(now).msecsTo(value);
        if (ms / 60000 < 1) return pick(QStringLiteral("now"), QStringLiteral("jetzt"));
        return QStringLiteral("in ") + duration(std::chrono::milliseconds(ms));
    }
    const QString side = arrival ? pick(QStringLiteral("Arrival"), QStringLiteral("Ankunft"))
                                 : pick(QStringLiteral("Departure"), QStringLiteral("Abfahrt"));
    return side + QLatin1Char(' ') + dayShort(value);
}

// The day comes first in both languages: 5 March is "5/3" in English and "5.3." in German.
QString TimeSheet::dayDate(const QDate& day) {
    if (isEnglish()) return QStringLiteral("%1/%2").arg(day.day()).arg(day.month());
    return QStringLiteral("%1.%2.").arg(day.day()).arg(day.month());
}

QString TimeSheet::chipLabel(int offsetMinutes) {
    if (offsetMinutes == 0) return pick(QStringLiteral("Now"), QStringLiteral("Jetzt"));
    return QStringLiteral("in ") + duration(std::chrono::minutes(offsetMinutes));
}

// The chosen day is part of the list even when it lies outside the coming days, so there is a pill
// to mark as selected. It goes at the end even if it is earlier than today. chooseDay() takes an
// index into this same order.
QList<QDate> TimeSheet::dayList(const QDate& day, const QDateTime& now) {
    QList<QDate> days;
    for (int i = 0; i < kDays; ++i) days << now.date().addDays(i);
    if (day.isValid() && !days.contains(day)) days << day;
    return days;
}

QString TimeSheet::confirmLabel(bool hasSwitch, bool arrival, const QDateTime& value) {
    if (!hasSwitch) return pick(QStringLiteral("Done"), QStringLiteral("Fertig"));
    const QString at = hm(value);
    if (arrival) return pick(QStringLiteral("Arrive by ") + at, QStringLiteral("Ankunft bis ") + at + QStringLiteral(" suchen"));
    return pick(QStringLiteral("Find connections from ") + at,
                QStringLiteral("Verbindungen ab ") + at + QStringLiteral(" suchen"));
}

// The range begins on the date 24 hours ago, normally yesterday. A day outside the range, such as
// one from an old search, opens the picker at the nearest end; an invalid day opens it at today.
TimeSheet::PickerRange TimeSheet::pickerRange(const QDate& day, const QDateTime& now) {
    PickerRange r;
    r.first = now.addSecs(-24 * 3600).date();
    r.last = now.addDays(kPickerAhead).date();
    r.initial = day.isValid() ? qBound(r.first, day, r.last) : now.date();
    return r;
}

// A departure in the current minute or earlier is returned without a time, meaning "leave now". At
// 14:07:40, a departure at 14:07 or 13:00 loses its time while 14:08 keeps it. An arrival keeps
// its time in every case.
TripTime TimeSheet::tripResult(bool arrival, const QDateTime& time, const QDateTime& now) {
    if (!arrival && minuteOf(now).msecsTo(time) / 60000 < 1) return {false, std::nullopt};
    return {arrival, time};
}

// ---- TimeSheetModel

TimeSheetModel::TimeSheetModel(QObject* parent)
    : QObject(parent), m_chipRows(new KeyedRows(this)), m_dayRows(new KeyedRows(this)) {
    // Connected first: the pills are up to date before anything else hears of the change.
    connect(this, &TimeSheetModel::changed, this, &TimeSheetModel::syncRows);
    const QDateTime now = TimeSheet::minuteOf(timeSource().now());
    m_initial = now;
    m_day = now.date();
    m_time = now.time();
    connect(Language::instance(), &Language::changed, this, &TimeSheetModel::changed);
    // Nothing has emitted changed yet, so the first pills are filled by a direct call.
    syncRows();
}

TimeSheetModel::~TimeSheetModel() {
    // A sheet torn down with its window still answers its caller: no result.
    if (!m_done) {
        m_done = true;
        // Sent from this destructor, while the model's children still exist: QObject deletes them
        // only afterwards, so the SheetAnswer that show() attached to the model still receives it.
        emit finished(false, m_arrival, value());
    }
}

// An invalid time is ignored and the sheet stays at the minute it was created in. m_initial keeps
// the time as given, while the chosen day and time are its local date and its hour and minute.
void TimeSheetModel::setInitial(const QDateTime& t) {
    if (!t.isValid()) return;
    m_initial = t;
    const QDateTime local = t.toLocalTime();
    m_day = local.date();
    m_time = QTime(local.time().hour(), local.time().minute());
    emit changed();
}

// The input has three states: null or undefined means a sheet without the departure/arrival
// switch, false a switch set to departure, true one set to arrival. A side the user had already
// chosen is overwritten.
void TimeSheetModel::setArrivalInput(const QVariant& v) {
    m_hasSwitch = v.isValid() && !v.isNull();
    m_arrivalInput = m_hasSwitch && v.toBool();
    m_arrival = m_arrivalInput;
    emit changed();
}

QStringList TimeSheetModel::segments() const {
    return {pick(QStringLiteral("Departure"), QStringLiteral("Abfahrt")),
            pick(QStringLiteral("Arrival"), QStringLiteral("Ankunft"))};
}

QString TimeSheetModel::headLine() const {
    return TimeSheet::dayName(m_day, timeSource().now()) + QStringLiteral(", ") + hm(value());
}

QString TimeSheetModel::subLine() const {
    return TimeSheet::sub(value(), m_day, m_arrival, timeSource().now());
}

// Offsets count from the current minute, so at 14:07:40 an offset of 30 means 14:37. A chip is
// marked only when its target is exactly the chosen time.
QVariantList TimeSheetModel::chips() const {
    QVariantList out;
    const QDateTime minute = TimeSheet::minuteOf(timeSource().now());
    for (int offset : TimeSheet::chipOffsets()) {
        const QDateTime target = minute.addSecs(offset * 60);
        out << QVariantMap{{QStringLiteral("key"), QString::number(offset)},
                           {QStringLiteral("label"), TimeSheet::chipLabel(offset)},
                           {QStringLiteral("selected"), target == value()}};
    }
    return out;
}

// The keys are the offset and the ISO date, not the label, so a pill keeps its key when the
// language or the selection changes.
void TimeSheetModel::syncRows() {
    m_chipRows->setSource(chips(), QStringLiteral("key"));
    m_dayRows->setSource(days(), QStringLiteral("key"));
}

QVariantList TimeSheetModel::days() const {
    QVariantList out;
    // The clock is read once, so the list and its labels agree on which day is today even around
    // midnight.
    const QDateTime now = timeSource().now();
    for (const QDate& d : TimeSheet::dayList(m_day, now)) {
        out << QVariantMap{{QStringLiteral("key"), d.toString(Qt::ISODate)},
                           {QStringLiteral("label"), TimeSheet::dayName(d, now)},
                           {QStringLiteral("date"), TimeSheet::dayDate(d)},
                           {QStringLiteral("selected"), d == m_day}};
    }
    return out;
}

QString TimeSheetModel::cancelLabel() const {
    return pick(QStringLiteral("Cancel"), QStringLiteral("Abbrechen"));
}

QString TimeSheetModel::otherDateLabel() const {
    return pick(QStringLiteral("Other date"), QStringLiteral("Anderes Datum"));
}

QString TimeSheetModel::pickerHelp() const {
    return pick(QStringLiteral("Select date"), QStringLiteral("Datum wählen"));
}

TimeSheet::PickerRange TimeSheetModel::range() const {
    return TimeSheet::pickerRange(m_day, timeSource().now());
}

void TimeSheetModel::selectSegment(int index) {
    // The indices follow segments(): 0 is departure, 1 is arrival. Without the switch there is no
    // side to choose.
    if (!m_hasSwitch || index < 0 || index > 1) return;
    m_arrival = index == 1;
    emit changed();
}

// The offset counts from the moment of the tap, not from when the chip was drawn. It can cross
// midnight, so the day is set along with the time: 30 minutes after 23:50 is 00:20 on the next
// day.
void TimeSheetModel::chooseChip(int index) {
    const QList<int> offsets = TimeSheet::chipOffsets();
    if (index < 0 || index >= offsets.size()) return;
    const QDateTime target = TimeSheet::minuteOf(timeSource().now()).addSecs(offsets.at(index) * 60);
    m_day = target.date();
    m_time = target.time();
    // Goes up with a chip even if the time stays the same; setWheel() and the day choices leave it
    // alone.
    ++m_generation;
    emit changed();
}

// Only the day changes, the time stays. An extra day that dayList() had added for the old choice
// drops off the list once another day is taken.
void TimeSheetModel::chooseDay(int index) {
    const QList<QDate> list = TimeSheet::dayList(m_day, timeSource().now());
    if (index < 0 || index >= list.size()) return;
    m_day = list.at(index);
    emit changed();
}

void TimeSheetModel::setWheel(int hour, int minute) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return;
    const QTime t(hour, minute);
    // No signal for an unchanged time, so a wheel that reports back the time it was just given
    // starts no further round of updates.
    if (t == m_time) return;
    m_time = t;
    emit changed();
}

void TimeSheetModel::pickDate(const QDate& date) {
    const TimeSheet::PickerRange r = range();
    // The date may arrive after the sheet has given its answer, and is then dropped. The range is
    // checked here as well, whatever the calendar let through.
    if (m_done || !date.isValid() || date < r.first || date > r.last) return;
    m_day = date;
    emit changed();
}

QString TimeSheetModel::localeName() const {
    return isEnglish() ? QStringLiteral("en_GB") : QStringLiteral("de_AT");
}

// Months count from 1, as in QDate, and not from 0 as in a JavaScript Date. A day that doesn't
// exist, such as 31 April, is invalid and so not selectable.
bool TimeSheetModel::selectable(int year, int month, int day) const {
    const QDate d(year, month, day);
    const TimeSheet::PickerRange r = range();
    return d.isValid() && d >= r.first && d <= r.last;
}

bool TimeSheetModel::monthSelectable(int year, int month) const {
    const TimeSheet::PickerRange r = range();
    // Numbers the months in one unbroken row, so a range across a year's end compares correctly:
    // December 2024 is 24300 and January 2025 is 24301. A month counts as soon as one of its days
    // can lie in the range.
    const int key = year * 12 + month;
    return key >= r.first.year() * 12 + r.first.month() && key <= r.last.year() * 12 + r.last.month();
}

QString TimeSheetModel::monthTitle(int year, int month) const {
    const QLocale locale = isEnglish() ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                       : QLocale(QLocale::German, QLocale::Austria);
    return locale.standaloneMonthName(month, QLocale::LongFormat) + QLatin1Char(' ') + QString::number(year);
}

void TimeSheetModel::confirm() {
    finish(true);
}

void TimeSheetModel::cancel() {
    finish(false);
}

void TimeSheetModel::finish(bool confirmed) {
    if (m_done) return;
    // Set before the signal, so a listener that closes the sheet and thereby calls cancel() gets
    // no second answer, and the destructor stays silent.
    m_done = true;
    emit finished(confirmed, m_arrival, value());
}

// ---- entry points

namespace {

struct SheetResult {
    bool arrival = false;
    QDateTime time;
};

// The sheet's answer, owned by its model. A confirm or cancel reaches the waiting caller on
// the next turn of the event loop, never inside the sheet's own call; a model that goes
// before that turn (its window closed, the application quitting, when no turn may follow)
// hands its answer over as it goes, "nothing" when it gave none. An answer queued to the
// model, as QCoro's signal awaiter queues it, would die with the model and leave its caller
// waiting.
class SheetAnswer : public QObject {
public:
    using QObject::QObject;
    Completion<std::optional<SheetResult>> given;
};

// The arguments are taken by value because the coroutine outlives the call, and references could
// dangle once it waits. `context` is used only before the first wait. An empty result covers a
// cancel, a sheet that could not be created and one torn down with its window alike.
QCoro::Task<std::optional<SheetResult>> show(QQuickItem* context, QDateTime initial, std::optional<bool> arrival) {
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow* window = context ? context->window() : nullptr;
    if (!engine || !window) co_return std::nullopt;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Kolvane/widgets/TimeSheet.qml")));
    // Creation is split in two so that parent, initial time and switch are in place before
    // completeCreate() finishes the bindings and runs the completion handlers.
    QObject* sheet = component.beginCreate(engine->rootContext());
    if (!sheet) {
        qWarning().noquote() << "TimeSheet:" << component.errorString();
        co_return std::nullopt;
    }
    // Two different parents: the QObject parent makes the sheet go with its window, the "parent"
    // property says where it is displayed.
    sheet->setParent(window->contentItem());
    sheet->setProperty("parent", QVariant::fromValue(window->contentItem()));
    auto* model = sheet->property("model").value<TimeSheetModel*>();
    if (model) {
        model->setInitial(initial);
        model->setArrivalInput(arrival ? QVariant(*arrival) : QVariant());
    }
    // Runs even when there is no model, because a creation once begun has to be completed before
    // the sheet is deleted.
    component.completeCreate();
    if (!model) {
        delete sheet;
        co_return std::nullopt;
    }
    QPointer<QObject> guard(sheet);
    // Connected before the sheet opens, so even an immediate answer is caught. As a child of the
    // model it needs no delete of its own.
    auto* answer = new SheetAnswer(model);
    QObject::connect(model, &TimeSheetModel::finished, answer, [answer](bool confirmed, bool arrival, const QDateTime& time) {
        answer->given.complete(confirmed ? std::optional(SheetResult{arrival, time}) : std::nullopt, Resume::nextTurn);
    });
    TimeSheets::instance()->setOpenSheet(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    std::optional<SheetResult> result;
    try {
        result = co_await answer->given;
    } catch (const CompletionAbandoned&) {
    }
    // The window may have taken the sheet with it during the wait; the guard is then null and
    // there is nothing left to close.
    if (guard) {
        QMetaObject::invokeMethod(guard, "close");
        guard->deleteLater();
    }
    co_return result;
}

}  // namespace

// The sheet opens without the switch, so the arrival flag in its answer has no meaning here and is
// dropped.
QCoro::Task<std::optional<QDateTime>> pickDateTime(QQuickItem* context, QDateTime initial) {
    // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
    QCoro::Task<std::optional<SheetResult>> showing = show(context, initial, std::nullopt);
    const std::optional<SheetResult> result = co_await std::move(showing);
    if (!result) co_return std::nullopt;
    const QDateTime time = result->time;
    co_return time;
}

// A missing or invalid time opens the sheet at the current time. An empty result means nothing was
// chosen, whereas a TripTime without a time is a real choice: leave now.
QCoro::Task<std::optional<TripTime>> pickTripTime(QQuickItem* context, bool arrival, std::optional<QDateTime> time) {
    const QDateTime initial = time && time->isValid() ? *time : timeSource().now();
    QCoro::Task<std::optional<SheetResult>> showing = show(context, initial, arrival);
    const std::optional<SheetResult> result = co_await std::move(showing);
    if (!result) co_return std::nullopt;
    // The current minute is the one when the sheet closes.
    const TripTime out = TimeSheet::tripResult(result->arrival, result->time, timeSource().now());
    co_return out;
}

// ---- TimeSheets

TimeSheets::TimeSheets(QObject* parent) : QObject(parent) {}

// The application object becomes the parent, so it has to exist before the first call.
TimeSheets* TimeSheets::instance() {
    static TimeSheets* sheets = new TimeSheets(QCoreApplication::instance());
    return sheets;
}

TimeSheets* TimeSheets::create(QQmlEngine*, QJSEngine*) {
    TimeSheets* sheets = instance();
    // The tasks handed to QML need QCoro's QML types.
    static const bool registered = [] {
        QCoro::Qml::registerTypes();
        return true;
    }();
    Q_UNUSED(registered);
    // Without this the QML engine would take ownership of the singleton and delete it, although
    // C++ callers go on using it through instance().
    QJSEngine::setObjectOwnership(sheets, QJSEngine::CppOwnership);
    return sheets;
}

namespace {
QCoro::Task<QVariant> dateTimeVariant(QQuickItem* context, QDateTime initial) {
    QCoro::Task<std::optional<QDateTime>> picking = pickDateTime(context, initial);
    const std::optional<QDateTime> r = co_await std::move(picking);
    co_return r ? QVariant(*r) : QVariant();
}
QCoro::Task<QVariant> tripTimeVariant(QQuickItem* context, bool arrival, std::optional<QDateTime> time) {
    QCoro::Task<std::optional<TripTime>> picking = pickTripTime(context, arrival, time);
    const std::optional<TripTime> r = co_await std::move(picking);
    if (!r) co_return QVariant();
    // QML can tell the outcomes apart: a cancelled sheet gives undefined, "leave now" gives an
    // object whose time is null.
    co_return QVariantMap{{QStringLiteral("arrival"), r->arrival},
                          {QStringLiteral("time"), r->time ? QVariant(*r->time) : QVariant::fromValue(nullptr)}};
}
}  // namespace

QCoro::QmlTask TimeSheets::pickDateTime(QQuickItem* context, const QDateTime& initial) {
    return dateTimeVariant(context, initial);
}

// Null, undefined or anything that doesn't convert to a date and time counts as no time, so the
// sheet opens at the current one.
QCoro::QmlTask TimeSheets::pickTripTime(QQuickItem* context, bool arrival, const QVariant& time) {
    const QDateTime t = time.toDateTime();
    return tripTimeVariant(context, arrival, t.isValid() ? std::optional(t) : std::nullopt);
}
