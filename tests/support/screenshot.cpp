#include "screenshot.h"

#include <QDir>
#include <QFontInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <cstdio>
#include <functional>

#include "theme.h"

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

void failOnQmlWarnings() {
    // The engine's warnings name their file first.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(qrc|file):/")));
}

bool waitForFrame(QQuickWindow* window, int timeoutMs) {
    if (!QTest::qWaitForWindowExposed(window, timeoutMs)) return false;
    // The frames are counted on this thread. The render thread's signal arrives queued: a spy
    // would be called on that thread, and a frame swapped while the spy goes out of scope
    // called into a destroyed object.
    QObject context;
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, &context, [&frames] { ++frames; }, Qt::QueuedConnection);
    window->update();
    if (!QTest::qWaitFor([&frames] { return frames > 0; }, timeoutMs)) return false;
    // Let bindings and animations triggered by that frame settle into one more frame.
    QTest::qWait(50);
    const int seen = frames;
    window->update();
    QTest::qWaitFor([&frames, seen] { return frames > seen; }, 500);
    return true;
}

QImage save(QQuickWindow* window, const QString& name) {
    waitForFrame(window);
    const QImage image = window->grabWindow();
    QDir().mkpath(screenshotDir());
    image.save(QDir(screenshotDir()).filePath(name + QStringLiteral(".png")));
    const QStringList faults = textFaults(window);
    if (faults.isEmpty()) return image;
    for (const QString& text : faults) std::fprintf(stderr, "%s: not as written: %s\n", qPrintable(name), qPrintable(text));
    return {};
}

QStringList textFaults(QQuickWindow* window) {
    QStringList out;
    const QStringList own{Theme::textFamily(), Theme::iconFamily()};
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        const bool text = item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
        const QString shown = text ? item->property("text").toString() : QString();
        if (!shown.trimmed().isEmpty()) {
            const QFont font = item->property("font").value<QFont>();
            const QString family = QFontInfo(font).family();
            if (!own.contains(family)) out.append(QStringLiteral("%1 (%2)").arg(shown.left(40), family));
            if (font.capitalization() != QFont::MixedCase) out.append(QStringLiteral("%1 (case)").arg(shown.left(40)));
        }
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    if (window && window->contentItem()) visit(window->contentItem());
    return out;
}

}  // namespace Screens
