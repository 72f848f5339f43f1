// Whether an item can be seen, as its OnScreen follows it: after every scroll, move, resize,
// scale, turn, transform, new parent and hidden item on its way up, what it says is what a
// fresh look says.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QtTest>
#include <functional>
#include <memory>

#include "app_qml.h"
#include "widgets/on_screen.h"

namespace {

// A page that scrolls, and in it a holder that moves with marks on it and a strip that
// scrolls sideways with a chip in each of its rows; beside the page a panel that scrolls too.
const QByteArray kScene = R"(
import QtQuick
import Kolvane
Window {
    width: 200; height: 200; visible: true
    Flickable {
        objectName: "page"
        width: 200; height: 200
        contentWidth: 200; contentHeight: 1000
        Item {
            objectName: "holder"
            width: 200; height: 1000
            transform: Translate { objectName: "shift" }
            Repeater {
                model: 12
                Item {
                    objectName: "mark" + index
                    x: (index % 3) * 70; y: index * 80; width: 30; height: 30
                    property bool seen: OnScreen.shown
                }
            }
            ListView {
                objectName: "strip"
                y: 150; width: 200; height: 40
                orientation: ListView.Horizontal
                model: 12
                delegate: Item {
                    width: 60; height: 40
                    Item { objectName: "chip" + index; x: 10; width: 20; height: 20; property bool seen: OnScreen.shown }
                }
            }
        }
    }
    Flickable {
        objectName: "side"
        x: 120; y: 20; width: 60; height: 100
        contentHeight: 400
    }
}
)";

// Searches depth first along the visual parents, not the QObject ones, so it passes through a
// Flickable's content item and finds a mark under whichever view holds it now. Gives null if no
// item has the name.
QQuickItem* named(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = named(child, name)) return found;
    return nullptr;
}

// Every item that shows whether it is seen, by name.
QList<QQuickItem*> watched(QQuickItem* root) {
    QList<QQuickItem*> out;
    // A std::function rather than a plain lambda, because the visitor has to call itself by name.
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        // An undeclared property reads as an invalid QVariant, so only the marks and chips, which
        // declare "seen", are collected.
        if (item->property("seen").isValid()) out << item;
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    visit(root);
    return out;
}

}  // namespace

