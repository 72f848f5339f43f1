#pragma once
// Touches as a finger makes them, on a touch screen registered for the test. Qt Quick holds
// a touch's moves back until the next frame, so each move here waits for that frame: every
// move arrives at its own time, as a finger's do. A finger goes down only once the window's
// pending layout has run (Screens::waitForLayout), onto what the next frame shows; a point
// worked out from an item before that is stale, so aim through AppDriver where it matters.

#include <QPoint>

class QPointingDevice;
class QQuickWindow;

class TouchScreen {
public:
    explicit TouchScreen(QQuickWindow* window) : m_window(window) {}

    // The one touch screen of the process, registered on first use.
    static QPointingDevice* device();

    void press(QPoint at, int finger = 0);
    void move(QPoint to, int finger = 0);
    void release(QPoint at, int finger = 0);
    // With the finger down at `from`: `steps` moves evenly to `from + by`, then let go there.
    void slide(QPoint from, QPoint by, int steps);
    // Both fingers move at once, or go down or up at once.
    void pressTwo(QPoint a, QPoint b);
    void moveTwo(QPoint a, QPoint b);
    void releaseTwo(QPoint a, QPoint b);

private:
    // Until a frame after the last touch has been drawn; false when none came.
    bool frame();
    QQuickWindow* m_window;
};
