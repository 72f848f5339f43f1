#include "api/efa_parse.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QHash>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "api/api_exception.h"
#include "api/http.h"
#include "l10n/l10n.h"
#include "models/line.h"
#include "utils/json_read.h"

namespace EfaParse {

namespace {

bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// `a`, or `b` when `a` is missing or null.
QJsonValue either(const QJsonObject& json, QLatin1String a, QLatin1String b) {
    const QJsonValue first = json.value(a);
    return absent(first) ? json.value(b) : first;
}

QJsonObject object(const QJsonObject& json, QLatin1String key) { return JsonRead::optionalObject(json, QString(key)); }

QString trimmedText(const QJsonValue& value) { return text(value).trimmed(); }

int toIntOrThrow(const QString& part) {
    bool ok = false;
    const int value = part.trimmed().toInt(&ok);
    if (!ok) throw unexpectedResponse();
    return value;
}

std::optional<int> wholeNumber(QStringView part) {
    bool ok = false;
    const int value = part.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Digits with an optional sign and decimal point ("16.37817", "-48.2"), at most 15 of them and
// 22 after the point: such a whole number and power of ten are exact doubles, so their
// quotient is the correctly rounded value, the one from_chars gives. False for anything else.
bool plainDecimal(QStringView text, double& out) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    const bool negative = p != end && *p == u'-';
    if (negative) ++p;
    quint64 whole = 0;
    int digits = 0;
    for (; p != end && *p >= u'0' && *p <= u'9'; ++p, ++digits) whole = whole * 10 + (*p - u'0');
    if (digits == 0) return false;
    int decimals = 0;
    if (p != end && *p == u'.') {
        for (++p; p != end && *p >= u'0' && *p <= u'9'; ++p, ++decimals) whole = whole * 10 + (*p - u'0');
        if (decimals == 0) return false;
    }
    if (p != end || digits + decimals > 15) return false;
    const double value = double(whole) / kPowersOfTen[decimals];
    out = negative ? -value : value;
    return true;
}

// A decimal number ("16.37", "-1e3"), blanks around it allowed; false for anything else.
// Locale-free and without allocation: paths carry thousands of these.
bool readDecimal(QStringView text, double& out) {
    if (plainDecimal(text, out)) return true;
    text = text.trimmed();
    if (text.startsWith(u'+')) text = text.mid(1);
    char buffer[64];
    if (text.isEmpty() || text.size() >= qsizetype(sizeof buffer)) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f) return false;
        buffer[i] = char(c);
    }
    double value = 0;
    const char* end = buffer + text.size();
    const auto [ptr, ec] = std::from_chars(buffer, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return false;
    out = value;
    return true;
}

std::optional<double> decimal(QStringView text) {
    double value = 0;
    return readDecimal(text, value) ? std::optional<double>(value) : std::nullopt;
}

// A position only in degrees: the planner also writes Mercator metres and integers scaled
// by 10^7, which would otherwise land far outside the map.
bool isDegrees(double lat, double lon) { return std::abs(lat) <= 90 && std::abs(lon) <= 180; }

std::optional<LatLon> inDegrees(double lat, double lon) {
    return isDegrees(lat, lon) ? std::optional<LatLon>(LatLon{lat, lon}) : std::nullopt;
}

// "x,y" into `out`; false without exactly two numbers, with a zero latitude or off degrees.
bool readCoords(QStringView view, LatLon& out) {
    qsizetype comma = -1;
    for (qsizetype i = 0; i < view.size(); ++i) {
        if (view[i] != u',') continue;
        if (comma >= 0) return false;
        comma = i;
    }
    double x = 0, y = 0;
    if (comma < 0 || !readDecimal(view.first(comma), x) || !readDecimal(view.sliced(comma + 1), y)) return false;
    if (y == 0 || !isDegrees(y, x)) return false;
    out = LatLon{y, x};
    return true;
}

std::optional<LatLon> coordsText(QStringView view) {
    LatLon point;
    return readCoords(view, point) ? std::optional<LatLon>(point) : std::nullopt;
}

QDateTime local(int year, int month, int day, int hour, int minute) {
    const QDate date(year, month, day);
    const QTime time(hour, minute);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

// The local times of one answer. Its stops share few distinct minutes, while every
// conversion to local time asks the time zone again.
class LocalTimes {
public:
    QDateTime at(int year, int month, int day, int hour, int minute) {
        if (year < 0 || year > 9999 || month < 0 || month > 15 || day < 0 || day > 31 || hour < 0 || hour > 31 ||
            minute < 0 || minute > 63)
            return local(year, month, day, hour, minute);
        const qint64 key = ((((qint64(year) << 4 | month) << 5 | day) << 5 | hour) << 6) | minute;
        auto it = m_byParts.constFind(key);
        if (it == m_byParts.constEnd()) it = m_byParts.insert(key, local(year, month, day, hour, minute));
        return *it;
    }
    // `time` plus whole minutes.
    QDateTime later(const QDateTime& time, int minutes) {
        const qint64 ms = time.toMSecsSinceEpoch() + qint64(minutes) * 60000;
        auto it = m_byInstant.constFind(ms);
        if (it == m_byInstant.constEnd()) it = m_byInstant.insert(ms, time.addSecs(qint64(minutes) * 60));
        return *it;
    }

private:
    QHash<qint64, QDateTime> m_byParts;
    QHash<qint64, QDateTime> m_byInstant;
};

std::optional<std::array<int, 5>> compactParts(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QString all = value.toString();
    if (all.size() < 14) return std::nullopt;
    const QStringView s(all);
    const auto year = wholeNumber(s.mid(0, 4));
    const auto month = wholeNumber(s.mid(4, 2));
    const auto day = wholeNumber(s.mid(6, 2));
    const auto hour = wholeNumber(s.mid(9, 2));
    const auto minute = wholeNumber(s.mid(12, 2));
    if (!year || !month || !day || !hour || !minute) return std::nullopt;
    return std::array<int, 5>{*year, *month, *day, *hour, *minute};
}

QDateTime compactDate(const QJsonValue& value, LocalTimes& times) {
    const auto parts = compactParts(value);
    return parts ? times.at((*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3], (*parts)[4]) : QDateTime();
}

std::optional<std::array<int, 5>> dotParts(const QJsonValue& date, const QJsonValue& time) {
    if (!date.isString() || !time.isString()) return std::nullopt;
    const QStringList d = date.toString().split(QLatin1Char('.'));
    const QStringList t = time.toString().split(QLatin1Char(':'));
    if (d.size() != 3 || t.size() < 2) return std::nullopt;
    return std::array<int, 5>{toIntOrThrow(d[2]), toIntOrThrow(d[1]), toIntOrThrow(d[0]), toIntOrThrow(t[0]),
                              toIntOrThrow(t[1])};
}

QDateTime dotDate(const QJsonValue& date, const QJsonValue& time, LocalTimes& times) {
    const auto parts = dotParts(date, time);
    return parts ? times.at((*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3], (*parts)[4]) : QDateTime();
}

// Planned plus a delay in minutes when that delay lies in 1 … 599.
QDateTime delayed(const QDateTime& planned, const QJsonValue& delay) {
    if (!planned.isValid()) return {};
    const auto minutes = integer(delay);
    if (minutes && *minutes > 0 && *minutes < 600) return planned.addSecs(qint64(*minutes) * 60);
    return planned;
}

QString platformOf(const QJsonObject& json) { return trimmedText(json.value(QLatin1String("platformName"))); }

QString stopName(const QJsonObject& json, QLatin1String fallback) {
    return stripCity(text(either(json, QLatin1String("nameWO"), fallback)));
}

// Origin and destination of a leg.
TripStop readPoint(const QJsonObject& point, LocalTimes& times) {
    const QJsonObject ref = object(point, QLatin1String("ref"));
    const QJsonObject dateTime = object(point, QLatin1String("dateTime"));
    TripStop stop;
    stop.name = stopName(point, QLatin1String("name"));
    stop.diva = diva(ref.value(QLatin1String("id")));
    stop.platform = platformOf(point);
    stop.planned = dotDate(dateTime.value(QLatin1String("date")), dateTime.value(QLatin1String("time")), times);
    stop.real = dotDate(dateTime.value(QLatin1String("rtDate")), dateTime.value(QLatin1String("rtTime")), times);
    stop.position = coords(ref.value(QLatin1String("coords")));
    return stop;
}

// An entry of a leg's stop sequence.
TripStop readSequenceStop(const QJsonObject& entry, LocalTimes& times) {
    const QJsonObject ref = object(entry, QLatin1String("ref"));
    TripStop stop;
    stop.name = stopName(entry, QLatin1String("name"));
    stop.diva = diva(ref.value(QLatin1String("id")));
    stop.platform = platformOf(entry);
    stop.position = coords(ref.value(QLatin1String("coords")));
    stop.planned = compactDate(ref.value(QLatin1String("depDateTime")), times);
    if (!stop.planned.isValid()) stop.planned = compactDate(ref.value(QLatin1String("arrDateTime")), times);
    const int delay = integer(either(ref, QLatin1String("depDelay"), QLatin1String("arrDelay"))).value_or(0);
    if (stop.planned.isValid() && delay > 0 && delay < 600) stop.real = times.later(stop.planned, delay);
    return stop;
}

// The planner often lists a sequence's stops by name and id only; its two ends are the leg's
// end points, which carry the times and platforms.
void completeFrom(TripStop& stop, const TripStop& end) {
    if (stop.diva != end.diva || (!stop.diva && stop.name != end.name)) return;
    if (!stop.planned.isValid()) {
        stop.planned = end.planned;
        stop.real = end.real;
    }
    if (stop.platform.isEmpty()) stop.platform = end.platform;
    if (!stop.position) stop.position = end.position;
}

QStringList readNotes(const QJsonObject& leg) {
    QStringList notes;
    QSet<QString> seen;
    const auto add = [&](const QString& note) {
        if (note.isEmpty() || seen.contains(note)) return;
        seen.insert(note);
        notes.append(note);
    };
    for (const QJsonObject& hint : asList(leg.value(QLatin1String("hints")), QStringLiteral("hint")))
        add(trimmedText(either(hint, QLatin1String("content"), QLatin1String("text"))));
    for (const QJsonObject& info : asList(leg.value(QLatin1String("infos")), QStringLiteral("info"))) {
        const QJsonObject infoText = object(info, QLatin1String("infoText"));
        add(trimmedText(either(infoText, QLatin1String("subtitle"), QLatin1String("content"))));
    }
    return notes;
}

QList<LatLon> readPath(const QJsonValue& value) {
    QList<LatLon> path;
    if (!value.isString()) return path;
    const QString all = value.toString();
    const QStringView view(all);
    path.reserve(view.size() / 16 + 1);  // "16.37817,48.20849 " and the like
    const qsizetype n = view.size();
    LatLon point;
    for (qsizetype i = 0; i < n;) {
        while (i < n && view[i] == u' ') ++i;
        const qsizetype start = i;
        while (i < n && view[i] != u' ') ++i;
        if (i > start && readCoords(view.sliced(start, i - start), point)) path.append(point);
    }
    return path;
}

std::optional<TripLeg> readLeg(const QJsonObject& json, LocalTimes& times) {
    const QJsonObject mode = object(json, QLatin1String("mode"));
    const QList<QJsonObject> points = asList(json.value(QLatin1String("points")), QStringLiteral("point"));
    if (points.size() < 2) return std::nullopt;

    const std::optional<int> type = integer(mode.value(QLatin1String("type")));
    const std::optional<int> code = integer(mode.value(QLatin1String("code")));
    const bool walk = type == 99 || type == 100 || text(mode.value(QLatin1String("product"))) == u"Fussweg";
    const QString line = trimmedText(either(mode, QLatin1String("number"), QLatin1String("symbol")));

    TripLeg leg;
    leg.kind = walk ? LineKind::walk : Lines::kindFromEfa(code, line);
    leg.line = walk ? QString() : line;
    leg.towards = stripCity(text(mode.value(QLatin1String("destination"))));
    leg.origin = readPoint(points.constFirst(), times);
    leg.destination = readPoint(points.constLast(), times);
    for (const QJsonObject& entry : asList(json.value(QLatin1String("stopSeq"))))
        leg.stops.append(readSequenceStop(entry, times));
    if (leg.stops.size() < 2) leg.stops = {leg.origin, leg.destination};
    completeFrom(leg.stops.first(), leg.origin);
    completeFrom(leg.stops.last(), leg.destination);
    // Without live data the planner still copies the timetable into rtDate/rtTime.
    if (text(mode.value(QLatin1String("realtime"))) == u"0") {
        leg.origin.real = leg.destination.real = QDateTime();
        for (TripStop& stop : leg.stops) stop.real = QDateTime();
    }
    leg.path = readPath(json.value(QLatin1String("path")));
    leg.minutes = integer(json.value(QLatin1String("timeMinute"))).value_or(0);
    leg.notes = readNotes(json);
    return leg;
}

// The first code message of an end point, when it names a place the planner does not know.
bool unknownPlace(const QJsonValue& end) {
    const QJsonObject json = end.toObject();
    for (const QJsonObject& message : asList(json.value(QLatin1String("message")))) {
        if (text(message.value(QLatin1String("name"))) != u"code") continue;
        const QString code = text(message.value(QLatin1String("value")));
        if (code == u"-8011" || code == u"-8010") return false;
        return code.startsWith(QLatin1Char('-'));
    }
    return false;
}

QString servingLineName(const QJsonObject& servingLine) {
    return text(either(servingLine, QLatin1String("number"), QLatin1String("symbol")));
}

JourneyStop readRunStop(const QJsonObject& entry) {
    const QJsonObject ref = object(entry, QLatin1String("ref"));
    JourneyStop stop;
    stop.name = stopName(entry, QLatin1String("name"));
    stop.diva = diva(ref.value(QLatin1String("id")));
    stop.platform = platformOf(entry);
    stop.position = coords(ref.value(QLatin1String("coords")));
    stop.arrival = delayed(EfaParse::compactDate(ref.value(QLatin1String("arrDateTime"))), ref.value(QLatin1String("arrDelay")));
    stop.departure = delayed(EfaParse::compactDate(ref.value(QLatin1String("depDateTime"))), ref.value(QLatin1String("depDelay")));
    return stop;
}

// The identity of a stop-finder hit.
QString hitKey(const QJsonObject& hit) {
    const QJsonValue stateless = hit.value(QLatin1String("stateless"));
    if (!absent(stateless)) return text(stateless);
    return text(object(hit, QLatin1String("ref")).value(QLatin1String("id")));
}

std::optional<double> number(const QJsonValue& value) { return decimal(text(value)); }

}  // namespace

QString originNotFound() {
    return pick(QStringLiteral("Start not found."), QStringLiteral("Start nicht gefunden."));
}

QString destinationNotFound() {
    return pick(QStringLiteral("Destination not found."), QStringLiteral("Ziel nicht gefunden."));
}

QString text(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15) return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default: return {};
    }
}

