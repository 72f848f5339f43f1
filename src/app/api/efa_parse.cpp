#include "api/efa_parse.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QIODevice>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QHash>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#include <tmmintrin.h>
#define KOLVANE_SSSE3_PATHS 1
#endif

#include "api/api_exception.h"
#include "api/cbor_text.h"
#include "api/http.h"
#include "l10n/l10n.h"
#include "models/line.h"
#include "utils/json_read.h"
#include "utils/vector_state.h"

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
    if (part.size() > 0 && part.size() < 10) {  // plain digits, as delays and codes come, without a library call
        int value = 0;
        qsizetype i = 0;
        for (unsigned digit; i < part.size() && (digit = unsigned(part[i].unicode()) - u'0') < 10; ++i)
            value = value * 10 + int(digit);
        if (i == part.size()) return value;
    }
    bool ok = false;
    const int value = part.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Four ASCII digits at `p` (UTF-16) as a number, or -1. Drawn paths carry five decimals per
// number, so reading four at once shortens the longest loop of a trip answer.
int fourDigits(const char16_t* p) {
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    constexpr quint64 high = 0xFFF0FFF0FFF0FFF0ull, zeros = 0x0030003000300030ull;
    if ((v & high) != zeros || ((v + 0x0006000600060006ull) & high) != zeros) return -1;
    const quint64 d = v & 0x000F000F000F000Full;                      // the first digit in the low lane
    const quint64 pairs = (d * 10 + (d >> 16)) & 0x000000FF000000FFull;  // 10·d0 + d1 and 10·d2 + d3
    return int((pairs & 0xFF) * 100 + (pairs >> 32));
}

// Digits with an optional sign and decimal point ("16.37817", "-48.2"), at most 15 of them,
// read from `p` on: such a whole number and power of ten are exact doubles, so their quotient
// is the correctly rounded value, the one from_chars gives. False for anything else; `p`
// then stands somewhere inside. With `terminated`, the character at `end` is readable and no
// digit, sign or point (a string's terminating zero), which spares the bound checks.
template <bool terminated>
Q_ALWAYS_INLINE bool plainNumber(const char16_t*& p, const char16_t* end, double& out) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto more = [&] { return terminated || p != end; };
    const bool negative = more() && *p == u'-';
    if (negative) ++p;
    const char16_t* const first = p;
    quint64 whole = 0;
    for (unsigned digit; more() && (digit = unsigned(*p) - u'0') < 10; ++p) whole = whole * 10 + digit;
    const qsizetype digits = p - first;
    if (digits == 0) return false;
    qsizetype decimals = 0;
    if (more() && *p == u'.') {
        const char16_t* const point = ++p;
        if (int four; end - p >= 4 && (four = fourDigits(p)) >= 0) {
            whole = unsigned(four) + whole * 10000;
            p += 4;
        }
        for (unsigned digit; more() && (digit = unsigned(*p) - u'0') < 10; ++p) whole = whole * 10 + digit;
        decimals = p - point;
        if (decimals == 0) return false;
    }
    if (digits + decimals > 15) return false;
    const double value = double(whole) / kPowersOfTen[decimals];
    out = negative ? -value : value;
    return true;
}

bool plainDecimal(QStringView text, double& out) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    return plainNumber<false>(p, end, out) && p == end;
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
inline bool isDegrees(double lat, double lon) { return std::abs(lat) <= 90 && std::abs(lon) <= 180; }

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

// Calendar parts of a local time: year, month, day, hour, minute.
using Parts = std::array<int, 5>;

// The local times of one answer. Its stops share few distinct minutes, while every
// conversion to local time asks the time zone again.
class LocalTimes {
public:
    QDateTime at(const Parts& p) {
        const auto k = key(p);
        if (!k) return local(p[0], p[1], p[2], p[3], p[4]);
        if (const QDateTime* known = find(*k)) return *known;
        return insert(*k, local(p[0], p[1], p[2], p[3], p[4]));
    }
    // The time of `p` plus 1 to 1023 minutes.
    QDateTime later(const Parts& p, int minutes) {
        const auto k = key(p);
        if (!k || minutes < 1 || minutes > 1023) return at(p).addSecs(qint64(minutes) * 60);
        const qint64 laterKey = -((*k << 10) | minutes);  // apart from the keys of `at`
        if (const QDateTime* known = find(laterKey)) return *known;
        // A delayed stop mostly lands on a minute the answer already holds: the wall clock
        // moved on is the same instant while the daylight-saving state stays the same.
        const QDateTime from = at(p);
        if (const auto moved = wallClockPlus(p, minutes)) {
            const QDateTime candidate = at(*moved);
            if (from.isValid() && candidate.isValid() && candidate.isDaylightTime() == from.isDaylightTime())
                return insert(laterKey, candidate);
        }
        return insert(laterKey, from.addSecs(qint64(minutes) * 60));
    }

private:
    // The calendar parts `minutes` (0 … 1023) later on the wall clock, or none.
    static std::optional<Parts> wallClockPlus(const Parts& p, int minutes) {
        const int total = p[3] * 60 + p[4] + minutes;
        Parts out{p[0], p[1], p[2], total / 60 % 24, total % 60};
        if (const int days = total / (24 * 60); days > 0) {
            const QDate date = QDate(p[0], p[1], p[2]).addDays(days);
            if (!date.isValid()) return std::nullopt;
            out[0] = date.year();
            out[1] = date.month();
            out[2] = date.day();
        }
        return out;
    }
    static std::optional<qint64> key(const Parts& p) {
        if (p[0] < 0 || p[0] > 9999 || p[1] < 0 || p[1] > 15 || p[2] < 0 || p[2] > 31 || p[3] < 0 || p[3] > 31 ||
            p[4] < 0 || p[4] > 63)
            return std::nullopt;
        return ((((qint64(p[0]) << 4 | p[1]) << 5 | p[2]) << 5 | p[3]) << 6) | p[4];
    }
    // Open addressing over keys that never take kEmpty: a few hundred look-ups per answer, where
    // a QHash's bucket search showed up on its own.
    static constexpr qint64 kEmpty = std::numeric_limits<qint64>::min();
    size_t slot(qint64 key) const { return size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> m_shift); }
    const QDateTime* find(qint64 key) const {
        if (m_keys.empty()) return nullptr;
        for (size_t i = slot(key);; i = (i + 1) & (m_keys.size() - 1)) {
            if (m_keys[i] == key) return &m_values[i];
            if (m_keys[i] == kEmpty) return nullptr;
        }
    }
    const QDateTime& insert(qint64 key, const QDateTime& value) {
        if (2 * (m_count + 1) > m_keys.size()) grow();
        size_t i = slot(key);
        while (m_keys[i] != kEmpty) i = (i + 1) & (m_keys.size() - 1);
        m_keys[i] = key;
        m_values[i] = value;
        ++m_count;
        return m_values[i];
    }
    void grow() {
        std::vector<qint64> keys(m_keys.empty() ? 64 : 2 * m_keys.size(), kEmpty);
        std::vector<QDateTime> values(keys.size());
        std::swap(keys, m_keys);
        std::swap(values, m_values);
        m_shift = 64 - std::countr_zero(m_keys.size());
        m_count = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmpty) insert(keys[i], values[i]);
    }
    std::vector<qint64> m_keys;
    std::vector<QDateTime> m_values;
    size_t m_count = 0;
    int m_shift = 64;
};

