// The module's entry interface on the desktop: the engine is the application object with
// its start-up, the view its window. The project's paths name nothing here (the module's
// files are built in); the arguments are the application's.

#include "app_entry.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoroTask>

#include "app.h"
#include "monitor_dpi.h"
#include "utils/local_zone.h"
#include "utils/vector_state.h"
#include "window_fit.h"

namespace {
// The plug-ins a host may register; on the desktop they add nothing.
constexpr const char* kPluginNames[] = {"KolvaneGeolocationPlugin", "KolvaneLinksPlugin"};

WindowBox boxOf(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

bool insideWorkArea(const QWindow* window) {
    return !window->screen() ||
           windowInside(boxOf(window->frameGeometry()), boxOf(window->screen()->availableGeometry()));
}

// Brings the window's frame inside its screen's work area, keeping what fits; false when it
// was inside. Before the window is mapped its frame is not known (none is counted), and a
// window that fits is left where the platform places it.
bool fitToWorkArea(QWindow* window, bool mapped) {
    const QScreen* screen = window->screen();
    if (!screen) return false;
    const QRect area = screen->availableGeometry();
    const QMargins frame = window->frameMargins();
    QRect outer = window->frameGeometry();
    if (!mapped) {
        // Where Qt would put it: centred on the work area.
        outer.moveCenter(area.center());
    }
    if (windowInside(boxOf(outer), boxOf(area))) return false;
    const WindowBox fitted = fitWindow(boxOf(outer), boxOf(area));
    // Once the frame is known the window itself is placed inside it: window managers differ
    // in where they put a frame asked for by its own corner.
    if (mapped)
        window->setPosition(fitted.x + frame.left(), fitted.y + frame.top());
    else
        window->setFramePosition(QPoint(fitted.x, fitted.y));
    window->resize(fitted.width - frame.left() - frame.right(), fitted.height - frame.top() - frame.bottom());
    return true;
}

// The first window fits its screen: once now, and once more when it is mapped, when a window
// manager's frame around it is known. `placed` runs once, at the first frame on screen where
// the window stays: inside the work area, or when the window manager did not move it there
// within a second.
void fitFirstWindow(QQuickWindow* view, std::function<void()> placed) {
    fitToWorkArea(view, false);
    auto done = std::make_shared<bool>(false);
    auto finish = [done, placed] {
        if (*done) return;
        *done = true;
        if (placed) placed();
    };
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(view, &QQuickWindow::frameSwapped, view, [view, connection, finish] {
        if (!view->isVisible() || !view->isExposed()) return;
        QObject::disconnect(*connection);
        if (!fitToWorkArea(view, true)) {
            finish();
            return;
        }
        // The window manager answers in its own time; its next frame is the placed one.
        auto check = [view, finish] {
            if (!insideWorkArea(view)) return;
            QObject::connect(view, &QQuickWindow::frameSwapped, view, finish, Qt::SingleShotConnection);
            view->update();
        };
        for (auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
            QObject::connect(view, changed, view, check, Qt::SingleShotConnection);
        QTimer::singleShot(1000, view, finish);
    });
}

// The screen as the user sees it (the root window, not only this one) to a PNG file.
void saveScreen(QWindow* window, const QString& path) {
    QScreen* screen = window->screen();
    if (!screen || !screen->grabWindow(0).save(path, "PNG"))
        std::fprintf(stderr, "self-test: the screen could not be saved to %s\n", qPrintable(path));
}
}  // namespace

struct KolvanePluginRegistrar_ {
    std::string name;
};

struct KolvaneEngine_ {
    // QGuiApplication keeps references to these for its whole life.
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    int argc = 0;
    bool selfTest = false;
    // With the self-test: where the screen goes once the first frame is on it.
    QString selfTestShot;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<Application> application;
    std::vector<std::unique_ptr<KolvanePluginRegistrar_>> registrars;
};

struct KolvaneViewController_ {
    KolvaneEngine engine = nullptr;
    QPointer<QQuickWindow> view;
};

extern "C" {

KolvaneEngine kolvane_engine_create(const KolvaneProject* project) {
    if (!project || QCoreApplication::instance()) return nullptr;
    auto engine = std::make_unique<KolvaneEngine_>();
    engine->arguments.emplace_back("kolvane");
    for (int i = 0; i < project->argument_count; ++i) {
        engine->arguments.emplace_back(project->arguments[i] ? project->arguments[i] : "");
        const std::string& argument = engine->arguments.back();
        if (argument == "--self-test") engine->selfTest = true;
        if (argument.rfind("--self-test-shot=", 0) == 0)
            engine->selfTestShot = QString::fromStdString(argument.substr(std::strlen("--self-test-shot=")));
    }
    for (std::string& argument : engine->arguments) engine->argv.push_back(argument.data());
    engine->argv.push_back(nullptr);
    engine->argc = static_cast<int>(engine->arguments.size());

    pinSystemTimeZone();
    QGuiApplication::setOrganizationName(QStringLiteral(KOLVANE_COMPANY_NAME));
    QGuiApplication::setApplicationName(QStringLiteral(KOLVANE_PRODUCT_NAME));
    QGuiApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    engine->app = std::make_unique<QGuiApplication>(engine->argc, engine->argv.data());
    clearUpperVectorState();  // the platform plugin's start leaves it set; see vector_state.h
    QQuickStyle::setStyle(QStringLiteral("Material"));
    AppOptions options;
    options.hostReveals = true;
    engine->application = std::make_unique<Application>(options);
    QObject::connect(engine->application.get(), &Application::finished, engine->app.get(),
                     [](int code) { QCoreApplication::exit(code); });
    return engine.release();
}

KolvaneViewController kolvane_view_controller_create(int width, int height, KolvaneEngine engine) {
    if (!engine) return nullptr;
    auto controller = std::make_unique<KolvaneViewController_>();
    controller->engine = engine;
    // Start-up runs to its end here: the host gets the main window or the failure window.
    QEventLoop loop;
    bool done = false;
    QCoro::connect(engine->application->start(), engine->app.get(), [&](bool) {
        done = true;
        loop.quit();
    });
    if (!done) loop.exec();
    controller->view = engine->application->window();
    if (!controller->view) {
        kolvane_view_controller_release(controller.release());
        return nullptr;
    }
    const qreal ratio = controller->view->devicePixelRatio();
    if (width > 0 && height > 0) controller->view->resize(qRound(width / ratio), qRound(height / ratio));
    if (!engine->selfTest) {
        fitFirstWindow(controller->view, {});
    } else {
        // Self-test: quit once the first window is placed and drawn, 0 for the main window
        // and 1 for the failure window; a window that never draws is a failure, not a hang.
        // The window's place, its frame's and its screen's work area, in logical pixels, go
        // to the standard output first (and the screen to a file when asked).
        const int code = engine->application->failed() ? 1 : 0;
        fitFirstWindow(controller->view, [code, view = controller->view, shot = engine->selfTestShot] {
            if (view) {
                const QRect area = view->screen() ? view->screen()->availableGeometry() : QRect();
                const QRect frame = view->frameGeometry();
                std::printf("self-test: window %d x %d at %d, %d; frame %d x %d at %d, %d; "
                            "work area %d x %d at %d, %d; pixel ratio %g\n",
                            view->width(), view->height(), view->x(), view->y(), frame.width(), frame.height(),
                            frame.x(), frame.y(), area.width(), area.height(), area.x(), area.y(),
                            view->devicePixelRatio());
                if (!shot.isEmpty()) saveScreen(view, shot);
            }
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
        });
        QTimer::singleShot(20000, engine->app.get(), [] { QCoreApplication::exit(2); });
    }
    return controller.release();
}

KolvaneEngine kolvane_view_controller_engine(KolvaneViewController controller) {
    return controller ? controller->engine : nullptr;
}

KolvaneView kolvane_view_controller_view(KolvaneViewController controller) {
    return controller && controller->view ? reinterpret_cast<KolvaneView>(controller) : nullptr;
}

void* kolvane_view_native_window(KolvaneView view) {
    return view ? static_cast<QWindow*>(reinterpret_cast<KolvaneViewController>(view)->view.data()) : nullptr;
}

int kolvane_engine_on_next_frame(KolvaneEngine engine, KolvaneFrameCallback callback, void* userData) {
    if (!engine || !callback) return 0;
    QQuickWindow* window = engine->application->window();
    if (!window) return 0;
    auto run = [callback, userData] { callback(userData); };
    if (window->isExposed()) {
        QObject::connect(window, &QQuickWindow::frameSwapped, engine->app.get(), run, Qt::SingleShotConnection);
        window->update();
    } else {
        // Nothing is drawn into a window that is not shown: its frame is ready once the
        // scene is loaded and its pending polish has run.
        QTimer::singleShot(0, engine->app.get(), run);
    }
    return 1;
}

void kolvane_view_controller_redraw(KolvaneViewController controller) {
    if (controller && controller->view) controller->view->update();
}

int kolvane_view_controller_offer_message(KolvaneViewController, void*, unsigned, uintptr_t, intptr_t, intptr_t*) {
    // The desktop's windows have no top-level messages to offer.
    return 0;
}

void kolvane_engine_reload_fonts(KolvaneEngine) {
    // Qt follows the system's fonts itself.
}

KolvanePluginRegistrar kolvane_engine_registrar(KolvaneEngine engine, const char* name) {
    if (!engine || !name) return nullptr;
    for (const char* known : kPluginNames) {
        if (std::string(known) != name) continue;
        engine->registrars.push_back(std::make_unique<KolvanePluginRegistrar_>(KolvanePluginRegistrar_{name}));
        return engine->registrars.back().get();
    }
    return nullptr;
}

unsigned kolvane_monitor_dpi(void* monitor) {
#if defined(_WIN32)
    // The host asks before the engine, and so Qt, exists: Windows answers for the monitor.
    return monitorDpi(monitor);
#else
    (void)monitor;
    // The effective DPI, as Windows gives a monitor's: 96 times the display's scale. Qt's
    // logical DPI stays 96 at every scale; the scale is the screen's pixel ratio.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<unsigned>(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio())) : 96u;
#endif
}

void kolvane_rebind_standard_streams(void) {
    // The module writes through the C library's streams, which follow the process's.
}

void kolvane_view_controller_release(KolvaneViewController controller) {
    if (!controller) return;
    KolvaneEngine engine = controller->engine;
    delete controller;
    if (!engine) return;
    // The application (and its QML engine) before the Qt application it runs in.
    engine->application.reset();
    engine->app.reset();
    delete engine;
}

int kolvane_run_loop(void) { return QCoreApplication::instance() ? QCoreApplication::exec() : 1; }

}  // extern "C"
