#pragma once
// One vehicle run through all its stops.

#include <QObject>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "app_export.h"
#include "models/line.h"
#include "utils/geo.h"

// A station's position by its id, or none (the station list's, for stops that come without one).
using StationPosition = std::function<std::optional<LatLon>(int diva)>;

struct KOLVANE_APP_EXPORT JourneyStop {
    Q_GADGET
    QML_VALUE_TYPE(journeyStop)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QVariant diva READ divaValue CONSTANT)
    Q_PROPERTY(QString platform MEMBER platform CONSTANT)
    Q_PROPERTY(QDateTime arrival MEMBER arrival CONSTANT)
    Q_PROPERTY(QDateTime departure MEMBER departure CONSTANT)
    Q_PROPERTY(QVariant position READ positionValue CONSTANT)
public:
    QString name;
    std::optional<int> diva;
    QString platform;    // empty when unknown
    QDateTime arrival;   // invalid when unknown
    QDateTime departure; // invalid when unknown
    std::optional<LatLon> position;

    // Whether the run gives this stop a time (a planned leg gives its ends only).
    bool timed() const { return arrival.isValid() || departure.isValid(); }
    QVariant divaValue() const { return diva ? QVariant(*diva) : QVariant(); }
    QVariant positionValue() const { return position ? QVariant::fromValue(*position) : QVariant(); }
};

struct KOLVANE_APP_EXPORT Journey {
    Q_GADGET
    QML_VALUE_TYPE(journey)
    Q_PROPERTY(QString line MEMBER line CONSTANT)
    Q_PROPERTY(LineKinds::LineKind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString towards MEMBER towards CONSTANT)
    Q_PROPERTY(QList<JourneyStop> stops MEMBER stops CONSTANT)
    Q_PROPERTY(int current MEMBER current CONSTANT)
    Q_PROPERTY(QString tripName MEMBER tripName CONSTANT)
    Q_PROPERTY(bool scheduleOnly READ scheduleOnly CONSTANT)
public:
    QString line;
    LineKind kind = LineKind::other;
    QString towards;
    QList<JourneyStop> stops;  // running order
    int current = -1;          // the stop the run was looked up for; -1 when not found
    QString tripName;          // rail trip name (timetable runs), else empty

    // Rail runs carry no live data.
    bool scheduleOnly() const {
        return !tripName.isEmpty() || kind == LineKind::sbahn || kind == LineKind::train;
    }
    // Stops without a position of their own take their station's; a stop's own one wins.
    Journey withStationPositions(const StationPosition& positionOf) const {
        Journey out = *this;
        for (JourneyStop& stop : out.stops)
            if (!stop.position && stop.diva) stop.position = positionOf(*stop.diva);
        return out;
    }
    // Index of the first stop with this station id; -1 when none.
    Q_INVOKABLE int indexOfDiva(int diva) const {
        for (qsizetype i = 0; i < stops.size(); ++i)
            if (stops[i].diva == diva) return int(i);
        return -1;
    }
};
