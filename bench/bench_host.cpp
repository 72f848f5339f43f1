// Start-up through the module's entry interface, as the hosts walk it: on the desktop with
// the real module against the one-call start of the application object; under wine the
// Windows host with the stand-in module against a bare Win32 program opening a window of
// the same size.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include <QCoroTask>

#include "app.h"
#include "app_entry.h"
#include "bench_util.h"

namespace {

// Path of this executable, set by main before the benchmarks run, so that desktopStart can start
// the same binary again as its child.
QString g_self;

// The parent looks for this line. Stdout into a pipe is block-buffered, so without the flush the
// line would stay in the child until it exits, and the measured time would take in the shutdown.
void printFrame() {
    std::printf("frame\n");
    std::fflush(stdout);
}

void shown(void*);
// The callbacks get one void*, and shown already uses its own for the window, so the engine
// reaches it through this global.
KolvaneEngine g_engine = nullptr;

// Last step of both child modes. The exit is posted to the event loop, so this callback returns
// before the loop is told to end.
void drawn(void*) {
    printFrame();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

// Called for the first frame, while the window is still hidden. Shows it, then asks for one more
// frame from a later turn of the event loop, after this callback has returned; drawn reports that
// one.
void shown(void* window) {
    static_cast<QWindow*>(window)->show();
    QTimer::singleShot(0, qApp, [] { kolvane_engine_on_next_frame(g_engine, drawn, nullptr); });
}

// Child mode "entry". The process exits with 0 once drawn has run, 1 if the engine or view is
// missing, 2 if the time limit ends the loop.
int runEntry() {
    KolvaneProject project{};
    project.assets_path = project.icu_data_path = project.module_path = "";
    KolvaneEngine engine = kolvane_engine_create(&project);
    if (!engine) return 1;
    // 96 dpi counts as scale 1. At 144 dpi the scale is 1.5 and the 430 x 900 window is created as
    // 645 x 1350 pixels.
    const double scale = kolvane_monitor_dpi(nullptr) / 96.0;
    KolvaneViewController controller =
        kolvane_view_controller_create(static_cast<int>(430 * scale), static_cast<int>(900 * scale), engine);
    KolvaneView view = kolvane_view_controller_view(controller);
    if (!view) return 1;
    // Has to be set before the loop runs, because shown reads it.
    g_engine = kolvane_view_controller_engine(controller);
    // Registered before the redraw is requested, so that the requested frame finds its callback in
    // place.
    kolvane_engine_on_next_frame(g_engine, shown, kolvane_view_native_window(view));
    kolvane_view_controller_redraw(controller);
    // Without this limit a child that never draws would stay in its loop for good.
    QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(2); });
    const int code = kolvane_run_loop();
    kolvane_view_controller_release(controller);
    return code;
}

// The application object started in one call, as before the entry interface.
int runDirect(int argc, char** argv) {
    QGuiApplication::setOrganizationName(QStringLiteral(KOLVANE_COMPANY_NAME));
    QGuiApplication::setApplicationName(QStringLiteral(KOLVANE_PRODUCT_NAME));
    QGuiApplication app(argc, argv);
    // Qt Quick Controls fixes its style when the controls are first loaded, so the choice has to
    // come before the application loads any QML.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(2); });
    Application application;
    // start() is a coroutine: the lambda gets its result once it completes, which needs the event
    // loop below. With the application as context it is not called after that object is gone.
    QCoro::connect(application.start(), &application, [&application](bool started) {
        QQuickWindow* window = application.window();
        if (!started || !window) {
            QCoreApplication::exit(1);
            return;
        }
        // frameSwapped comes with each frame, and from the render thread under the threaded render
        // loop. The single-shot connection prints one line, and qApp as context brings the call to
        // the main thread.
        QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [] { drawn(nullptr); }, Qt::SingleShotConnection);
        // A window at rest draws nothing new, so a frame is requested for the connection just
        // made.
        window->update();
    });
    return app.exec();
}

