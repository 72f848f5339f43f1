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

// One board per distinct id of `ids`, in that order (a board without lines when the answer
// has nothing for the station), all fetched at `now`. An answer of the wrong shape throws
// unexpectedResponse(): no payload in "data", no "monitors" there (null for none), a list
// member that is no list, monitors or notices listed of which none can be read, or a member of
// the wrong JSON type where the board depends on it. An item that lacks what it needs (a
// monitor without a station id, a departure without a time) is skipped.
KOLVANE_APP_EXPORT QList<std::pair<int, StationMonitorPtr>> monitors(const QJsonObject& answer,
                                                                     const QList<int>& ids,
                                                                     const QDateTime& now);

// The notices of a traffic-info list answer ("data"."trafficInfos"), in answer order. No
// payload, a list that is no list, one whose elements are none of them objects, or a notice
// member of the wrong type throws unexpectedResponse().
KOLVANE_APP_EXPORT QList<Disruption> trafficInfos(const QJsonObject& answer);
// The notices of a news answer ("data"."pois"), in answer order; fails as trafficInfos does.
KOLVANE_APP_EXPORT QList<Disruption> news(const QJsonObject& answer);

// A destination as shown: blanks collapsed, all-capital texts longer than three characters
// turned into capitalised words ("HÜTTELDORF" → "Hütteldorf", "KARLSPLATZ U" → "Karlsplatz U").
KOLVANE_APP_EXPORT QString _cleanTowards(const QString& text);

}  // namespace RealtimeParse
