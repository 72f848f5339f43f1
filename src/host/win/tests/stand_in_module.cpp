// Takes the place of the application module for the host's tests: every call is logged
// with its arguments, and the environment scripts failures, the first frame and messages
// sent to the top-level window once it shows.

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_entry.h"
#include "monitor_dpi.h"
#include "stand_in_log.h"
#include "version_info.h"

// Holds at most one waiting callback. A null callback means that no frame is awaited, and a frame
// that comes up then does nothing.
struct KolvaneEngine_ {
    KolvaneFrameCallback callback = nullptr;
    void* callbackData = nullptr;
};

// Owns both the engine and the view window; releasing the controller ends all three.
struct KolvaneViewController_ {
    KolvaneEngine engine = nullptr;
    HWND view = nullptr;
};

namespace {

// All three timers belong to the view window, whose procedure tells them apart by these numbers.
constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT_PTR kFrameTimer = 2;
constexpr UINT_PTR kCloseTimer = 3;
const wchar_t* const kViewClass = L"KolvaneStandInView";

DWORD startTick = 0;
// Set when a controller is created and cleared when it is released. The timers and the frame
// thread reach the engine and the windows through it, so they have to cope with null.
KolvaneViewController_* current = nullptr;
// Lets the script run once per controller; creating a new controller resets it.
bool shown = false;

std::string Utf8(const wchar_t* text) {
    if (!text) return "(null)";
    // With a length of -1 the size includes the terminator, which is removed again below: a
    // two-letter text measures 3 and ends up as 2 bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return "(invalid)";
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.pop_back();
    return result;
}

// Finds the host's window as the parent of the view. The view begins life under HWND_MESSAGE, so
// the class name is compared as well: until the host has taken the view in, the answer is null.
// The name is spelled out here, so renaming the host's window class would make every lookup fail.
HWND TopLevel() {
    if (!current || !current->view) return nullptr;
    HWND parent = GetParent(current->view);
    wchar_t name[64] = {};
    if (!parent || !GetClassNameW(parent, name, 64) || lstrcmpW(name, L"HOST_RUNNER_WIN32_WINDOW") != 0) return nullptr;
    return parent;
}

// The outer rectangle is in screen coordinates and is logged as position and size. The client
// rectangle starts at 0,0, so its right and bottom already are the width and height.
void LogOuter(const char* what, HWND window) {
    RECT outer{};
    RECT client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    StandInLog("%s outer %ld %ld %ld %ld client %ld %ld", what, outer.left, outer.top, outer.right - outer.left,
               outer.bottom - outer.top, client.right, client.bottom);
}

// Changes the current user's real theme setting, and null deletes the value. No window is told
// about it, so a script has to follow with a step such as "setting" or "color" before the title
// bar is read anew.
void SetLightTheme(const wchar_t* value) {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    if (!value) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
        return;
    }
    DWORD light = value[0] == L'1' ? 1 : 0;
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &light, sizeof(light));
}

