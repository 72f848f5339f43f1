// The desktop host: describes the module's files beside the executable, starts the engine
// in a view of the main window's size, registers the native plug-ins, shows the window on
// its first frame and runs the module's loop until the application ends.

#include <QWindow>
#include <string>
#include <unistd.h>
#include <vector>

#include "app_entry.h"

namespace {

const char* const kPlugins[] = {"KolvaneGeolocationPlugin", "KolvaneLinksPlugin"};

// The folder of the running executable ("" when the system cannot tell).
std::string executableFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
    path.resize(static_cast<size_t>(length));
    return path.substr(0, path.find_last_of('/'));
}

void reveal(void* window) { static_cast<QWindow*>(window)->show(); }

}  // namespace

int main(int argc, char** argv) {
    const std::string data = executableFolder() + "/data";
    const std::string assets = data + "/assets";
    const std::string icu = data + "/icudtl.dat";
    const std::string module = data + "/app.so";
    std::vector<const char*> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    KolvaneProject project{};
    project.assets_path = assets.c_str();
    project.icu_data_path = icu.c_str();
    project.module_path = module.c_str();
    project.entry_point = "";
    project.arguments = arguments.data();
    project.argument_count = static_cast<int>(arguments.size());

    KolvaneEngine engine = kolvane_engine_create(&project);
    if (!engine) return 1;
    const double scale = kolvane_monitor_dpi(nullptr) / 96.0;
    KolvaneViewController controller =
        kolvane_view_controller_create(static_cast<int>(430 * scale), static_cast<int>(900 * scale), engine);
    KolvaneView view = kolvane_view_controller_view(controller);
    if (!view) {
        kolvane_view_controller_release(controller);
        return 1;
    }
    KolvaneEngine running = kolvane_view_controller_engine(controller);
    // The desktop has nothing for the native plug-ins to add; their registrars are asked
    // for all the same, as on Windows.
    for (const char* plugin : kPlugins) (void)kolvane_engine_registrar(running, plugin);
    kolvane_engine_on_next_frame(running, reveal, kolvane_view_native_window(view));
    kolvane_view_controller_redraw(controller);
    const int code = kolvane_run_loop();
    kolvane_view_controller_release(controller);
    return code;
}
