#include "render_backend.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QTimer>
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

namespace {

// Qt Quick's software render loop draws the next frame as soon as the one before is done and
// the platform's short idle wait has passed: something that moves every frame (a loading
// sheen, the logo) could draw far more often than the display shows, work nobody sees. The
// frames keep to a beat of the screen's refresh, as a display's own would hold them: an
// update asked for before the next beat waits for it.
class FramePacer : public QObject {
public:
    explicit FramePacer(QQuickWindow* window) : QObject(window), m_window(window) {
        m_wait.setSingleShot(true);
        m_wait.setTimerType(Qt::PreciseTimer);
        connect(&m_wait, &QTimer::timeout, window, &QWindow::requestUpdate);
        window->installEventFilter(this);
        m_clock.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || event->type() != QEvent::UpdateRequest) return false;
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 left = m_beat - now;
        // Within a millisecond of the beat: drawn now, as a timer could not come closer.
        if (left > 1'000'000) {
            if (!m_wait.isActive()) m_wait.start(int(left / 1'000'000));
            return true;
        }
        m_wait.stop();
        // On the beat while frames follow each other; a frame after a pause starts a new beat.
        const qint64 period = periodNs();
        m_beat = now - m_beat < period ? m_beat + period : now + period;
        return false;
    }

private:
    qint64 periodNs() const {
        const QScreen* screen = m_window->screen();
        const qreal hz = screen ? screen->refreshRate() : 0;
        // A screen that does not say (or says something odd) refreshes 60 times a second.
        return qint64(1e9 / (hz >= 20 && hz <= 500 ? hz : 60));
    }

    QQuickWindow* m_window;
    QElapsedTimer m_clock;
    qint64 m_beat = 0;
    QTimer m_wait;
};

}  // namespace

void adaptWindow(QQuickWindow* window) {
    if (!window || !choose()) return;
    new FramePacer(window);
}

}  // namespace RenderBackend