// Two ASCII digits at `s`, or -1.
int twoDigits(const QChar* s) {
    const unsigned a = s[0].unicode() - u'0', b = s[1].unicode() - u'0';
    return a < 10 && b < 10 ? int(a * 10 + b) : -1;
}

// "yyyymmdd hh:mm" read by position.
std::optional<Parts> compactParts(QStringView s) {
    if (s.size() < 14) return std::nullopt;
    const int century = twoDigits(s.data()), year = twoDigits(s.data() + 2), month = twoDigits(s.data() + 4),
              day = twoDigits(s.data() + 6), hour = twoDigits(s.data() + 9), minute = twoDigits(s.data() + 12);
    if (century >= 0 && year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0)
        return Parts{century * 100 + year, month, day, hour, minute};
    const auto y = wholeNumber(s.mid(0, 4));
    const auto mo = wholeNumber(s.mid(4, 2));
    const auto d = wholeNumber(s.mid(6, 2));
    const auto h = wholeNumber(s.mid(9, 2));
    const auto mi = wholeNumber(s.mid(12, 2));
    if (!y || !mo || !d || !h || !mi) return std::nullopt;
    return Parts{*y, *mo, *d, *h, *mi};
}

// "d.m.yyyy" and "hh:mm[:ss]"; a part that is not a number throws.
std::optional<Parts> dotParts(const QString& date, const QString& time) {
    // The planner's own "dd.mm.yyyy" and "hh:mm[:ss]", read by position.
    if (date.size() == 10 && date[2] == u'.' && date[5] == u'.' && time.size() >= 5 && time[2] == u':' &&
        (time.size() == 5 || time[5] == u':')) {
        const int day = twoDigits(date.data()), month = twoDigits(date.data() + 3),
                  century = twoDigits(date.data() + 6), year = twoDigits(date.data() + 8),
                  hour = twoDigits(time.data()), minute = twoDigits(time.data() + 3);
        if (day >= 0 && month >= 0 && century >= 0 && year >= 0 && hour >= 0 && minute >= 0)
            return Parts{century * 100 + year, month, day, hour, minute};
    }
    const QStringList d = date.split(QLatin1Char('.'));
    const QStringList t = time.split(QLatin1Char(':'));
    if (d.size() != 3 || t.size() < 2) return std::nullopt;
    return Parts{toIntOrThrow(d[2]), toIntOrThrow(d[1]), toIntOrThrow(d[0]), toIntOrThrow(t[0]), toIntOrThrow(t[1])};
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

// Trip answers are read on the CBOR view of the decoded JSON (QCborMap::fromJsonObject shares
// its storage): member look-ups there cost a fraction of QJsonObject's, and a trip answer has
// thousands of them. These readers follow the JSON ones above exactly; JSON numbers appear as
// Integer or Double.
namespace Cbor {

bool absent(const QCborValue& v) { return v.isUndefined() || v.isNull(); }

// Inlined, so that the length of each literal key is known without counting.
Q_ALWAYS_INLINE QCborValue member(const QCborMap& map, const char* key) { return map.value(QLatin1StringView(key)); }

Q_ALWAYS_INLINE QCborValue either(const QCborMap& map, const char* a, const char* b) {
    const QCborValue first = member(map, a);
    return absent(first) ? member(map, b) : first;
}

// Missing or null → empty; another type than an object throws.
QCborMap object(const QCborMap& map, const char* key) {
    const QCborValue v = member(map, key);
    if (v.isMap()) return v.toMap();
    if (!absent(v)) throw unexpectedResponse();
    return {};
}

QString text(const QCborValue& v) {
    switch (v.type()) {
    case QCborValue::String: return v.toString();
    case QCborValue::Integer: return EfaParse::text(QJsonValue(double(v.toInteger())));
    case QCborValue::Double: return EfaParse::text(QJsonValue(v.toDouble()));
    case QCborValue::True: return QStringLiteral("true");
    case QCborValue::False: return QStringLiteral("false");
    default: return {};
    }
}

QString trimmedText(const QCborValue& v) { return text(v).trimmed(); }

bool plainNumber8(const char*& p, const char* end, double& out);

// Plain decimal digits, at most nine of them.
bool digitsValue(const char* p, const char* end, int& out) {
    if (p == end || end - p > 9) return false;
    int value = 0;
    for (; p != end; ++p) {
        const unsigned digit = unsigned(quint8(*p)) - '0';
        if (digit > 9) return false;
        value = value * 10 + int(digit);
    }
    out = value;
    return true;
}

std::optional<int> integer(const QCborValue& v, RawText& raw) {
    if (absent(v)) return std::nullopt;
    if (v.isInteger()) {
        const qint64 i = v.toInteger();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return int(i);
    }
    int value = 0;
    if (raw.read(v, [&](const char* begin, const char* end) { return digitsValue(begin, end, value); })) return value;
    return wholeNumber(text(v));
}

std::optional<int> integer(const QCborValue& v) {
    if (absent(v)) return std::nullopt;
    if (v.isInteger()) {
        const qint64 i = v.toInteger();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return int(i);
    }
    return wholeNumber(text(v));
}

std::optional<int> diva(const QCborValue& v, RawText& raw) {
    qint64 id = 0;
    if (v.isInteger()) {
        id = v.toInteger();
    } else {
        int digits = 0;
        const auto eightDigits = [&](const char* begin, const char* end) {
            return end - begin == 8 && digitsValue(begin, end, digits);
        };
        if (!raw.read(v, eightDigits)) return EfaParse::diva(QJsonValue(text(v)));
        id = digits;
    }
    if (id <= kDivaMin || id >= kDivaMax) return std::nullopt;
    return int(id);
}

std::optional<LatLon> coords(const QCborValue& v, RawText& raw) {
    double x = 0, y = 0;
    const auto plain = [&](const char* p, const char* end) {
        return plainNumber8(p, end, x) && p != end && *p == ',' && plainNumber8(++p, end, y) && p == end;
    };
    if (raw.read(v, plain)) return y != 0 ? inDegrees(y, x) : std::nullopt;
    return v.isString() ? coordsText(v.toString()) : std::nullopt;
}

std::optional<Parts> compactParts(const QCborValue& v, RawText& raw) {
    Parts parts{};
    const auto byPosition = [&](const char* p, const char* end) {
        if (end - p < 14 || quint8(p[8]) >= 0x80 || quint8(p[11]) >= 0x80) return false;
        const auto two = [p](int at) {
            const unsigned a = unsigned(quint8(p[at])) - '0', b = unsigned(quint8(p[at + 1])) - '0';
            return a < 10 && b < 10 ? int(a * 10 + b) : -1;
        };
        const int century = two(0), year = two(2), month = two(4), day = two(6), hour = two(9), minute = two(12);
        if (century < 0 || year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0) return false;
        parts = Parts{century * 100 + year, month, day, hour, minute};
        return true;
    };
    if (raw.read(v, byPosition)) return parts;
    if (!v.isString()) return std::nullopt;
    return EfaParse::compactParts(v.toString());
}

// What reading one answer keeps: its local times and the reader of raw text.
struct Reading {
    LocalTimes times;
    RawText raw;
};

std::optional<Parts> dotParts(const QCborValue& date, const QCborValue& time) {
    if (!date.isString() || !time.isString()) return std::nullopt;
    return EfaParse::dotParts(date.toString(), time.toString());
}

QDateTime dotDate(const QCborValue& date, const QCborValue& time, Reading& r) {
    const auto parts = dotParts(date, time);
    return parts ? r.times.at(*parts) : QDateTime();
}

// Calls `read` with each object of a list already taken out of its holder: the objects of a
// list, or one object standing alone. With a wrapper, a list element holding it stands for the
// objects of that member, as asList(value, wrapper) reads it ([{"leg": {…}}, {"leg": {…}}]).
template <typename Read>
void forEachListed(const QCborValue& list, const char* wrapper, Read&& read) {
    if (list.isArray()) {
        const QCborArray array = list.toArray();
        for (const QCborValueConstRef element : array) {
            if (!element.isMap()) continue;
            const QCborMap map = element.toMap();
            if (wrapper) {
                if (const auto it = map.constFind(QLatin1StringView(wrapper)); it != map.constEnd()) {
                    forEachListed(it.value(), nullptr, read);
                    continue;
                }
            }
            read(map);
        }
    } else if (list.isMap()) {
        read(list.toMap());
    }
}

// The list of `value`: the member `wrapper` of an object holding it, else `value` itself.
QCborValue unwrappedList(const QCborValue& value, const char* wrapper) {
    if (wrapper && value.isMap()) {
        const QCborMap holder = value.toMap();
        if (const auto it = holder.constFind(QLatin1StringView(wrapper)); it != holder.constEnd()) return it.value();
    }
    return value;
}

// Calls `read` with each object of `value` read as asList(value, wrapper) reads it.
template <typename Read>
void forEachObject(const QCborValue& value, const char* wrapper, Read&& read) {
    forEachListed(unwrappedList(value, wrapper), wrapper, std::forward<Read>(read));
}

// As forEachObject, for a member that must be a list: a value that can be no list is an
// answer of the wrong shape.
template <typename Read>
void forEachItem(const QCborValue& value, const char* wrapper, Read&& read) {
    const QCborValue list = unwrappedList(value, wrapper);
    if (!list.isArray() && !list.isMap() && !absent(list)) throw unexpectedResponse();
    forEachListed(list, wrapper, std::forward<Read>(read));
}

QString stopName(const QCborMap& json) { return stripCity(text(either(json, "nameWO", "name"))); }

// A stop's platform: its "platformName", else the one its reference names (some answers give
// only "ref"."platform": "2", "U3-R", "49-H").
QString platformOf(const QCborMap& stop, const QCborMap& ref) {
    QString platform = trimmedText(member(stop, "platformName"));
    if (platform.isEmpty()) platform = trimmedText(member(ref, "platform"));
    return platform;
}

// Origin and destination of a leg.
TripStop readPoint(const QCborMap& point, Reading& r) {
    const QCborMap ref = object(point, "ref");
    const QCborMap dateTime = object(point, "dateTime");
    TripStop stop;
    stop.name = stopName(point);
    stop.diva = diva(member(ref, "id"), r.raw);
    stop.platform = platformOf(point, ref);
    stop.planned = dotDate(member(dateTime, "date"), member(dateTime, "time"), r);
    stop.real = dotDate(member(dateTime, "rtDate"), member(dateTime, "rtTime"), r);
    stop.position = coords(member(ref, "coords"), r.raw);
    return stop;
}

// An entry of a leg's stop sequence.
TripStop readSequenceStop(const QCborMap& entry, Reading& r) {
    const QCborMap ref = object(entry, "ref");
    TripStop stop;
    stop.name = stopName(entry);
    stop.diva = diva(member(ref, "id"), r.raw);
    stop.platform = platformOf(entry, ref);
    stop.position = coords(member(ref, "coords"), r.raw);
    std::optional<Parts> parts = compactParts(member(ref, "depDateTime"), r.raw);
    if (parts) stop.planned = r.times.at(*parts);
    if (!stop.planned.isValid()) {
        parts = compactParts(member(ref, "arrDateTime"), r.raw);
        if (parts) stop.planned = r.times.at(*parts);
    }
    const int delay = integer(either(ref, "depDelay", "arrDelay"), r.raw).value_or(0);
    if (stop.planned.isValid() && delay > 0 && delay < 600) stop.real = r.times.later(*parts, delay);
    return stop;
}

QStringList readNotes(const QCborMap& leg) {
    QStringList notes;
    // A leg has a handful of notes, compared directly; a set (whose string hash is slow to set
    // up and leaves the vector state dirty) only for a long list.
    constexpr qsizetype kCompared = 16;
    QSet<QString> seen;
    const auto add = [&](const QString& note) {
        if (note.isEmpty()) return;
        if (notes.size() < kCompared) {
            if (notes.contains(note)) return;
        } else {
            if (seen.isEmpty()) seen = QSet<QString>(notes.cbegin(), notes.cend());
            if (seen.contains(note)) return;
            seen.insert(note);
        }
        notes.append(note);
    };
    forEachObject(member(leg, "hints"), "hint",
                  [&](const QCborMap& hint) { add(trimmedText(either(hint, "content", "text"))); });
    forEachObject(member(leg, "infos"), "info", [&](const QCborMap& info) {
        add(trimmedText(either(object(info, "infoText"), "subtitle", "content")));
    });
    return notes;
}

// Hands the UTF-8 text of a string value to a reader as the CBOR writer passes it on. Text kept
// as ASCII or UTF-8 (as decoded JSON keeps it) is then read where it lies, without the copy
// that toCbor() or toString() would make of a drawn path's tens of kilobytes.
class Utf8Text final : public QIODevice {
public:
    using Read = void (*)(void* context, const char* begin, const char* end);

    // Calls `read` once with the text of `value` and returns true, or returns false.
    static bool read(const QCborValue& value, Read read, void* context) {
        if (!value.isString()) return false;
        Utf8Text sink(read, context);
        {
            QCborStreamWriter writer(&sink);
            value.toCbor(writer);
        }
        if (!sink.m_failed && !sink.m_done && sink.m_header && sink.m_length == 0) {
            read(context, "", "");
            sink.m_done = true;
        }
        return sink.m_done && !sink.m_failed;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override {
        const qint64 written = size;
        if (m_failed || m_done) {
            m_failed = true;
            return written;
        }
        if (!m_header) {
            // One write holds the whole header: major type 3 (text) and the length.
            const unsigned info = size > 0 ? quint8(data[0]) & 0x1f : 0;
            const qint64 headerSize = info < 24 ? 1 : info == 24 ? 2 : info == 25 ? 3 : info == 26 ? 5 : info == 27 ? 9 : 0;
            if (size == 0 || (quint8(data[0]) >> 5) != 3 || headerSize == 0 || size < headerSize) {
                m_failed = true;
                return written;
            }
            quint64 length = info < 24 ? info : 0;
            for (qint64 i = 1; i < headerSize; ++i) length = length << 8 | quint8(data[i]);
            if (length > quint64(std::numeric_limits<qsizetype>::max())) {
                m_failed = true;
                return written;
            }
            m_length = qsizetype(length);
            m_header = true;
            data += headerSize;
            size -= headerSize;
            if (size == 0) return written;
        }
        if (m_pending.isEmpty() && size == m_length) {
            m_read(m_context, data, data + size);
            m_done = true;
        } else if (m_pending.size() + size <= m_length) {
            m_pending.append(data, size);
            if (m_pending.size() == m_length) {
                m_read(m_context, m_pending.constData(), m_pending.constData() + m_pending.size());
                m_done = true;
            }
        } else {
            m_failed = true;
        }
        return written;
    }

private:
    Utf8Text(Read read, void* context) : m_read(read), m_context(context) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    Read m_read;
    void* m_context;
    QByteArray m_pending;
    qsizetype m_length = 0;
    bool m_header = false, m_done = false, m_failed = false;
};

// plainNumber on UTF-8 bytes.
bool plainNumber8(const char*& p, const char* end, double& out) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto more = [&] { return p != end; };
    const bool negative = more() && *p == '-';
    if (negative) ++p;
    const char* const first = p;
    quint64 whole = 0;
    for (unsigned digit; more() && (digit = unsigned(quint8(*p)) - '0') < 10; ++p) whole = whole * 10 + digit;
    const qsizetype digits = p - first;
    if (digits == 0) return false;
    qsizetype decimals = 0;
    if (more() && *p == '.') {
        const char* const point = ++p;
        for (unsigned digit; more() && (digit = unsigned(quint8(*p)) - '0') < 10; ++p) whole = whole * 10 + digit;
        decimals = p - point;
        if (decimals == 0) return false;
    }
    if (digits + decimals > 15) return false;
    const double value = double(whole) / kPowersOfTen[decimals];
    out = negative ? -value : value;
    return true;
}

PathReader g_pathReader = PathReader::Fastest;  // see usePathReader

// One number of the layout: its bytes from `offset`, masks of its whole and decimal digits
// within them, and shifts that drop the point and put the last digit in the top byte.
struct PieceNumber {
    int offset = 0, point = 0, align = 0, decimals = 0;
    quint64 whole = 0, fraction = 0;
    bool negative = false;
    friend constexpr bool operator==(const PieceNumber&, const PieceNumber&) = default;
};
struct PieceShapeLayout {
    // Per lane of three words: the literal it holds (else 0), '0' for a digit (else 0),
    // 0x80 less the number of values it may take after both, and 0x80 when it is checked.
    quint64 literals[3] = {}, base[3] = {}, limit[3] = {}, lanes[3] = {};
    int length = 0;
    PieceNumber x, y;
    friend constexpr bool operator==(const PieceShapeLayout&, const PieceShapeLayout&) = default;
};

// The layout of a piece already read as two plain numbers (see PieceShape); none when a number (without
// its sign) takes more than eight bytes.
constexpr std::optional<PieceShapeLayout> pieceLayout(const char* piece, int length) {
    PieceShapeLayout shape;
    shape.length = length;
    int at = 0;
    for (PieceNumber* number : {&shape.x, &shape.y}) {
        if (piece[at] == '-') {
            number->negative = true;
            ++at;
        }
        number->offset = at;
        int point = -1, end = at;
        for (; end < length && piece[end] != ','; ++end)
            if (piece[end] == '.') point = end - at;
        const int size = end - at;
        if (size > 8) return std::nullopt;
        const auto bytes = [](int count) { return count >= 8 ? ~0ull : (1ull << (8 * count)) - 1; };
        if (point < 0) {
            number->whole = bytes(size);
        } else {
            number->whole = bytes(point);
            number->fraction = bytes(size) & ~bytes(point + 1);
            number->point = 8;
            number->decimals = size - point - 1;
        }
        number->align = 8 * (8 - size);
        at = end + 1;  // past the comma
    }
    for (int i = 0; i <= length; ++i) {
        const char c = i < length ? piece[i] : ' ';
        const int w = i / 8, shift = 8 * (i % 8);
        shape.lanes[w] |= 0x80ull << shift;
        if (c >= '0' && c <= '9') {
            shape.base[w] |= quint64('0') << shift;
            shape.limit[w] |= quint64(0x80 - 10) << shift;
        } else {
            shape.literals[w] |= quint64(quint8(c)) << shift;
            shape.limit[w] |= quint64(0x80 - 1) << shift;
        }
    }
    return shape;
}
inline constexpr PieceShapeLayout kCommonPiece = *pieceLayout("16.37817,48.20849", 17);

// The layout of a drawn path's last plain piece ("16.37817,48.20849" and a blank): which of
// its bytes are digits and which are signs, points, the comma and the closing blank. A path's
// pieces nearly all share one layout, so each next piece is first checked against it with a few
// word operations and its numbers read from known places, eight digits at once.
class PieceShape {
public:
    static constexpr qsizetype kWindow = 24;    // bytes of a piece and its blank, at most
    static constexpr qsizetype kReadable = 32;  // bytes read from a piece's start
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

    // From a piece that reads as two plain numbers and is followed by a blank; false, and
    // nothing learned, for a layout this does not cover.
    bool learn(const char* piece, qsizetype length) {
        if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || length + 1 > kWindow) return false;
        const auto shape = pieceLayout(piece, int(length));
        if (!shape) return false;
        m_shape = *shape;
        m_known = true;
        m_common = m_shape == kCommonPiece;
        return true;
    }

    // The point of the piece at `p` (kReadable bytes readable), {y, x}, when the piece has the
    // learned layout; `length` then counts the piece and its blank.
    Q_ALWAYS_INLINE bool read(const char* p, LatLon& point, qsizetype& length) const {
        // The layout of nearly every path, with all its masks known to the compiler.
        if (m_common) {
#if defined(__SSE2__)
            return readCommon(p, point, length);
#else
            return readAs(kCommonPiece, p, point, length);
#endif
        }
        return m_known && readAs(m_shape, p, point, length);
    }

private:
#if defined(__SSE2__)
    // Per byte of "dd.ddddd,dd.ddddd " from `from` on, 16 of them: the literal (0 for a
    // digit), '0' for a digit (else 0), and the most either may leave (9 for a digit, else 0).
    struct Lanes {
        alignas(16) quint8 literal[16], base[16], most[16];
    };
    static constexpr Lanes commonLanes(int from) {
        constexpr char kPattern[] = "16.37817,48.20849 ";
        Lanes lanes{};
        for (int i = 0; i < 16; ++i) {
            const char c = kPattern[from + i];
            const bool digit = c >= '0' && c <= '9';
            lanes.literal[i] = digit ? 0 : quint8(c);
            lanes.base[i] = digit ? '0' : 0;
            lanes.most[i] = digit ? 9 : 0;
        }
        return lanes;
    }
    // All ones in each byte of the sixteen at `p` (or in `v`) that is what the lanes allow.
    static Q_ALWAYS_INLINE __m128i rightBytes(const char* p, const Lanes& lanes) {
        return rightBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lanes);
    }
    static Q_ALWAYS_INLINE __m128i rightBytes(__m128i v, const Lanes& lanes) {
        const __m128i u = _mm_sub_epi8(_mm_xor_si128(v, _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.literal))),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.base)));
        const __m128i over = _mm_subs_epu8(u, _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.most)));
        return _mm_cmpeq_epi8(over, _mm_setzero_si128());
    }

    // The point of a piece of the common layout at `p`, latitude in the low lane, or false.
    static Q_ALWAYS_INLINE bool commonPoint(const char* p, __m128d& yx) {
        static constexpr Lanes kFirst = commonLanes(0), kLast = commonLanes(2);
        if (_mm_movemask_epi8(_mm_and_si128(rightBytes(p, kFirst), rightBytes(p + 2, kLast))) != 0xFFFF) return false;
        // x's eight bytes in the low half, y's in the high; the point's byte dropped and the two
        // whole digits moved up into its place, so each half spells a number of eight digits.
        const __m128i v = _mm_and_si128(
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 9))),
            _mm_set1_epi8(0x0F));
        const __m128i digits = _mm_or_si128(_mm_slli_epi64(_mm_and_si128(v, _mm_set1_epi64x(0xFFFF)), 8),
                                            _mm_and_si128(v, _mm_set1_epi64x(qint64(0xFFFFFFFFFF000000ull))));
        const __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)),
                                            _mm_srli_epi16(digits, 8));
        const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32((1 << 16) | 100));
        const __m128i eights = _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi64x(10000)), _mm_srli_epi64(fours, 32));
        yx = _mm_div_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(eights, _MM_SHUFFLE(3, 1, 0, 2))), _mm_set1_pd(1e5));
        return true;
    }

    // The common layout in vector registers: both checks, both numbers, one division.
    static Q_ALWAYS_INLINE bool readCommon(const char* p, LatLon& point, qsizetype& length) {
        __m128d yx;
        if (!commonPoint(p, yx)) return false;
        double pair[2];
        _mm_storeu_pd(pair, yx);
        point = LatLon{pair[0], pair[1]};
        length = 18;
        return true;
    }

    // The points of a run from `first` to `last` that readPath keeps, given the lowest and
    // highest latitude among them.
    static LatLon* keptOfRun(LatLon* first, LatLon* last, __m128d lowest, __m128d highest) {
        if (_mm_cvtsd_f64(lowest) != 0 && _mm_cvtsd_f64(highest) <= 90) return last;
        return std::remove_if(first, last, [](const LatLon& point) {
            return !(point.lat != 0 && isDegrees(point.lat, point.lon));
        });
    }

