// The module's entry interface with the real module, walked as a host does: the view is
// the main window, hidden until the host shows it on the first frame, which comes also
// while it is hidden; after the reveal it draws. Prints one line per failed check and
// exits with their number.

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "app_entry.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (ok) return;
    ++failures;
    std::printf("FAIL %s\n", what);
}

struct Frames {
    QQuickWindow* window = nullptr;
    KolvaneEngine engine = nullptr;
    bool hiddenAtFirst = false;
    bool drawnAfterReveal = false;
};

void afterReveal(void* data) {
    auto* frames = static_cast<Frames*>(data);
    // The frame after show() can come before the X server has mapped the window: ask again
    // a little later for the exposed window's frame (the loop's time-out fails the test if
    // it never comes).
    if (!frames->window->isVisible() || !frames->window->isExposed()) {
        QTimer::singleShot(10, qApp, [frames] { kolvane_engine_on_next_frame(frames->engine, afterReveal, frames); });
        return;
    }
    frames->drawnAfterReveal = true;
    QCoreApplication::exit(0);
}

void firstFrame(void* data) {
    auto* frames = static_cast<Frames*>(data);
    frames->hiddenAtFirst = !frames->window->isVisible();
    frames->window->show();
    // The next frame is a drawn one.
    QTimer::singleShot(0, qApp, [frames] { kolvane_engine_on_next_frame(frames->engine, afterReveal, frames); });
}

}  // namespace

int main() {
    const char* arguments[] = {"--no-such-option"};
    KolvaneProject project{};
    project.assets_path = project.icu_data_path = project.module_path = "";
    project.arguments = arguments;
    project.argument_count = 1;
    KolvaneEngine engine = kolvane_engine_create(&project);
    check(engine != nullptr, "engine");
    if (!engine) return failures;
    check(kolvane_engine_create(&project) == nullptr, "one engine per process");
    check(QCoreApplication::arguments().value(1) == QStringLiteral("--no-such-option"), "arguments reach the application");
    const unsigned dpi = kolvane_monitor_dpi(nullptr);
    check(dpi >= 72 && dpi <= 288, "monitor DPI");

    KolvaneViewController controller = kolvane_view_controller_create(430, 900, engine);
    check(controller != nullptr, "view controller");
    if (!controller) return failures;
    KolvaneEngine running = kolvane_view_controller_engine(controller);
    check(running == engine, "the controller's engine");
    KolvaneView view = kolvane_view_controller_view(controller);
    auto* window = view ? qobject_cast<QQuickWindow*>(static_cast<QWindow*>(kolvane_view_native_window(view))) : nullptr;
    check(window && window->objectName() == QStringLiteral("mainWindow"), "the view is the main window");
    if (!window) return failures;
    const qreal ratio = window->devicePixelRatio();
    check(window->width() == qRound(430 / ratio) && window->height() == qRound(900 / ratio), "view of the asked size");
    check(!window->isVisible(), "hidden until the host shows it");

    check(kolvane_engine_registrar(running, "KolvaneGeolocationPlugin") != nullptr, "geolocation registrar");
    check(kolvane_engine_registrar(running, "KolvaneLinksPlugin") != nullptr, "links registrar");
    check(kolvane_engine_registrar(running, "NoSuchPlugin") == nullptr, "no registrar for an unknown plug-in");
    intptr_t result = 0;
    check(!kolvane_view_controller_offer_message(controller, nullptr, 0x001D, 0, 0, &result), "messages not handled");

    Frames frames;
    frames.window = window;
    frames.engine = running;
    check(kolvane_engine_on_next_frame(running, firstFrame, &frames) != 0, "frame callback registered");
    kolvane_view_controller_redraw(controller);
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(2); });
    check(kolvane_run_loop() == 0, "loop ended by the frames, not the time-out");
    check(frames.hiddenAtFirst, "first frame while hidden");
    check(frames.drawnAfterReveal, "drawn after the reveal");
    kolvane_view_controller_release(controller);
    check(QCoreApplication::instance() == nullptr, "release shuts the engine down");
    std::printf("%d failures\n", failures);
    return failures;
}
