#pragma once
// Which renderer draws, decided from what the platform says of itself, without an OpenGL
// context: making one loads the driver (Mesa with LLVM under Xvfb), which costs tens of
// milliseconds at every start and stays mapped in a process that then never draws with it.
// decide() is the rule, a pure function of what gather() reads.

#include <QString>
#include <optional>

#include "app_export.h"
#include "display_adapter.h"

namespace RenderChoice {

// What an X server offers for OpenGL, from its extension list.
struct XServer {
    // Reached through a local socket: direct rendering is possible only there; a remote
    // display's OpenGL is drawn by Mesa in software on this side.
    bool local = true;
    bool glx = false;
    // Direct rendering on a GPU through Mesa's drivers (Xorg, Xwayland with glamor). Servers
    // without a GPU (Xvfb, Xvnc, Xorg on a framebuffer) offer neither.
    bool dri3 = false;
    bool dri2 = false;
    // NVIDIA's own driver brings its own GLX, and neither of the two above.
    bool nvidiaGlx = false;
};

struct Inputs {
    QString platform;  // QGuiApplication::platformName()
    // The user's own choice, which stays: Qt Quick's backend as Qt reads it (the code's request,
    // --device=, QMLSCENE_DEVICE, QT_QUICK_BACKEND) and QSG_RHI_BACKEND.
    QString quickBackend;
    QString rhiBackend;
    // Mesa's own switches (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER) and Qt's OpenGL on X
    // (QT_XCB_GL_INTEGRATION; "none": no OpenGL at all).
    QString mesaAlwaysSoftware;
    QString galliumDriver;
    QString xcbGlIntegration;
    // On X; none when the server could not be asked.
    std::optional<XServer> x;
    // On Wayland: a GPU device (a DRM render node, or NVIDIA's own).
    bool gpuDevice = false;
    // On Windows: the adapter Direct 3D 11 would draw on; none when DXGI lists none.
    std::optional<DisplayAdapter> adapter;
};

struct Choice {
    bool askSoftware = false;    // Qt Quick's software renderer is to be asked for
    bool softwareDraws = false;  // the software renderer then draws (as Qt Quick 6.4 picks)
    const char* why = "";        // for the log
};

KOLVANE_APP_EXPORT Choice decide(const Inputs& inputs);

// This process's inputs, asking only what its platform needs (the X server, one round trip;
// /dev on Wayland; DXGI on Windows). After the application object, before the first window.
KOLVANE_APP_EXPORT Inputs gather();

// This process's choice made: gathers, decides, asks Qt Quick for its software renderer if
// so decided and says why in the log (category kolvane.renderer). True when the software
// renderer draws. Before the first window, once (RenderBackend::choose() keeps the answer).
KOLVANE_APP_EXPORT bool apply();

}  // namespace RenderChoice
