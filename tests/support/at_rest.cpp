#include "at_rest.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QTimer>
#include <QSet>
#include <QQuickWindow>
#include <QtTest>
#include <functional>
#include <sys/resource.h>

#include "widgets/animations.h"
#include "widgets/on_screen.h"

namespace AtRest {

int framesOver(QQuickWindow* window, int realMs) {
    // Counted on this thread: the render thread's signal arrives queued.
    QObject context;
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, &context, [&frames] { ++frames; }, Qt::QueuedConnection);
    // An event loop that sleeps until something happens: a wait that polls would wake the
    // process a hundred times a second and be measured with it.
    QEventLoop loop;
    QTimer::singleShot(realMs, &loop, &QEventLoop::quit);
    loop.exec();
    return frames;
}

namespace {

QString pathOf(const QQuickItem* item) {
    QStringList names;
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (!at->objectName().isEmpty()) names.prepend(at->objectName());
    return names.join(QLatin1Char('/'));
}

// Whether some of the item lies within the window and within every view above it that
// scrolls, by the items' own geometry.
bool inView(const QQuickItem* item) {
    if (!item || !item->window()) return false;
    QRectF shown = item->mapRectToScene(QRectF(0, 0, qMax<qreal>(item->width(), 1), qMax<qreal>(item->height(), 1)));
    shown &= QRectF(QPointF(0, 0), item->window()->size());
    for (const QQuickItem* up = item->parentItem(); up && !shown.isEmpty(); up = up->parentItem())
        if (up->inherits("QQuickFlickable")) shown &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    return !shown.isEmpty();
}

void collect(QObject* object, QList<Runner>& out, QSet<QObject*>& seen) {
    // An item can be reached both as a child object and as a child item: each once.
    if (seen.contains(object)) return;
    seen.insert(object);
    QQuickItem* item = OnScreen::itemOf(object);
    const auto add = [&](const QString& what) { out.append({what, pathOf(item), OnScreen::isShown(item), inView(item)}); };
    if (auto* phase = qobject_cast<LoopPhase*>(object)) {
        if (phase->ticking()) add(QStringLiteral("LoopPhase"));
    } else if (object->inherits("QQuickAbstractAnimation") || object->inherits("QQuickBusyIndicator")) {
        if (object->property("running").toBool()) add(QString::fromLatin1(object->metaObject()->className()));
    } else if (object->inherits("QQuickProgressBar")) {
        // The style's bar animates for as long as it is visible and has no value.
        if (item->isVisible() && object->property("indeterminate").toBool()) add(QStringLiteral("QQuickProgressBar"));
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
        if (!r.seen || !r.inView) out << r.what + (r.seen ? QStringLiteral(" (out of view) at ") : QStringLiteral(" at ")) + r.path;
    return out;
}

QStringList heldOutOfView(QQuickWindow* window) {
    QStringList out;
    if (!window) return out;
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        const bool bar = item->inherits("QQuickProgressBar");
        if (!inView(item)) {
            for (const LoopPhase* phase : item->findChildren<LoopPhase*>(Qt::FindDirectChildrenOnly))
                if (phase->running()) out << QStringLiteral("LoopPhase at ") + pathOf(item);
            if (bar) out << QStringLiteral("QQuickProgressBar at ") + pathOf(item);
        }
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    QQuickItem* root = window->contentItem();
    visit(root->parentItem() ? root->parentItem() : root);
    return out;
}

QString describe(const QList<Runner>& list) {
    QStringList lines;
    for (const Runner& r : list)
        lines << r.what + (!r.seen ? QStringLiteral(" (hidden) at ") : !r.inView ? QStringLiteral(" (out of view) at ") : QStringLiteral(" (seen) at ")) + r.path;
    return lines.join(QLatin1Char('\n'));
}

double cpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

}  // namespace AtRest
