#include "api/realtime_parse.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonArray>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "api/api_exception.h"
#include "api/cbor_text.h"
#include "api/http.h"
#include "models/line.h"
#include "utils/format.h"
#include "utils/json_read.h"

namespace RealtimeParse {

namespace {

// The operator sends some texts as numbers or booleans; lists and objects count as absent.
std::optional<QString> textForm(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15) return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return std::nullopt;
    }
}

// The same readers on the CBOR view of decoded JSON (QCborMap::fromJsonObject shares the JSON's
// storage): member look-ups there cost a fraction of QJsonObject's. JSON numbers appear as
// Integer or Double.
bool absent(const QCborValue& v) { return v.isUndefined() || v.isNull(); }

std::optional<QString> textForm(const QCborValue& v) {
    switch (v.type()) {
    case QCborValue::String: return v.toString();
    case QCborValue::Integer: return textForm(QJsonValue(double(v.toInteger())));
    case QCborValue::Double: return textForm(QJsonValue(v.toDouble()));
    case QCborValue::False: return QStringLiteral("false");
    case QCborValue::True: return QStringLiteral("true");
    default: return std::nullopt;
    }
}

bool isTrue(const QCborValue& v) { return v.isTrue(); }

std::optional<int> wholeNumber(const QCborValue& v) {
    if (v.isInteger()) {
        const qint64 i = v.toInteger();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
        return int(i);
    }
    return v.isDouble() ? JsonRead::integer(QJsonValue(v.toDouble())) : std::nullopt;
}

// A member name, as a text to search by and as the CBOR value to compare a key with.
struct Name {
    explicit Name(const char* name) : text(name), value(text) {}
    QLatin1StringView text;
    QCborValue value;
};

// An object of the answer with its size, which QCborMap would ask its storage for at every
// look-up and at every end().
class Object {
public:
    Object() = default;
    explicit Object(QCborMap map) : m_map(std::move(map)), m_size(m_map.size()) {}
    const QCborMap& map() const { return m_map; }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

private:
    QCborMap m_map;
    qsizetype m_size = 0;
};

// Where a member stands in its object, if it does.
struct Found {
    QCborMap::ConstIterator at;
    bool found = false;
    explicit operator bool() const { return found; }
    QCborValueConstRef value() const { return at.value(); }
};

// A member of one kind of object, looked for first where the last object of that kind held it.
// The objects of one kind in an answer list their members alike (decoded JSON keeps them
// sorted), so the next one mostly holds it at the same place: one comparison there stands for
// a search that compares every key before it, which made most of a board's reading. A member
// that the last object lacked is searched for as before.
class Member {
public:
    explicit Member(const Name& name) : m_name(name) {}
    Found find(const Object& object) {
        const QCborMap& map = object.map();
        if (m_at >= 0 && m_at < object.size()) {
            const QCborMap::ConstIterator at = map.constBegin() + m_at;
            if (at.key() == m_name.value) return {at, true};
        }
        if (object.isEmpty()) return {};
        const QCborMap::ConstIterator found = map.constFind(m_name.text);
        if (found == map.constEnd()) {
            m_at = -1;
            return {};
        }
        m_at = found - map.constBegin();
        return {found, true};
    }
    QCborValue in(const Object& object) {
        const Found found = find(object);
        return found ? QCborValue(found.value()) : QCborValue();
    }

private:
    const Name& m_name;
    qsizetype m_at = -1;
};

namespace Names {
const Name attributes("attributes"), barrierFree("barrierFree"), countdown("countdown"), departure("departure"),
    departures("departures"), departureTime("departureTime"), direction("direction"), lines("lines"),
    locationStop("locationStop"), monitors("monitors"), name("name"), onStop("onStop"), platform("platform"),
    properties("properties"), rbl("rbl"), realtimeSupported("realtimeSupported"), richtungsId("richtungsId"),
    timePlanned("timePlanned"), timeReal("timeReal"), towards("towards"), type("type"), vehicle("vehicle");
}  // namespace Names

