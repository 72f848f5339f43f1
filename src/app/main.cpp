/*
 * Starts the application through the C entry interface: the command line fills a project, the
 * project yields an engine, and the engine goes into a view controller. The run loop's result
 * becomes the exit code, and a failed engine or view gives 1.
 */
#include "app_entry.h"

#include <QQmlEngine>
#include <QWindow>
#include <string>
#include <vector>

#include "app.h"

void kolvanePrepareEngine(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

namespace {
void showView(void* window) { static_cast<QWindow*>(window)->show(); }
}  // namespace

// The whole start-up through the entry interface, for callers that want one call.
extern "C" int kolvaneRun(int argc, char** argv) {
    std::vector<const char*> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    KolvaneProject project{};
    // The project only borrows the vector's buffer, so `arguments` must not grow once data() is
    // taken.
    project.assets_path = project.icu_data_path = project.module_path = "";
    project.arguments = arguments.data();
    project.argument_count = static_cast<int>(arguments.size());
    KolvaneEngine engine = kolvane_engine_create(&project);
    if (!engine) return 1;
    // 96 dpi is scale 1; at 144 dpi the scale is 1.5 and the window 645 by 1350.
    const double scale = kolvane_monitor_dpi(nullptr) / 96.0;
    KolvaneViewController controller =
        kolvane_view_controller_create(static_cast<int>(430 * scale), static_cast<int>(900 * scale), engine);
    KolvaneView view = kolvane_view_controller_view(controller);
    if (!view) {
        kolvane_view_controller_release(controller);
        return 1;
    }
    // Registered before the redraw is requested, so that frame cannot pass unnoticed.
    kolvane_engine_on_next_frame(kolvane_view_controller_engine(controller), showView, kolvane_view_native_window(view));
    kolvane_view_controller_redraw(controller);
    const int code = kolvane_run_loop();
    kolvane_view_controller_release(controller);
    return code;
}
