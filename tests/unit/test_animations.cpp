// Flow lines, phases and when they tick, and the painted flags.
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "app_qml.h"
#include "services/app_lifecycle.h"
#include "screenshot.h"
#include "wait.h"
#include "widgets/animations.h"
#include "widgets/country_flag.h"
#include "widgets/on_screen.h"

namespace {
using Params = FlowLinePainter::Params;

// Absolute positions of a row's dash spans (row offset added), as text "from-to".
QStringList dashesAt(Params p) {
    QStringList out;
    for (const QLineF& l : FlowLinePainter::shape(p).dashes)
        out << QStringLiteral("%1-%2").arg(l.y1() + p.offset).arg(l.y2() + p.offset);
    return out;
}
// A page on a navigator with a pulse, and on it a tab that is not selected, holding a live
// dot, a shimmer and a spinner.
const QByteArray kScene = R"(
import QtQuick
import QtQuick.Controls
import Kolvane
Window {
    width: 300; height: 300; visible: true
    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: Item {
            Pulse { objectName: "pagePulse"; active: true; Rectangle { width: 8; height: 8 } }
            Item {
                objectName: "tab"
                visible: false
                LiveDot { objectName: "tabDot" }
                Shimmer { objectName: "tabShimmer"; width: 60; Rectangle { width: 40; height: 10 } }
                BusyIndicator { objectName: "tabSpinner"; running: OnScreen.shown }
            }
        }
    }
    Component { id: cover; Item {} }
    function push() { return stack.push(cover) }
    function back() { stack.pop() }
}
)";

// A page that scrolls, 200 px of its 1000 in view: a live dot at its top and one far
// below with a spinner; a strip of chips that scrolls sideways, each with a dot; a list whose
// rows beyond the view wait in its cache; and a dot beside the page, outside the window.
const QByteArray kScrolled = R"(
import QtQuick
import QtQuick.Controls
import Kolvane
Window {
    width: 200; height: 200; visible: true
    Flickable {
        objectName: "page"
        width: 200; height: 200
        contentHeight: 1000
        LiveDot { objectName: "topDot"; y: 10 }
        LiveDot { objectName: "farDot"; y: 600 }
        BusyIndicator { objectName: "farSpinner"; y: 640; running: OnScreen.shown }
        ListView {
            objectName: "strip"
            y: 100; width: 200; height: 40
            orientation: ListView.Horizontal
            model: 10
            delegate: Item { width: 60; height: 40; LiveDot { objectName: "chipDot" + index } }
        }
        ListView {
            objectName: "rows"
            y: 700; width: 200; height: 100
            cacheBuffer: 400
            model: 20
            delegate: Item { width: 200; height: 40; LiveDot { objectName: "rowDot" + index } }
        }
    }
    Item {
        objectName: "aside"
        x: 300
        LiveDot { objectName: "asideDot" }
    }
}
)";

}  // namespace

