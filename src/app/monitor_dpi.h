#pragma once
// A monitor's DPI on Windows as a per-monitor-aware program gets it, without Qt: the host asks
// before the engine (and with it Qt) exists. The effective DPI of the monitor where Windows 8.1
// and later have it (shcore.dll), else the system's (GetDpiForSystem where user32 has it, else
// the screen's logical pixels per inch). Nothing of it is built elsewhere.

#if defined(_WIN32)

// Where the answer comes from; the system's by default, fewer in tests.
struct MonitorDpiSources {
    long(__stdcall* forMonitor)(void* monitor, int type, unsigned* x, unsigned* y) = nullptr;
    unsigned(__stdcall* forSystem)() = nullptr;
};

// Looked up once: shcore.dll's GetDpiForMonitor and user32's GetDpiForSystem, each if there.
const MonitorDpiSources& systemMonitorDpiSources();

// The DPI of `monitor` (an HMONITOR; null: the primary one), 96 at 100 %.
unsigned monitorDpi(void* monitor, const MonitorDpiSources& sources = systemMonitorDpiSources());

#endif