// The members read of each kind of object, for one answer.
struct Members {
    struct {
        Member locationStop{Names::locationStop}, lines{Names::lines};
    } monitor;
    struct {
        Member properties{Names::properties};
    } stop;
    struct {
        Member name{Names::name}, attributes{Names::attributes};
    } properties;
    Member rbl{Names::rbl};
    struct {
        Member name{Names::name}, type{Names::type}, towards{Names::towards}, direction{Names::direction},
            platform{Names::platform}, barrierFree{Names::barrierFree}, realtime{Names::realtimeSupported},
            directionId{Names::richtungsId}, departures{Names::departures};
    } line;
    Member holder{Names::departure};
    struct {
        Member time{Names::departureTime}, vehicle{Names::vehicle}, wrapped{Names::departure};
    } departure;
    struct {
        Member planned{Names::timePlanned}, real{Names::timeReal}, countdown{Names::countdown};
    } time;
    struct {
        Member towards{Names::towards}, platform{Names::platform}, barrierFree{Names::barrierFree},
            realtime{Names::realtimeSupported}, onStop{Names::onStop}, directionId{Names::richtungsId};
    } vehicle;
};

// Null → empty; another type than an object throws.
template <typename Value>
Object mapValue(const Value& v) {
    if (v.isMap()) return Object(v.toMap());
    if (!v.isUndefined() && !v.isNull()) throw unexpectedResponse();
    return {};
}

// Missing or null → empty; another type than an object throws.
Object mapMember(const Object& object, Member& member) {
    const Found found = member.find(object);
    return found ? mapValue(found.value()) : Object();
}

// A member looked at in place: its type and truth cost no copy of the value.
class Field {
public:
    Field(const Object& object, Member& member) : m_found(member.find(object)) {}
    QCborValue::Type type() const { return m_found ? m_found.value().type() : QCborValue::Undefined; }
    bool absent() const { return type() == QCborValue::Undefined || type() == QCborValue::Null; }
    bool isTrue() const { return type() == QCborValue::True; }
    QCborValue value() const { return m_found ? QCborValue(m_found.value()) : QCborValue(); }

private:
    Found m_found;
};

// How many departure objects a line's "departures" may hold, for reserving.
qsizetype departureCount(const QCborValue& value) {
    return value.isArray() ? value.toArray().size() : 1;
}

QCborValue departureHolder(const QCborValue& value, Member& departure) {
    if (value.isMap()) {
        if (const Found found = departure.find(Object(value.toMap()))) return found.value();
    }
    return value;
}

// Calls `read` with each object of a list read as asList reads it: the objects of a list
// (other elements skipped), or one object standing alone. A value that can be no list (a text,
// a number) is an answer of the wrong shape. Returns how many elements were listed.
template <typename Read>
qsizetype forEachMap(const QCborValue& value, Read&& read) {
    if (value.isArray()) {
        const QCborArray list = value.toArray();
        for (const QCborValueConstRef element : list)
            if (element.isMap()) read(Object(element.toMap()));
        return list.size();
    }
    if (value.isMap()) {
        read(Object(value.toMap()));
        return 1;
    }
    if (!absent(value)) throw unexpectedResponse();
    return 0;
}

QDateTime timeOf(const QCborValue& v, qint64* epochMs) {
    if (v.isString()) return parseIsoTime(v.toString(), epochMs);
    *epochMs = 0;
    return QDateTime();
}

// The local times of an answer's instants, read from their texts' bytes where they lie.
// Timetabled times sit on a half-minute grid, so across the stations of one answer most of
// them repeat, while each conversion to local time asks the time zone again: those are kept
// by their text. Live estimates are to the second and seldom repeat: they are only read.
struct Times {
    struct Read {
        qint64 ms;
        QDateTime time;
    };
    QHash<qint64, QDateTime> known;
    // The timetabled texts read so far, by their bytes: a text read before is found without a
    // QString made of it or a second parse.
    QHash<QByteArray, Read> texts;
    RawText raw;

