/*
 * Checks an address, then hands it to a replaceable launcher or, when none is set, to the
 * desktop's URL handler. open() runs parse() first, so an address that parse() refuses reaches
 * neither of them. The instance and the launcher are shared by the whole process and used without
 * a lock.
 */
#include "widgets/link_opener.h"

#include <QDesktopServices>
#include <QQmlEngine>

#include "l10n/l10n.h"
#include "widgets/snack_host.h"

namespace {
LinkOpener::Launcher& launcher() {
    static LinkOpener::Launcher current;
    return current;
}
}  // namespace

LinkOpener* LinkOpener::instance() {
    static LinkOpener* single = new LinkOpener(nullptr);
    return single;
}

LinkOpener* LinkOpener::create(QQmlEngine*, QJSEngine*) {
    LinkOpener* single = instance();
    QQmlEngine::setObjectOwnership(single, QQmlEngine::CppOwnership);
    return single;
}

std::optional<QUrl> LinkOpener::parse(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // StrictMode makes a malformed address invalid, where the default mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) {
        if (url.host().isEmpty()) return std::nullopt;
        return url;
    }
    if (scheme == QLatin1String("mailto")) {
        // A mailto link has no host; its address is the path, so one with only a subject is
        // refused.
        if (url.path().trimmed().isEmpty()) return std::nullopt;
        return url;
    }
    return std::nullopt;
}

QString LinkOpener::failureText() {
    return pick(QStringLiteral("The link could not be opened. Please try again later."),
                QStringLiteral("Link konnte nicht geöffnet werden. Bitte versuchen Sie es später erneut."));
}

bool LinkOpener::open(const QString& address) {
    const std::optional<QUrl> url = parse(address);
    bool opened = false;
    if (url) opened = launcher() ? launcher()(*url) : QDesktopServices::openUrl(*url);
    if (!opened) showSnack(failureText());
    return opened;
}

void LinkOpener::setLauncher(Launcher next) {
    launcher() = std::move(next);
}