public:
    // Pieces of the common layout one after another from `p` on, kept as readPath keeps them,
    // written from `out` on while below `limit`; returns past the last point kept and leaves `p`
    // at the first piece it did not read. A long path is nearly all such pieces. Every point is
    // written and the rare one off the map dropped afterwards: with the choice made per point,
    // each next address would wait for the previous point's division. The layout has no sign
    // and two whole digits, so only a latitude of zero or above 90 can be off.
    static LatLon* readCommonRun(const char*& p, const char* end, LatLon* out, LatLon* const limit) {
        static_assert(sizeof(LatLon) == 2 * sizeof(double) && offsetof(LatLon, lat) == 0);
        LatLon* const first = out;
        const char* q = p;
        qsizetype count = end - q >= kReadable ? std::min<qsizetype>((end - q - kReadable) / 18 + 1, limit - out) : 0;
        __m128d yx, lowest = _mm_set_sd(90), highest = _mm_set_sd(90);  // of the latitudes
        for (; count > 0 && commonPoint(q, yx); --count) {
            lowest = _mm_min_sd(lowest, yx);
            highest = _mm_max_sd(highest, yx);
            _mm_storeu_pd(reinterpret_cast<double*>(out), yx);
            ++out;
            q += 18;
        }
        p = q;
        return keptOfRun(first, out, lowest, highest);
    }
