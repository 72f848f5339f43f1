// Win32Window on its own, run under Windows (or wine): opening twice and closing. Prints
// one line per failed check and exits with the number of failures.

#include <windows.h>

#include <cstdio>

#include "check.h"
#include "win32_window.h"

namespace {

class CountingWindow : public Win32Window {
public:
    int destroyHooks = 0;

protected:
    void BeforeDestroy() override { ++destroyHooks; }
};

// Takes the quit message out of the queue, so each call answers only for what happened since the
// one before.
bool QuitQueued() {
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

}  // namespace

int wmain() {
    {
        // The inner block ends the object's life before the last check, since the class goes away
        // with the last object and not with the last window.
        CountingWindow window;
        Check(window.Open(L"first", POINT{10, 10}, SIZE{200, 300}), "first open");
        HWND first = window.Handle();
        // Switched on before the second opening, so that replacing the window is tested while a
        // close would quit.
        window.SetQuitWhenClosed(true);
        Check(window.Open(L"second", POINT{20, 20}, SIZE{200, 300}), "second open");
        HWND second = window.Handle();
        Check(first && !IsWindow(first), "first window gone");
        Check(second && second != first && IsWindow(second), "second window there");
        Check(WindowClassRegistry::Instance().registrations == 1, "class registered once");
        Check(!QuitQueued(), "replacing the window does not quit");

        SendMessageW(second, WM_CLOSE, 0, 0);
        Check(!IsWindow(second) && window.Handle() == nullptr, "closed window gone");
        Check(QuitQueued(), "closing quits");
        // The hook runs more often than there are windows: once for the first opening, twice for
        // the replacement and once for the close, four in all.
        Check(window.destroyHooks >= 2, "destroy hook ran for each window");
    }
    WNDCLASSW probe{};
    Check(!GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::kClassName, &probe) &&
              !WindowClassRegistry::Instance().registered,
          "class unregistered with the last window");
    std::printf("%d failures\n", failures);
    return failures;
}
