/*
 * Sends made-up touch events to one window and paces them by its frames. A press first lets the
 * pending layout run, a move waits for a frame afterwards, and a release returns at once. The
 * finger number ties moves and the release to their press, so a finger is pressed before it
 * slides.
 */
#include "touch_screen.h"

#include <QPointingDevice>
#include <QQuickWindow>
#include <QtTest>

#include "screenshot.h"

QPointingDevice* TouchScreen::device() {
    static QPointingDevice* const screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return screen;
}

bool TouchScreen::frame() {
    // Counted on this thread: the render thread's signal arrives queued.
    QObject context;
    int frames = 0;
    QObject::connect(m_window, &QQuickWindow::frameSwapped, &context, [&frames] { ++frames; }, Qt::QueuedConnection);
    // An idle window may draw nothing by itself, and the wait would then run its full 5 s.
    m_window->update();
    return QTest::qWaitFor([&frames] { return frames > 0; }, 5000);
}

void TouchScreen::press(QPoint at, int finger) {
    Screens::waitForLayout(m_window);
    QTest::touchEvent(m_window, device()).press(finger, at, m_window);
}

void TouchScreen::move(QPoint to, int finger) {
    QTest::touchEvent(m_window, device()).move(finger, to, m_window);
    frame();
}

void TouchScreen::release(QPoint at, int finger) { QTest::touchEvent(m_window, device()).release(finger, at, m_window); }

void TouchScreen::slide(QPoint from, QPoint by, int steps) {
    // Each target is worked out from `from`, so rounding does not add up: 10 px in 4 steps lands
    // at 3, 5, 8 and 10.
    for (int i = 1; i <= steps; ++i) move(from + by * i / steps);
    release(from + by);
}

void TouchScreen::pressTwo(QPoint a, QPoint b) {
    Screens::waitForLayout(m_window);
    QTest::touchEvent(m_window, device()).press(0, a, m_window).press(1, b, m_window);
}

void TouchScreen::moveTwo(QPoint a, QPoint b) {
    QTest::touchEvent(m_window, device()).move(0, a, m_window).move(1, b, m_window);
    frame();
}

void TouchScreen::releaseTwo(QPoint a, QPoint b) {
    QTest::touchEvent(m_window, device()).release(0, a, m_window).release(1, b, m_window);
}
