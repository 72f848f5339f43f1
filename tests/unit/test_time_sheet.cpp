// The day and time sheet's texts and choices, and what pickTripTime makes of its result;
// the real sheet over a window, answered and left unanswered as its window goes.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

#include "app_qml.h"
#include "l10n/l10n.h"
#include "task_outcome.h"
#include "virtual_clock.h"
#include "wait.h"
#include "widgets/time_sheet.h"

namespace {
// The 30 seconds matter: 14:05 lies before this moment but in the same minute, so the tests can
// show that times are compared by minute, with 14:05 taken as "now" and 14:06 as a time of its
// own.
const QDateTime kNow(QDate(2026, 12, 15), QTime(14, 5, 30));  // a Tuesday
QDateTime at(int dayOffset, int h, int m) {
    return QDateTime(kNow.date().addDays(dayOffset), QTime(h, m));
}
// Returns the labels as a list, so one comparison shows both that the right chip is selected and
// that no other is.
QStringList selectedChips(const TimeSheetModel& sheet) {
    QStringList out;
    for (const QVariant& chip : sheet.chips())
        if (chip.toMap().value("selected").toBool()) out << chip.toMap().value("label").toString();
    return out;
}
}  // namespace

// Most tests drive a TimeSheetModel directly, with a virtual clock declared before it so that the
// clock outlives the model. The last few open the real sheet over m_window and wait on the event
// loop for it.
class TestTimeSheet : public QObject {
    Q_OBJECT
    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after m_engine, so it is destroyed first: the window's QML objects must not outlive
    // the engine that made them.
    std::unique_ptr<QQuickWindow> m_window;

    // A window to open the sheet over, as the frame is.
    QQuickItem* openWindow() {
        // Replaces the engine of an earlier call, so the earlier window must already be gone, as
        // it is in sheetGoneWithItsWindowAnswersNothing.
        m_engine = std::make_unique<QQmlEngine>();
        kolvanePrepareEngine(m_engine.get());
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nWindow { width: 400; height: 700; visible: true }",
                          QUrl(QStringLiteral("qrc:/test/Frame.qml")));
        // create() hands the object to the caller, so m_window owns it. If the QML fails to load,
        // the cast gives null and the caller's QVERIFY(context) ends the test.
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        return m_window ? m_window->contentItem() : nullptr;
    }
    static TimeSheetModel* openSheet() {
        QObject* sheet = nullptr;
        // Polls until a sheet is there, storing it in the same expression. On a timeout the null
        // goes back to the caller, which has to check it.
        if (!waitFor([&] { return (sheet = TimeSheets::instance()->openSheet()) != nullptr; })) return nullptr;
        return sheet->property("model").value<TimeSheetModel*>();
    }

