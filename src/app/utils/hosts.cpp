/*
 * Settles which base URLs the realtime, routing and tile requests use. A getter names its
 * environment variable and default, fromEnvironment reads the variable, and a check accepts or
 * refuses the value. Checks signal refusal by an empty string, and checkedTileTemplate adds its
 * placeholder test in front of checkedBase. Nothing is cached, so the environment is read again on
 * each call.
 */
#include "utils/hosts.h"

#include <QHostAddress>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHosts, "kolvane.hosts")

namespace Hosts {

namespace {

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QString trimmed(QString value) {
    while (value.endsWith(QLatin1Char('/'))) value.chop(1);
    return value;
}

}  // namespace

QString checkedBase(const QString& value, QString* why) {
    // Placeholders of a tile template are not valid in a host, so check a filled copy.
    QString probe = value;
    probe.replace(QLatin1String("{z}"), QLatin1String("0"))
        .replace(QLatin1String("{x}"), QLatin1String("0"))
        .replace(QLatin1String("{y}"), QLatin1String("0"));
    const QUrl url(probe, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        if (why) *why = QStringLiteral("not a valid URL");
        return {};
    }
    if (!url.userInfo().isEmpty()) {
        if (why) *why = QStringLiteral("credentials in the URL are not accepted");
        return {};
    }
    const QString scheme = url.scheme().toLower();
    // Returns `value` and not `probe`, so that the placeholders of a tile template survive the
    // check.
    if (scheme == QLatin1String("https")) return trimmed(value);
    if (scheme == QLatin1String("http") && isLoopback(url.host())) return trimmed(value);
    if (why) {
        *why = scheme == QLatin1String("http")
                   ? QStringLiteral("plain http is only accepted for loopback addresses")
                   : QStringLiteral("only https is accepted");
    }
    return {};
}

QString checkedTileTemplate(const QString& value, QString* why) {
    for (const auto* placeholder : {"{z}", "{y}", "{x}"}) {
        if (!value.contains(QLatin1String(placeholder))) {
            if (why) *why = QStringLiteral("a tile template needs {z}, {y} and {x}");
            return {};
        }
    }
    return checkedBase(value, why);
}

QByteArray tileUserAgent() {
    return QByteArray(kMapComponentName) + " (" + kAppId + ")";
}

QString fromEnvironment(const char* envName, const QString& fallback,
                        QString (*check)(const QString&, QString*)) {
    // A variable that is unset, empty or blank gives the fallback without a warning; only a
    // refused value is logged.
    const QString value = qEnvironmentVariable(envName).trimmed();
    if (value.isEmpty()) return fallback;
    QString why;
    const QString checked = check(value, &why);
    if (checked.isEmpty()) {
        // The message holds the variable's name, the reason and the fallback, but not the refused
        // value. The fallback itself does not pass through `check`.
        qCWarning(lcHosts).noquote() << envName << "refused (" + why + "); using" << fallback;
        return fallback;
    }
    return checked;
}

QString realtimeBase() {
    return fromEnvironment("KOLVANE_REALTIME_URL", QString::fromLatin1(kDefaultOperatorBase));
}

QString routingBase() {
    return fromEnvironment("KOLVANE_ROUTING_URL", QString::fromLatin1(kDefaultOperatorBase));
}

QString tileTemplate() {
    return fromEnvironment("KOLVANE_TILE_URL", QString::fromLatin1(kDefaultTileTemplate), checkedTileTemplate);
}

}  // namespace Hosts
