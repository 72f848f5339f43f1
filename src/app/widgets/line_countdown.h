#pragma once
// The countdown of a stop's next arrival, shared by the line screen's and the ride
// screen's stop rows, so both count the same way.

#include <QDateTime>
#include <QString>

#include "app_export.h"

// "HH:mm" from 60 minutes on, "12 min" below, and under a minute "now" / "jetzt" while a
// vehicle is at the stop, else "< 1 min". A time already past counts as under a minute.
KOLVANE_APP_EXPORT QString lineCountdownLabel(const QDateTime& time, const QDateTime& now, bool atStop);
