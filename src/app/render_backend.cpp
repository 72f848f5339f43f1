#include "render_backend.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>

namespace RenderBackend {

bool isSoftwareRasterizer(const QString& renderer) {
    // Mesa's rasterizers ("llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", the classic
    // "Software Rasterizer" and "swrast"), Windows' own OpenGL without a driver, and Mesa
    // on Windows' software Direct 3D (WSL).
    static const QStringList kSoftware{QStringLiteral("llvmpipe"), QStringLiteral("softpipe"),
                                       QStringLiteral("software rasterizer"), QStringLiteral("swrast"),
                                       QStringLiteral("gdi generic"), QStringLiteral("basic render driver")};
    const QString name = renderer.toLower();
    for (const QString& software : kSoftware)
        if (name.contains(software)) return true;
    return false;
}

QString openGlRenderer() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

bool choose() {
    static const bool software = [] {
        const auto chosen = [] { return QQuickWindow::sceneGraphBackend() == QLatin1String("software"); };
        if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
            return chosen();
        if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return chosen();
        if (!isSoftwareRasterizer(openGlRenderer())) return false;
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    return software;
}

void adaptWindow(QQuickWindow*) {}

}  // namespace RenderBackend