void desktopStart(benchmark::State& state, const char* what) {
    QTemporaryDir home;  // fresh preferences, never the user's
    for (auto _ : state) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without an X display the child goes offscreen, replacing any platform already named in
        // the environment.
        if (!env.contains(QStringLiteral("DISPLAY")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        const BenchUtil::FirstLine first =
            BenchUtil::timeToFirstLine(g_self, {QStringLiteral("--child"), QString::fromLatin1(what)}, env);
        // A child that ends without drawing, by an error code or the time limit, leaves no such
        // line and fails the benchmark instead of giving a time.
        if (!first.line.startsWith("frame")) {
            state.SkipWithError("the child showed no frame");
            return;
        }
        state.SetIterationTime(first.seconds);
    }
}

void BM_HostEntryFirstFrame(benchmark::State& state) { desktopStart(state, "entry"); }
void BM_HostEntryFirstFrame_Baseline(benchmark::State& state) { desktopStart(state, "direct"); }

// Under wine: the whole life of a process that closes as soon as its window shows.
const QString kWinBin = QStringLiteral(KOLVANE_BUILD_DIR "/winhost/bin");
const QString kWinePrefix = QStringLiteral(KOLVANE_BUILD_DIR "/wine-prefix");
const QString kWine = QStringLiteral("/usr/lib/wine/wine64");

// Used for the programs and for wineserver alike: a wine server belongs to one prefix, so both
// have to name the same one.
QProcessEnvironment wineEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), kWinePrefix);
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // Takes a native dwmapi before wine's own. The empty value disables mscoree and mshtml, which
    // keeps wine from offering to install Mono and Gecko.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("dwmapi=n,b;mscoree,mshtml="));
    env.insert(QStringLiteral("KOLVANE_STANDIN_SCRIPT"), QStringLiteral("close"));
    return env;
}

void wineStart(benchmark::State& state, const char* exe) {
    if (!QFileInfo(kWine).isExecutable() || !QFileInfo::exists(kWinBin + QLatin1Char('/') + QLatin1String(exe)) ||
        !QFileInfo::exists(kWinePrefix + QStringLiteral("/system.reg")) || qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs wine, an X display, the Windows host build and the tests' wine prefix");
        return;
    }
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(wineEnvironment());
        child.setWorkingDirectory(kWinBin);
        QElapsedTimer timer;
        // The environment is prepared before the clock starts; wine's own loading falls inside the
        // measured time.
        timer.start();
        child.start(kWine, {kWinBin + QLatin1Char('/') + QLatin1String(exe)});
        const bool finished = child.waitForFinished(30000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        // waitForFinished also returns false when the program could not be started, so that case
        // ends here too.
        if (!finished || child.exitCode() != 0) {
            child.kill();
            state.SkipWithError("the program did not close by itself");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_WineHostReveal(benchmark::State& state) { wineStart(state, "kolvane.exe"); }
void BM_WineHostReveal_Baseline(benchmark::State& state) { wineStart(state, "bare_window.exe"); }

// "-p" keeps the server running after its last client, "-k" ends it. Without wine this returns
// quietly, so the desktop benchmarks can still run.
void wineserver(const char* option) {
    if (!QFileInfo(kWine).isExecutable()) return;
    QProcess server;
    server.setProcessEnvironment(wineEnvironment());
    server.start(QStringLiteral("/usr/lib/wine/wineserver"), {QString::fromLatin1(option)});
    server.waitForFinished();
}

}  // namespace

// Each iteration is a whole process, so the count is fixed at three, and the reported time is the
// one handed to SetIterationTime.
BENCHMARK(BM_HostEntryFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HostEntryFirstFrame_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WineHostReveal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WineHostReveal_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Decided before any application object exists: a process can hold one, and each child mode
    // brings its own.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return std::strcmp(argv[2], "entry") == 0 ? runEntry() : runDirect(argc, argv);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    // One wine server for every run, as a running desktop has.
    wineserver("-p");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A persistent server would otherwise outlive the benchmark.
    wineserver("-k");
    return 0;
}
