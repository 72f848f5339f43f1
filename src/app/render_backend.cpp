#include "render_backend.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>
#include <cmath>

#include "render_choice.h"

namespace RenderBackend {

bool choose() {
    static const bool software = RenderChoice::apply();
    return software;
}

namespace {

class ElevationInSoftware : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType type) override {
        if (type != QmlFile || !url.path().endsWith(QLatin1String("/Controls/Material/impl/ElevationEffect.qml")))
            return url;
        return QUrl(QStringLiteral("qrc:/qt/qml/Kolvane/widgets/SoftwareElevation.qml"));
    }
};

// The software renderer looks up the state of a node added to the scene only at the node's
// parent, and a plain node (what a ripple keeps its highlights under) has none: the
// highlight lands at the window's corner. Inside a layer the ripple's own corner is the
// layer's, where it belongs. A ripple gets its layer once it first lights up, so that only
// those the user met hold a texture.
//
// A layer shows what lies within its item's edges. A ripple without a clip of its own
// lights up the circle through its corners, beyond its edges: up to the edges of an item
// around it that clips (a card), or all of it where an item around holds the whole circle
// (a tool button's round highlight). That item takes the layer, unless it scrolls or fills
// much of the window (a list, a page): there the ripple keeps to its own edges.
QQuickItem* layerFor(QQuickItem* ripple) {
    if (ripple->clip() || !ripple->window()) return ripple;
    const qreal w = ripple->width(), h = ripple->height(), across = std::sqrt(w * w + h * h);
    const QRectF circle(w / 2 - across / 2, h / 2 - across / 2, across, across);
    const qreal windowArea = qreal(ripple->window()->width()) * ripple->window()->height();
    for (QQuickItem* around = ripple->parentItem(); around; around = around->parentItem()) {
        const bool scrolls = around->inherits("QQuickFlickable") ||
                             (around->parentItem() && around->parentItem()->inherits("QQuickFlickable"));
        if (scrolls || around->width() * around->height() > windowArea / 4) break;
        const QRectF bounds(0, 0, around->width(), around->height());
        if (around->clip() || bounds.contains(ripple->mapRectToItem(around, circle))) return around;
    }
    return ripple;
}

void layer(QQuickItem* ripple) {
    QObject* layer = layerFor(ripple)->property("layer").value<QObject*>();
    if (layer && !layer->property("enabled").toBool()) layer->setProperty("enabled", true);
}

void layerRipples(QQuickItem* item) {
    if (!item->isVisible()) return;
    // Ripples of the style's own controls are often types of their own made in QML.
    if (item->inherits("QQuickMaterialRipple")) {
        if (item->property("active").toBool() || item->property("pressed").toBool()) layer(item);
        return;
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) layerRipples(child);
}

// A ripple lights up only through input: the pointer over its control (hover), a press, or
// the keyboard's focus. The window's items are looked through for ripples that light up in
// the frames shortly after such input (content that moves under a still pointer is hovered
// without an event of its own), not on every frame of a scroll or an animation.
class RippleLayers : public QObject {
public:
    explicit RippleLayers(QQuickWindow* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
        // Before the frame, so that a ripple that lights up in it is drawn right from the start.
        connect(window, &QQuickWindow::afterAnimating, this, &RippleLayers::beforeFrame);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && lightsUp(event->type())) m_sinceInput.start();
        return false;
    }

private:
    static constexpr qint64 kAfterInputMs = 1000;

    static bool lightsUp(QEvent::Type type) {
        switch (type) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        // The content moves under the pointer, which then hovers something else.
        case QEvent::Resize:
            return true;
        default:
            return false;
        }
    }

    void beforeFrame() {
        if (!m_sinceInput.isValid()) return;
        if (m_sinceInput.elapsed() > kAfterInputMs) {
            m_sinceInput.invalidate();
            return;
        }
        // The overlay (sheets, popups, tips) is among the content's children.
        layerRipples(m_window->contentItem());
    }

    QQuickWindow* m_window;
    QElapsedTimer m_sinceInput;
};

}  // namespace

void adaptEngine(QQmlEngine* engine) {
    if (!engine || !choose()) return;
    static ElevationInSoftware interceptor;
    engine->addUrlInterceptor(&interceptor);
}

void adaptWindow(QQuickWindow* window) {
    if (!window || !choose()) return;
    new RippleLayers(window);
}

}  // namespace RenderBackend
