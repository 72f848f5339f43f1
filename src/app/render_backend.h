#pragma once
// Which renderer draws the windows. Qt Quick draws the whole window on every frame through
// OpenGL, which costs next to nothing on a graphics card; where OpenGL is itself a software
// rasterizer (no GPU driver: virtual and remote desktops, a laptop without its driver, Xvfb)
// a frame of the whole window costs tens of milliseconds, and a breathing dot keeps a core
// busy. Qt Quick's own software renderer repaints only the region that changed: there the
// dot costs its own few pixels.
//
// That renderer has no shaders, misplaces nodes that an item adds to its own after its
// first frame, and in Qt 6.4 misplaces layers at a scale other than 1: what the style would
// draw that way (its ripple, its elevation) is drawn by our own Highlight and SoftShadow.

#include <QString>

#include "app_export.h"

class QQuickWindow;

namespace RenderBackend {

// Before the first window: chooses Qt Quick's software renderer where the platform's 3D API
// is itself a software rasterizer or missing (render_choice.h says how that is told without
// loading a driver). Nothing when the user chose a renderer (QT_QUICK_BACKEND,
// QSG_RHI_BACKEND). Decides once per process; true when the software renderer draws, whoever
// chose it.
KOLVANE_APP_EXPORT bool choose();

// With the software renderer, which draws a frame whenever one is asked for: the window's
// frames are held to its screen's refresh. Nothing otherwise (OpenGL waits for the display).
KOLVANE_APP_EXPORT void adaptWindow(QQuickWindow* window);

}  // namespace RenderBackend