#if defined(KOLVANE_SSSE3_PATHS)
    // readCommonRun with byte shuffles and the byte-pair multiply of SSSE3: the two checked
    // loads give all digits of both numbers, about half the work per point. Compiled for SSSE3
    // alone and reached only after the run-time check.
    __attribute__((target("ssse3"))) static LatLon* readCommonRunSsse3(const char*& p, const char* end, LatLon* out,
                                                                        LatLon* const limit) {
        static constexpr Lanes kFirst = commonLanes(0), kLast = commonLanes(2);
        // y's digits from the second load into the low half, x's from the first into the high,
        // each behind a leading zero: "dd.ddddd" as the eight digits 0dd ddddd.
        const __m128i fromLast = _mm_setr_epi8(-1, 7, 8, 10, 11, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1);
        const __m128i fromFirst = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 3, 4, 5, 6, 7);
        const __m128i tensAndOnes = _mm_set1_epi16(0x010A), hundreds = _mm_set1_epi32((1 << 16) | 100),
                      tenThousands = _mm_set1_epi32((1 << 16) | 10000), nibbles = _mm_set1_epi8(0x0F);
        const __m128d scale = _mm_set1_pd(1e5);
        LatLon* const first = out;
        const char* q = p;
        qsizetype count = end - q >= kReadable ? std::min<qsizetype>((end - q - kReadable) / 18 + 1, limit - out) : 0;
        __m128d lowest = _mm_set_sd(90), highest = _mm_set_sd(90);
        for (; count > 0; --count) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 2));
            if (_mm_movemask_epi8(_mm_and_si128(rightBytes(a, kFirst), rightBytes(b, kLast))) != 0xFFFF) break;
            const __m128i digits =
                _mm_and_si128(_mm_or_si128(_mm_shuffle_epi8(b, fromLast), _mm_shuffle_epi8(a, fromFirst)), nibbles);
            const __m128i fours = _mm_madd_epi16(_mm_maddubs_epi16(digits, tensAndOnes), hundreds);
            const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), tenThousands);
            const __m128d yx = _mm_div_pd(_mm_cvtepi32_pd(eights), scale);
            lowest = _mm_min_sd(lowest, yx);
            highest = _mm_max_sd(highest, yx);
            _mm_storeu_pd(reinterpret_cast<double*>(out), yx);
            ++out;
            q += 18;
        }
        p = q;
        return keptOfRun(first, out, lowest, highest);
    }

    __attribute__((target("avx2"), always_inline)) static inline __m256i bothHalves(const quint8* lane) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(lane)));
    }
    __attribute__((target("avx2"), always_inline)) static inline __m256i rightBytes(__m256i v, __m256i literal,
                                                                                   __m256i base, __m256i most) {
        const __m256i u = _mm256_sub_epi8(_mm256_xor_si256(v, literal), base);
        return _mm256_cmpeq_epi8(_mm256_subs_epu8(u, most), _mm256_setzero_si256());
    }
    // readCommonRunSsse3 two points at a time in the 256-bit registers of AVX2 (each half of a
    // register holds one point, as the SSSE3 run does), then that run for the rest. Compiled
    // for AVX2 alone and reached only after the run-time check; the compiler clears the upper
    // register halves before it returns or calls out.
    __attribute__((target("avx2"))) static LatLon* readCommonRunAvx2(const char*& p, const char* end, LatLon* out,
                                                                      LatLon* const limit) {
        static constexpr Lanes kFirst = commonLanes(0), kLast = commonLanes(2);
        const __m256i firstLiteral = bothHalves(kFirst.literal), firstBase = bothHalves(kFirst.base),
                      firstMost = bothHalves(kFirst.most);
        const __m256i lastLiteral = bothHalves(kLast.literal), lastBase = bothHalves(kLast.base),
                      lastMost = bothHalves(kLast.most);
        const __m256i fromLast = _mm256_setr_epi8(-1, 7, 8, 10, 11, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                  -1, 7, 8, 10, 11, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1);
        const __m256i fromFirst = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 3, 4, 5, 6, 7,  //
                                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 3, 4, 5, 6, 7);
        const __m256i tensAndOnes = _mm256_set1_epi16(0x010A), hundreds = _mm256_set1_epi32((1 << 16) | 100),
                      tenThousands = _mm256_set1_epi32((1 << 16) | 10000), nibbles = _mm256_set1_epi8(0x0F);
        const __m256d scale = _mm256_set1_pd(1e5), ninety = _mm256_set1_pd(90);
        LatLon* const first = out;
        const char* q = p;
        // Two pieces read 36 bytes; the single run after this one needs kReadable from its start.
        constexpr qsizetype kPair = 36 + kReadable;
        qsizetype pairs = end - q >= kPair ? std::min<qsizetype>((end - q - kPair) / 36 + 1, (limit - out) / 2) : 0;
        __m256d lowest = ninety, highest = ninety;  // of the latitudes; the longitudes count as 90
        for (; pairs > 0; --pairs) {
            const __m256i a = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(q + 18), reinterpret_cast<const __m128i*>(q));
            const __m256i b =
                _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(q + 20), reinterpret_cast<const __m128i*>(q + 2));
            if (_mm256_movemask_epi8(_mm256_and_si256(rightBytes(a, firstLiteral, firstBase, firstMost),
                                                      rightBytes(b, lastLiteral, lastBase, lastMost))) != -1)
                break;
            const __m256i digits = _mm256_and_si256(
                _mm256_or_si256(_mm256_shuffle_epi8(b, fromLast), _mm256_shuffle_epi8(a, fromFirst)), nibbles);
            const __m256i fours = _mm256_madd_epi16(_mm256_maddubs_epi16(digits, tensAndOnes), hundreds);
            const __m256i eights = _mm256_madd_epi16(_mm256_packs_epi32(fours, fours), tenThousands);
            // {y, x} of each half side by side, as doubles.
            const __m128i pair = _mm256_castsi256_si128(_mm256_permute4x64_epi64(eights, _MM_SHUFFLE(3, 1, 2, 0)));
            const __m256d yx = _mm256_div_pd(_mm256_cvtepi32_pd(pair), scale);
            const __m256d latitudes = _mm256_blend_pd(yx, ninety, 0b1010);
            lowest = _mm256_min_pd(lowest, latitudes);
            highest = _mm256_max_pd(highest, latitudes);
            _mm256_storeu_pd(reinterpret_cast<double*>(out), yx);
            out += 2;
            q += 36;
        }
        p = q;
        const __m128d low = _mm_min_pd(_mm256_castpd256_pd128(lowest), _mm256_extractf128_pd(lowest, 1));
        const __m128d high = _mm_max_pd(_mm256_castpd256_pd128(highest), _mm256_extractf128_pd(highest, 1));
        out = keptOfRun(first, out, _mm_min_sd(low, _mm_unpackhi_pd(low, low)), _mm_max_sd(high, _mm_unpackhi_pd(high, high)));
        return readCommonRunSsse3(p, end, out, limit);
    }
