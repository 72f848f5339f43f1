#include "widgets/haptics.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

namespace {
QPointer<Haptics> g_instance;
}

Haptics::Haptics(QObject* parent) : QObject(parent) {}

Haptics* Haptics::instance() {
    if (!g_instance) g_instance = new Haptics(QCoreApplication::instance());
    return g_instance;
}

Haptics* Haptics::create(QQmlEngine*, QJSEngine*) {
    Haptics* haptics = instance();
    QQmlEngine::setObjectOwnership(haptics, QQmlEngine::CppOwnership);
    return haptics;
}

void Haptics::record(Kind kind) {
    // Bounded: an app left open for days must not grow a list nobody reads.
    if (m_recorded.size() >= 1000) m_recorded.removeFirst();
    m_recorded.append(kind);
    emit impulse(kind);
}
