#pragma once
// Whether an item can be seen: it and every item above it are visible (a page the navigator
// has covered and a home tab that is not selected are hidden), it lies within the view of
// every list or page above it that scrolls (a row in a list's cache buffer or scrolled out
// of sight cannot be seen) and within the window, its window is shown and not minimised, and
// the application is not paused. Every looping animation, pulse, shimmer and spinner runs
// only while this holds, so that a screen at rest draws no frames. QML reads it as the
// attached property `OnScreen.shown` (`running: OnScreen.shown`, or `root.OnScreen.shown`
// from inside an animation).
//
// It is told, not polled: it follows the visibility of its item, the position, scale, turn and
// transforms of the item and of every item above it, the scrolling and the size of the
// scrolling views above it and the window's size, so a view scrolled over it or away from it,
// or a tile lifted or a button turned with it, turns it on or off then.
// A scroll frame costs each item below the view a few multiplications: one watcher per
// scrolling view tells the items below it, and each item keeps the way from itself to each
// view and to the window until something on that way moves.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app_export.h"

class QQuickItem;
class QQuickWindow;
class OnScreenWatch;

class KOLVANE_APP_EXPORT OnScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(OnScreen)
    QML_UNCREATABLE("OnScreen is an attached property")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    // Follows `item` (none: never shown).
    explicit OnScreen(QQuickItem* item, QObject* parent = nullptr);
    ~OnScreen() override;

    // The item `object` is or, for an object inside an item, the nearest item above it.
    static OnScreen* qmlAttachedProperties(QObject* object);
    static QQuickItem* itemOf(QObject* object);

    // The rule itself, for one look.
    static bool isShown(const QQuickItem* item);
    // Whether some of the item lies within the view of every scrolling view above it and
    // within its window (visibility aside).
    static bool inView(const QQuickItem* item);

    bool shown() const { return m_shown; }
    QQuickItem* item() const;

signals:
    void shownChanged();

private:
    friend class OnScreenWatch;
    struct Path;
    void followWindow(QQuickWindow* window);
    void followAncestors();
    void followTransforms(QQuickItem* item);
    void unfollowViews();
    bool seen();

private slots:
    void update();
    void moved();

private:
    QPointer<QQuickItem> m_item;
    QMetaObject::Connection m_windowConnection;
    QList<QMetaObject::Connection> m_windowSize;
    QList<QMetaObject::Connection> m_ancestors;
    std::unique_ptr<Path> m_path;
    bool m_shown = false;
};
