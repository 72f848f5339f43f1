/*
 * Folds two inputs, the watched window's visibility and the platform's application state, into one
 * paused flag. The setters store their input and call update(), which weighs both and emits only
 * when the flag flips. Either input alone can pause; both must be clear to resume.
 */
#include "services/app_lifecycle.h"

#include <QGuiApplication>

AppLifecycle& AppLifecycle::instance() {
    static AppLifecycle* lifecycle = new AppLifecycle();  // lives as long as the process
    return *lifecycle;
}

AppLifecycle::AppLifecycle() {
    // Without a QGuiApplication at the first instance() call, nothing is connected and the state
    // stays active until set by hand.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_state = QGuiApplication::applicationState();
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setApplicationState(state); });
        update();
    }
}

void AppLifecycle::setWindowVisibility(QWindow::Visibility visibility) {
    m_visibility = visibility;
    update();
}

void AppLifecycle::watch(QWindow* window) {
    disconnect(m_windowConnection);
    m_window = window;
    if (!window) {
        setWindowVisibility(QWindow::Windowed);
        return;
    }
    m_windowConnection = connect(window, &QWindow::visibilityChanged, this,
                                 [this](QWindow::Visibility v) { setWindowVisibility(v); });
    // A closed window's last state must not keep the application paused.
    connect(window, &QObject::destroyed, this, [this, window] {
        // The QPointer is already null when destroyed() arrives; a newer watched window keeps its
        // own state.
        if (m_window == nullptr || m_window == window) setWindowVisibility(QWindow::Windowed);
    });
    setWindowVisibility(window->visibility());
}

void AppLifecycle::setApplicationState(Qt::ApplicationState state) {
    m_state = state;
    update();
}

void AppLifecycle::update() {
    const bool windowGone = m_visibility == QWindow::Minimized || m_visibility == QWindow::Hidden;
    const bool platformPaused = m_state == Qt::ApplicationSuspended || m_state == Qt::ApplicationHidden;
    const bool paused = windowGone || platformPaused;
    // Going from Minimized to Hidden keeps the flag true, so no second suspended() goes out.
    if (paused == m_paused) return;
    m_paused = paused;
    emit pausedChanged(paused);
    if (paused)
        emit suspended();
    else
        emit resumed();
}
