// The timing and shape of the controls' hover and press highlight, at given moments.
#include <QtTest>
#include <cmath>

#include "widgets/highlight.h"

namespace {

// A list row's highlight: 300 x 40, its diagonal 50 * sqrt(37).
HighlightState row() {
    HighlightState state;
    state.setBounds(QSizeF(300, 40));
    return state;
}
const qreal kDiagonal = std::hypot(300.0, 40.0);

}  // namespace

class TestHighlight : public QObject {
    Q_OBJECT
private slots:
    // The tint fades in and out at the style's pace, and a change midway goes on from where
    // the tint stands instead of jumping.
    void tintFades_data() {
        QTest::addColumn<qint64>("leaveAt");  // -1: the pointer stays
        QTest::addColumn<qint64>("at");
        QTest::addColumn<qreal>("tint");
        QTest::newRow("before") << qint64(-1) << qint64(0) << 0.0;
        QTest::newRow("half in") << qint64(-1) << qint64(60) << 0.5;
        QTest::newRow("in") << qint64(-1) << qint64(120) << 1.0;
        QTest::newRow("stays") << qint64(-1) << qint64(60'000) << 1.0;
        QTest::newRow("out from full, midway") << qint64(500) << qint64(500 + 333 / 2) << 0.5;
        QTest::newRow("out from full") << qint64(500) << qint64(833) << 0.0;
        // Left halfway in: from 0.5, out at 1/333 a millisecond.
        QTest::newRow("out from half") << qint64(60) << qint64(60 + 333 / 4) << 0.25;
        QTest::newRow("out from half, gone") << qint64(60) << qint64(60 + 333 / 2 + 1) << 0.0;
    }
    void tintFades() {
        QFETCH(qint64, leaveAt);
        QFETCH(qint64, at);
        QFETCH(qreal, tint);
        HighlightState state = row();
        state.setActive(true, 0);
        if (leaveAt >= 0 && at >= leaveAt) state.setActive(false, leaveAt);
        QVERIFY2(std::abs(state.tint(at) - tint) < 0.01, qPrintable(QString::number(state.tint(at))));
    }

    // A click shorter than the wave's delay shows the tint alone; a held press grows a wave
    // from the press to the whole box, which stays while held and fades out once let go.
    void pressGrowsAWave() {
        HighlightState quick = row();
        quick.setActive(true, 0);
        quick.press(QPointF(30, 20), 0);
        QVERIFY(!quick.idle(40));
        quick.release(60);
        QVERIFY(quick.waves(61).empty());
        QVERIFY(quick.waves(500).empty());

        HighlightState held = row();
        held.press(QPointF(30, 20), 1000);
        QVERIFY(held.waiting());
        QVERIFY(held.waves(1000 + 79).empty());
        const qint64 entered = 1000 + HighlightState::kWaveDelayMs;
        const qint64 grow = HighlightState::enterMs(kDiagonal);
        QVERIFY(grow > 200 && grow < 1000);  // a 300 px row: about half a second
        std::vector<HighlightState::Wave> w = held.waves(entered);
        QCOMPARE(w.size(), size_t(1));
        QVERIFY(!held.waiting());
        // Born at the press, small.
        QVERIFY(w[0].diameter < 1);
        QVERIFY((w[0].centre - QPointF(30, 20)).manhattanLength() < 0.5);
        // Halfway: half the diagonal, its middle halfway from the press to the box's.
        w = held.waves(entered + grow / 2);
        QVERIFY(std::abs(w[0].diameter - kDiagonal / 2) < 2);
        QVERIFY((w[0].centre - QPointF(90, 20)).manhattanLength() < 2);
        QCOMPARE(w[0].opacity, 1.0);
        // Grown: the circle through the box's corners, held while the press is.
        w = held.waves(entered + grow + 10'000);
        QCOMPARE(w[0].diameter, kDiagonal);
        QCOMPARE(w[0].centre, QPointF(150, 20));
        QVERIFY(!held.idle(entered + grow + 10'000));

        // Let go at a third grown: it goes on growing to the whole box while it fades.
        HighlightState early = row();
        early.press(QPointF(30, 20), 0);
        const qint64 releasedAt = HighlightState::kWaveDelayMs + grow / 3;
        early.release(releasedAt);
        w = early.waves(releasedAt + HighlightState::kExitMs / 2);
        QCOMPARE(w.size(), size_t(1));
        QVERIFY(std::abs(w[0].opacity - 0.5) < 0.01);
        QVERIFY(std::abs(w[0].diameter - kDiagonal * 2 / 3) < 2);
        QVERIFY(early.waves(releasedAt + HighlightState::kExitMs).empty());
        QVERIFY(early.idle(releasedAt + HighlightState::kExitMs));
    }

    // A press outside the circle a wave grows into (a control larger than its highlight)
    // starts the wave where the line to the middle crosses that circle.
    void pressOutsideStartsOnTheCircle() {
        HighlightState state;
        state.setBounds(QSizeF(20, 20));  // a tool button's icon circle, radius 10 * sqrt(2)
        state.press(QPointF(60, 10), 0);
        const std::vector<HighlightState::Wave> w = state.waves(HighlightState::kWaveDelayMs);
        QCOMPARE(w.size(), size_t(1));
        QVERIFY((w[0].centre - QPointF(10 + 10 * std::sqrt(2.0), 10)).manhattanLength() < 0.01);
    }

    // Idle only once nothing shows and nothing is on its way: what lets the painted item go.
    void idleOnlyWhenNothingShows() {
        HighlightState state = row();
        QVERIFY(state.idle(0));
        state.setActive(true, 0);
        QVERIFY(!state.idle(10'000));
        state.setActive(false, 10'000);
        QVERIFY(!state.idle(10'000 + 300));
        QVERIFY(state.idle(10'000 + 333));
        state.press(QPointF(5, 5), 20'000);
        QVERIFY(!state.idle(20'000 + 10));  // the wave waits for its delay
        state.release(20'000 + 200);
        QVERIFY(!state.idle(20'000 + 200 + 300));
        QVERIFY(state.idle(20'000 + 200 + 333));
    }
};

QTEST_MAIN(TestHighlight)
#include "test_highlight.moc"
