#pragma once
// The one floating message of the window. A new message replaces the shown one at once
// (messages never queue); a plain message goes after a few seconds, one with "Undo"
// stays until the user takes it or puts the message away, or the next message replaces it,
// so only the latest undo is on offer.
// An alert is the exception: nothing replaces or hides it before its time is up; a message
// that comes meanwhile waits and follows it (only the latest, as only it would have shown).
// QML shows it with SnackBar.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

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
    // Shows `text` for the display time whatever comes after it (see above). An alert that
    // comes while one shows replaces it.
    void showAlert(const QString& text);
    bool alerting() const { return m_shown && m_alert; }

    // The user took the action: the message goes and its callback runs.
    Q_INVOKABLE void triggerAction();
    // The shown message goes; while an alert shows, only the message waiting after it.
    Q_INVOKABLE void dismiss();
    // The user put the shown message away (a swipe, Escape): it goes, its undo with it. An
    // alert goes too, being seen, and the message waiting after it follows.
    Q_INVOKABLE void dismissByUser();
    // Every message goes, an alert and what waits after it too (a new start of the frame).
    void reset();

signals:
    void changed();

private:
    struct Message {
        QString text;
        std::function<void()> undo;
    };
    void present(const QString& text, std::function<void()> undo, bool alert = false);
    void display(Message message, bool alert);
    void expire();
    void hide();
    void dropTimer();

    bool m_shown = false;
    bool m_alert = false;
    QString m_text;
    std::function<void()> m_undo;
    std::optional<Message> m_waiting;
    int m_serial = 0;
    Timer* m_timer = nullptr;
};

// The one way to show a short floating message.
KOLVANE_APP_EXPORT void showSnack(const QString& text);
// A message after a destructive action, offering to undo it until replaced.
KOLVANE_APP_EXPORT void showUndoSnack(const QString& text, std::function<void()> undo);
