#pragma once
// Screen tests: show real QML in a real window (under Xvfb in CI) and save what it shows
// to build/screenshots/ so that people can look at it.

#include <QImage>
#include <QString>
#include <QStringList>

class QQuickWindow;

namespace Screens {

// Waits until the window is exposed and has rendered a frame after all pending changes.
bool waitForFrame(QQuickWindow* window, int timeoutMs = 5000);
// Grabs the window and writes build/screenshots/<name>.png; returns the image, or a null
// image (after saving, and saying which) when a visible text is not drawn as written
// (textFaults).
QImage save(QQuickWindow* window, const QString& name);
// The visible texts of the window, its popups included, that are not drawn as written: in a
// family other than the application's text family or its icon font ("text (family)"), or
// with their letters' case changed by the font, as the style does on buttons ("text (case)").
QStringList textFaults(QQuickWindow* window);
QString screenshotDir();
// Test data of the columns "mode" and "language": light and dark, in German and English.
void addLooks();
// Fails the running test function at every warning the QML engine logs (a script error, a
// binding loop, an image that cannot be opened): a screen must show without any. Call it
// inside the test function, before the QML loads; it holds until the function ends.
void failOnQmlWarnings();

}  // namespace Screens