class TestAnimations : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Animations::instance()->setFrozen(false); }

    void nothingWithoutLength_data() {
        QTest::addColumn<bool>("dashed");
        QTest::newRow("solid") << false;
        QTest::newRow("dotted") << true;
    }
    void nothingWithoutLength() {
        QFETCH(bool, dashed);
        Params p{.width = 20, .height = 40, .lineWidth = 4, .dashed = dashed, .drawTop = false, .drawBottom = false};
        const auto s = FlowLinePainter::shape(p);
        QVERIFY(s.dots.isEmpty());
        QVERIFY(s.dashes.isEmpty());
        QVERIFY(s.stroke.isNull());
    }

    // Two rows stacked by their offsets give one run of dashes, 6 long every 22 px, moved
    // down by 22 t.
    void dashesContinueAcrossRows() {
        for (qreal t : {0.0, 0.3, 1.0}) {
            Params upper{.width = 20, .height = 50, .lineWidth = 4, .offset = 0, .t = t};
            Params lower = upper;
            lower.offset = 50;
            QStringList joined = dashesAt(upper) + dashesAt(lower);
            // A dash cut by the border shows as two pieces; merge them.
            for (int i = joined.size() - 1; i > 0; --i) {
                const QStringList a = joined[i - 1].split('-'), b = joined[i].split('-');
                if (a[1] == b[0]) {
                    joined[i - 1] = a[0] + '-' + b[1];
                    joined.removeAt(i);
                }
            }
            const qreal e = 22 * t;
            QStringList expected;
            for (qreal a = e - 22; a < 100; a += 22) {
                const qreal from = qMax<qreal>(a, 0), to = qMin<qreal>(a + 6, 100);
                if (to > from) expected << QStringLiteral("%1-%2").arg(from).arg(to);
            }
            QCOMPARE(joined, expected);
        }
    }

    void dotsFlowAndStartBelowTop() {
        Params p{.width = 20, .height = 30, .lineWidth = 4.8, .dashed = true, .drawTop = false, .offset = 5, .t = 0.5};
        // top 15, d = 6: phase 5 + 15 - 6 = 14, g0 = 15 - 2 = 13, dots at 15, 27.
        const auto dots = FlowLinePainter::shape(p).dots;
        QCOMPARE(dots, (QList<QPointF>{{10, 15}, {10, 27}}));
        p.flowing = false;
        // phase 20, g0 = 15 - 8 = 7: 9 is above the top, so 21 only.
        QCOMPARE(FlowLinePainter::shape(p).dots, (QList<QPointF>{{10, 21}}));
    }

    // Without a scope above it a line reads a phase standing at its end.
    void noScopeStandsStill() {
        QQuickItem root;
        FlowScope scope;
        QQuickItem inner;
        inner.setParentItem(&scope);
        QCOMPARE(FlowScope::of(&inner), scope.animation());
        QCOMPARE(scope.duration(), 1400);
        LoopPhase* still = FlowScope::of(&root);
        QCOMPARE(still->t(), 1.0);
        still->setRunning(true);
        QVERIFY(!still->running());
    }

    // A pulse-like phase drops to 0 when it stops and restarts from 0; a logo-like one
    // stops where it is. Frozen, both stand at the frozen moment.
    void phaseLifecycle() {
        LoopPhase pulse;
        pulse.setPeriod(1600);
        pulse.setResetOnStop(true);
        pulse.setRunning(true);
        pulse.setElapsed(800);
        QCOMPARE(pulse.t(), 0.5);
        pulse.setRunning(false);
        QCOMPARE(pulse.t(), 0.0);

        LoopPhase logo;
        logo.setPeriod(1800);
        logo.setRunning(true);
        logo.setElapsed(900);
        logo.setRunning(false);
        QCOMPARE(logo.t(), 0.5);

        Animations::instance()->setFrozenAt(0.25);
        Animations::instance()->setFrozen(true);
        pulse.setRunning(true);
        QCOMPARE(pulse.t(), 0.25);
        QCOMPARE(pulse.eased(), easeOut(0.25));
    }

    // Stepped phases (the default) move together on one clock, about 20 times a second, each
    // to where its own time since its start puts it; a phase that is not stepped moves on
    // every frame. A phase switched between the two goes on from where it stands.
    void steppedPhasesShareOneClock() {
        LoopPhase a, b, smooth;
        for (LoopPhase* phase : {&a, &b, &smooth}) phase->setPeriod(1600);
        smooth.setStepped(false);
        QVERIFY(a.stepped() && b.stepped() && !smooth.stepped());
        // The order in which the phases moved, one letter per change.
        QString moves;
        connect(&a, &LoopPhase::tChanged, this, [&] { moves += u'a'; });
        connect(&b, &LoopPhase::tChanged, this, [&] { moves += u'b'; });
        int smoothMoves = 0;
        connect(&smooth, &LoopPhase::tChanged, this, [&] { ++smoothMoves; });
        QElapsedTimer since;
        since.start();
        for (LoopPhase* phase : {&a, &b, &smooth}) phase->setRunning(true);
        moves.clear();
        QTest::qWait(400);
        const qint64 ran = since.elapsed();

        // Every step moves both stepped phases, one right after the other.
        QVERIFY2(moves.size() >= 4 && moves.size() % 2 == 0, qPrintable(moves));
        for (qsizetype i = 0; i < moves.size(); i += 2)
            QVERIFY2(QStringView(moves).mid(i, 2) == u"ab" || QStringView(moves).mid(i, 2) == u"ba", qPrintable(moves));
        // At most one step per 50 ms, where the frame clock moves its phase far more often.
        QVERIFY2(moves.size() / 2 <= ran / LoopPhase::kStepMs + 1, qPrintable(moves));
        QVERIFY2(smoothMoves > moves.size() / 2 + 3, qPrintable(QString::number(smoothMoves)));
        // t follows the time the phase has run, not the number of its steps.
        QVERIFY2(a.t() * 1600 <= ran + 5 && a.t() * 1600 >= ran - 4 * LoopPhase::kStepMs,
                 qPrintable(QStringLiteral("%1 after %2 ms").arg(a.t()).arg(ran)));

        const auto near = [](qreal t, qreal from) { return t >= from && t < from + 0.2; };
        a.setElapsed(800);
        a.setStepped(false);
        QCOMPARE(a.t(), 0.5);
        QTest::qWait(100);
        QVERIFY2(a.ticking() && near(a.t(), 0.5), qPrintable(QString::number(a.t())));
        const qreal at = a.t();
        a.setStepped(true);
        QCOMPARE(a.t(), at);
        QTest::qWait(100);
        QVERIFY2(a.ticking() && near(a.t(), at), qPrintable(QString::number(a.t())));
    }

    // Phases and spinners run only while their item can be seen: not on a tab that is not
    // selected, not on a page the navigator covers, not in a minimised window. Out of sight a
    // phase holds where it is.
    void onlyWhatCanBeSeenTicks() {
        QQmlEngine engine;
        kolvanePrepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        auto named = [&](const char* name) { return window->findChild<QQuickItem*>(QString::fromLatin1(name)); };
        auto phase = [&](const char* name) { return named(name)->findChild<LoopPhase*>(); };
        auto ticking = [&](const char* name) { return phase(name)->ticking(); };
        auto spinning = [&] { return named("tabSpinner")->property("running").toBool(); };
        QQuickItem* stack = named("stack");
        QVERIFY(phase("pagePulse") && phase("tabDot") && phase("tabShimmer"));

        QVERIFY(ticking("pagePulse"));
        QVERIFY(!ticking("tabDot") && !ticking("tabShimmer") && !spinning());
        QVERIFY(phase("tabDot")->running());  // asked to run, only not seen

        named("tab")->setVisible(true);
        QVERIFY(ticking("tabDot") && ticking("tabShimmer") && spinning());

        QMetaObject::invokeMethod(window.get(), "push");
        QVERIFY(waitFor([&] { return !stack->property("busy").toBool(); }));
        QVERIFY(!ticking("pagePulse") && !ticking("tabDot") && !ticking("tabShimmer") && !spinning());
        const qreal held = phase("pagePulse")->t();
        QTest::qWait(50);
        QCOMPARE(phase("pagePulse")->t(), held);

        QMetaObject::invokeMethod(window.get(), "back");
        QVERIFY(waitFor([&] { return !stack->property("busy").toBool(); }));
        QVERIFY(ticking("pagePulse") && ticking("tabDot") && spinning());

        AppLifecycle::instance().setWindowVisibility(QWindow::Minimized);
        QVERIFY(!ticking("pagePulse") && !ticking("tabDot") && !spinning());
        AppLifecycle::instance().setWindowVisibility(QWindow::Windowed);
        QVERIFY(ticking("pagePulse") && ticking("tabDot") && spinning());

        window->hide();
        QVERIFY(!ticking("pagePulse") && !OnScreen::isShown(named("tabDot")));
    }

    // Only what lies in view moves: a dot scrolled out of a page, a chip scrolled out of its
    // strip, a row waiting in a list's cache and a dot beside the window stand still, and
    // each runs again once scrolled or moved back into view.
    void onlyWhatLiesInViewTicks() {
        QQmlEngine engine;
        kolvanePrepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData(kScrolled, QUrl(QStringLiteral("qrc:/test/Scrolled.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto named = [&](const QString& name) { return Screens::findItem(window->contentItem(), name); };
        auto ticking = [&](const QString& name) {
            QQuickItem* dot = named(name);
            return dot && dot->findChild<LoopPhase*>()->ticking();
        };
        auto spinning = [&] { return named(QStringLiteral("farSpinner"))->property("running").toBool(); };
        QQuickItem* page = named(QStringLiteral("page"));
        QQuickItem* strip = named(QStringLiteral("strip"));
        QQuickItem* rows = named(QStringLiteral("rows"));
        QVERIFY(page && strip && rows);

        QVERIFY(ticking("topDot") && ticking("chipDot0") && ticking("chipDot2"));
        QVERIFY(!ticking("farDot") && !spinning() && !ticking("asideDot"));
        QVERIFY(named(QStringLiteral("farDot"))->findChild<LoopPhase*>()->running());  // asked to, only out of view
        QVERIFY(named(QStringLiteral("chipDot4")));  // made, beyond the strip's end
        QVERIFY(!ticking("chipDot4"));

        page->setProperty("contentY", 550);
        QVERIFY(ticking("farDot") && spinning());
        QVERIFY(!ticking("topDot") && !ticking("chipDot0"));
        // The list's first rows show; those in its cache below do not.
        QVERIFY(ticking("rowDot0"));
        QVERIFY(named(QStringLiteral("rowDot5")));
        QVERIFY(!ticking("rowDot5"));
        rows->setProperty("contentY", 200);
        QVERIFY(ticking("rowDot5") && !ticking("rowDot0"));

        page->setProperty("contentY", 0);
        QVERIFY(ticking("topDot") && ticking("chipDot0"));
        QVERIFY(!ticking("farDot") && !spinning() && !ticking("rowDot5"));
        strip->setProperty("contentX", 400);
        QVERIFY(ticking("chipDot8") && !ticking("chipDot0"));

        // Moved into the window, and the window made smaller than where it lies.
        named(QStringLiteral("aside"))->setX(150);
        QVERIFY(ticking("asideDot"));
        window->setWidth(120);
        QVERIFY(waitFor([&] { return !ticking("asideDot"); }));
        QVERIFY(OnScreen::inView(named(QStringLiteral("topDot"))));
        QVERIFY(!OnScreen::inView(named(QStringLiteral("farDot"))));
    }

    void easeOutCurve() {
        QCOMPARE(easeOut(0), 0.0);
        QVERIFY(qAbs(easeOut(1) - 1) < 1e-9);
        QVERIFY(easeOut(0.5) > 0.65 && easeOut(0.5) < 0.72);  // fast start, slow end
        QVERIFY(easeOut(0.25) < easeOut(0.5));
    }

    void shimmerBand() {
        QCOMPARE(ShimmerPainter::band(0), std::make_pair(-1.5, -0.5));
        QCOMPARE(ShimmerPainter::band(1), std::make_pair(1.5, 2.5));
        QCOMPARE(ShimmerPainter::base(false), QColor::fromRgba(0xFFE9EBF0));
        QCOMPARE(ShimmerPainter::highlight(true), QColor::fromRgba(0xFF34363E));
    }

    // Pixel rows of the flags 39 x 26: Austria's bands are 9 px, the canton 16 x 14.
    void flags() {
        QImage image(39, 26, QImage::Format_ARGB32);
        auto paint = [&](bool usa) {
            image.fill(Qt::transparent);
            QPainter p(&image);
            CountryFlag::paintFace(&p, image.size(), usa);
        };
        QCOMPARE(CountryFlag::austriaBand(26), 9);
        QCOMPARE(CountryFlag::cantonWidth(39), 16);
        paint(false);
        const QRgb red = CountryFlag::kAustriaRed;
        QCOMPARE(image.pixel(20, 8), red);
        QCOMPARE(image.pixel(20, 9), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(20, 16), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(20, 17), red);

        paint(true);
        QCOMPARE(image.pixel(15, 13), CountryFlag::kUsaBlue);
        QCOMPARE(image.pixel(16, 1), CountryFlag::kUsaRed);
        QCOMPARE(image.pixel(15, 14), qRgb(255, 255, 255));  // the stripe below the canton
        QCOMPARE(image.pixel(38, 25), CountryFlag::kUsaRed);  // the 13th stripe is red
        // Stars: white points inside the canton.
        int white = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 16; ++x) white += qRed(image.pixel(x, y)) > 200 ? 1 : 0;
        QVERIFY(white > 10);
    }
};

QTEST_MAIN(TestAnimations)
#include "test_animations.moc"
