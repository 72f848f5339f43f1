// The scrolling and hover paths of the shared widgets.
// - One scroll frame of a long board whose rows each hold two live items (a dot, a
//   countdown) that follow whether they can be seen (OnScreen), against the same rows and
//   the same frame with items that follow nothing.
// - A tool tip shown over a countdown whose text ticks, against the same ticks with no tip.
// - A tip that goes straight on to the item beside as the pointer does (it opens there at once,
//   after a look at what it must not cover), against the same pointer moves with no tips.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "app_qml.h"
#include "widgets/hover_tip.h"

namespace {

constexpr int kRows = 120;
constexpr int kRowDepth = 8;     // items between a row and its live items
constexpr int kPageDepth = 6;    // items between the window and the list (page, stack, tab)
constexpr qreal kFrameStep = 3;  // px per frame, as a slow drag scrolls

// `inner` wrapped in `depth` plain items, each filling the one above.
QByteArray nested(int depth, const QByteArray& inner) {
    QByteArray out = inner;
    for (int i = 0; i < depth; ++i) out = "Item { width: parent.width; height: parent.height\n" + out + "\n}";
    return out;
}

std::unique_ptr<QQuickItem> make(QQmlEngine& engine, const QByteArray& qml) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::abort();
    }
    return item;
}

// A board of kRows rows in a scrolling list, kPageDepth items below the window; each row
// holds a dot and a countdown kRowDepth items down.
struct Board {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem* list = nullptr;

    explicit Board(bool following) {
        kolvanePrepareEngine(&engine);
        const QByteArray live = following ? "OnScreen.shown" : "true";
        const QByteArray row = nested(kRowDepth, "Row { spacing: 8\n"
                                                 "  Item { width: 10; height: 10; property bool live: " + live + " }\n"
                                                 "  Item { width: 40; height: 20; property bool live: " + live + " }\n"
                                                 "}");
        const QByteArray view = "Flickable { objectName: 'list'; width: parent.width; height: parent.height\n"
                                "  contentHeight: column.height; clip: true\n"
                                "  Column { id: column; width: parent.width\n"
                                "    Repeater { model: " + QByteArray::number(kRows) + "\n"
                                "      delegate: Item { width: column.width; height: 64\n" + row + "\n}\n"
                                "    }\n"
                                "  }\n"
                                "}";
        root = make(engine, "import QtQuick\nimport Kolvane\nItem { width: 430; height: 900\n" + nested(kPageDepth, view) + "\n}");
        window.resize(430, 900);
        root->setParentItem(window.contentItem());
        window.show();
        list = root->findChild<QQuickItem*>(QStringLiteral("list"));
        if (!list) std::abort();
    }
    int liveShown() const {
        int n = 0;
        const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            const QVariant live = item->property("live");
            if (live.isValid() && live.toBool()) ++n;
            for (QQuickItem* child : item->childItems()) visit(child);
        };
        visit(root.get());
        return n;
    }
};

void scrollFrame(benchmark::State& state, bool following) {
    Board board(following);
    const qreal range = board.list->property("contentHeight").toReal() - board.list->height();
    qreal y = 0, step = kFrameStep;
    for (auto _ : state) {
        y += step;
        if (y >= range || y <= 0) step = -step;
        board.list->setProperty("contentY", y);
    }
    state.counters["rows"] = kRows;
    state.counters["live_items_shown"] = board.liveShown();
}

void BM_ScrollFrameLiveRows(benchmark::State& state) { scrollFrame(state, true); }
void BM_ScrollFrameLiveRows_Baseline(benchmark::State& state) { scrollFrame(state, false); }

