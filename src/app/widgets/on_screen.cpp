#include "widgets/on_screen.h"

#include <QQuickItem>
#include <QQuickWindow>

#include "services/app_lifecycle.h"

namespace {

bool scrolls(const QQuickItem* item) { return item->inherits("QQuickFlickable"); }

}  // namespace

OnScreen::OnScreen(QQuickItem* item, QObject* parent) : QObject(parent), m_item(item) {
    connect(&AppLifecycle::instance(), &AppLifecycle::pausedChanged, this, &OnScreen::update);
    if (item) {
        // Emitted for every item below one whose visibility changed, not only for the item itself.
        connect(item, &QQuickItem::visibleChanged, this, &OnScreen::update);
        connect(item, &QQuickItem::widthChanged, this, &OnScreen::update);
        connect(item, &QQuickItem::heightChanged, this, &OnScreen::update);
        connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
            followWindow(window);
            update();
        });
        connect(item, &QObject::destroyed, this, &OnScreen::update);
        followWindow(item->window());
        followAncestors();
    }
    m_shown = isShown(item);
}

OnScreen::~OnScreen() = default;

QQuickItem* OnScreen::itemOf(QObject* object) {
    for (QObject* at = object; at; at = at->parent())
        if (auto* item = qobject_cast<QQuickItem*>(at)) return item;
    return nullptr;
}

OnScreen* OnScreen::qmlAttachedProperties(QObject* object) {
    return new OnScreen(itemOf(object), object);
}

bool OnScreen::inView(const QQuickItem* item) {
    if (!item) return false;
    // A point-sized item (a pulse before its content is laid out) still has a place.
    QRectF shown(0, 0, qMax<qreal>(item->width(), 1), qMax<qreal>(item->height(), 1));
    const QQuickItem* from = item;
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!scrolls(up)) continue;
        shown = from->mapRectToItem(up, shown) & QRectF(0, 0, up->width(), up->height());
        if (shown.isEmpty()) return false;
        from = up;
    }
    const QQuickWindow* window = item->window();
    if (!window) return false;
    return !(from->mapRectToScene(shown) & QRectF(0, 0, window->width(), window->height())).isEmpty();
}

bool OnScreen::isShown(const QQuickItem* item) {
    if (!item || !item->isVisible()) return false;  // isVisible: the item and all above it
    const QQuickWindow* window = item->window();
    if (!window || !window->isVisible() || window->visibility() == QWindow::Minimized) return false;
    if (AppLifecycle::instance().paused()) return false;
    return inView(item);
}

QQuickItem* OnScreen::item() const { return m_item.data(); }

void OnScreen::followWindow(QQuickWindow* window) {
    disconnect(m_windowConnection);
    for (const QMetaObject::Connection& c : std::as_const(m_windowSize)) disconnect(c);
    m_windowSize.clear();
    if (!window) return;
    m_windowConnection = connect(window, &QWindow::visibilityChanged, this, &OnScreen::update);
    m_windowSize << connect(window, &QWindow::widthChanged, this, &OnScreen::update)
                 << connect(window, &QWindow::heightChanged, this, &OnScreen::update);
}

// Where the item lies changes with its own place and every place above it, and with the
// scrolling and size of the views above it. A new parent anywhere above starts over.
void OnScreen::followAncestors() {
    for (const QMetaObject::Connection& c : std::as_const(m_ancestors)) disconnect(c);
    m_ancestors.clear();
    for (QQuickItem* at = m_item.data(); at; at = at->parentItem()) {
        const auto refollow = [this] {
            followAncestors();
            update();
        };
        m_ancestors << connect(at, &QQuickItem::parentChanged, this, refollow);
        const QQuickItem* parent = at->parentItem();
        // A view's content moves as it scrolls; its scrolling is followed below.
        const bool content = parent && scrolls(parent) && parent->property("contentItem").value<QQuickItem*>() == at;
        if (!content) {
            m_ancestors << connect(at, &QQuickItem::xChanged, this, &OnScreen::update)
                        << connect(at, &QQuickItem::yChanged, this, &OnScreen::update);
        }
        if (at != m_item && scrolls(at)) {
            m_ancestors << connect(at, SIGNAL(contentXChanged()), this, SLOT(update()))
                        << connect(at, SIGNAL(contentYChanged()), this, SLOT(update()))
                        << connect(at, &QQuickItem::widthChanged, this, &OnScreen::update)
                        << connect(at, &QQuickItem::heightChanged, this, &OnScreen::update);
        }
    }
}

void OnScreen::update() {
    const bool shown = isShown(m_item.data());
    if (shown == m_shown) return;
    m_shown = shown;
    emit shownChanged();
}
