#pragma once
// Readers of the realtime interface's answers: decoded JSON in, boards and notices out.
// No network, no clock, no state, so they can be fed recorded answers directly.

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <utility>

#include "app_export.h"
#include "models/departure.h"
#include "models/disruption.h"

// Station id → its board.
using StationBoards = QHash<int, StationMonitorPtr>;

namespace RealtimeParse {

// Whether an answer has the shape its reader needs: its payload in "data", and there the
// board's "monitors" (a list, or one object; null for none) and optionally "trafficInfos", or
// the notice list `list`. Anything else throws unexpectedResponse().
KOLVANE_APP_EXPORT void checkMonitorAnswer(const QJsonObject& answer);
KOLVANE_APP_EXPORT void checkNoticeAnswer(const QJsonObject& answer, QStringView list);

// One board per distinct id of `ids`, in that order (a board without lines when the answer
// has nothing for the station), all fetched at `now`. An answer of the wrong shape
// (checkMonitorAnswer), a list member that is no list or a member of the wrong JSON type where
// the board depends on it throws unexpectedResponse(); an item that lacks what it needs (a
// monitor without a station id, a departure without a time) is skipped.
KOLVANE_APP_EXPORT QList<std::pair<int, StationMonitorPtr>> monitors(const QJsonObject& answer,
                                                                     const QList<int>& ids,
                                                                     const QDateTime& now);

// The notices of a traffic-info list answer ("data"."trafficInfos"), in answer order.
KOLVANE_APP_EXPORT QList<Disruption> trafficInfos(const QJsonObject& answer);
// The notices of a news answer ("data"."pois"), in answer order.
KOLVANE_APP_EXPORT QList<Disruption> news(const QJsonObject& answer);

// A destination as shown: blanks collapsed, all-capital texts longer than three characters
// turned into capitalised words ("HÜTTELDORF" → "Hütteldorf", "KARLSPLATZ U" → "Karlsplatz U").
KOLVANE_APP_EXPORT QString _cleanTowards(const QString& text);

}  // namespace RealtimeParse
