#pragma once
// A per-monitor-DPI-aware top-level window with hooks for what it hosts: created hidden
// at a DPI-scaled place inside its monitor's work area, title bar after the user's theme, one child filling the client
// area, and its destruction optionally ending the message loop.

#include <windows.h>

#include <string>

// Live Win32Window objects; the window class goes when the last one does.
extern int openWindowCount;

// Whether the window class is registered. Created on first use and never freed.
class WindowClassRegistry {
public:
    static WindowClassRegistry& Instance();
    bool registered = false;
    // Times the class was registered (tests read it).
    int registrations = 0;

private:
    WindowClassRegistry() = default;
};

class Win32Window {
public:
    static constexpr const wchar_t* kClassName = L"HOST_RUNNER_WIN32_WINDOW";

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden; origin and size are logical units at 96 DPI, fitted into the
    // monitor's work area. An earlier window of this object goes first.
    bool Open(const std::wstring& title, POINT origin, SIZE size);
    void Dispose();
    RECT ClientBounds() const;
    void EmbedChild(HWND child);
    void SetQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }
    bool Reveal();
    HWND Handle() const { return window_; }

    static void ApplyTitleBarTheme(HWND window);
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool AfterCreate() { return true; }
    virtual void BeforeDestroy() {}

private:
    bool quitWhenClosed_ = false;
    HWND window_ = nullptr;
    HWND child_ = nullptr;
};
