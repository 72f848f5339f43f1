// Where a hover tip shows, and how it follows its item's pointer and text.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

#include "app_qml.h"
#include "screenshot.h"
#include "wait.h"
#include "widgets/hover_tip.h"

Q_DECLARE_METATYPE(HoverTip::Side)

namespace {

// Two buttons side by side with a tip each, and a word below the first.
const QByteArray kScene = R"(
import QtQuick
import QtQuick.Templates as T
import Kolvane
Window {
    width: 400; height: 300; visible: true
    property alias tipText: first.tipText
    T.AbstractButton {
        id: first
        objectName: "first"
        property string tipText: "in 11 min · Echtzeit"
        x: 100; y: 100; width: 60; height: 30
        hoverEnabled: true
        HoverTip.text: tipText
        HoverTip.hovered: hovered
    }
    T.AbstractButton {
        objectName: "second"
        x: 180; y: 100; width: 60; height: 30
        hoverEnabled: true
        HoverTip.text: "<b>U1</b> Leopoldau"
        HoverTip.hovered: hovered
    }
    Text { objectName: "word"; x: 100; y: 140; text: "Leopoldau" }
}
)";

}  // namespace

class TestHoverTip : public QObject {
    Q_OBJECT
private slots:
    // A 100 x 24 tip in a 430 x 900 window kept 8 px from its edges.
    void place_data() {
        QTest::addColumn<QRectF>("item");
        QTest::addColumn<QList<QRectF>>("obstacles");
        QTest::addColumn<HoverTip::Side>("side");
        QTest::addColumn<QRectF>("tip");
        const QRectF middle(200, 300, 40, 40), corner(380, 10, 40, 40);
        QTest::newRow("just below, centred") << middle << QList<QRectF>{} << HoverTip::Side::Below << QRectF(170, 344, 100, 24);
        QTest::newRow("above where a text lies below")
            << middle << QList<QRectF>{{150, 350, 60, 14}} << HoverTip::Side::Above << QRectF(170, 272, 100, 24);
        QTest::newRow("below at the top, kept in the window")
            << corner << QList<QRectF>{} << HoverTip::Side::Below << QRectF(322, 54, 100, 24);
        QTest::newRow("at the side when a bar lies below the header")
            << corner << QList<QRectF>{{16, 66, 398, 44}} << HoverTip::Side::Left << QRectF(276, 18, 100, 24);
        QTest::newRow("above at the bottom")
            << QRectF(200, 860, 40, 30) << QList<QRectF>{} << HoverTip::Side::Above << QRectF(170, 832, 100, 24);
        QTest::newRow("the least covered where every place covers something")
            << corner << QList<QRectF>{{0, 54, 430, 100}, {300, 20, 20, 10}} << HoverTip::Side::Left
            << QRectF(276, 18, 100, 24);
        QTest::newRow("room on no side: below, in the window")
            << QRectF(8, 8, 414, 884) << QList<QRectF>{} << HoverTip::Side::Below << QRectF(165, 868, 100, 24);
    }
    void place() {
        QFETCH(QRectF, item);
        QFETCH(QList<QRectF>, obstacles);
        QFETCH(HoverTip::Side, side);
        QFETCH(QRectF, tip);
        const QRectF bounds(8, 8, 414, 884);
        const HoverTip::Place place = HoverTip::place(item, QSizeF(100, 24), bounds, obstacles);
        QCOMPARE(int(place.side), int(side));
        QCOMPARE(place.rect, tip);
        QVERIFY(HoverTip::reach(item, QSizeF(100, 24), bounds).contains(place.rect));
    }

