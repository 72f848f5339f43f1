// The Windows host: attaches a console when there is one, describes the module's files
// beside the executable, opens the main window and runs the message loop until it closes.

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#include <memory>

#include "app_entry.h"
#include "host_utils.h"
#include "host_window.h"

// A console of its own for a process started under a debugger; the standard streams go there.
void AttachDebugConsole() {
    if (!AllocConsole()) return;
    if (!std::freopen("CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
    if (!std::freopen("CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio(true);
    kolvane_rebind_standard_streams();
}

namespace {

int RunHost() {
    // The module finds its files beside the executable, wherever the process was started from.
    EngineProject project = ProjectInFolder(ExecutableFolder());
    project.arguments = CommandLineArgumentsUtf8();
    HostWindow window(project);
    if (!window.Open(L"Kolvane", POINT{10, 10}, SIZE{430, 900})) return 1;
    window.SetQuitWhenClosed(true);
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return 0;
        if (got == -1) return 1;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) AttachDebugConsole();
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // The window and its engine are gone when RunHost returns.
    const int exitCode = RunHost();
    if (com) CoUninitialize();
    return exitCode;
}