private slots:
    // The style has to be set before any QML that imports Qt Quick Controls is loaded, hence once,
    // ahead of every test.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void cleanup() {
        // Runs after each test, failed ones too. opensOnNow and days switch to English, and the
        // other tests expect German texts.
        useLanguage(QStringLiteral("de"));
        m_window.reset();
        m_engine.reset();
    }

    // Opened on "now" for a departure search: today, the present minute, the "Now" chip.
    void opensOnNow() {
        ScopedVirtualClock time(kNow);
        TimeSheetModel sheet;
        sheet.setInitial(kNow);
        // This call also gives the sheet its departure and arrival switch; withoutSwitch shows the
        // sheet when it is left out.
        sheet.setArrivalInput(false);
        QCOMPARE(sheet.headLine(), QStringLiteral("Heute, 14:05"));
        QCOMPARE(sheet.subLine(), QStringLiteral("jetzt"));
        QCOMPARE(selectedChips(sheet), QStringList{"Jetzt"});
        QCOMPARE(sheet.confirmLabel(), QStringLiteral("Verbindungen ab 14:05 suchen"));
        // The same sheet answers in the new language, so its texts must be made when read, not
        // stored by setInitial.
        useLanguage(QStringLiteral("en"));
        QCOMPARE(sheet.headLine(), QStringLiteral("Today, 14:05"));
        QCOMPARE(sheet.subLine(), QStringLiteral("now"));
        QCOMPARE(sheet.confirmLabel(), QStringLiteral("Find connections from 14:05"));
        sheet.confirm();
        // The present minute becomes an empty time, meaning "now", rather than a fixed 14:05.
        QCOMPARE(TimeSheet::tripResult(sheet.arrival(), sheet.value(), kNow), (TripTime{false, std::nullopt}));
    }

    void chips_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("chip");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sub");
        // 14:05:30 plus 30 minutes is expected as 14:35:00: the seconds are dropped.
        QTest::newRow("30 min") << kNow << 2 << at(0, 14, 35) << "in 30 min" << "in 30 min";
        QTest::newRow("60 min") << kNow << 3 << at(0, 15, 5) << "in 1 h" << "in 1 h";
        // 23:30 plus 60 minutes is 00:30 on Wednesday the 16th, so the line below names the date
        // instead of the chip's "in 1 h".
        QTest::newRow("60 min across midnight") << at(0, 23, 30) << 3 << at(1, 0, 30) << "in 1 h" << "Abfahrt Mi., 16. Dez.";
    }
    void chips() {
        QFETCH(QDateTime, now);
        QFETCH(int, chip);
        QFETCH(QDateTime, value);
        QFETCH(QString, label);
        QFETCH(QString, sub);
        ScopedVirtualClock time(now);
        TimeSheetModel sheet;
        sheet.setInitial(now);
        sheet.setArrivalInput(false);
        // Read before the choice, because the test is about the step of one, not the number it
        // starts from.
        const int generation = sheet.wheelGeneration();
        sheet.chooseChip(chip);
        QCOMPARE(sheet.value(), value);
        QCOMPARE(sheet.wheelGeneration(), generation + 1);
        QCOMPARE(sheet.subLine(), sub);
        if (value.date() == now.date()) QCOMPARE(selectedChips(sheet), QStringList{label});
        QCOMPARE(TimeSheet::tripResult(false, sheet.value(), now), (TripTime{false, value}));
    }

    // The wheel to a time already past: "now" for a departure, kept for an arrival.
    void wheelToThePast() {
        ScopedVirtualClock time(kNow);
        TimeSheetModel sheet;
        sheet.setInitial(kNow);
        sheet.setArrivalInput(false);
        // 13:00 is 65 minutes gone. The model keeps that value although the line says "jetzt", and
        // no chip is selected, not even "Jetzt"; it is tripResult that turns it into "now".
        sheet.setWheel(13, 0);
        QCOMPARE(sheet.subLine(), QStringLiteral("jetzt"));
        QVERIFY(selectedChips(sheet).isEmpty());
        QCOMPARE(TimeSheet::tripResult(false, sheet.value(), kNow).time, std::nullopt);
        // Segment 1 is the arrival side. Switching keeps the 13:00, which now counts as a real
        // limit.
        sheet.selectSegment(1);
        QVERIFY(sheet.arrival());
        QCOMPARE(sheet.confirmLabel(), QStringLiteral("Ankunft bis 13:00 suchen"));
        QCOMPARE(TimeSheet::tripResult(true, sheet.value(), kNow), (TripTime{true, at(0, 13, 0)}));
        // A departure a minute after the current one stays a time.
        QCOMPARE(TimeSheet::tripResult(false, at(0, 14, 6), kNow).time, std::optional(at(0, 14, 6)));
    }

    void days() {
        ScopedVirtualClock time(kNow);
        TimeSheetModel sheet;
        sheet.setInitial(kNow.addSecs(3600));
        sheet.setArrivalInput(true);
        QVariantList days = sheet.days();
        QCOMPARE(days.size(), 5);
        QCOMPARE(days.at(0).toMap().value("label").toString(), QStringLiteral("Heute"));
        QCOMPARE(days.at(1).toMap().value("label").toString(), QStringLiteral("Morgen"));
        QCOMPARE(days.at(2).toMap().value("label").toString(), QStringLiteral("Donnerstag"));
        QCOMPARE(days.at(1).toMap().value("date").toString(), QStringLiteral("16.12."));

        sheet.chooseDay(1);  // tomorrow keeps the time
        QCOMPARE(sheet.value(), at(1, 15, 5));
        QCOMPARE(sheet.headLine(), QStringLiteral("Morgen, 15:05"));
        QCOMPARE(sheet.subLine(), QStringLiteral("Ankunft Mi., 16. Dez."));

        // 20 days on is Monday 4 January 2027, outside the five days listed, so it is added as a
        // sixth entry and selected.
        sheet.pickDate(kNow.date().addDays(20));
        days = sheet.days();
        QCOMPARE(days.size(), 6);
        QCOMPARE(days.last().toMap().value("label").toString(), QStringLiteral("Montag"));
        QVERIFY(days.last().toMap().value("selected").toBool());
        useLanguage(QStringLiteral("en"));
        QCOMPARE(sheet.days().last().toMap().value("date").toString(), QStringLiteral("4/1"));
        QCOMPARE(sheet.days().last().toMap().value("label").toString(), QStringLiteral("Monday"));
    }

    void withoutSwitch() {
        ScopedVirtualClock time(kNow);
        TimeSheetModel sheet;
        sheet.setInitial(at(0, 18, 0));
        QVERIFY(!sheet.hasSwitch());
        QCOMPARE(sheet.confirmLabel(), QStringLiteral("Fertig"));
        // Without the switch, choosing the arrival segment must change nothing.
        sheet.selectSegment(1);
        QVERIFY(!sheet.arrival());
    }

    // The calendar works in calendar dates from yesterday to 60 days ahead; a sheet opened
    // on a day outside that range opens the calendar on the nearest end of it.
    void pickerRange_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("initial");
        const QDate today = kNow.date();
        QTest::newRow("today") << today << today;
        // Midnight of the 14th is more than 24 hours before 14:05:30 on the 15th, so a limit kept
        // as a moment would wrongly shut yesterday out.
        QTest::newRow("yesterday, earlier than now - 24 h") << today.addDays(-1) << today.addDays(-1);
        QTest::newRow("a week ago") << today.addDays(-7) << today.addDays(-1);
        QTest::newRow("60 days ahead") << today.addDays(60) << today.addDays(60);
        QTest::newRow("90 days ahead") << today.addDays(90) << today.addDays(60);
    }
    void pickerRange() {
        QFETCH(QDate, day);
        QFETCH(QDate, initial);
        const TimeSheet::PickerRange r = TimeSheet::pickerRange(day, kNow);
        QCOMPARE(r.first, kNow.date().addDays(-1));
        QCOMPARE(r.last, kNow.date().addDays(60));
        QCOMPARE(r.initial, initial);
    }

    // setInitial accepts a day outside the range and only the calendar's starting day is moved
    // into it. pickDate ignores such a day, leaving the old one in place instead of taking the
    // nearest end.
    void pickDateOutsideRangeIgnored() {
        ScopedVirtualClock time(kNow);
        TimeSheetModel sheet;
        sheet.setInitial(kNow.addDays(-10));
        QCOMPARE(sheet.pickerInitial(), kNow.date().addDays(-1));
        sheet.pickDate(kNow.date().addDays(61));
        QCOMPARE(sheet.day(), kNow.date().addDays(-10));
        sheet.pickDate(kNow.date().addDays(-1));
        QCOMPARE(sheet.day(), kNow.date().addDays(-1));
        QCOMPARE(sheet.days().last().toMap().value("label").toString(), QStringLiteral("Montag"));
    }

    // A confirmed sheet answers its time, on the next pass of the event loop (never inside
    // the sheet's own call), and goes.
    void confirmedSheetAnswersItsTime() {
        QQuickItem* context = openWindow();
        QVERIFY(context);
        const QDateTime initial(QDate(2026, 12, 16), QTime(9, 30));
        // out->value is an optional within an optional: the outer one is empty until the task
        // ends, the inner one when the sheet gave no time. value_or(std::nullopt) folds both into
        // one.
        auto out = TaskTest::start(pickDateTime(context, initial));
        // A QPointer turns null when its object is deleted, which is how the last check sees the
        // sheet go.
        QPointer<TimeSheetModel> model = openSheet();
        QVERIFY(model);
        model->confirm();
        QVERIFY(!out->done);
        QVERIFY(waitFor([&] { return out->done; }));
        QCOMPARE(out->value.value_or(std::nullopt), std::optional<QDateTime>(initial));
        QVERIFY(waitFor([&] { return model.isNull(); }));
    }

    // The window goes with the sheet open, as at quit, when no pass of the event loop follows:
    // the caller hears "nothing" at once, and no waiting coroutine is left (the sanitizer run
    // checks for leaks).
    void sheetGoneWithItsWindowAnswersNothing() {
        QQuickItem* context = openWindow();
        QVERIFY(context);
        auto date = TaskTest::start(pickDateTime(context, QDateTime(QDate(2026, 12, 16), QTime(9, 30))));
        QVERIFY(openSheet());
        // Nothing runs the event loop between this reset and the check of done, so the answer has
        // to come from the destruction itself.
        m_window.reset();
        QVERIFY(date->done);
        QVERIFY(!date->value.value_or(std::nullopt));

        context = openWindow();
        auto trip = TaskTest::start(pickTripTime(context, true, std::nullopt));
        QVERIFY(openSheet());
        m_window.reset();
        // The engine goes too before the checks, so pickTripTime must finish without it and pass
        // the empty result on.
        m_engine.reset();
        QVERIFY(trip->done);
        QVERIFY(!trip->value.value_or(std::nullopt));
    }

    // A sheet that goes away without an answer still finishes, with no result.
    void finishesOnce() {
        auto* sheet = new TimeSheetModel;
        QList<bool> results;
        connect(sheet, &TimeSheetModel::finished, this, [&](bool confirmed, bool, const QDateTime&) { results << confirmed; });
        sheet->confirm();
        sheet->cancel();
        // Deleting after confirm() and cancel() must add no second result; deleting an unanswered
        // model, further down, must report false from its destructor.
        delete sheet;
        QCOMPARE(results, QList<bool>{true});
        sheet = new TimeSheetModel;
        connect(sheet, &TimeSheetModel::finished, this, [&](bool confirmed, bool, const QDateTime&) { results << confirmed; });
        delete sheet;
        QCOMPARE(results, (QList<bool>{true, false}));
    }
};

QTEST_MAIN(TestTimeSheet)
#include "test_time_sheet.moc"
