/*
 * Points TZ at the zone file and has tzset() load it right away.
 */
#include "utils/local_zone.h"

#include <QFileInfo>
#include <QtGlobal>
#include <ctime>

void pinSystemTimeZone() {
    if (qEnvironmentVariableIsSet("TZ")) return;
    if (!QFileInfo::exists(QStringLiteral("/etc/localtime"))) return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}
