/*
 * Shows one short message at a time, either timed or with an undo action. All requests pass
 * through present(), which lets an alert hold back ordinary messages, and display(), which
 * replaces what is shown. Expiry, dismissal and the action end in hide() or in the message that
 * waited behind an alert.
 */
#include "widgets/snack_host.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>

#include "l10n/l10n.h"
#include "utils/time_source.h"

SnackHost::SnackHost(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, [this] {
        // The undo label is the only text picked here by language; the message itself stays as it
        // was given.
        if (m_shown && m_undo) emit changed();
    });
}

SnackHost::~SnackHost() = default;

SnackHost* SnackHost::instance() {
    static SnackHost* host = new SnackHost(QCoreApplication::instance());
    return host;
}

SnackHost* SnackHost::create(QQmlEngine*, QJSEngine*) {
    SnackHost* host = instance();
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

QString SnackHost::actionLabel() const {
    return m_undo ? pick(QStringLiteral("Undo"), QStringLiteral("Rückgängig")) : QString();
}

void SnackHost::show(const QString& text) {
    present(text, {});
}

void SnackHost::showUndo(const QString& text, std::function<void()> undo) {
    // An empty function becomes one that does nothing, because a set m_undo is what gives the
    // message its button and spares it the timer.
    present(text, undo ? std::move(undo) : [] {});
}

void SnackHost::showAlert(const QString& text) {
    present(text, {}, true);
}

void SnackHost::present(const QString& text, std::function<void()> undo, bool alert) {
    if (alerting() && !alert) {
        // There is one waiting place, so a later message replaces an earlier one. A new alert does
        // not wait and leaves the waiting message in place.
        m_waiting = Message{text, std::move(undo)};
        return;
    }
    display(Message{text, std::move(undo)}, alert);
}

void SnackHost::display(Message message, bool alert) {
    // The timer of a replaced message must not end this one; a fresh one also follows
    // whichever time source is current.
    dropTimer();
    m_text = std::move(message.text);
    m_undo = std::move(message.undo);
    m_alert = alert;
    m_shown = true;
    ++m_serial;
    // A message with undo gets no timer and stays until it is used, dismissed or replaced.
    if (!m_undo) {
        m_timer = timeSource().createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &Timer::timeout, this, &SnackHost::expire);
        m_timer->start(kDisplayMs);
    }
    emit changed();
}

void SnackHost::expire() {
    if (m_alert && m_waiting) {
        Message next = std::move(*m_waiting);
        m_waiting.reset();
        display(std::move(next), false);
        return;
    }
    hide();
}

void SnackHost::triggerAction() {
    if (!m_shown || !m_undo) return;
    // Taken out before hide(), which clears m_undo, and run after it, so that a message shown by
    // the undo is not hidden again.
    auto undo = std::move(m_undo);
    hide();
    undo();
}

void SnackHost::dismiss() {
    if (alerting()) {
        // The alert itself stays up; only the message behind it is given up.
        m_waiting.reset();
        return;
    }
    hide();
}

void SnackHost::dismissByUser() {
    // As if its time were up: after an alert, what waited behind it follows.
    if (m_shown) expire();
}

void SnackHost::reset() {
    m_waiting.reset();
    hide();
}

void SnackHost::hide() {
    dropTimer();
    m_undo = {};
    m_alert = false;
    if (!m_shown) return;
    m_shown = false;
    emit changed();
}

void SnackHost::dropTimer() {
    if (!m_timer) return;
    // Later, not now: it may be the timer whose timeout runs this.
    m_timer->disconnect(this);
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
}

void showSnack(const QString& text) {
    SnackHost::instance()->show(text);
}

void showUndoSnack(const QString& text, std::function<void()> undo) {
    SnackHost::instance()->showUndo(text, std::move(undo));
}
