/*
 * Turns requests for other screens into signals, for C++ and QML callers through one shared
 * object. A request that fails its check returns before anything is counted or emitted. Otherwise
 * the count rises first, then opening, the screen's own signal and requested go out in that order.
 */
#include "widgets/navigator.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>

Navigator::Navigator(QObject* parent) : QObject(parent) {}

Navigator* Navigator::instance() {
    // Made on the first call and owned by the application object of that moment, which should
    // therefore exist already.
    static Navigator* navigator = new Navigator(QCoreApplication::instance());
    return navigator;
}

Navigator* Navigator::create(QQmlEngine*, QJSEngine*) {
    Navigator* navigator = instance();
    // Keeps the QML engine from deleting an object that C++ callers share.
    QJSEngine::setObjectOwnership(navigator, QJSEngine::CppOwnership);
    return navigator;
}

void Navigator::openStation(const Station& station) {
    if (station.diva <= 0) return;
    ++m_requests;
    emit opening();
    emit stationRequested(station);
    emit requested();
}

void Navigator::openLine(const QString& line, const QString& towards, std::optional<int> highlightDiva) {
    if (line.trimmed().isEmpty()) return;
    ++m_requests;
    emit opening();
    emit lineRequested(line, towards, highlightDiva && *highlightDiva > 0 ? *highlightDiva : 0);
    emit requested();
}

void Navigator::openLine(const QString& line, const QString& towards, const QVariant& highlightDiva) {
    bool ok = false;
    // Text that is no number leaves ok false, as undefined and null do, and then nothing is
    // highlighted.
    const int diva = highlightDiva.isValid() && !highlightDiva.isNull() ? highlightDiva.toInt(&ok) : 0;
    openLine(line, towards, ok ? std::optional(diva) : std::nullopt);
}

void Navigator::openJourney(int diva, const QString& line, const QDateTime& planned, const QString& towards,
                            const QDateTime& real) {
    // The sixth argument picks the longer overload; without it this would call itself.
    openJourney(diva, line, planned, towards, real, std::nullopt);
}

void Navigator::openJourney(int diva, const QString& line, const QDateTime& planned, const QString& towards,
                            const QDateTime& real, std::optional<int> destinationDiva,
                            const std::optional<QString>& then, const std::optional<Journey>& fallback) {
    if (diva <= 0 || line.isEmpty() || !planned.isValid()) return;
    QVariantMap extras;
    if (destinationDiva && *destinationDiva > 0) extras.insert(QStringLiteral("destinationDiva"), *destinationDiva);
    if (then) extras.insert(QStringLiteral("then"), *then);
    if (fallback) extras.insert(QStringLiteral("fallback"), QVariant::fromValue(*fallback));
    ++m_requests;
    emit opening();
    // Set only after opening, so a journey requested from a slot of that signal cannot clear these
    // extras. They are emptied right after the emit, so receivers must read them during the call.
    m_journeyExtras = extras;
    emit journeyRequested(diva, line, planned, towards, real);
    m_journeyExtras.clear();
    emit requested();
}