class TestOnScreen : public QObject {
    Q_OBJECT
private slots:
    // Random steps with a fixed seed; after each, every followed item agrees with a fresh look,
    // and both answers come up often. Then the views go from under their items.
    void followsEveryChangeOnItsWay() {
        // Declared first so that it is destroyed last, after the component and the window made
        // with it.
        QQmlEngine engine;
        kolvanePrepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/OnScreen.qml")));
        // The caller owns what create() returns. The pointer is null if the scene did not compile
        // or its root is not a window, and the next check then prints the component's errors.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QQuickItem* root = window->contentItem();
        QQuickItem* page = named(root, "page");
        QQuickItem* holder = named(root, "holder");
        QQuickItem* strip = named(root, "strip");
        QQuickItem* side = named(root, "side");
        QVERIFY(page && holder && strip && side);
        // A Flickable scrolls by moving its content item, so a mark has to be put in there, not in
        // the Flickable itself, to scroll with the panel.
        QQuickItem* sideContent = side->property("contentItem").value<QQuickItem*>();
        QQuickItem* pageContent = page->property("contentItem").value<QQuickItem*>();
        QVERIFY(sideContent && pageContent);
        QQmlListProperty<QQuickTransform> transforms = holder->transform();
        QVERIFY(transforms.count(&transforms) == 1);
        // The Translate shifts the holder without touching its x and y, so it tests a different
        // kind of change from setX().
        QObject* shift = transforms.at(&transforms, 0);

        int seen = 0, unseen = 0;
        // Compares the followed answer, read from "seen", with one worked out on the spot. A
        // failed check returns only from this lambda, so the loop below has to ask for itself
        // whether the test has failed.
        const auto agree = [&](const QString& step) {
            // Pending events run first, so that updates left to the event loop have arrived before
            // the comparison.
            QCoreApplication::processEvents();
            // Collected anew each time, because the ListView creates and drops its chips as it
            // scrolls and marks change parents.
            for (QQuickItem* item : watched(root)) {
                const bool shown = OnScreen::isShown(item);
                QVERIFY2(item->property("seen").toBool() == shown,
                         qPrintable(QStringLiteral("%1 after %2: a fresh look says %3").arg(item->objectName(), step).arg(shown)));
                ++(shown ? seen : unseen);
            }
        };
        agree(QStringLiteral("the start"));

        QRandomGenerator random(4711);
        // Nothing is reset between rounds: scales, turns, shifts and parents pile up, so later
        // rounds test them in combination.
        for (int round = 0; round < 600; ++round) {
            QString step;
            // Gives 0 to 12, with 12 falling to the default. A further case needs a higher bound,
            // and that changes all the steps drawn after it.
            switch (random.bounded(13)) {
            case 0:
                // 800 is the content height of 1000 less the page's initial 200.
                page->setProperty("contentY", random.bounded(800));
                step = QStringLiteral("scrolling the page");
                break;
            case 1:
                // Twelve chips of 60 make 720, less the strip's width of 200.
                strip->setProperty("contentX", random.bounded(520));
                step = QStringLiteral("scrolling the strip");
                break;
            case 2:
                // At -60 a mark of the first column, 30 wide, lies wholly left of the page; at 59
                // one of the third column starts at 199, with one pixel left inside 200.
                holder->setX(random.bounded(-60, 60));
                step = QStringLiteral("moving the holder");
                break;
            case 3:
                strip->setY(random.bounded(960));
                step = QStringLiteral("moving the strip");
                break;
            case 4:
                page->setHeight(random.bounded(40, 200));
                step = QStringLiteral("resizing the page");
                break;
            case 5: {
                QQuickItem* mark = named(root, QStringLiteral("mark%1").arg(random.bounded(12)));
                QVERIFY(mark);
                // Swaps the mark between the page and the panel. Only the visual parent changes;
                // its x and y stay as they were and now count in the other view.
                mark->setParentItem(mark->parentItem() == holder ? sideContent : holder);
                step = QStringLiteral("moving %1 to another view").arg(mark->objectName());
                break;
            }
            case 6:
                // The content is 400 high and the panel 100, which leaves 300 to scroll.
                side->setProperty("contentY", random.bounded(300));
                step = QStringLiteral("scrolling the panel");
                break;
            case 7:
                // At widths up to 120 the panel, which starts at x 120, is wholly outside the
                // window.
                window->setWidth(random.bounded(100, 250));
                step = QStringLiteral("resizing the window");
                break;
            case 8:
                // Ranges from 0.25 to just under 2.25, so the holder is never scaled to nothing.
                holder->setScale(0.25 + random.bounded(2.0));
                step = QStringLiteral("scaling the holder");
                break;
            case 9:
                strip->setRotation(random.bounded(360));
                step = QStringLiteral("turning the strip");
                break;
            case 10:
                // Changes one axis and leaves the other at its last value.
                shift->setProperty(random.bounded(2) ? "x" : "y", random.bounded(-300, 300));
                step = QStringLiteral("shifting the holder by its transform");
                break;
            case 11:
                // Half of the draws go back to 1.0, so that many rounds run with the content at
                // its natural size.
                pageContent->setScale(random.bounded(2) ? 1.0 : 0.3 + random.bounded(1.5));
                step = QStringLiteral("scaling the page's content");
                break;
            default:
                // isVisible() also depends on the parents, but none of the holder's are hidden
                // here, so this does switch it on and off.
                holder->setVisible(!holder->isVisible());
                step = QStringLiteral("hiding or showing the holder");
                break;
            }
            agree(QStringLiteral("round %1, %2").arg(round).arg(step));
            if (QTest::currentTestFailed()) return;
        }
        // Guards against a test that agrees only because the answer hardly changes. The twelve
        // marks alone give over 7000 comparisons, and each answer has to come up more than 300
        // times.
        QVERIFY(seen > 300);
        QVERIFY(unseen > 300);

        // The strip goes with its chips, the panel from under its marks: the rest still agree.
        holder->setVisible(true);
        delete strip;
        // Scrolling after the deletion makes the remaining items follow a change with the strip
        // already gone.
        page->setProperty("contentY", 120);
        agree(QStringLiteral("the strip went"));
        // A visual parent does not own its children: marks sitting in the panel lose their parent
        // and drop out of the tree under root, so agree() no longer visits them.
        delete side;
        page->setProperty("contentY", 0);
        agree(QStringLiteral("the panel went"));
    }
};

// Unlike the tests without a GUI, this one opens a real window and so needs the full application.
QTEST_MAIN(TestOnScreen)
#include "test_on_screen.moc"
