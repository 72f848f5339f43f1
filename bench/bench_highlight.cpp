// A wheel scroll over a long list under the software renderer, with the pointer resting on
// the list, so that row after row passes under it and lights up and fades: the CPU time of a
// frame with the rows' highlights (ours, painted on an item that exists while it shows),
// against the same scroll of the same rows without any highlight. After the scroll, the
// highlights that still hold a painted item: those under the pointer and fading, however
// many rows it passed.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "app_qml.h"
#include "render_backend.h"
#include "widgets/highlight.h"

namespace {

constexpr int kRows = 120;

struct Scroll {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* list = nullptr;
    QPoint pointer;

    explicit Scroll(bool highlights) {
        kolvanePrepareEngine(&engine);
        // The same rows: a title and a subtitle, with our highlight or with a plain background.
        const QByteArray row = highlights ? "ListRow" : "ItemDelegate";
        const QByteArray background = highlights ? "" : "background: Rectangle { color: 'transparent' }\n";
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Kolvane\n"
                          "Window { width: 430; height: 900; visible: true\n"
                          "  ListView { objectName: 'list'; anchors.fill: parent; model: " + QByteArray::number(kRows) + "\n"
                          "    delegate: " + row + " { width: ListView.view.width; height: 64\n" + background +
                          "      text: 'Leopoldau ' + index\n"
                          "    }\n"
                          "  }\n"
                          "}",
                          QUrl(QStringLiteral("qrc:/bench/Scroll.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        RenderBackend::adaptWindow(window.get());
        list = window->findChild<QQuickItem*>(QStringLiteral("list"));
        if (!list) std::abort();
        frame();
        pointer = QPoint(200, 450);
        QMouseEvent move(QEvent::MouseMove, pointer, window->mapToGlobal(pointer), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &move);
        frame();
    }
    // Until the next frame is on screen.
    bool frame() {
        bool swapped = false;
        const QMetaObject::Connection c = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
        window->update();
        QElapsedTimer waited;
        waited.start();
        while (!swapped && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QObject::disconnect(c);
        return swapped;
    }
    // One notch of the wheel at the pointer: down, back up at either end.
    void wheel(int& direction) {
        const qreal y = list->property("contentY").toReal();
        const qreal end = list->property("contentHeight").toReal() - list->height();
        if (y >= end - 1) direction = 1;
        if (y <= 0) direction = -1;
        QWheelEvent event(pointer, window->mapToGlobal(pointer), QPoint(), QPoint(0, 120 * direction), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    int showing() const {
        int n = 0;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (auto* h = qobject_cast<Highlight*>(at)) n += h->showing();
            for (QQuickItem* child : at->childItems()) walk(child);
        };
        walk(window->contentItem());
        return n;
    }
};

void wheelScroll(benchmark::State& state, bool highlights) {
    Scroll scroll(highlights);
    if (scroll.window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
        state.SkipWithError("the software renderer does not draw");
        return;
    }
    int direction = -1;
    int frames = 0;
    for (auto _ : state) {
        scroll.wheel(direction);
        frames += scroll.frame();
    }
    state.counters["frames"] = frames;
    state.counters["highlights_holding_paint"] = scroll.showing();
}

void BM_WheelScrollHighlightedRows(benchmark::State& state) { wheelScroll(state, true); }
void BM_WheelScrollHighlightedRows_Baseline(benchmark::State& state) { wheelScroll(state, false); }

}  // namespace

// The process's CPU time: a frame waits for the display's refresh, which costs no work.
BENCHMARK(BM_WheelScrollHighlightedRows)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_WheelScrollHighlightedRows_Baseline)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->MinTime(2.0);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As where OpenGL is a software rasterizer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
