// Time from process start to the first rendered frame of the application (real start-up
// with the shipped data), next to the same for an empty Material window of the same size,
// and the resident memory of each after that frame. Every iteration starts a fresh child
// process of this executable; without a display the children render offscreen.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <QCoroTask>

#include "app.h"
#include "app_entry.h"
#include "bench_util.h"

namespace {

QString g_self;

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Prints "frame <kB>" after the window's first frame and quits.
void reportFirstFrame(QQuickWindow* window) {
    if (!window) {
        QCoreApplication::exit(1);
        return;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [] {
        std::printf("frame %ld\n", residentKb());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }, Qt::SingleShotConnection);
    window->update();
}

int runChild(const char* what, int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(2); });
    if (std::strcmp(what, "empty") == 0) {
        QQmlApplicationEngine engine;
        engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                        "ApplicationWindow { width: 430; height: 900; visible: true; title: \"Kolvane\" }");
        if (engine.rootObjects().isEmpty()) return 1;
        reportFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()));
        return app.exec();
    }
    QTemporaryDir dir;  // fresh preferences, never the user's
    AppOptions options;
    options.preferencesPath = dir.filePath(QStringLiteral("prefs.json"));
    Application application(std::move(options));
    QCoro::connect(application.start(), &application, [&application](bool started) {
        if (!started) QCoreApplication::exit(1);
        else reportFirstFrame(application.window());
    });
    return app.exec();
}

// One child's start-up: seconds to its first frame and its resident kilobytes then, or a
// negative time when it showed no frame.
std::pair<double, long> startChild(const char* what) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const BenchUtil::FirstLine first =
        BenchUtil::timeToFirstLine(g_self, {QStringLiteral("--child"), QString::fromLatin1(what)}, env);
    if (!first.line.startsWith("frame ")) return {-1.0, 0};
    return {first.seconds, first.line.mid(6).trimmed().toLong()};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `paired` also starts the other kind after each timed start-up, untimed, and reports the
// ratio of the two medians: on a shared machine the speed drifts over seconds, and the twin
// benchmarks, run one after the other, each see a different part of the drift.
void startUp(benchmark::State& state, const char* what, const char* paired = nullptr) {
    // One start-up first, untimed: the first child of a run reads the libraries it shares with
    // the other kind from disk, and whichever kind ran first would pay for both.
    if (startChild(what).first < 0 || (paired && startChild(paired).first < 0)) {
        state.SkipWithError("the child showed no frame");
        return;
    }
    long rss = 0;
    long pairedRss = 0;
    std::vector<double> times;
    std::vector<double> pairedTimes;
    for (auto _ : state) {
        const auto [seconds, kilobytes] = startChild(what);
        if (seconds < 0) {
            state.SkipWithError("the child showed no frame");
            return;
        }
        rss = kilobytes;
        times.push_back(seconds);
        state.SetIterationTime(seconds);
        if (!paired) continue;
        const auto [pairedSeconds, pairedKilobytes] = startChild(paired);
        if (pairedSeconds < 0) {
            state.SkipWithError("the paired child showed no frame");
            return;
        }
        pairedRss = pairedKilobytes;
        pairedTimes.push_back(pairedSeconds);
    }
    state.counters["rss_kB"] = double(rss);
    if (paired && !pairedTimes.empty()) {
        state.counters["vs_paired"] = median(times) / median(pairedTimes);
        state.counters["rss_vs_paired"] = double(rss) / double(pairedRss);
    }
}

void BM_StartupFirstFrame(benchmark::State& state) {
    startUp(state, "app", "empty");
}
void BM_StartupFirstFrame_Baseline(benchmark::State& state) {
    startUp(state, "empty");
}

}  // namespace

BENCHMARK(BM_StartupFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);
BENCHMARK(BM_StartupFirstFrame_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return runChild(argv[2], argc, argv);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