std::optional<int> integer(const QJsonValue& value) {
    if (absent(value)) return std::nullopt;
    return wholeNumber(text(value));
}

QString stripCity(const QString& name) {
    const QString t = name.trimmed();
    if (t.startsWith(u"Wien ") && !t.startsWith(u"Wien Mitte")) return t.mid(5);
    if (t.startsWith(u"Wien, ")) return t.mid(6);
    return t;
}

std::optional<int> diva(const QJsonValue& value) {
    bool ok = false;
    const qint64 id = text(value).toLongLong(&ok);
    if (!ok || id <= kDivaMin || id >= kDivaMax) return std::nullopt;
    return int(id);
}

std::optional<LatLon> coords(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return coordsText(value.toString());
}

QDateTime dotDate(const QJsonValue& date, const QJsonValue& time) {
    const auto parts = dotParts(date, time);
    return parts ? local((*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3], (*parts)[4]) : QDateTime();
}

QDateTime compactDate(const QJsonValue& value) {
    const auto parts = compactParts(value);
    return parts ? local((*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3], (*parts)[4]) : QDateTime();
}

QDateTime dmTime(const QJsonValue& value) {
    if (!value.isObject()) return {};
    const QJsonObject json = value.toObject();
    if (absent(json.value(QLatin1String("year")))) return {};
    const auto part = [&](QLatin1String key) { return integer(json.value(key)).value_or(0); };
    return local(part(QLatin1String("year")), part(QLatin1String("month")), part(QLatin1String("day")),
                 part(QLatin1String("hour")), part(QLatin1String("minute")));
}