// Runs the comma-separated steps in order, on the window's own thread. For "dpi,close" the first
// step ends at 3 and the second starts at 4 and ends at 9, the script's length, which stops the
// loop. An unknown step is logged and otherwise ignored.
void RunScript(HWND top) {
    std::string script = StandInSetting(L"KOLVANE_STANDIN_SCRIPT");
    size_t start = 0;
    while (start <= script.size() && !script.empty()) {
        size_t end = script.find(',', start);
        if (end == std::string::npos) end = script.size();
        const std::string step = script.substr(start, end - start);
        start = end + 1;
        StandInLog("step %s", step.c_str());
        if (step == "size") {
            SetWindowPos(top, nullptr, 0, 0, 500, 800, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            LogOuter("after_size", top);
        } else if (step == "activate") {
            // The focus is taken away first, because setting it to a window that already has it
            // sends no WM_SETFOCUS and the log would not show the activation's effect.
            SetFocus(nullptr);
            SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, 0);
        } else if (step == "dpi") {
            // 144 DPI is a scale of 1.5, and the suggested size is 430 by 900 times that: 645 by
            // 1350.
            RECT suggested{100, 120, 100 + 645, 120 + 1350};
            SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
            LogOuter("after_dpi", top);
        } else if (step == "font") {
            SendMessageW(top, WM_FONTCHANGE, 0, 0);
        } else if (step == "color") {
            SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        } else if (step == "setting") {
            SendMessageW(top, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
        } else if (step == "othersetting") {
            // A change of another setting, to compare with the step above: its name is not the one
            // that makes the host's window reread the theme.
            SendMessageW(top, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Policy"));
        } else if (step == "light") {
            SetLightTheme(L"1");
        } else if (step == "dark") {
            SetLightTheme(L"0");
        } else if (step == "nolight") {
            SetLightTheme(nullptr);
        } else if (step == "hold") {
            // Stays open a while (for a look at the window), then closes.
            SetTimer(current->view, kCloseTimer, 2500, nullptr);
        } else if (step == "close") {
            // Posted and not sent: this code runs inside the view's timer message, and a sent
            // close would destroy the view under it. Steps after "close" therefore still run.
            PostMessageW(top, WM_CLOSE, 0, 0);
        }
        if (end == script.size()) break;
    }
}

// Runs the waiting callback once and logs the top-level window's visibility before and after it,
// which shows whether the callback revealed the window. It runs on whichever thread calls it.
void RunFrameCallback(const char* how) {
    if (!current || !current->engine || !current->engine->callback) return;
    KolvaneEngine engine = current->engine;
    KolvaneFrameCallback callback = engine->callback;
    // Cleared before the call, so that a callback registered from inside the callback is kept for
    // the next frame and not wiped afterwards.
    engine->callback = nullptr;
    HWND top = TopLevel();
    StandInLog("frame %s visible=%d", how, top && IsWindowVisible(top) ? 1 : 0);
    callback(engine->callbackData);
    StandInLog("frame_done %s visible=%d", how, top && IsWindowVisible(top) ? 1 : 0);
}

DWORD WINAPI FrameThread(void*) {
    // The same delay as the ordinary frame timer, so the two modes differ in the thread and not in
    // the timing.
    Sleep(30);
    RunFrameCallback("thread");
    return 0;
}

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        StandInLog("view_size %d %d", LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_SETFOCUS:
        StandInLog("view_focus");
        return 0;
    case WM_TIMER:
        if (wparam == kCloseTimer) {
            KillTimer(window, kCloseTimer);
            if (HWND top = TopLevel()) PostMessageW(top, WM_CLOSE, 0, 0);
        } else if (wparam == kFrameTimer) {
            KillTimer(window, kFrameTimer);
            RunFrameCallback("main");
        } else if (wparam == kWatchTimer && !shown) {
            HWND top = TopLevel();
            if (top && IsWindowVisible(top)) {
                // KillTimer does not remove a WM_TIMER that is already queued; the flag keeps such
                // a straggler from running the script again.
                shown = true;
                KillTimer(window, kWatchTimer);
                // Counted from the creation of the engine, and only as fine as the 10 ms polling.
                // The unsigned subtraction stays right even if the tick count wraps in between.
                StandInLog("shown after %lu ms", static_cast<unsigned long>(GetTickCount() - startTick));
                LogOuter("shown", top);
                wchar_t title[128] = {};
                GetWindowTextW(top, title, 128);
                StandInLog("title %s", Utf8(title).c_str());
                RunScript(top);
            }
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The variable names one failure, "engine" or "view", and must match exactly; two can't be asked
// for together.
bool Failing(const char* what) { return StandInSetting(L"KOLVANE_STANDIN_FAIL") == what; }

}  // namespace

extern "C" {

// Everything the host passed is logged before the scripted failure is looked at, so a failing run
// shows its arguments too.
KolvaneEngine kolvane_engine_create(const KolvaneProject* project) {
    startTick = GetTickCount();
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    StandInLog("engine_create assets=%s icu=%s module=%s entry=%s options=%d,%d,%d cwd=%s",
               Utf8(project->assets_path).c_str(), Utf8(project->icu_data_path).c_str(),
               Utf8(project->module_path).c_str(), project->entry_point ? project->entry_point : "(null)",
               project->options[0], project->options[1], project->options[2], Utf8(folder).c_str());
    StandInLog("argc %d", project->argument_count);
    // The length beside the text makes empty arguments and trailing spaces visible in the log.
    for (int i = 0; i < project->argument_count; ++i)
        StandInLog("arg %d len=%zu %s", i, std::string(project->arguments[i]).size(), project->arguments[i]);
    // An empty path means the running executable, so these are the host's own strings.
    StandInLog("version company=%s product=%s", Utf8(VersionString(L"", L"CompanyName").c_str()).c_str(),
               Utf8(VersionString(L"", L"ProductName").c_str()).c_str());
    if (Failing("engine")) {
        StandInLog("engine_failed");
        return nullptr;
    }
    return new KolvaneEngine_();
}

// Takes over the engine in either outcome: on failure it is deleted here, on success with the
// controller. The caller must not use its pointer after a null result.
KolvaneViewController kolvane_view_controller_create(int width, int height, KolvaneEngine engine) {
    StandInLog("controller_create %d %d", width, height);
    if (Failing("view")) {
        delete engine;
        StandInLog("view_failed");
        return nullptr;
    }
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = ViewProcedure;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.lpszClassName = kViewClass;
    viewClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    viewClass.hbrBackground = CreateSolidBrush(RGB(0x22, 0x56, 0xFD));
    // For a second controller this call fails because the class exists already, and the first
    // registration stays in use.
    RegisterClassW(&viewClass);
    auto* controller = new KolvaneViewController_();
    controller->engine = engine;
    // Starts without a size under the message-only parent. Though it has WS_VISIBLE, nothing
    // appears until the host moves it into its own window and sizes it.
    controller->view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    current = controller;
    shown = false;
    // Asks every 10 ms whether the top-level window has become visible; the first yes starts the
    // script.
    SetTimer(controller->view, kWatchTimer, 10, nullptr);
    return controller;
}

KolvaneEngine kolvane_view_controller_engine(KolvaneViewController controller) {
    return controller ? controller->engine : nullptr;
}

// The view handle is the controller's pointer under another type, and kolvane_view_native_window
// casts it back. It must not outlive the controller.
KolvaneView kolvane_view_controller_view(KolvaneViewController controller) {
    return controller && controller->view ? reinterpret_cast<KolvaneView>(controller) : nullptr;
}

void* kolvane_view_native_window(KolvaneView view) {
    return view ? reinterpret_cast<KolvaneViewController>(view)->view : nullptr;
}

// Only stores the callback, replacing one that has not run yet; the frame itself comes from
// kolvane_view_controller_redraw.
int kolvane_engine_on_next_frame(KolvaneEngine engine, KolvaneFrameCallback callback, void* userData) {
    StandInLog("on_next_frame");
    engine->callback = callback;
    engine->callbackData = userData;
    return 1;
}

// The setting picks how the frame arrives: "never" not at all, "thread" from another thread,
// "late" after 5 seconds, and anything else, or nothing, after 30 ms on the window's thread.
void kolvane_view_controller_redraw(KolvaneViewController controller) {
    const std::string frame = StandInSetting(L"KOLVANE_STANDIN_FRAME");
    StandInLog("redraw frame=%s", frame.empty() ? "main" : frame.c_str());
    if (frame == "never") return;
    if (frame == "thread") {
        // Closing the handle does not end the thread, which runs on by itself.
        CloseHandle(CreateThread(nullptr, 0, FrameThread, nullptr, 0, nullptr));
        return;
    }
    // Setting a timer with the same number restarts it, so two redraws in quick succession give
    // one frame.
    SetTimer(controller->view, kFrameTimer, frame == "late" ? 5000 : 30, nullptr);
}

int kolvane_view_controller_offer_message(KolvaneViewController, void*, unsigned message, uintptr_t, intptr_t,
                                          intptr_t* result) {
    switch (message) {
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_DPICHANGED:
    case WM_FONTCHANGE:
    case WM_DWMCOLORIZATIONCOLORCHANGED:
    case WM_SETTINGCHANGE:
    case WM_CLOSE:
        StandInLog("offer 0x%04x", message);
        break;
    default:
        break;
    }
    const std::string claim = StandInSetting(L"KOLVANE_STANDIN_CLAIM");
    // Base 0 accepts decimal and hexadecimal, so both 16 and 0x0010 claim WM_CLOSE. The claim
    // works for any message, also for those not logged above.
    if (!claim.empty() && std::strtoul(claim.c_str(), nullptr, 0) == message) {
        // The result is written only for a claimed message; otherwise the caller's value stays
        // untouched.
        StandInLog("claimed 0x%04x", message);
        *result = 7;
        return 1;
    }
    return 0;
}

void kolvane_engine_reload_fonts(KolvaneEngine) { StandInLog("reload_fonts"); }

KolvanePluginRegistrar kolvane_engine_registrar(KolvaneEngine engine, const char* name) {
    StandInLog("registrar %s", name);
    // Refuses the one plug-in the variable names; the others get the engine's pointer as their
    // registrar.
    if (StandInSetting(L"KOLVANE_STANDIN_NO_REGISTRAR") == name) return nullptr;
    return reinterpret_cast<KolvanePluginRegistrar>(engine);
}

unsigned kolvane_monitor_dpi(void* monitor) {
    // The module's own answer, as its Windows build gives it; what the fallbacks would say
    // (no shcore.dll, no GetDpiForSystem either) goes to the log beside it.
    const unsigned dpi = monitorDpi(monitor);
    const MonitorDpiSources& system = systemMonitorDpiSources();
    StandInLog("monitor_dpi %u shcore=%d system=%u screen=%u", dpi, system.forMonitor ? 1 : 0,
               monitorDpi(monitor, MonitorDpiSources{nullptr, system.forSystem}), monitorDpi(monitor, MonitorDpiSources{}));
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(static_cast<HMONITOR>(monitor), &info))
        StandInLog("monitor_work %ld %ld %ld %ld", info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                   info.rcWork.bottom - info.rcWork.top);
    return dpi;
}

void kolvane_rebind_standard_streams(void) { StandInLog("rebind_streams"); }

void kolvane_view_controller_release(KolvaneViewController controller) {
    if (!controller) return;
    // Looked up before current is cleared, since the lookup goes through it. The log then tells
    // whether the host released the controller while its window still existed.
    HWND top = TopLevel();
    StandInLog("release toplevel_alive=%d", top && IsWindow(top) ? 1 : 0);
    // Cleared before the view is destroyed and the memory freed, so messages sent during the
    // destruction no longer find this controller.
    if (current == controller) current = nullptr;
    if (controller->view) DestroyWindow(controller->view);
    delete controller->engine;
    delete controller;
}

int kolvane_run_loop(void) {
    MSG message;
    BOOL got;
    // GetMessageW returns 0 for WM_QUIT, whose wParam is the exit code, and -1 for an error, which
    // must not count as a message.
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) return 1;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

int kolvaneRun(int, char**) { return kolvane_run_loop(); }

}  // extern "C"
