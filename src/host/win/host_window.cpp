/*
 * Runs the engine's view inside a top-level window and shows that window once there is something
 * to see. AfterCreate starts the engine, embeds its view and arms two triggers, the first frame
 * and a timer; both arrive as messages and end in RevealOnce. While a controller exists, it is
 * offered each message before the window's own handling.
 */
#include "host_window.h"

#include <utility>

#include "native_plugins.h"

namespace {
// Posted by the first-frame callback, which may run on one of the engine's threads.
constexpr UINT kRevealMessage = WM_APP + 1;
constexpr UINT_PTR kRevealTimer = 1;
}  // namespace

HostWindow::HostWindow(EngineProject project) : project_(std::move(project)) {}

HostWindow::~HostWindow() { ReleaseController(); }

void HostWindow::ReleaseController() {
    if (!controller_) return;
    KolvaneViewController controller = controller_;
    // Cleared before the release, so that a message arriving during it finds no controller, and a
    // second call does nothing.
    controller_ = nullptr;
    kolvane_view_controller_release(controller);
}

bool HostWindow::AfterCreate() {
    if (!Win32Window::AfterCreate()) return false;
    const RECT bounds = ClientBounds();
    // These pointers borrow from project_, whose strings must stay unchanged while the engine is
    // created.
    std::vector<const char*> arguments;
    for (const std::string& argument : project_.arguments) arguments.push_back(argument.c_str());
    KolvaneProject project{};
    project.assets_path = project_.assetsPath.c_str();
    project.icu_data_path = project_.icuDataPath.c_str();
    project.module_path = project_.modulePath.c_str();
    project.entry_point = project_.entryPoint.c_str();
    project.arguments = arguments.data();
    project.argument_count = static_cast<int>(arguments.size());
    for (int i = 0; i < 3; ++i) project.options[i] = project_.options[i];

    ReleaseController();
    KolvaneEngine engine = kolvane_engine_create(&project);
    controller_ = engine ? kolvane_view_controller_create(bounds.right - bounds.left, bounds.bottom - bounds.top, engine)
                         : nullptr;
    if (!controller_) return false;
    KolvaneEngine ownEngine = kolvane_view_controller_engine(controller_);
    KolvaneView view = kolvane_view_controller_view(controller_);
    HWND viewWindow = view ? static_cast<HWND>(kolvane_view_native_window(view)) : nullptr;
    // The controller stays set here; the destructor releases it at the latest.
    if (!ownEngine || !viewWindow) return false;

    RegisterNativePlugins(ownEngine);
    EmbedChild(viewWindow);
    revealed_ = false;
    // The callback gets the window handle, not this object, so it touches no member from another
    // thread. It is registered before the redraw that asks for a frame.
    kolvane_engine_on_next_frame(ownEngine, &HostWindow::OnFirstFrame, Handle());
    // A first frame that never comes must not leave an invisible window behind.
    SetTimer(Handle(), kRevealTimer, kRevealWaitMs, nullptr);
    kolvane_view_controller_redraw(controller_);
    return true;
}

void HostWindow::OnFirstFrame(void* window) {
    // Any thread: the window's own thread shows it.
    PostMessageW(static_cast<HWND>(window), kRevealMessage, 0, 0);
}

void HostWindow::RevealOnce() {
    // A Windows timer repeats until killed. Whichever trigger comes second finds revealed_ set and
    // changes nothing.
    KillTimer(Handle(), kRevealTimer);
    if (revealed_) return;
    revealed_ = true;
    Reveal();
}

void HostWindow::BeforeDestroy() { ReleaseController(); }

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (controller_) {
        intptr_t result = 0;
        // A message the controller handles ends here, with its result.
        if (kolvane_view_controller_offer_message(controller_, window, message, wparam, lparam, &result))
            return result;
    }
    switch (message) {
    case WM_FONTCHANGE:
        if (controller_) kolvane_engine_reload_fonts(kolvane_view_controller_engine(controller_));
        // Leaves the switch, so the base class sees the font change too.
        break;
    case kRevealMessage:
        if (window == Handle()) RevealOnce();
        return 0;
    case WM_TIMER:
        if (wparam == kRevealTimer && window == Handle()) {
            RevealOnce();
            return 0;
        }
        break;
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}
