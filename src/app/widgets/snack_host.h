#pragma once
// The one floating message of the window. A new message replaces the shown one at once
// (messages never queue); a plain message goes after a few seconds, one with "Undo"
// stays until the next message replaces it, so only the latest undo is on offer.
// QML shows it with SnackBar.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "app_export.h"

class QQmlEngine;
class QJSEngine;
class Timer;

class KOLVANE_APP_EXPORT SnackHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // Empty when the message has no action.
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    // Counts messages, so a view can tell a replacement from an unchanged message.
    Q_PROPERTY(int serial READ serial NOTIFY changed)
public:
    static constexpr qint64 kDisplayMs = 4000;

    // No default constructor: Qt 6.4 would use it for QML instead of create().
    explicit SnackHost(QObject* parent);
    ~SnackHost() override;

    static SnackHost* instance();
    static SnackHost* create(QQmlEngine*, QJSEngine*);

    bool shown() const { return m_shown; }
    QString text() const { return m_text; }
    QString actionLabel() const;
    int serial() const { return m_serial; }

    Q_INVOKABLE void show(const QString& text);
    // Shows `text` with "Undo"; `undo` runs at most once, when the user takes it.
    void showUndo(const QString& text, std::function<void()> undo);

    // The user took the action: the message goes and its callback runs.
    Q_INVOKABLE void triggerAction();
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    void present(const QString& text, std::function<void()> undo);

    bool m_shown = false;
    QString m_text;
    std::function<void()> m_undo;
    int m_serial = 0;
    Timer* m_timer = nullptr;
};

// The one way to show a short floating message.
KOLVANE_APP_EXPORT void showSnack(const QString& text);
// A message after a destructive action, offering to undo it until replaced.
KOLVANE_APP_EXPORT void showUndoSnack(const QString& text, std::function<void()> undo);