QString norm(const QString& text) {
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'ä' || u == u'ö' || u == u'ü' ||
            u == u'ß')
            out.append(c);
    }
    return out;
}

namespace {

std::optional<Trip> readTrip(const QJsonObject& json, LocalTimes& times) {
    Trip trip;
    for (const QJsonObject& legJson : asList(json.value(QLatin1String("legs")), QStringLiteral("leg")))
        if (auto leg = readLeg(legJson, times)) trip.legs.append(std::move(*leg));
    if (trip.legs.isEmpty()) return std::nullopt;
    if (!trip.departure().isValid() || !trip.arrival().isValid()) return std::nullopt;
    trip.interchanges = integer(json.value(QLatin1String("interchange"))).value_or(0);
    return trip;
}

}  // namespace

std::optional<Trip> trip(const QJsonObject& json) {
    LocalTimes times;
    return readTrip(json, times);
}

QList<Trip> trips(const QJsonObject& answer) {
    const QList<QJsonObject> list = asList(answer.value(QLatin1String("trips")), QStringLiteral("trip"));
    if (list.isEmpty()) {
        if (unknownPlace(answer.value(QLatin1String("origin")))) throw ApiException(originNotFound());
        if (unknownPlace(answer.value(QLatin1String("destination")))) throw ApiException(destinationNotFound());
        return {};
    }
    QList<Trip> out;
    out.reserve(list.size());
    LocalTimes times;
    for (const QJsonObject& json : list)
        if (auto parsed = readTrip(json, times)) out.append(std::move(*parsed));
    std::stable_sort(out.begin(), out.end(),
                     [](const Trip& a, const Trip& b) { return a.departure() < b.departure(); });
    return out;
}

