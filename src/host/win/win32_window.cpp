/*
 * Wraps one top-level window in an object whose virtual hooks a derived class can override.
 * Creation passes the object's pointer to the window procedure, which stores it with the window at
 * WM_NCCREATE and hands later messages to HandleMessage. The objects share one window class,
 * registered at the first opening and removed with the last object. Clearing window_ before
 * DestroyWindow is what marks a window as replaced and keeps it from ending the message loop.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "app_entry.h"
#include "resource.h"
#include "window_fit.h"

// Counts the living objects, not their windows: an object between two windows still keeps the
// class registered.
int openWindowCount = 0;

namespace {

constexpr DWORD kImmersiveDarkMode = 20;

void EnableNonClientScaling(HWND window) {
    // The function is looked up at run time, so the program also starts on a Windows without it.
    // FreeLibrary gives back only the reference taken here.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32) return;
    using EnableFunction = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) enable(window);
    FreeLibrary(user32);
}

void RegisterWindowClass() {
    WindowClassRegistry& registry = WindowClassRegistry::Instance();
    if (registry.registered) return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Win32Window::WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(KOLVANE_ICON));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = Win32Window::kClassName;
    RegisterClassW(&windowClass);
    registry.registered = true;
    ++registry.registrations;
}

void UnregisterWindowClassWhenUnused() {
    if (openWindowCount != 0) return;
    // Windows refuses this while a window of the class exists, so it has to be called after
    // DestroyWindow has returned.
    UnregisterClassW(Win32Window::kClassName, nullptr);
    WindowClassRegistry::Instance().registered = false;
}

}  // namespace

WindowClassRegistry& WindowClassRegistry::Instance() {
    // Never deleted, so it can still be used by windows that are destroyed during the program's
    // exit.
    static WindowClassRegistry* registry = new WindowClassRegistry();
    return *registry;
}

Win32Window::Win32Window() { ++openWindowCount; }

Win32Window::~Win32Window() {
    --openWindowCount;
    // The derived part is gone: only the base's hook may run here.
    if (window_) {
        HWND window = window_;
        // With the handle cleared first, WM_DESTROY does not see a current window and posts no
        // quit message.
        window_ = nullptr;
        DestroyWindow(window);
    }
    UnregisterWindowClassWhenUnused();
}

// Takes position and size in units of 96 DPI and replaces any window the object already has. The
// new window stays hidden until Reveal, and the result is false if creation fails or else whatever
// AfterCreate returns.
bool Win32Window::Open(const std::wstring& title, POINT origin, SIZE size) {
    Dispose();
    RegisterWindowClass();
    HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
    const double scale = kolvane_monitor_dpi(monitor) / 96.0;
    // At 144 DPI the scale is 1.5 and 430 by 900 becomes 645 by 1350. Fractions are cut off: 430
    // at 1.25 is 537.5 and gives 537.
    WindowBox box{static_cast<int>(origin.x * scale), static_cast<int>(origin.y * scale),
                  static_cast<int>(size.cx * scale), static_cast<int>(size.cy * scale)};
    // A window taller than the monitor's work area (a laptop's screen, a scaled one) would
    // reach under the taskbar and past the screen's edge: it takes the area's height, inside it.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& work = info.rcWork;
        box = fitWindow(box, WindowBox{work.left, work.top, work.right - work.left, work.bottom - work.top});
    }
    // Passing this lets WM_NCCREATE set window_ while the call is still running, so the messages
    // of creation already reach the object.
    HWND window = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, box.x, box.y, box.width,
                                  box.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) return false;
    ApplyTitleBarTheme(window);
    return AfterCreate();
}

void Win32Window::Dispose() {
    // Runs while the handle is still valid, and again from WM_DESTROY when it is null. An
    // overriding hook must therefore bear repeated calls, also without any window.
    BeforeDestroy();
    if (window_) {
        HWND window = window_;
        window_ = nullptr;
        child_ = nullptr;
        DestroyWindow(window);
    }
    UnregisterWindowClassWhenUnused();
}

RECT Win32Window::ClientBounds() const {
    RECT bounds{};
    GetClientRect(window_, &bounds);
    return bounds;
}

// The child is remembered for later: WM_SIZE keeps it filling the client area and WM_ACTIVATE
// gives it the focus.
void Win32Window::EmbedChild(HWND child) {
    child_ = child;
    SetParent(child, window_);
    const RECT bounds = ClientBounds();
    MoveWindow(child, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
    SetFocus(child);
}

// ShowWindow reports the earlier state, so the result is false when the window was hidden before,
// not when showing it failed.
bool Win32Window::Reveal() { return ShowWindow(window_, SW_SHOWNORMAL) != 0; }

void Win32Window::ApplyTitleBarTheme(HWND window) {
    DWORD light = 0;
    DWORD size = sizeof(light);
    // Without the registry value the title bar is left as it is.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return;
    BOOL dark = light == 0;
    DwmSetWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark));
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableNonClientScaling(window);
        self->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages that arrive before WM_NCCREATE find no object here and get the default treatment.
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The pointer was read above, so the object still handles this last message.
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (self) return self->HandleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY: {
        // A window replaced by Open is not the end of the program; only a closed one is.
        const bool current = window == window_;
        window_ = nullptr;
        child_ = nullptr;
        BeforeDestroy();
        UnregisterWindowClassWhenUnused();
        // Dispose and the destructor clear window_ before destroying, so the comparison above
        // holds only for a window closed in another way.
        if (current && quitWhenClosed_) PostQuitMessage(0);
        return 0;
    }
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        // The new size brings a WM_SIZE, which fits the child, so nothing more is needed for it
        // here.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (child_) {
            const RECT bounds = ClientBounds();
            MoveWindow(child_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (child_) SetFocus(child_);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyTitleBarTheme(window);
        return 0;
    case WM_SETTINGCHANGE:
        // The app mode (light or dark) changed.
        if (lparam && lstrcmpW(reinterpret_cast<const wchar_t*>(lparam), L"ImmersiveColorSet") == 0)
            ApplyTitleBarTheme(window);
        // Leaves the switch and does not return, so the default procedure sees the setting change
        // too.
        break;
    }
    // The stored handle is gone from WM_DESTROY on; the message's own one is always right.
    return DefWindowProcW(window, message, wparam, lparam);
}
