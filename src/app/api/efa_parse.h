#pragma once
// Readers of the journey planner's JSON answers: pure functions from decoded objects to the
// transit model, no network. Missing values give empty texts, no time, no station id or no
// position; an object member that holds another kind of value throws unexpectedResponse().

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "app_export.h"
#include "models/departure.h"
#include "models/journey.h"
#include "models/trip.h"
#include "utils/geo.h"

// An address recognised in typed text.
struct ParsedAddress {
    QString number;                   // house number, e.g. "12a"
    QString place;                    // locality
    std::optional<QString> postcode;  // four digits
    QString query;                    // "street number, place", what the stop finder is asked
    QString street;

    friend bool operator==(const ParsedAddress&, const ParsedAddress&) = default;
};

namespace EfaParse {

// Station ids of the planner lie strictly between these bounds.
inline constexpr qint64 kDivaMin = 60000000;
inline constexpr qint64 kDivaMax = 70000000;
// Longer text is not taken for an address (keeps the pattern's backtracking short).
inline constexpr qsizetype kMaxAddressLength = 200;

// The text form of a value: strings as they are, numbers in their shortest decimal form,
// booleans as "true"/"false"; the empty text for anything else.
KOLVANE_APP_EXPORT QString text(const QJsonValue& value);
// The integer value of the text form; none when it is not a whole number.
KOLVANE_APP_EXPORT std::optional<int> integer(const QJsonValue& value);
// Trimmed, without a leading "Wien " (but "Wien Mitte" stays) or "Wien, ".
KOLVANE_APP_EXPORT QString stripCity(const QString& name);
// A planner station id, or none outside the planner's id range.
KOLVANE_APP_EXPORT std::optional<int> diva(const QJsonValue& value);
// "x,y" (longitude, latitude) text; none for anything else or a zero latitude.
KOLVANE_APP_EXPORT std::optional<LatLon> coords(const QJsonValue& value);
// "d.m.yyyy" and "hh:mm[:ss]" texts; invalid when missing or of the wrong shape. A part that
// is not a number throws.
KOLVANE_APP_EXPORT QDateTime dotDate(const QJsonValue& date, const QJsonValue& time);
// "yyyymmdd hh:mm" read by position; invalid when not a text or too short.
KOLVANE_APP_EXPORT QDateTime compactDate(const QJsonValue& value);
// {"year","month","day","hour","minute"}; invalid without "year".
KOLVANE_APP_EXPORT QDateTime dmTime(const QJsonValue& value);
// Lower case, only a-z, umlauts, ß and digits kept: for comparing direction texts.
KOLVANE_APP_EXPORT QString norm(const QString& text);

// The trips of a trip answer, sorted by departure (stable). Throws ApiException "Start not
// found." / "Destination not found." when the planner found none and names an unknown place,
// and unexpectedResponse() for an answer of the wrong shape: neither "trips" (null for none)
// nor end points, a list member that is no list (the trips, a trip's legs, a leg's points or
// stop sequence), or trips listed of which none can be read.
KOLVANE_APP_EXPORT QList<Trip> trips(const QJsonObject& answer);
// One trip object; none when no leg is left or the end points lack times.
KOLVANE_APP_EXPORT std::optional<Trip> trip(const QJsonObject& trip);

// The departures of a departure-monitor answer, sorted by expected time. No "departureList"
// (null for none), one that is no list, or entries listed of which none has a time throws
// unexpectedResponse().
KOLVANE_APP_EXPORT QList<Departure> departures(const QJsonObject& answer);

// The run of `line` that best fits leaving `station` at `time` towards `towards`; none when no
// departure of the line is listed or the best fit is more than 5 minutes (plus 3 for a
// different direction) away. Throws unexpectedResponse() without a "departureList" (null for
// none), for one that is no list or lists no object, and for a chosen run whose "servingLine"
// is no object or whose stop lists are no lists.
KOLVANE_APP_EXPORT std::optional<Journey> journey(const QJsonObject& answer, int station, const QString& line,
                                                  const QDateTime& time, const QString& towards);
// Score of one listed departure against the asked time and direction (lower is better;
// infinite without a time).
KOLVANE_APP_EXPORT double journeyScore(const QJsonObject& departure, const QDateTime& time,
                                       const QString& towards);

// The hits of a stop-finder answer: "stopFinder" must be an object, its "points" a list (null
// for none) with objects among its elements, and a hit's "ref" an object where present; else
// throws unexpectedResponse(). toPlace and places read such hits without failing.
KOLVANE_APP_EXPORT QList<QJsonObject> points(const QJsonObject& answer);
// One stop-finder hit as a place.
KOLVANE_APP_EXPORT Place toPlace(const QJsonObject& hit);
// House hits of the address search (best match to `address` first) followed by the text
// hits, each hit once.
KOLVANE_APP_EXPORT QList<Place> places(const QList<QJsonObject>& textHits, const QList<QJsonObject>& addressHits,
                                       const std::optional<ParsedAddress>& address);

// A street, house number and optional postcode/locality in typed text; none otherwise.
KOLVANE_APP_EXPORT std::optional<ParsedAddress> parseAddress(const QString& text);

// For tests: which reader takes drawn paths. Fastest is the best the processor offers; the
// others are used only where the processor has them.
enum class PathReader { Fastest, Ssse3, Base };
KOLVANE_APP_EXPORT void usePathReader(PathReader reader);

// The localised failures of an unknown end point.
KOLVANE_APP_EXPORT QString originNotFound();
KOLVANE_APP_EXPORT QString destinationNotFound();

}  // namespace EfaParse