QList<Departure> departures(const QJsonObject& answer) {
    QList<Departure> out;
    for (const QJsonObject& entry : asList(answer.value(QLatin1String("departureList")), QStringLiteral("departure"))) {
        const QJsonObject servingLine = object(entry, QLatin1String("servingLine"));
        Departure departure;
        departure.planned = dmTime(entry.value(QLatin1String("dateTime")));
        if (!departure.planned.isValid()) continue;
        departure.real = dmTime(entry.value(QLatin1String("realDateTime")));
        departure.line = servingLineName(servingLine);
        departure.towards = stripCity(text(servingLine.value(QLatin1String("direction"))));
        departure.kind = Lines::kindFromEfa(integer(servingLine.value(QLatin1String("motType"))), departure.line);
        departure.platform = text(entry.value(QLatin1String("platformName")));
        for (const QJsonObject& attr : asList(entry.value(QLatin1String("attrs")))) {
            if (text(attr.value(QLatin1String("name"))) == u"PlanLowFloorVehicle" &&
                text(attr.value(QLatin1String("value"))) == u"1") {
                departure.barrierFree = true;
                break;
            }
        }
        departure.realtime = departure.real.isValid();
        departure.atStop = false;
        departure.plannedKnown = true;
        out.append(departure);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Departure& a, const Departure& b) { return a.shown() < b.shown(); });
    return out;
}

