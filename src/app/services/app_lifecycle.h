#pragma once
// Whether the application is paused: its window is minimised or hidden, or the platform
// suspended or hid it. Merely losing focus is no pause. One per process; feeds and trackers
// follow it to stop polling while nobody can see them.

#include <QObject>
#include <QPointer>
#include <QWindow>

#include "app_export.h"

class KOLVANE_APP_EXPORT AppLifecycle : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
public:
    // The process-wide instance; follows QGuiApplication's state when there is one.
    static AppLifecycle& instance();

    bool paused() const { return m_paused; }

    // The main window's visibility (the frame watches its window; tests set it directly).
    void setWindowVisibility(QWindow::Visibility visibility);
    // Follows `window`'s visibility from now on (none: forget the window).
    void watch(QWindow* window);
    // The platform's state; QGuiApplication's changes arrive here.
    void setApplicationState(Qt::ApplicationState state);

signals:
    void pausedChanged(bool paused);
    // Sent after pausedChanged, once per transition.
    void suspended();
    void resumed();

private:
    AppLifecycle();
    void update();

    Qt::ApplicationState m_state = Qt::ApplicationActive;
    QWindow::Visibility m_visibility = QWindow::Windowed;
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_windowConnection;
    bool m_paused = false;
};
