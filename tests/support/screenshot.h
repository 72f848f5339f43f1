#pragma once
// Screen tests: show real QML in a real window (under Xvfb in CI) and save what it shows
// to build/screenshots/ so that people can look at it.

#include <QImage>
#include <QString>

class QQuickWindow;

namespace Screens {

// Waits until the window is exposed and has rendered a frame after all pending changes.
bool waitForFrame(QQuickWindow* window, int timeoutMs = 5000);
// Grabs the window and writes build/screenshots/<name>.png; returns the image.
QImage save(QQuickWindow* window, const QString& name);
QString screenshotDir();
// Test data of the columns "mode" and "language": light and dark, in German and English.
void addLooks();

}  // namespace Screens
