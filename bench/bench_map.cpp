// The map view's costs: one frame with tiles and markers against an empty map, the GUI
// work of one 10 px pan step, and the dark filter on top of a tile's PNG decode.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "widgets/map/color_matrix.h"
#include "widgets/map/map_layers.h"
#include "widgets/map/map_view.h"

namespace {

// The seed shifts the colours and the lines' upper ends and is written in the middle, so tiles can
// be told apart. Drawing text needs Qt's fonts, so call this only once QGuiApplication exists.
QImage sampleTile(int seed) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(235, 235, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 24; ++i) {
        p.setPen(QPen(QColor(180 + (i * 7 + seed) % 60, 180, 170), 2 + i % 5));
        p.drawLine(QPointF((i * 37 + seed) % 256, 0), QPointF((i * 53) % 256, 256));
    }
    p.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter, QString::number(seed));
    return image;
}

// Encoded in memory with a fixed seed, so both decode benchmarks work on the same picture and read
// no file.
QByteArray samplePng() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    sampleTile(7).save(&buffer, "PNG");
    return bytes;
}

// The engine is declared first so that it is destroyed after the window.
struct MapScene {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    MapView* map = nullptr;

    explicit MapScene(bool full) {
        engine.addImportPath(QStringLiteral(KOLVANE_QML_DIR));
        QQmlComponent component(&engine);
        // The markers form a grid of ten latitudes by five longitudes around the map's centre.
        // Index 37 gives 7 - 5 = 2 steps of latitude, 0.0012 degrees, and 3 - 2 = 1 step of
        // longitude, 0.0009 degrees.
        component.setData(R"(
            import QtQuick
            import Kolvane
            MapView {
                width: 430; height: 900
                TileLayer { objectName: "tiles" }
                MarkerLayer {
                    Repeater {
                        model: 50
                        Rectangle {
                            width: 30; height: 30; radius: 15
                            color: "white"; border.width: 3; border.color: "#e3000f"
                            MapMarker.lat: 48.2082 + (index % 10 - 5) * 0.0006
                            MapMarker.lon: 16.3738 + (Math.floor(index / 10) - 2) * 0.0009
                        }
                    }
                }
            })", QUrl());
        window = std::make_unique<QQuickWindow>();
        window->resize(430, 900);
        root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        root->setParentItem(window->contentItem());
        // Here the root is the map itself, so a cast finds it where a search among its children
        // would not.
        map = qobject_cast<MapView*>(root);
        // At zoom 16.2 the whole level is 16, which is the level filled with tiles below, along
        // with 15.
        map->moveTo(48.2082, 16.3738, 16.2);
        auto* tiles = root->findChild<TileLayer*>(QStringLiteral("tiles"));
        auto* markers = root->findChild<MarkerLayer*>();
        if (full) {
            int n = 0;
            for (int dz : {0, -1}) {
                for (const TilePlacement& p : map->camera().visibleTiles(16 + dz)) {
                    // The count runs on across both levels, so at most 30 tiles are made in all,
                    // with seeds 1 to 30. The break leaves only the inner loop, but the next level
                    // then stops at its first tile.
                    if (n++ >= 30) break;
                    tiles->insertTile(p.tile, sampleTile(n));
                }
            }
        } else {
            // The empty map is the same scene with its layers hidden, so the two cases differ only
            // in what is drawn.
            markers->setVisible(false);
            tiles->setVisible(false);
        }
        window->show();
    }
};

void frame(benchmark::State& state, bool full) {
    MapScene scene(full);
    scene.window->grabWindow();  // textures made once
    for (auto _ : state) {
        // Too small a step to bring other tiles into view, yet it moves the camera before each
        // frame.
        scene.map->moveTo(scene.map->latitude(), scene.map->longitude() + 1e-7);
        benchmark::DoNotOptimize(scene.window->grabWindow());
    }
}

void BM_MapFrame(benchmark::State& state) { frame(state, true); }
void BM_MapFrame_Baseline(benchmark::State& state) { frame(state, false); }

void BM_MapPanStep(benchmark::State& state) {
    MapScene scene(true);
    QPointF at(200, 400);
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        // sendEvent() handles the event before it returns and doesn't take ownership, so the event
        // can live on the stack and its whole handling falls within the timed loop.
        QMouseEvent event(type, pos, scene.window->mapToGlobal(pos), Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(scene.window.get(), &event);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    double step = 10;
    for (auto _ : state) {
        // The pointer goes back and forth between x = 200 and 210, so it stays inside the window
        // and the map over the same place however many rounds are run.
        at.rx() += step;
        step = -step;
        send(QEvent::MouseMove, at, Qt::LeftButton);
    }
    // For a release, the buttons passed are those still held, hence none.
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void BM_TileDecodeDark(benchmark::State& state) {
    const QByteArray png = samplePng();
    const ColorMatrix dark = ColorMatrix::baseMapDark();
    // Decodes afresh in each round; the difference from the baseline is the filter's share. The
    // matrix is made outside the loop.
    for (auto _ : state) benchmark::DoNotOptimize(dark.apply(QImage::fromData(png)));
}

void BM_TileDecodeDark_Baseline(benchmark::State& state) {
    const QByteArray png = samplePng();
    for (auto _ : state) benchmark::DoNotOptimize(QImage::fromData(png));
}

}  // namespace

BENCHMARK(BM_MapFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapFrame_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapPanStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileDecodeDark)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileDecodeDark_Baseline)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Must precede the application object, which picks the platform when constructed; a platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
