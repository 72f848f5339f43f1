#pragma once
// Whether an item can be seen: it and every item above it are visible (a page the navigator
// has covered and a home tab that is not selected are hidden), its window is shown and not
// minimised, and the application is not paused. Every looping animation, pulse, shimmer and
// spinner runs only while this holds, so that a screen at rest draws no frames. QML reads it
// as the attached property `OnScreen.shown` (`running: OnScreen.shown`, or
// `root.OnScreen.shown` from inside an animation).

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class QQuickItem;
class QQuickWindow;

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

    bool shown() const { return m_shown; }
    QQuickItem* item() const;

signals:
    void shownChanged();

private:
    void followWindow(QQuickWindow* window);
    void update();

    QPointer<QQuickItem> m_item;
    QMetaObject::Connection m_windowConnection;
    bool m_shown = false;
};