#endif

    using Run = LatLon* (*)(const char*&, const char*, LatLon*, LatLon*);
    // The fastest run this processor has, or the one the tests ask for.
    static Run run() {
#if defined(KOLVANE_SSSE3_PATHS)
        static const bool ssse3 = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
        static const bool avx2 = ssse3 && __builtin_cpu_supports("avx2");
        if (avx2 && g_pathReader == PathReader::Fastest) return &readCommonRunAvx2;
        if (ssse3 && g_pathReader != PathReader::Base) return &readCommonRunSsse3;
#endif
        return &readCommonRun;
    }

    bool common() const { return m_common; }

private:
#endif

    static Q_ALWAYS_INLINE bool readAs(const PieceShapeLayout& s, const char* p, LatLon& point, qsizetype& length) {
        if (wrongLanes(s, 0, p) | wrongLanes(s, 1, p) | wrongLanes(s, 2, p)) return false;
        const double x = double(qint64(digits(p, s.x))), y = double(qint64(digits(p, s.y)));
        const double xDivisor = kPowersOfTen[s.x.decimals], yDivisor = kPowersOfTen[s.y.decimals];
#if defined(__SSE2__)
        // Both quotients in one instruction, each rounded as by its own division.
        double pair[2];
        __m128d q = _mm_div_pd(_mm_set_pd(x, y), _mm_set_pd(xDivisor, yDivisor));
        if (s.x.negative || s.y.negative)
            q = _mm_xor_pd(q, _mm_set_pd(s.x.negative ? -0.0 : 0.0, s.y.negative ? -0.0 : 0.0));
        _mm_storeu_pd(pair, q);
        point = LatLon{pair[0], pair[1]};
#else
        const double lat = y / yDivisor, lon = x / xDivisor;
        point = LatLon{s.y.negative ? -lat : lat, s.x.negative ? -lon : lon};
#endif
        length = s.length + 1;
        return true;
    }

    // Non-zero when a lane of word `w` holds neither a digit where the layout has one nor the
    // layout's literal. Each lane goes to 0 … 9 when right, else to more; a lane below '0'
    // borrows from those above, but the lowest wrong lane reads exactly.
    static Q_ALWAYS_INLINE quint64 wrongLanes(const PieceShapeLayout& s, int w, const char* p) {
        quint64 v;
        std::memcpy(&v, p + 8 * w, sizeof v);
        const quint64 u = (v ^ s.literals[w]) - s.base[w];
        return (((u & 0x7F7F7F7F7F7F7F7Full) + s.limit[w]) | u) & s.lanes[w];
    }

    // All digits of a number as one integer, as plainNumber gathers them.
    static Q_ALWAYS_INLINE quint64 digits(const char* p, const PieceNumber& n) {
        quint64 v;
        std::memcpy(&v, p + n.offset, sizeof v);
        v &= 0x0F0F0F0F0F0F0F0Full;
        quint64 d = ((v & n.whole) << n.point | (v & n.fraction)) << n.align;
        d = (d * 2561) >> 8 & 0x00FF00FF00FF00FFull;
        d = (d * 6553601) >> 16 & 0x0000FFFF0000FFFFull;
        return (d * 42949672960001ull) >> 32;
    }

    PieceShapeLayout m_shape{};
    bool m_known = false, m_common = false;
};

