/*
 * Picks a countdown's wording from the whole minutes left, testing the largest range first so that
 * later tests need only a lower bound.
 */
#include "widgets/line_countdown.h"

#include "l10n/l10n.h"
#include "utils/format.h"

QString lineCountdownLabel(const QDateTime& time, const QDateTime& now, bool atStop) {
    const int minutes = minutesUntil(time, now);
    if (minutes >= 60) return hm(time);
    if (minutes >= 1) return QString::number(minutes) + QStringLiteral(" min");
    if (atStop) return pick(QStringLiteral("now"), QStringLiteral("jetzt"));
    return QStringLiteral("< 1 min");
}
