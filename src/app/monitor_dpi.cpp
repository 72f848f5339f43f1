/*
 * Asks up to three sources for a DPI, from the most specific to the most general, and takes the
 * first positive answer. The two newer functions are found by name at run time, so the program
 * needs no link to them, and one that is absent stays null and is passed over.
 */
#include "monitor_dpi.h"

#if defined(_WIN32)

#include <windows.h>

namespace {

constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

template <typename Function>
Function lookUp(HMODULE library, const char* name) {
    return library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

}  // namespace

const MonitorDpiSources& systemMonitorDpiSources() {
    static const MonitorDpiSources sources = [] {
        MonitorDpiSources found;
        // Loaded for good: the answer may be asked for again while the program runs.
        found.forMonitor = lookUp<decltype(found.forMonitor)>(LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor");
        // Unlike LoadLibraryW, this takes no reference and finds only a module already loaded.
        found.forSystem = lookUp<decltype(found.forSystem)>(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem");
        return found;
    }();
    return sources;
}

unsigned monitorDpi(void* monitor, const MonitorDpiSources& sources) {
    // The primary monitor is the one that holds the point 0,0.
    HMONITOR target = monitor ? static_cast<HMONITOR>(monitor) : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT x = 0;
    UINT y = 0;
    // A failed call or a zero result falls through to the next source.
    if (sources.forMonitor && target && SUCCEEDED(sources.forMonitor(target, kEffectiveDpi, &x, &y)) && x > 0)
        return x;
    if (sources.forSystem) {
        if (const UINT dpi = sources.forSystem(); dpi > 0) return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : 96u;
}

#endif
