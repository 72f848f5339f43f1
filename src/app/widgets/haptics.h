#pragma once
// Haptic feedback. Desktops have no vibration motor, so the calls do nothing but are
// recorded: tests check which impulses a screen asked for, and in which order.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class QQmlEngine;
class QJSEngine;

class KOLVANE_APP_EXPORT Haptics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum class Kind { SelectionClick, MediumImpact, HeavyImpact };
    Q_ENUM(Kind)

    // No default constructor: Qt 6.4 would use it for QML instead of create().
    explicit Haptics(QObject* parent);
    static Haptics* instance();
    static Haptics* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE void selectionClick() { record(Kind::SelectionClick); }
    Q_INVOKABLE void mediumImpact() { record(Kind::MediumImpact); }
    Q_INVOKABLE void heavyImpact() { record(Kind::HeavyImpact); }

    // Every impulse asked for since the last clear, oldest first.
    const QList<Kind>& recorded() const { return m_recorded; }
    void clearRecorded() { m_recorded.clear(); }

signals:
    void impulse(Haptics::Kind kind);

private:
    void record(Kind kind);
    QList<Kind> m_recorded;
};