double journeyScore(const QJsonObject& departure, const QDateTime& time, const QString& towards) {
    const QDateTime at = dmTime(departure.value(QLatin1String("dateTime")));
    if (!at.isValid()) return std::numeric_limits<double>::infinity();
    const double minutes = double(std::abs(at.secsTo(time))) / 60.0;
    const QJsonObject servingLine = object(departure, QLatin1String("servingLine"));
    const QString listed = norm(stripCity(text(servingLine.value(QLatin1String("direction")))));
    const QString asked = norm(towards);
    const bool sameWay = !listed.isEmpty() && !asked.isEmpty() && (listed.contains(asked) || asked.contains(listed));
    return minutes + (sameWay ? 0 : 3);
}

std::optional<Journey> journey(const QJsonObject& answer, int station, const QString& line, const QDateTime& time,
                               const QString& towards) {
    struct Candidate {
        QJsonObject json;
        double score;
    };
    QList<Candidate> candidates;
    for (const QJsonObject& entry : asList(answer.value(QLatin1String("departureList")), QStringLiteral("departure"))) {
        if (servingLineName(object(entry, QLatin1String("servingLine"))) != line) continue;
        candidates.append({entry, journeyScore(entry, time, towards)});
    }
    if (candidates.isEmpty()) return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    const Candidate& best = candidates.constFirst();
    if (!(best.score <= 5)) return std::nullopt;

    const QJsonObject& json = best.json;
    const QJsonValue servingLineValue = json.value(QLatin1String("servingLine"));
    if (!servingLineValue.isObject()) throw unexpectedResponse();
    const QJsonObject servingLine = servingLineValue.toObject();

    QList<JourneyStop> before;
    for (const QJsonObject& entry : asList(json.value(QLatin1String("prevStopSeq")), QStringLiteral("stopSeq")))
        before.append(readRunStop(entry));
    QList<JourneyStop> after;
    for (const QJsonObject& entry : asList(json.value(QLatin1String("onwardStopSeq")), QStringLiteral("stopSeq")))
        after.append(readRunStop(entry));

    JourneyStop here;
    here.name = stripCity(text(either(json, QLatin1String("nameWO"), QLatin1String("stopName"))));
    here.diva = diva(json.value(QLatin1String("stopID"))).value_or(station);
    here.platform = platformOf(json);
    here.arrival = here.departure = dmTime(json.value(QLatin1String("dateTime")));
    const QString mapName = text(json.value(QLatin1String("mapName")));
    const auto lat = number(json.value(QLatin1String("y")));
    const auto lon = number(json.value(QLatin1String("x")));
    if (lat && lon && (mapName.isEmpty() || mapName.startsWith(QLatin1String("WGS84"), Qt::CaseInsensitive)))
        here.position = inDegrees(*lat, *lon);

    const auto timed = [](const JourneyStop& s) { return s.arrival.isValid() || s.departure.isValid(); };
    Journey run;
    for (const JourneyStop& s : before)
        if (timed(s)) run.stops.append(s);
    run.current = int(run.stops.size());
    run.stops.append(here);
    for (const JourneyStop& s : after)
        if (timed(s)) run.stops.append(s);
    run.line = line;
    run.kind = Lines::kindFromEfa(integer(servingLine.value(QLatin1String("motType"))), line);
    run.towards = stripCity(text(servingLine.value(QLatin1String("direction"))));
    if (run.towards.isEmpty()) run.towards = stripCity(towards);
    return run;
}