    QDateTime planned(const QCborValue& v, qint64* epochMs) {
        if (!v.isString()) return timeOf(v, epochMs);
        QDateTime time;
        const auto read = [&](const char* begin, const char* end) {
            const QByteArray bytes = QByteArray::fromRawData(begin, end - begin);
            if (const auto seen = texts.constFind(bytes); seen != texts.constEnd()) {
                *epochMs = seen->ms;
                time = seen->time;
                return true;
            }
            const std::optional<qint64> ms = isoTimeMs(QLatin1StringView(begin, end));
            if (!ms) return false;
            *epochMs = *ms;
            time = local(*ms);
            texts.insert(QByteArray(begin, end - begin), Read{*ms, time});
            return true;
        };
        return raw.read(v, read) ? time : timeOf(v, epochMs);
    }

    QDateTime live(const QCborValue& v, qint64* epochMs) {
        std::optional<qint64> ms;
        if (!raw.read(v, [&](const char* begin, const char* end) {
                ms = isoTimeMs(QLatin1StringView(begin, end));
                return ms.has_value();
            }))
            return timeOf(v, epochMs);
        *epochMs = *ms;
        return QDateTime::fromMSecsSinceEpoch(*ms);
    }

private:
    const QDateTime& local(qint64 ms) {
        auto it = known.constFind(ms);
        if (it == known.constEnd()) it = known.insert(ms, QDateTime::fromMSecsSinceEpoch(ms));
        return *it;
    }
};

std::optional<int> stationId(const QCborValue& v) {
    if (v.isInteger() || v.isDouble()) return wholeNumber(v);
    if (v.isString()) {
        bool ok = false;
        const int id = v.toString().trimmed().toInt(&ok);
        if (ok) return id;
    }
    return std::nullopt;
}

// "richtungsId" 1, 2, … as a zero-based direction index.
std::optional<int> directionIndex(const QCborValue& v) {
    const std::optional<QString> text = textForm(v);
    if (!text) return std::nullopt;
    bool ok = false;
    const int id = text->toInt(&ok);
    if (!ok || id <= 0) return std::nullopt;
    return id - 1;
}

struct LineEntry {
    std::shared_ptr<LineDepartures> line;
    std::vector<qint64> shownMs;  // epoch ms of each departure's shown time, for sorting
    // Departures listed without a time or a countdown, and the first text they go towards.
    // A line that lists only such is a notice of the station ("ALLE ZÜGE GLEIS 1" at a
    // terminus), not a direction.
    qsizetype untimed = 0;
    QString untimedTowards;
};

// Platforms of one station list the same line separately; they share one entry.
struct LineKey {
    QString name, direction, towards;
    friend bool operator==(const LineKey&, const LineKey&) = default;
    friend size_t qHash(const LineKey& k, size_t seed) { return qHashMulti(seed, k.name, k.direction, k.towards); }
};

struct StationParts {
    QSet<int> stops;
    QList<LineEntry> lines;
    QHash<LineKey, qsizetype> byKey;
};

// _cleanTowards once per distinct text of an answer.
struct TowardsCache {
    QHash<QString, QString> cleaned;
    const QString& operator()(const QString& raw) {
        auto it = cleaned.constFind(raw);
        if (it == cleaned.constEnd()) it = cleaned.insert(raw, _cleanTowards(raw));
        return *it;
    }
};

