#include "screenshot.h"

#include <QDir>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

namespace Screens {

QString screenshotDir() {
    return QStringLiteral(KOLVANE_SCREENSHOT_DIR);
}

void addLooks() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("language");
    QTest::newRow("light de") << "light" << "de";
    QTest::newRow("dark de") << "dark" << "de";
    QTest::newRow("light en") << "light" << "en";
    QTest::newRow("dark en") << "dark" << "en";
}

bool waitForFrame(QQuickWindow* window, int timeoutMs) {
    if (!QTest::qWaitForWindowExposed(window, timeoutMs)) return false;
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    if (!swapped.wait(timeoutMs)) return false;
    // Let bindings and animations triggered by that frame settle into one more frame.
    QTest::qWait(50);
    window->update();
    swapped.wait(500);
    return true;
}

QImage save(QQuickWindow* window, const QString& name) {
    waitForFrame(window);
    const QImage image = window->grabWindow();
    QDir().mkpath(screenshotDir());
    image.save(QDir(screenshotDir()).filePath(name + QStringLiteral(".png")));
    return image;
}

}  // namespace Screens
