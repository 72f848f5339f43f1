#include "at_rest.h"

#include <QQuickItem>
#include <QSet>
#include <QQuickWindow>
#include <QtTest>
#include <sys/resource.h>

#include "widgets/animations.h"
#include "widgets/on_screen.h"

namespace AtRest {

int framesOver(QQuickWindow* window, int realMs) {
    // Counted on this thread: the render thread's signal arrives queued.
    QObject context;
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, &context, [&frames] { ++frames; }, Qt::QueuedConnection);
    QTest::qWait(realMs);
    return frames;
}

namespace {

QString pathOf(const QQuickItem* item) {
    QStringList names;
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (!at->objectName().isEmpty()) names.prepend(at->objectName());
    return names.join(QLatin1Char('/'));
}

void collect(QObject* object, QList<Runner>& out, QSet<QObject*>& seen) {
    // An item can be reached both as a child object and as a child item: each once.
    if (seen.contains(object)) return;
    seen.insert(object);
    QQuickItem* item = OnScreen::itemOf(object);
    if (auto* phase = qobject_cast<LoopPhase*>(object)) {
        if (phase->ticking()) out.append({QStringLiteral("LoopPhase"), pathOf(item), OnScreen::isShown(item)});
    } else if (object->inherits("QQuickAbstractAnimation") || object->inherits("QQuickBusyIndicator")) {
        if (object->property("running").toBool())
            out.append({QString::fromLatin1(object->metaObject()->className()), pathOf(item), OnScreen::isShown(item)});
    }
    for (QObject* child : object->children()) collect(child, out, seen);
    // Items a loader or a repeater made may hang below their item only.
    if (auto* at = qobject_cast<QQuickItem*>(object))
        for (QQuickItem* child : at->childItems())
            if (child->parent() != object) collect(child, out, seen);
}

}  // namespace

QList<Runner> runners(QQuickWindow* window) {
    QList<Runner> out;
    if (!window) return out;
    // The overlay (sheets, popups) sits beside the content, under the window's root item.
    QQuickItem* root = window->contentItem();
    QSet<QObject*> seen;
    collect(root->parentItem() ? root->parentItem() : root, out, seen);
    return out;
}

QStringList hiddenRunners(QQuickWindow* window) {
    QStringList out;
    for (const Runner& r : runners(window))
        if (!r.seen) out << r.what + QStringLiteral(" at ") + r.path;
    return out;
}

QString describe(const QList<Runner>& list) {
    QStringList lines;
    for (const Runner& r : list) lines << r.what + (r.seen ? QStringLiteral(" (seen) at ") : QStringLiteral(" (hidden) at ")) + r.path;
    return lines.join(QLatin1Char('\n'));
}

double cpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

}  // namespace AtRest
