#pragma once
// Which renderer draws the windows. Qt Quick draws the whole window on every frame through
// OpenGL, which costs next to nothing on a graphics card; where OpenGL is itself a software
// rasterizer (no GPU driver: virtual and remote desktops, a laptop without its driver, Xvfb)
// a frame of the whole window costs tens of milliseconds, and a breathing dot keeps a core
// busy. Qt Quick's own software renderer repaints only the region that changed: there the
// dot costs its own few pixels.
//
// That renderer has no shaders and, in Qt 6.4, misplaces nodes that an item adds to its
// own after its first frame; adaptEngine() and adaptWindow() draw what it would get wrong in
// a way it gets right.

#include <QString>

#include "app_export.h"

class QQmlEngine;
class QQuickWindow;

namespace RenderBackend {

// Before the first window: chooses Qt Quick's software renderer where the platform's 3D API
// is itself a software rasterizer or missing (render_choice.h says how that is told without
// loading a driver). Nothing when the user chose a renderer (QT_QUICK_BACKEND,
// QSG_RHI_BACKEND). Decides once per process; true when the software renderer draws, whoever
// chose it.
KOLVANE_APP_EXPORT bool choose();

// With the software renderer, before `engine` compiles the style's controls: their elevation
// effect (a shader, which would drop a button's face and a switch's knob) becomes
// SoftwareElevation. Nothing otherwise.
KOLVANE_APP_EXPORT void adaptEngine(QQmlEngine* engine);

// With the software renderer: every Material ripple shown in `window` is drawn through a
// layer of its own as it first lights up, so that its hover and press highlights stay on
// their control instead of the window's corner. The window's items are looked through only
// in the frames just after input, never on the frames of a scroll or an animation alone.
// Nothing otherwise.
KOLVANE_APP_EXPORT void adaptWindow(QQuickWindow* window);

}  // namespace RenderBackend