    // A tip looks only where it can show: there it finds what a look at the whole window
    // finds, also the letters of texts that run past their boxes into it.
    void looksOnlyWhereItCanShow() {
        QQmlEngine engine;
        kolvanePrepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import QtQuick.Templates as T
Window {
    width: 400; height: 300; visible: true
    T.AbstractButton { objectName: "item"; x: 150; y: 100; width: 60; height: 30 }
    T.AbstractButton { x: 220; y: 100; width: 40; height: 30 }
    Text { objectName: "runsOn"; x: 0; y: 145; width: 10; text: "Leopoldau Bahnhof" }
    Text { x: 330; y: 60; width: 10; horizontalAlignment: Text.AlignRight; text: "Stephansplatz" }
    Text { x: 20; y: 270; text: "Karlsplatz" }
    Column { x: 300; y: 200; Repeater { model: 5; Text { text: "Zeile " + index } } }
}
)", QUrl(QStringLiteral("qrc:/test/Reach.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QQuickItem* item = Screens::findItem(window->contentItem(), QStringLiteral("item"));
        QQuickItem* runsOn = Screens::findItem(window->contentItem(), QStringLiteral("runsOn"));
        QVERIFY(item && runsOn);
        const QRectF bounds = QRectF(0, 0, 400, 300).adjusted(8, 8, -8, -8);
        const QRectF reach = HoverTip::reach(item->mapRectToScene(QRectF(0, 0, 60, 30)), QSizeF(120, 24), bounds);
        QList<QRectF> expected;
        for (const QRectF& r : HoverTip::obstaclesAround(item))
            if (!(r & reach).isEmpty()) expected << (r & reach);
        const QList<QRectF> near = HoverTip::obstaclesAround(item, reach);
        QCOMPARE(near, expected);
        // The letters past the narrow box reach where the tip can show; the lines far off do not.
        const QRectF letters = runsOn->mapRectToScene(HoverTip::drawnRect(runsOn)) & reach;
        QVERIFY(!letters.isEmpty() && !runsOn->mapRectToScene(QRectF(0, 0, 10, runsOn->height())).intersects(reach));
        QVERIFY(near.contains(letters));
        QVERIFY(near.size() < HoverTip::obstaclesAround(item).size());
    }

    // One tip for every item: it comes after the delay, beside its item and not over the word
    // below it, moves straight to the next item, and goes when the pointer leaves. A new text
    // while it shows changes it in place; once gone by itself a new text does not
    // bring it back, only a new hover does. Operator texts show as written.
    void followsPointerAndText() {
        QQmlEngine engine;
        kolvanePrepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/Tips.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QQuickItem* root = window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
        auto named = [&](const char* name) { return Screens::findItem(root, QString::fromLatin1(name)); };
        auto tipOf = [&](const char* name) { return qobject_cast<HoverTip*>(qmlAttachedPropertiesObject<HoverTip>(named(name), false)); };
        auto box = [&] {
            QQuickItem* b = named("hoverTip");
            return b && b->isVisible() ? b->mapRectToScene(QRectF(0, 0, b->width(), b->height())) : QRectF();
        };
        auto shownText = [&] { return named("hoverTipText") ? named("hoverTipText")->property("text").toString() : QString(); };
        auto centre = [&](const char* name) { return named(name)->mapToScene(QPointF(30, 15)).toPoint(); };
        HoverTip* first = tipOf("first");
        HoverTip* second = tipOf("second");
        QVERIFY(first && second);

        QElapsedTimer waited;
        waited.start();
        QTest::mouseMove(window.get(), centre("first"));
        QVERIFY(first->hovered() && !first->showing());
        QVERIFY(waitFor([&] { return first->showing(); }, HoverTip::delayMs() + 2000));
        QVERIFY(waited.elapsed() >= HoverTip::delayMs() - 50);
        QCOMPARE(shownText(), QStringLiteral("in 11 min · Echtzeit"));
        const QRectF tip = box();
        QVERIFY(!tip.isEmpty());
        QVERIFY(!tip.intersects(QRectF(100, 100, 60, 30)));            // its item
        QVERIFY(!tip.intersects(named("word")->mapRectToScene(HoverTip::drawnRect(named("word")))));
        QVERIFY(tip.bottom() <= 100);                                   // so it went above

        // A tick's new text: the same tip, in place, with the text.
        window->setProperty("tipText", QStringLiteral("in 10 min · Echtzeit"));
        QVERIFY(first->showing());
        QCOMPARE(shownText(), QStringLiteral("in 10 min · Echtzeit"));

        // Straight on to the next item, plain text.
        QTest::mouseMove(window.get(), centre("second"));
        QVERIFY(waitFor([&] { return second->showing(); }, 500));
        QVERIFY(!first->showing());
        QCOMPARE(shownText(), QStringLiteral("<b>U1</b> Leopoldau"));
        QCOMPARE(named("hoverTipText")->property("textFormat").toInt(), int(Qt::PlainText));

        // Off the items: gone.
        QTest::mouseMove(window.get(), QPoint(5, 295));
        QVERIFY(waitFor([&] { return box().isEmpty(); }, 1000));
        QVERIFY(!second->showing());

        // Gone by itself while the pointer rests: a new text does not bring it back.
        QTest::mouseMove(window.get(), centre("first"));
        QVERIFY(waitFor([&] { return first->showing(); }, HoverTip::delayMs() + 2000));
        QObject* popup = named("hoverTip")->parentItem()->parent();
        QVERIFY(popup && popup->inherits("QQuickToolTip"));
        QMetaObject::invokeMethod(popup, "close");  // as its time-out or Escape does
        QVERIFY(waitFor([&] { return !first->showing(); }, 1000));
        window->setProperty("tipText", QStringLiteral("in 9 min · Echtzeit"));
        QTest::qWait(HoverTip::delayMs() + 200);
        QVERIFY(!first->showing());
        QVERIFY(box().isEmpty());

        // A hidden item's tip goes with it.
        QTest::mouseMove(window.get(), QPoint(5, 295));
        QTest::mouseMove(window.get(), centre("first"));
        QVERIFY(waitFor([&] { return first->showing(); }, HoverTip::delayMs() + 2000));
        named("first")->setVisible(false);
        QVERIFY(waitFor([&] { return box().isEmpty(); }, 1000));
    }
};

QTEST_MAIN(TestHoverTip)
#include "test_hover_tip.moc"
