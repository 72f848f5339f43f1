#include "render_backend.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include "render_choice.h"

namespace RenderBackend {

bool choose() {
    static const bool software = RenderChoice::apply();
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
