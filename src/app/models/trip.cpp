/*
 * Derives what is shown of a planned trip from its legs, and turns places into JSON and back.
 * Nothing here changes the object it is called on: the positioning methods return altered copies,
 * and times, sums and keys are worked out anew on each call. Departure, arrival and leaving time
 * go through TripStop::time() and so follow real times where known, while planKey() and
 * asJourney() read planned times only. Reading a stored place throws wrongShape() on a bad type or
 * name.
 */
#include "models/trip.h"

#include <QJsonValue>
#include <cmath>

#include "l10n/l10n.h"
#include "utils/json_read.h"
#include "utils/ordered_json.h"
#include "utils/read_error.h"

int TripStop::delayMinutes() const {
    if (!planned.isValid() || !real.isValid()) return 0;
    // Integer division drops the part minute on both sides: 90 s late gives 1, 90 s early gives
    // -1, 30 s early gives 0.
    return int(planned.msecsTo(real) / 60000);
}

TripLeg TripLeg::withStationPositions(const StationPosition& positionOf) const {
    TripLeg out = *this;
    const auto place = [&positionOf](TripStop& stop) {
        if (!stop.position && stop.diva) stop.position = positionOf(*stop.diva);
    };
    // The leg's ends are values of their own beside `stops`, so a station that appears in both has
    // to be filled in both.
    place(out.origin);
    place(out.destination);
    for (TripStop& stop : out.stops) place(stop);
    return out;
}

Trip Trip::withStationPositions(const StationPosition& positionOf) const {
    Trip out = *this;
    for (TripLeg& leg : out.legs) leg = leg.withStationPositions(positionOf);
    return out;
}

QList<TripStop> TripLeg::intermediate() const {
    if (stops.size() <= 2) return {};
    return stops.mid(1, stops.size() - 2);
}

std::optional<Journey> TripLeg::asJourney() const {
    if (kind == LineKind::walk) return std::nullopt;
    Journey journey;
    journey.line = line;
    journey.kind = kind;
    journey.towards = towards;
    journey.tripName = tripName;
    journey.current = 0;
    // Planners give times at the leg's ends only: the stops between stay in the run, without
    // a time, so the ride lists and counts them as the trip does.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < stops.size(); ++i)
        if (stops.at(i).planned.isValid()) {
            if (first < 0) first = i;
            last = i;
        }
    // One timed stop leaves first equal to last, which is no ride. With times at indexes 1 and 3
    // of five stops, the loop below keeps 1 to 3 and drops both outer stops.
    if (first < 0 || first == last) return std::nullopt;
    for (qsizetype i = first; i <= last; ++i) {
        const TripStop& stop = stops.at(i);
        // The planned time fills both time fields; the stop's real time is not carried into the
        // run.
        journey.stops.append(JourneyStop{stop.name, stop.diva, stop.platform, stop.planned, stop.planned, stop.position});
    }
    return journey;
}

QDateTime Trip::departure() const {
    return legs.isEmpty() ? QDateTime() : legs.constFirst().origin.time();
}

QDateTime Trip::arrival() const {
    return legs.isEmpty() ? QDateTime() : legs.constLast().destination.time();
}

std::chrono::milliseconds Trip::duration() const {
    const QDateTime from = departure();
    const QDateTime to = arrival();
    if (!from.isValid() || !to.isValid()) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(from.msecsTo(to));
}

int Trip::walkMinutes() const {
    int sum = 0;
    for (const TripLeg& leg : legs)
        if (leg.kind == LineKind::walk) sum += leg.minutes;
    return sum;
}

std::optional<TripLeg> Trip::firstTransit() const {
    for (const TripLeg& leg : legs)
        if (leg.kind != LineKind::walk) return leg;
    return std::nullopt;
}

QDateTime Trip::leaveAt() const {
    qsizetype first = 0;
    while (first < legs.size() && legs[first].kind == LineKind::walk) ++first;
    // Needs a walk at the start and a vehicle after it. A trip of walks only, one that starts with
    // a vehicle, or one whose boarding time is unknown falls through to departure().
    if (first > 0 && first < legs.size()) {
        const QDateTime boarding = legs[first].origin.time();
        if (boarding.isValid()) {
            qint64 walk = 0;
            for (qsizetype i = 0; i < first; ++i) walk += legs[i].minutes;
            // Walks of 4 and 3 minutes before a 10:20 boarding give 10:13; if the real boarding
            // time moves to 10:25, this moves to 10:18.
            return boarding.addSecs(-walk * 60);
        }
    }
    return departure();
}

QString Trip::planKey() const {
    QStringList pieces;
    for (const TripLeg& leg : legs) {
        if (leg.kind == LineKind::walk) continue;
        // The planned time keeps the key the same when only a delay changes, and skipping walks
        // keeps it the same when only they differ.
        const QString at = leg.origin.planned.isValid() ? QString::number(leg.origin.planned.toMSecsSinceEpoch())
                                                        : QStringLiteral("null");
        pieces << leg.line + QLatin1Char('@') + at + QLatin1Char('>') + leg.destination.name;
    }
    return pieces.join(QLatin1Char('|'));
}

Place Place::station(int diva, const QString& name, double lat, double lon) {
    // The id is written as the decimal text that diva() parses back.
    return Place(PlaceType::stop, name, std::nullopt, QString::number(diva), lat, lon);
}