void readLine(const Object& line, StationParts& station, const QDateTime& now, qint64 nowMs, TowardsCache& clean,
              Times& times, Members& m) {
    const QString name = textForm(m.line.name.in(line)).value_or(QString()).trimmed();
    const QCborValue typeValue = m.line.type.in(line);
    if (!absent(typeValue) && !typeValue.isString()) throw unexpectedResponse();
    const QCborValue rawTowards = m.line.towards.in(line);
    const QString towards = clean(textForm(rawTowards).value_or(QString()));
    const QString direction = textForm(m.line.direction.in(line)).value_or(QString());
    const std::optional<QString> platform = textForm(m.line.platform.in(line));
    // What a departure without its own value takes from its line, read once per line.
    const bool lineBarrierFree = isTrue(m.line.barrierFree.in(line));
    const bool lineRealtime = isTrue(m.line.realtime.in(line));
    const QCborValue rawDirection = m.line.directionId.in(line);
    const std::optional<int> lineDirection = directionIndex(rawDirection);

    LineKey key{name, direction, towards};
    LineEntry* entry = nullptr;
    if (const auto it = station.byKey.constFind(key); it != station.byKey.constEnd()) {
        entry = &station.lines[*it];
    } else {
        auto made = std::make_shared<LineDepartures>();
        made->line = name;
        made->towards = towards;
        made->direction = direction;
        const std::optional<QString> type = absent(typeValue) ? std::nullopt : std::optional(typeValue.toString());
        made->kind = Lines::kindFromRealtime(type, name);
        made->platform = platform.value_or(QString());
        made->barrierFree = lineBarrierFree;
        station.byKey.insert(std::move(key), station.lines.size());
        station.lines.append({std::move(made), {}, 0, {}});
        entry = &station.lines.last();
    }
    LineDepartures& target = *entry->line;

    // What the last departure's vehicle gave. A line's departures mostly list the same vehicle
    // object one after another; an equal one gives the same values, without its look-ups.
    struct Vehicle {
        Object map;
        QString towards, platform;
        bool barrierFree = false, realtime = false, atStop = false;
        std::optional<int> direction;
    };
    std::optional<Vehicle> last;

    const QCborValue departures = departureHolder(m.line.departures.in(line), m.holder);
    const qsizetype expected = departureCount(departures);
    target.departures.reserve(target.departures.size() + expected);
    entry->shownMs.reserve(entry->shownMs.size() + size_t(expected));
    const auto readDeparture = [&](const Object& json, const Found timeAt) {
        // Most departures hold their time only: then there is no vehicle to look for.
        const Object time = timeAt ? mapValue(timeAt.value()) : Object();
        const bool timeOnly = timeAt && json.size() == 1;
        const Object vehicle = timeOnly ? Object() : mapMember(json, m.departure.vehicle);
        const QCborValue plannedValue = m.time.planned.in(time);
        const QCborValue realValue = m.time.real.in(time);
        qint64 plannedMs = 0, realMs = 0;
        QDateTime planned = times.planned(plannedValue, &plannedMs);
        QDateTime real;
        if (realValue.isString() && realValue == plannedValue) {
            real = planned;  // mostly on time: the same text
            realMs = plannedMs;
        } else {
            real = times.live(realValue, &realMs);
        }
        const bool plannedKnown = planned.isValid();
        if (!planned.isValid() && !real.isValid()) {
            const std::optional<int> countdown = wholeNumber(m.time.countdown.in(time));
            if (!countdown) {
                ++entry->untimed;
                if (entry->untimedTowards.isEmpty()) {
                    const Field ownTowards(vehicle, m.vehicle.towards);
                    entry->untimedTowards =
                        ownTowards.absent() ? towards : clean(textForm(ownTowards.value()).value_or(QString()));
                }
                return;
            }
            planned = now.addSecs(qint64(*countdown) * 60);
            plannedMs = nowMs + qint64(*countdown) * 60'000;
        }
        if (!planned.isValid()) {
            planned = real;
            plannedMs = realMs;
        }

        Departure& d = target.departures.emplaceBack();
        d.line = target.line;
        d.kind = target.kind;
        d.planned = std::move(planned);
        d.real = std::move(real);
        d.plannedKnown = plannedKnown;
        if (vehicle.isEmpty()) {
            d.towards = towards;
            d.platform = platform.value_or(QString());
            d.barrierFree = lineBarrierFree;
            d.realtime = d.real.isValid() && lineRealtime;
            d.direction = lineDirection;
        } else {
            if (!last || last->map.map() != vehicle.map()) {
                Vehicle& v = last.emplace();
                v.map = vehicle;
                // A vehicle mostly repeats its line's texts: the same value reads the same.
                const Field ownTowards(vehicle, m.vehicle.towards);
                if (ownTowards.absent()) {
                    v.towards = towards;
                } else {
                    const QCborValue value = ownTowards.value();
                    v.towards = value == rawTowards ? towards : clean(textForm(value).value_or(QString()));
                }
                const Field ownPlatform(vehicle, m.vehicle.platform);
                v.platform = (ownPlatform.absent() ? platform : textForm(ownPlatform.value())).value_or(QString());
                const Field ownBarrierFree(vehicle, m.vehicle.barrierFree);
                v.barrierFree = ownBarrierFree.absent() ? lineBarrierFree : ownBarrierFree.isTrue();
                const Field ownRealtime(vehicle, m.vehicle.realtime);
                v.realtime = ownRealtime.absent() ? lineRealtime : ownRealtime.isTrue();
                v.atStop = Field(vehicle, m.vehicle.onStop).isTrue();
                const Field ownDirection(vehicle, m.vehicle.directionId);
                if (ownDirection.absent()) {
                    v.direction = lineDirection;
                } else {
                    const QCborValue value = ownDirection.value();
                    v.direction = value == rawDirection ? lineDirection : directionIndex(value);
                }
            }
            d.towards = last->towards;
            d.platform = last->platform;
            d.barrierFree = last->barrierFree;
            d.realtime = d.real.isValid() && last->realtime;
            d.atStop = last->atStop;
            d.direction = last->direction;
        }
        d.fetchedAt = now;
        entry->shownMs.push_back(d.real.isValid() ? realMs : plannedMs);
    };
    const auto read = [&](const Object& json) { readDeparture(json, m.departure.time.find(json)); };
    // A listed object holding a departure's own members is one; only one without them may wrap
    // departures ([{"departure": {…}}, …]), so that most are looked at for no other member.
    const auto readListed = [&](const Object& json) {
        const Found timeAt = m.departure.time.find(json);
        if (!timeAt && !m.departure.vehicle.find(json)) {
            if (const Found wrapped = m.departure.wrapped.find(json)) {
                const QCborValue inner = wrapped.value();
                if (inner.isArray() || inner.isMap()) forEachMap(inner, read);
                return;
            }
        }
        readDeparture(json, timeAt);
    };
    if (departures.isMap())
        read(Object(departures.toMap()));
    else
        forEachMap(departures, readListed);
}