QList<QJsonObject> points(const QJsonObject& answer) {
    const QJsonObject stopFinder = object(answer, QLatin1String("stopFinder"));
    return asList(stopFinder.value(QLatin1String("points")), QStringLiteral("point"));
}

Place toPlace(const QJsonObject& hit) {
    const QJsonObject ref = object(hit, QLatin1String("ref"));
    const QString kind = text(either(hit, QLatin1String("anyType"), QLatin1String("type")));
    const PlaceType type = kind == u"stop" ? PlaceType::stop : kind == u"poi" ? PlaceType::poi : PlaceType::address;
    const auto position = coords(ref.value(QLatin1String("coords")));

    const QString shownName = trimmedText(either(hit, QLatin1String("object"), QLatin1String("name")));
    const QString mainLocality = trimmedText(hit.value(QLatin1String("mainLoc")));
    const QString street = trimmedText(hit.value(QLatin1String("street")));
    const QString number = trimmedText(hit.value(QLatin1String("buildingNumber")));
    const QString postcode = trimmedText(hit.value(QLatin1String("postcode")));
    const QString locality = mainLocality.isEmpty() ? trimmedText(ref.value(QLatin1String("place"))) : mainLocality;

    QString name = type == PlaceType::address && !street.isEmpty() && !number.isEmpty()
                       ? street + QLatin1Char(' ') + number
                       : shownName;
    if (name.isEmpty()) name = text(hit.value(QLatin1String("name")));

    const QString dot = QStringLiteral(" · ");
    QString subtitle;
    switch (type) {
    case PlaceType::stop:
        subtitle = QStringLiteral("Station");
        if (!mainLocality.isEmpty() && mainLocality != u"Wien") subtitle += dot + mainLocality;
        break;
    case PlaceType::poi:
        subtitle = pick(QStringLiteral("Place"), QStringLiteral("Ort"));
        if (!mainLocality.isEmpty()) subtitle += dot + mainLocality;
        break;
    default: {
        QStringList parts;
        if (!postcode.isEmpty()) parts.append(postcode);
        if (!locality.isEmpty()) parts.append(locality);
        subtitle = pick(QStringLiteral("Address"), QStringLiteral("Adresse"));
        if (!parts.isEmpty()) subtitle += dot + parts.join(QLatin1Char(' '));
        break;
    }
    }

    const QString key = hitKey(hit);
    const std::optional<QString> placeId = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
    return Place(type, name, subtitle, placeId, position ? std::optional<double>(position->lat) : std::nullopt,
                 position ? std::optional<double>(position->lon) : std::nullopt);
}