// Storage for a list of points written in place. QList(n) would first zero all of it: a second
// pass over the tens of kilobytes of a long path, each point then overwritten.
class PointStore {
    static_assert(std::is_trivially_copyable_v<LatLon> && std::is_trivially_destructible_v<LatLon>);

public:
    explicit PointStore(qsizetype capacity) : m_d(QTypedArrayData<LatLon>::allocate(capacity)) {}
    LatLon* begin() { return m_d.data(); }
    LatLon* end() { return m_d.data() + m_d.constAllocatedCapacity(); }
    // Twice the room, the first `used` points kept; returns where they end.
    LatLon* grow(qsizetype used) {
        QArrayDataPointer<LatLon> wider(QTypedArrayData<LatLon>::allocate(2 * m_d.constAllocatedCapacity() + 16));
        if (!wider.data()) qBadAlloc();
        std::memcpy(static_cast<void*>(wider.data()), m_d.data(), size_t(used) * sizeof(LatLon));
        m_d.swap(wider);
        return m_d.data() + used;
    }
    QList<LatLon> take(const LatLon* last) {
        m_d.size = last - m_d.data();
        return QList<LatLon>(std::move(m_d));
    }

private:
    QArrayDataPointer<LatLon> m_d;
};

// The points of a drawn path's UTF-8 text from `p` to `end`.
QList<LatLon> readPathText(const char* p, const char* const end) {
    // Written in place: "16.37817,48.20849 " and the like, grown when the guess is short.
    PointStore store((end - p) / 16 + 16);
    if (!store.begin()) qBadAlloc();
    LatLon* out = store.begin();
    LatLon* limit = store.end();
    const auto grow = [&] {
        out = store.grow(out - store.begin());
        limit = store.end();
    };
    PieceShape shape;
#if defined(__SSE2__)
    const PieceShape::Run run = PieceShape::run();
#endif
    clearUpperVectorState();  // all arithmetic from here; a string hash may have run before
    while (p != end) {
#if defined(__SSE2__)
        if (shape.common()) {
            out = run(p, end, out, limit);
            if (p == end) break;
        }
#endif
        if (*p == ' ') {
            ++p;
            continue;
        }
        LatLon point;
        qsizetype length = 0;
        if (end - p >= PieceShape::kReadable && shape.read(p, point, length)) {
            p += length;
            if (point.lat != 0 && isDegrees(point.lat, point.lon)) {
                if (out == limit) [[unlikely]]
                    grow();
                *out++ = point;
            }
            continue;
        }
        double x = 0, y = 0;
        // Otherwise read as the piece is scanned: two plain decimals, else the piece as a whole.
        const char* const start = p;
        if (plainNumber8(p, end, x) && p != end && *p == ',' && plainNumber8(++p, end, y) && (p == end || *p == ' ')) {
            if (p != end) shape.learn(start, p - start);
            if (y != 0 && isDegrees(y, x)) {
                if (out == limit) [[unlikely]]
                    grow();
                *out++ = LatLon{y, x};
            }
            continue;
        }
        while (p != end && *p != ' ') ++p;
        if (readCoords(QString::fromUtf8(start, p - start), point)) {
            if (out == limit) [[unlikely]]
                grow();
            *out++ = point;
        }
    }
    return store.take(out);
}