// Departures by shown time, equal times in answer order (the keys stand for `shown()`, whose
// own comparison converts local times on every call).
void sortByShown(LineEntry& entry) {
    std::vector<qint64>& keys = entry.shownMs;
    if (std::is_sorted(keys.begin(), keys.end())) return;
    std::vector<qsizetype> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = qsizetype(i);
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
    QList<Departure>& departures = entry.line->departures;
    QList<Departure> sorted;
    sorted.reserve(departures.size());
    for (const qsizetype i : order) sorted.append(std::move(departures[i]));
    departures = std::move(sorted);
}

// Every answer of the realtime interface holds its payload in "data".
QJsonObject payload(const QJsonObject& answer) {
    const QJsonValue data = answer.value(u"data");
    if (!data.isObject()) throw unexpectedResponse();
    return data.toObject();
}

bool concerns(const Disruption& d, const QSet<int>& stops, const QSet<QString>& lineNames) {
    for (int stop : d.stops)
        if (stops.contains(stop)) return true;
    return d.kind == DisruptionKind::major && d.affectsAny(lineNames);
}

}  // namespace

QList<std::pair<int, StationMonitorPtr>> monitors(const QJsonObject& answer, const QList<int>& ids,
                                                  const QDateTime& now) {
    const QJsonObject data = payload(answer);
    if (!data.contains(u"monitors")) throw unexpectedResponse();

    QList<Disruption> notices;
    for (const QJsonObject& json : itemsOf(data.value(u"trafficInfos"))) notices.append(Disruption::fromTrafficInfo(json));

    QHash<int, StationParts> stations;
    TowardsCache clean;
    Times times;
    Members m;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QCborMap content = QCborMap::fromJsonObject(data);
    qsizetype usable = 0;
    const qsizetype listed = forEachMap(content.value(Names::monitors.text), [&](const Object& monitor) {
        const Object properties = mapMember(mapMember(monitor, m.monitor.locationStop), m.stop.properties);
        const std::optional<int> id = stationId(m.properties.name.in(properties));
        if (!id) return;
        ++usable;
        StationParts& station = stations[*id];
        const QCborValue attributes = m.properties.attributes.in(properties);
        if (attributes.isMap()) {
            if (const auto rbl = wholeNumber(m.rbl.in(Object(attributes.toMap())))) station.stops.insert(*rbl);
        }
        forEachMap(m.monitor.lines.in(monitor),
                   [&](const Object& line) { readLine(line, station, now, nowMs, clean, times, m); });
    });
    // Monitors were listed, yet none names its station: that is no board of nothing running.
    if (listed > 0 && usable == 0) throw unexpectedResponse();

    QList<std::pair<int, StationMonitorPtr>> out;
    out.reserve(ids.size());
    QSet<int> seen;
    for (int id : ids) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        auto board = std::make_shared<StationMonitor>();
        board->fetchedAt = now;
        const auto it = stations.find(id);
        if (it != stations.end()) {
            board->lines.reserve(it->lines.size());
            for (LineEntry& entry : it->lines) {
                if (entry.line->departures.isEmpty() && entry.untimed > 0) {
                    if (!entry.untimedTowards.isEmpty())
                        board->notes.append({entry.line->line, entry.line->kind, entry.untimedTowards});
                    continue;
                }
                sortByShown(entry);
                board->lines.append(entry.line);
            }
            if (!notices.isEmpty()) {
                QSet<QString> names;
                for (const LineEntry& entry : std::as_const(it->lines)) names.insert(entry.line->line);
                for (const Disruption& d : std::as_const(notices))
                    if (concerns(d, it->stops, names)) board->disruptions.append(d);
            }
        }
        out.append({id, std::move(board)});
    }
    return out;
}