QString Place::name() const {
    if (m_type == PlaceType::currentLocation) return pick(QStringLiteral("My location"), QStringLiteral("Mein Standort"));
    return m_name;
}

std::optional<int> Place::diva() const {
    if (m_type != PlaceType::stop || !m_id || m_id->isEmpty()) return std::nullopt;
    const QString& id = *m_id;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const QChar c = id[i];
        // isDigit() also accepts digits of other scripts, hence the limit to ASCII. A minus counts
        // only in front of something, so "-12" passes while "-", "+12" and " 12" do not.
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && c == u'-' && id.size() > 1)) return std::nullopt;
    }
    bool ok = false;
    const int value = id.toInt(&ok, 10);
    // Digits alone are not enough: a number too large for an int, such as 99999999999, fails here.
    if (!ok) return std::nullopt;
    return value;
}

QVariant Place::divaValue() const {
    const auto d = diva();
    return d ? QVariant(*d) : QVariant();
}

QJsonObject Place::toJson() const {
    QJsonObject o;
    o.insert(u"t", int(m_type));
    // The shown name is what gets written, so the current location is stored under its label in
    // the language of the moment. That does no harm on reading, as name() ignores the stored text
    // for this type.
    o.insert(u"n", name());
    if (m_subtitle) o.insert(u"s", *m_subtitle);
    if (m_id) o.insert(u"id", *m_id);
    if (m_lat) o.insert(u"la", *m_lat);
    if (m_lon) o.insert(u"lo", *m_lon);
    return o;
}

QByteArray Place::toJsonBytes() const {
    OrderedJsonObject o;
    o.insert(u"t", int(m_type));
    o.insert(u"n", name());
    if (m_subtitle) o.insert(u"s", *m_subtitle);
    if (m_id) o.insert(u"id", *m_id);
    if (m_lat) o.insert(u"la", *m_lat);
    if (m_lon) o.insert(u"lo", *m_lon);
    return o.toJson();
}

QByteArray Place::listToJson(const QList<Place>& places) {
    QList<QByteArray> items;
    items.reserve(places.size());
    for (const Place& p : places) items.append(p.toJsonBytes());
    return orderedJsonArray(items);
}

Place Place::fromJson(const QJsonValue& json) {
    if (!json.isObject()) throw wrongShape();
    return fromJson(json.toObject());
}

Place Place::fromJson(const QJsonObject& json) {
    const auto type = JsonRead::integer(json.value(u"t"));
    // `coord` is the last enumerator and so the upper limit; a type added after it would be
    // refused until this check names the new last one.
    if (!type || *type < 0 || *type > int(PlaceType::coord)) throw wrongShape();
    const QJsonValue name = json.value(u"n");
    if (!name.isString()) throw wrongShape();
    // The two coordinates stand or fall together in the range check: latitude 48 with longitude
    // 200 leaves neither. Exactly 90 and 180 still pass.
    std::optional<double> lat = JsonRead::optionalNumber(json, u"la");
    std::optional<double> lon = JsonRead::optionalNumber(json, u"lo");
    // A stored position off degrees (an old file, a hand edit) would be drawn and measured
    // far away: the place keeps its name and id without it.
    if ((lat && !(std::abs(*lat) <= 90)) || (lon && !(std::abs(*lon) <= 180))) lat = lon = std::nullopt;
    return Place(PlaceType(*type), name.toString(), JsonRead::optionalText(json, u"s"),
                 JsonRead::optionalText(json, u"id"), lat, lon);
}

std::optional<QString> Place::addressFromEfaId(const std::optional<QString>& id, bool withPlace) {
    if (!id || !id->startsWith(u"streetID:")) return std::nullopt;
    const QStringList parts = id->split(QLatin1Char(':'));
    // Seven parts are the least that lets indexes 2, 5 and 6 be read; index 10 is optional and
    // checked on its own.
    if (parts.size() <= 6) return std::nullopt;
    const QString number = parts[2].trimmed();
    const QString street = parts[5].trimmed();
    // Without a usable house number there is no address: an empty one, "0" and anything starting
    // with a minus are turned down, while "12a" is kept.
    if (street.isEmpty() || number.isEmpty() || number.startsWith(u'-') || number == u"0") return std::nullopt;
    const QString address = street + QLatin1Char(' ') + number;
    if (!withPlace) return address;
    // "streetID:1:12:2:3:Main Street:Town" gives "Main Street 12, Town"; with ":7:8:9:1010"
    // appended, part 10 goes in front and it becomes "Main Street 12, 1010 Town".
    QStringList locality;
    if (parts.size() > 10 && !parts[10].trimmed().isEmpty()) locality << parts[10].trimmed();
    if (!parts[6].trimmed().isEmpty()) locality << parts[6].trimmed();
    if (locality.isEmpty()) return address;
    return address + QStringLiteral(", ") + locality.join(QLatin1Char(' '));
}

size_t qHash(const Place& place, size_t seed) {
    // Hashes what operator== compares, the shown name included, so equal places hash alike.
    // has_value() tells a missing id from an empty one, which are unequal there too.
    return qHashMulti(seed, int(place.type()), place.id().has_value(), place.id().value_or(QString()), place.name());
}