QList<LatLon> readPath(const QCborValue& value) {
    if (!value.isString()) return {};
    QList<LatLon> path;
    const auto read = [](void* out, const char* begin, const char* end) {
        *static_cast<QList<LatLon>*>(out) = readPathText(begin, end);
    };
    if (Utf8Text::read(value, read, &path)) return path;
    const QByteArray bytes = value.toString().toUtf8();
    return readPathText(bytes.constData(), bytes.constData() + bytes.size());
}

// A leg's minutes when the answer does not give them: from its end points' times as the trip
// shows them (the live estimate, else the timetable), or from the timetable alone when those
// run backwards; 0 without times.
int minutesBetween(const TripStop& from, const TripStop& to) {
    const auto span = [](const QDateTime& a, const QDateTime& b) -> std::optional<qint64> {
        if (!a.isValid() || !b.isValid()) return std::nullopt;
        const qint64 secs = a.secsTo(b);
        return secs >= 0 ? std::optional<qint64>(secs) : std::nullopt;
    };
    std::optional<qint64> secs = span(from.time(), to.time());
    if (!secs) secs = span(from.planned, to.planned);
    return secs ? int(std::min<qint64>(*secs / 60, std::numeric_limits<int>::max())) : 0;
}

std::optional<TripLeg> readLeg(const QCborMap& json, Reading& r) {
    const QCborMap mode = object(json, "mode");
    QList<QCborMap> points;
    forEachItem(member(json, "points"), "point", [&](const QCborMap& point) { points.append(point); });
    if (points.size() < 2) return std::nullopt;

    const std::optional<int> type = integer(member(mode, "type"));
    const std::optional<int> code = integer(member(mode, "code"));
    const bool walk = type == 99 || type == 100 || text(member(mode, "product")) == u"Fussweg";
    const QString line = trimmedText(either(mode, "number", "symbol"));

    TripLeg leg;
    leg.kind = walk ? LineKind::walk : Lines::kindFromEfa(code, line);
    leg.line = walk ? QString() : line;
    leg.towards = stripCity(text(member(mode, "destination")));
    leg.origin = readPoint(points.constFirst(), r);
    leg.destination = readPoint(points.constLast(), r);
    const QCborValue sequence = member(json, "stopSeq");
    if (sequence.isArray()) leg.stops.reserve(sequence.toArray().size());
    forEachItem(sequence, nullptr, [&](const QCborMap& entry) { leg.stops.append(readSequenceStop(entry, r)); });
    if (leg.stops.size() < 2) leg.stops = {leg.origin, leg.destination};
    completeFrom(leg.stops.first(), leg.origin);
    completeFrom(leg.stops.last(), leg.destination);
    // Without live data the planner still copies the timetable into rtDate/rtTime.
    if (text(member(mode, "realtime")) == u"0") {
        leg.origin.real = leg.destination.real = QDateTime();
        for (TripStop& stop : leg.stops) stop.real = QDateTime();
    }
    leg.path = readPath(member(json, "path"));
    const std::optional<int> given = integer(member(json, "timeMinute"));
    leg.minutes = given ? *given : minutesBetween(leg.origin, leg.destination);
    leg.notes = readNotes(json);
    clearUpperVectorState();  // the notes' string hashes leave it set; the next leg is mostly SSE
    return leg;
}