QList<Place> places(const QList<QJsonObject>& textHits, const QList<QJsonObject>& addressHits,
                    const std::optional<ParsedAddress>& address) {
    QList<QJsonObject> houses;
    for (const QJsonObject& hit : addressHits)
        if (text(hit.value(QLatin1String("anyType"))) == u"singlehouse") houses.append(hit);

    if (address) {
        const QString number = address->number.toLower();
        const QString place = address->place.toLower();
        const auto score = [&](const QJsonObject& hit) {
            int s = 0;
            const QString postcode = trimmedText(hit.value(QLatin1String("postcode")));
            if (trimmedText(hit.value(QLatin1String("buildingNumber"))).toLower() != number) s += 4;
            const QString locality = trimmedText(object(hit, QLatin1String("ref")).value(QLatin1String("place"))).toLower();
            if (locality != place && postcode != address->place) s += 2;
            if (address->postcode && postcode != *address->postcode) s += 1;
            return s;
        };
        QList<QPair<int, QJsonObject>> scored;
        scored.reserve(houses.size());
        for (const QJsonObject& hit : houses) scored.append({score(hit), hit});
        std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        houses.clear();
        for (const auto& [s, hit] : scored) houses.append(hit);
    }

    QList<Place> out;
    QSet<QString> seen;
    const auto take = [&](const QJsonObject& hit) {
        const QString key = hitKey(hit);
        if (seen.contains(key)) return;
        seen.insert(key);
        out.append(toPlace(hit));
    };
    for (const QJsonObject& hit : houses) take(hit);
    for (const QJsonObject& hit : textHits) take(hit);
    return out;
}

std::optional<ParsedAddress> parseAddress(const QString& input) {
    if (input.size() > kMaxAddressLength) return std::nullopt;
    static const QRegularExpression streetAndNumber(QStringLiteral(R"(^(\D*\p{L}\D*?)\s+(\d{1,4}[a-zA-Z]?)\b)"));
    static const QRegularExpression fourDigits(QStringLiteral(R"(\b\d{4}\b)"));
    static const QRegularExpression digits(QStringLiteral(R"(\d)"));
    static const QRegularExpression districtPostcode(QStringLiteral(R"(^1\d\d0$)"));

    QStringList parts;
    for (const QString& part : input.split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) parts.append(t);
    }
    qsizetype at = -1;
    QRegularExpressionMatch match;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        match = streetAndNumber.match(parts[i]);
        if (match.hasMatch()) {
            at = i;
            break;
        }
    }
    if (at < 0) return std::nullopt;

    ParsedAddress address;
    address.street = match.captured(1).trimmed();
    const auto letters = std::count_if(address.street.cbegin(), address.street.cend(),
                                       [](QChar c) { return c.isLetter(); });
    if (letters < 4) return std::nullopt;

    QStringList others = parts;
    others.removeAt(at);
    const QString rest = others.join(QLatin1Char(' '));
    const QRegularExpressionMatch postcode = fourDigits.match(rest);
    if (postcode.hasMatch()) address.postcode = postcode.captured(0);
    address.place = QString(rest).remove(digits).trimmed();
    if (address.place.isEmpty()) {
        address.place = !address.postcode || districtPostcode.match(*address.postcode).hasMatch()
                            ? QStringLiteral("Wien")
                            : *address.postcode;
    }
    address.number = match.captured(2);
    address.query = address.street + QLatin1Char(' ') + address.number + QStringLiteral(", ") + address.place;
    return address;
}

}  // namespace EfaParse