QList<Disruption> trafficInfos(const QJsonObject& answer) {
    QList<Disruption> out;
    for (const QJsonObject& json : itemsOf(payload(answer).value(u"trafficInfos")))
        out.append(Disruption::fromTrafficInfo(json));
    return out;
}

QList<Disruption> news(const QJsonObject& answer) {
    QList<Disruption> out;
    for (const QJsonObject& json : itemsOf(payload(answer).value(u"pois"))) out.append(Disruption::fromNews(json));
    return out;
}

QString _cleanTowards(const QString& text) {
    const QString simple = text.simplified();
    if (simple.size() <= 3 || simple != simple.toUpper()) return simple;

    QString out = simple.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c == QLatin1Char(' ')) {
            wordStart = true;
            continue;
        }
        if (wordStart) out[i] = c.toUpper();
        wordStart = false;
    }

    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 1; i < out.size(); ++i) {
        const QChar before = out.at(i - 1);
        if ((before == QLatin1Char('-') || before == QLatin1Char('/') || before == QLatin1Char('('))
            && isWordChar(out.at(i)))
            out[i] = out.at(i).toUpper();
    }
    // "U" marks a metro interchange and stays a capital.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i) != QLatin1Char('u')) continue;
        const bool alone = (i == 0 || !isWordChar(out.at(i - 1))) && (i + 1 == out.size() || !isWordChar(out.at(i + 1)));
        if (alone) out[i] = QLatin1Char('U');
    }
    return out;
}

}  // namespace RealtimeParse
