#include "widgets/on_screen.h"

#include <QQuickItem>
#include <QQuickWindow>

#include "services/app_lifecycle.h"

OnScreen::OnScreen(QQuickItem* item, QObject* parent) : QObject(parent), m_item(item) {
    connect(&AppLifecycle::instance(), &AppLifecycle::pausedChanged, this, &OnScreen::update);
    if (item) {
        // Emitted for every item below one whose visibility changed, not only for the item itself.
        connect(item, &QQuickItem::visibleChanged, this, &OnScreen::update);
        connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
            followWindow(window);
            update();
        });
        connect(item, &QObject::destroyed, this, &OnScreen::update);
        followWindow(item->window());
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

bool OnScreen::isShown(const QQuickItem* item) {
    if (!item || !item->isVisible()) return false;  // isVisible: the item and all above it
    const QQuickWindow* window = item->window();
    if (!window || !window->isVisible() || window->visibility() == QWindow::Minimized) return false;
    return !AppLifecycle::instance().paused();
}

QQuickItem* OnScreen::item() const { return m_item.data(); }

void OnScreen::followWindow(QQuickWindow* window) {
    disconnect(m_windowConnection);
    if (window) m_windowConnection = connect(window, &QWindow::visibilityChanged, this, &OnScreen::update);
}

void OnScreen::update() {
    const bool shown = isShown(m_item.data());
    if (shown == m_shown) return;
    m_shown = shown;
    emit shownChanged();
}
