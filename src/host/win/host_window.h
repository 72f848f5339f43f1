#pragma once
// The top-level window that hosts the application module's view.

#include "app_entry.h"
#include "host_utils.h"
#include "win32_window.h"

class HostWindow : public Win32Window {
public:
    // How long a window waits for the engine's first frame before it shows itself anyway.
    static constexpr UINT kRevealWaitMs = 3000;

    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    static void OnFirstFrame(void* self);
    void RevealOnce();
    void ReleaseController();

    EngineProject project_;
    KolvaneViewController controller_ = nullptr;
    bool revealed_ = false;
};
