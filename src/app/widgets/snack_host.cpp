#include "widgets/snack_host.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>

#include "l10n/l10n.h"
#include "utils/time_source.h"

SnackHost::SnackHost(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, [this] {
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
    present(text, undo ? std::move(undo) : [] {});
}

void SnackHost::present(const QString& text, std::function<void()> undo) {
    // The timer of a replaced message must not end this one; a fresh one also follows
    // whichever time source is current.
    delete m_timer;
    m_timer = nullptr;
    m_text = text;
    m_undo = std::move(undo);
    m_shown = true;
    ++m_serial;
    if (!m_undo) {
        m_timer = timeSource().createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &Timer::timeout, this, &SnackHost::dismiss);
        m_timer->start(kDisplayMs);
    }
    emit changed();
}

void SnackHost::triggerAction() {
    if (!m_shown || !m_undo) return;
    auto undo = std::move(m_undo);
    dismiss();
    undo();
}

void SnackHost::dismiss() {
    if (m_timer) {
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_undo = {};
    if (!m_shown) return;
    m_shown = false;
    emit changed();
}

void showSnack(const QString& text) {
    SnackHost::instance()->show(text);
}

void showUndoSnack(const QString& text, std::function<void()> undo) {
    SnackHost::instance()->showUndo(text, std::move(undo));
}
