// Time from process start to the first rendered frame of the application (real start-up
// with the shipped data), next to the same for an empty Material window of the same size
// drawn by the renderer the application would choose, and the resident memory of each after
// that frame (and its peak, against the application's with the software renderer asked
// for). Also the time the renderer choice itself takes at a start. Every iteration starts a
// fresh child process of this executable; without a display the children render offscreen.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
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
#include "render_backend.h"

namespace {

QString g_self;

// A field of /proc/self/status in kB ("VmRSS", now; "VmHWM", the peak).
long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Prints "frame <kB now> <kB peak>" after the window's first frame and quits.
void reportFirstFrame(QQuickWindow* window) {
    if (!window) {
        QCoreApplication::exit(1);
        return;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [] {
        std::printf("frame %ld %ld\n", statusKb("VmRSS"), statusKb("VmHWM"));
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }, Qt::SingleShotConnection);
    window->update();
}

int runChild(const char* what, int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(2); });
    if (std::strcmp(what, "choice") == 0) {
        // Prints "choice <wall ns> <thread CPU ns> <software>".
        QElapsedTimer wall;
        wall.start();
        const auto cpu = BenchUtil::ThreadClock::now();
        const bool software = RenderBackend::choose();
        const qint64 cpuNs = (BenchUtil::ThreadClock::now() - cpu).count();
        std::printf("choice %lld %lld %d\n", qlonglong(wall.nsecsElapsed()), qlonglong(cpuNs), software ? 1 : 0);
        std::fflush(stdout);
        return 0;
    }
    if (std::strcmp(what, "empty") == 0) {
        // The renderer the application would draw with, so that the pair compares like with like.
        RenderBackend::choose();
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

QProcessEnvironment childEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

struct Start {
    double seconds = -1;  // negative: no frame shown
    long residentKb = 0;
    long peakKb = 0;
};

// One child's start-up to its first frame, in `env`.
Start startChild(const char* what, const QProcessEnvironment& env = childEnvironment()) {
    const BenchUtil::FirstLine first =
        BenchUtil::timeToFirstLine(g_self, {QStringLiteral("--child"), QString::fromLatin1(what)}, env);
    if (!first.line.startsWith("frame ")) return {};
    const QList<QByteArray> kb = first.line.mid(6).trimmed().split(' ');
    return {first.seconds, kb.value(0).toLong(), kb.value(1).toLong()};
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
    if (startChild(what).seconds < 0 || (paired && startChild(paired).seconds < 0)) {
        state.SkipWithError("the child showed no frame");
        return;
    }
    Start last;
    long pairedRss = 0;
    std::vector<double> times;
    std::vector<double> pairedTimes;
    for (auto _ : state) {
        last = startChild(what);
        if (last.seconds < 0) {
            state.SkipWithError("the child showed no frame");
            return;
        }
        times.push_back(last.seconds);
        state.SetIterationTime(last.seconds);
        if (!paired) continue;
        const Start other = startChild(paired);
        if (other.seconds < 0) {
            state.SkipWithError("the paired child showed no frame");
            return;
        }
        pairedRss = other.residentKb;
        pairedTimes.push_back(other.seconds);
    }
    state.counters["rss_kB"] = double(last.residentKb);
    state.counters["peak_rss_kB"] = double(last.peakKb);
    if (paired && !pairedTimes.empty()) {
        state.counters["vs_paired"] = median(times) / median(pairedTimes);
        state.counters["rss_vs_paired"] = double(last.residentKb) / double(pairedRss);
    }
}

// The application's peak memory against its own with the software renderer asked for, which
// loads no OpenGL driver: what choosing the renderer leaves behind. The two kinds start in
// turn, as the timed pairs do, so that both see the same part of the machine's drift.
void peakAgainstSoftware(benchmark::State& state) {
    QProcessEnvironment software = childEnvironment();
    software.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    std::vector<double> chosen;
    std::vector<double> asked;
    for (int i = 0; i < 5; ++i) {
        const Start a = startChild("app");
        const Start b = startChild("app", software);
        if (a.seconds < 0 || b.seconds < 0) {
            state.SkipWithError("a child for the memory pair showed no frame");
            return;
        }
        chosen.push_back(double(a.peakKb));
        asked.push_back(double(b.peakKb));
    }
    state.counters["peak_rss_software_kB"] = median(asked);
    state.counters["peak_rss_vs_software"] = median(chosen) / median(asked);
}

void BM_StartupFirstFrame(benchmark::State& state) {
    startUp(state, "app", "empty");
    if (!state.error_occurred()) peakAgainstSoftware(state);
}
void BM_StartupFirstFrame_Baseline(benchmark::State& state) {
    startUp(state, "empty");
}

// RenderBackend::choose() at a start, in a fresh process each time (it decides once per
// process): wall time, and its thread's CPU time as a counter.
void BM_RendererChoice(benchmark::State& state) {
    std::vector<double> cpu;
    bool software = false;
    for (auto _ : state) {
        const BenchUtil::FirstLine first =
            BenchUtil::timeToFirstLine(g_self, {QStringLiteral("--child"), QStringLiteral("choice")}, childEnvironment());
        const QList<QByteArray> fields = first.line.trimmed().split(' ');
        if (fields.size() != 4 || fields[0] != "choice") {
            state.SkipWithError("the child made no choice");
            return;
        }
        state.SetIterationTime(fields[1].toDouble() / 1e9);
        cpu.push_back(fields[2].toDouble() / 1e6);
        software = fields[3] == "1";
    }
    state.counters["cpu_ms"] = median(cpu);
    state.counters["software"] = software ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_StartupFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);
BENCHMARK(BM_StartupFirstFrame_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);
BENCHMARK(BM_RendererChoice)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(25);

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return runChild(argv[2], argc, argv);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