std::optional<Trip> readTrip(const QCborMap& json, Reading& r) {
    Trip trip;
    forEachItem(member(json, "legs"), "leg", [&](const QCborMap& legJson) {
        if (auto leg = readLeg(legJson, r)) trip.legs.append(std::move(*leg));
    });
    if (trip.legs.isEmpty()) return std::nullopt;
    if (!trip.departure().isValid() || !trip.arrival().isValid()) return std::nullopt;
    trip.interchanges = integer(member(json, "interchange")).value_or(0);
    return trip;
}

}  // namespace Cbor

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
    // As on a trip's stops: some answers name the platform only in the reference.
    stop.platform = platformOf(entry);
    if (stop.platform.isEmpty()) stop.platform = trimmedText(ref.value(QLatin1String("platform")));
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

void usePathReader(PathReader reader) { Cbor::g_pathReader = reader; }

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
    // Most names have neither a city in front nor blanks around them: no copy, no search.
    if (!name.isEmpty() && name.front() != u'W' && !name.front().isSpace() && !name.back().isSpace()) return name;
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
    if (!date.isString() || !time.isString()) return {};
    const auto p = dotParts(date.toString(), time.toString());
    return p ? local((*p)[0], (*p)[1], (*p)[2], (*p)[3], (*p)[4]) : QDateTime();
}

QDateTime compactDate(const QJsonValue& value) {
    if (!value.isString()) return {};
    const auto p = compactParts(value.toString());
    return p ? local((*p)[0], (*p)[1], (*p)[2], (*p)[3], (*p)[4]) : QDateTime();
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

std::optional<Trip> trip(const QJsonObject& json) {
    Cbor::Reading reading;
    return Cbor::readTrip(QCborMap::fromJsonObject(json), reading);
}

QList<Trip> trips(const QJsonObject& answer) {
    // The planner writes null for no trips, and names its end points; an answer with neither
    // its trips nor its end points is no trip answer.
    if (!answer.contains(QLatin1String("trips")) && !answer.value(QLatin1String("origin")).isObject() &&
        !answer.value(QLatin1String("destination")).isObject())
        throw unexpectedResponse();
    const QList<QJsonObject> list = itemsOf(answer.value(QLatin1String("trips")), QStringLiteral("trip"));
    if (list.isEmpty()) {
        if (unknownPlace(answer.value(QLatin1String("origin")))) throw ApiException(originNotFound());
        if (unknownPlace(answer.value(QLatin1String("destination")))) throw ApiException(destinationNotFound());
        return {};
    }
    QList<Trip> out;
    out.reserve(list.size());
    Cbor::Reading reading;
    clearUpperVectorState();  // whatever ran before may have left it set; see vector_state.h
    for (const QJsonObject& json : list)
        if (auto parsed = Cbor::readTrip(QCborMap::fromJsonObject(json), reading)) out.append(std::move(*parsed));
    // Trips were listed, yet not one of them could be read: that is no answer of none found.
    if (out.isEmpty()) throw unexpectedResponse();
    std::stable_sort(out.begin(), out.end(),
                     [](const Trip& a, const Trip& b) { return a.departure() < b.departure(); });
    return out;
}

namespace {

// The entries of a departure-monitor answer: its "departureList", which may be null for none.
QList<QJsonObject> departureEntries(const QJsonObject& answer) {
    if (!answer.contains(QLatin1String("departureList"))) throw unexpectedResponse();
    return itemsOf(answer.value(QLatin1String("departureList")), QStringLiteral("departure"));
}

}  // namespace

QList<Departure> departures(const QJsonObject& answer) {
    const QList<QJsonObject> entries = departureEntries(answer);
    QList<Departure> out;
    for (const QJsonObject& entry : entries) {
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
    // Departures were listed, yet none has a time.
    if (out.isEmpty() && !entries.isEmpty()) throw unexpectedResponse();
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
    for (const QJsonObject& entry : departureEntries(answer)) {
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
    for (const QJsonObject& entry : listOf(json.value(QLatin1String("prevStopSeq")), QStringLiteral("stopSeq")))
        before.append(readRunStop(entry));
    QList<JourneyStop> after;
    for (const QJsonObject& entry : listOf(json.value(QLatin1String("onwardStopSeq")), QStringLiteral("stopSeq")))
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
    const QJsonValue stopFinder = answer.value(QLatin1String("stopFinder"));
    if (!stopFinder.isObject()) throw unexpectedResponse();
    QList<QJsonObject> hits = itemsOf(stopFinder.toObject().value(QLatin1String("points")), QStringLiteral("point"));
    // "ref" is the one object a hit is read through (toPlace, places): checked here, where the
    // answer is read, so that a hit of the wrong shape fails the answer before it is kept.
    for (const QJsonObject& hit : std::as_const(hits)) (void)object(hit, QLatin1String("ref"));
    return hits;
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