// Runs the event loop until `done` holds; false after `ms`.
bool spin(const std::function<bool()>& done, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A station board in a window: rows of texts and small buttons in a scrolling list, and two
// countdowns with tips near the top.
struct TipScene {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* countdown = nullptr;
    QQuickItem* next = nullptr;

    // `tips`: the countdowns have tips.
    explicit TipScene(bool tips = true) {
        kolvanePrepareEngine(&engine);
        const QByteArray tipText = tips ? "tipText" : "''";
        QQmlComponent component(&engine);
        const QByteArray row = "Item { width: column.width; height: 56\n"
                               "  Text { x: 16; y: 8; text: 'Leopoldau ' + index }\n"
                               "  Text { x: 16; y: 30; text: 'Steig ' + (index % 4 + 1) }\n"
                               "  T.AbstractButton { x: 300; y: 12; width: 40; height: 32 }\n"
                               "  Text { x: 350; y: 18; text: (index + 2) + ' min' }\n"
                               "}";
        component.setData("import QtQuick\nimport QtQuick.Templates as T\nimport Kolvane\n"
                          "Window { width: 430; height: 900; visible: true\n"
                          "  property string tipText: 'in 3 min · Echtzeit'\n"
                          "  property bool hovering: false\n"
                          "  property bool hoveringNext: false\n"
                          "  T.AbstractButton { objectName: 'countdown'; x: 340; y: 60; width: 60; height: 30\n"
                          "    Text { anchors.centerIn: parent; text: tipText }\n"
                          "    HoverTip.text: " + tipText + "\n"
                          "    HoverTip.hovered: hovering\n"
                          "  }\n"
                          "  T.AbstractButton { objectName: 'nextCountdown'; x: 270; y: 60; width: 60; height: 30\n"
                          "    Text { anchors.centerIn: parent; text: 'in 7 min' }\n"
                          "    HoverTip.text: " + (tips ? QByteArray("'in 7 min · Echtzeit'") : QByteArray("''")) + "\n"
                          "    HoverTip.hovered: hoveringNext\n"
                          "  }\n"
                          "  Flickable { y: 100; width: parent.width; height: parent.height - 100; clip: true\n"
                          "    contentHeight: column.height\n"
                          "    Column { id: column; width: parent.width\n"
                          "      Repeater { model: 60; delegate: " + row + " }\n"
                          "    }\n"
                          "  }\n"
                          "}",
                          QUrl(QStringLiteral("qrc:/bench/Tips.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        countdown = window->findChild<QQuickItem*>(QStringLiteral("countdown"));
        next = window->findChild<QQuickItem*>(QStringLiteral("nextCountdown"));
        if (!countdown || !next) std::abort();
        // Until the window is exposed and its content has the window's size.
        spin([&] { return window->isExposed() && window->contentItem()->width() == window->width(); }, 5000);
    }
    HoverTip* tip() const { return qobject_cast<HoverTip*>(qmlAttachedPropertiesObject<HoverTip>(countdown, false)); }
    HoverTip* nextTip() const { return qobject_cast<HoverTip*>(qmlAttachedPropertiesObject<HoverTip>(next, false)); }
    // Hovers the countdown and waits out the tip's delay.
    bool show() {
        window->setProperty("hovering", true);
        return spin([&] { return tip()->showing(); }, HoverTip::delayMs() + 5000);
    }
};

void tipTicks(benchmark::State& state, bool shown) {
    TipScene scene;
    if (shown && !scene.show()) {
        state.SkipWithError("the tip did not show");
        return;
    }
    const QString texts[] = {QStringLiteral("in 3 min · Echtzeit"), QStringLiteral("in 2 min · Echtzeit")};
    int n = 0;
    for (auto _ : state) scene.window->setProperty("tipText", texts[++n % 2]);
    if (shown && !scene.tip()->showing()) state.SkipWithError("the tip went");
}

void BM_TipOverTickingCountdown(benchmark::State& state) { tipTicks(state, true); }
void BM_TipOverTickingCountdown_Baseline(benchmark::State& state) { tipTicks(state, false); }

// The pointer goes from one countdown straight to the one beside it while the tip shows: the
// tip opens at the next one at once, placed after a look around it. The baseline moves the
// pointer the same way over countdowns without a tip.
void tipMoves(benchmark::State& state, bool tips) {
    TipScene scene(tips);
    if (tips && !scene.show()) {
        state.SkipWithError("the tip did not show");
        return;
    }
    bool first = true;
    for (auto _ : state) {
        first = !first;
        scene.window->setProperty(first ? "hovering" : "hoveringNext", true);
        scene.window->setProperty(first ? "hoveringNext" : "hovering", false);
    }
    if (tips && !scene.tip()->showing() && !scene.nextTip()->showing()) state.SkipWithError("the tip went");
}

void BM_TipMovesToTheNextItem(benchmark::State& state) { tipMoves(state, true); }
void BM_TipMovesToTheNextItem_Baseline(benchmark::State& state) { tipMoves(state, false); }

}  // namespace

BENCHMARK(BM_ScrollFrameLiveRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollFrameLiveRows_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TipOverTickingCountdown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TipOverTickingCountdown_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TipMovesToTheNextItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TipMovesToTheNextItem_Baseline)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
