#include "models/line.h"

#include <QHash>
#include <QJsonArray>
#include <QMetaEnum>
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "l10n/l10n.h"
#include "utils/read_error.h"
#include "utils/vector_state.h"

namespace LineKinds {

QString label(LineKind kind) {
    switch (kind) {
    case LineKind::metro: return pick(QStringLiteral("Metro"), QStringLiteral("U-Bahn"));
    case LineKind::tram: return pick(QStringLiteral("Tram"), QStringLiteral("Bim"));
    case LineKind::bus: return QStringLiteral("Bus");
    case LineKind::night: return QStringLiteral("Nightline");
    case LineKind::wlb: return QStringLiteral("Badner Bahn");
    case LineKind::sbahn: return QStringLiteral("S-Bahn");
    case LineKind::train: return pick(QStringLiteral("Train"), QStringLiteral("Zug"));
    case LineKind::walk: return pick(QStringLiteral("Walk"), QStringLiteral("Fußweg"));
    case LineKind::other: break;
    }
    return pick(QStringLiteral("Line"), QStringLiteral("Linie"));
}

int order(LineKind kind) {
    switch (kind) {
    case LineKind::metro: return 0;
    case LineKind::sbahn: return 1;
    case LineKind::wlb: return 2;
    case LineKind::tram: return 3;
    case LineKind::bus: return 4;
    case LineKind::night: return 5;
    case LineKind::train: return 6;
    case LineKind::walk:
    case LineKind::other: break;
    }
    return 9;
}

QString icon(LineKind kind) {
    switch (kind) {
    case LineKind::metro: return QStringLiteral("\ue56f");   // subway
    case LineKind::tram: return QStringLiteral("\ue571");    // tram
    case LineKind::bus: return QStringLiteral("\ue530");     // directions_bus
    case LineKind::night: return QStringLiteral("\uea46");   // nights_stay
    case LineKind::wlb:
    case LineKind::sbahn:
    case LineKind::train: return QStringLiteral("\ue570");   // train
    case LineKind::walk: return QStringLiteral("\ue536");    // directions_walk
    case LineKind::other: break;
    }
    return QStringLiteral("\ue940");  // commute
}

QString kindName(LineKind kind) {
    return QString::fromLatin1(QMetaEnum::fromType<LineKind>().valueToKey(int(kind)));
}

std::optional<LineKind> kindFromName(const QString& name) {
    bool ok = false;
    const int value = QMetaEnum::fromType<LineKind>().keyToValue(name.toLatin1().constData(), &ok);
    if (!ok) return std::nullopt;
    return LineKind(value);
}

}  // namespace LineKinds

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kNightText = 0xFFFFED00;

// Qt's string hash costs a few hundred nanoseconds per short string on processors with 256-bit
// AES (it switches between instruction sets inside); line names are short and sorts and board
// orders look up every name.
struct NameHash {
    size_t operator()(const QString& name) const noexcept {
        return std::hash<std::u16string_view>{}(
            std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size())));
    }
};

struct Registry {
    QHash<QString, LineStyle> styles;
    // Guessed kinds by name, so that sorting never re-runs the name rules. Emptied whenever
    // the registry changes, because a registered entry decides the guess.
    mutable std::unordered_map<QString, LineKind, NameHash> guesses;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::optional<QRgb> parseHex(const QString& text) {
    if (text.size() != 6) return std::nullopt;
    bool ok = false;
    const uint rgb = text.toUInt(&ok, 16);
    // toUInt accepts a sign or blanks; six hexadecimal digits only.
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return std::nullopt;
    }
    if (!ok) return std::nullopt;
    return 0xFF000000u | rgb;
}

LineKind kindFromWord(const QString& word) {
    if (word == u"metro") return LineKind::metro;
    if (word == u"tram") return LineKind::tram;
    if (word == u"night") return LineKind::night;
    if (word == u"wlb") return LineKind::wlb;
    if (word == u"sbahn") return LineKind::sbahn;
    if (word == u"train") return LineKind::train;
    return LineKind::bus;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiUpper(QChar c) { return c >= u'A' && c <= u'Z'; }

// The name rules after the registry: U1-U6, N<digit>, S<digit>, rail prefixes with optional
// digits, <digits><capital>, one or two digits or one capital; else bus.
LineKind guessFromPatterns(const QString& name) {
    if (Lines::metroColour(name)) return LineKind::metro;
    const qsizetype n = name.size();
    if (n >= 2 && name[0] == u'N' && isAsciiDigit(name[1])) return LineKind::night;
    if (n >= 2 && name[0] == u'S' && isAsciiDigit(name[1])) return LineKind::sbahn;

    qsizetype prefixEnd = n;
    while (prefixEnd > 0 && isAsciiDigit(name[prefixEnd - 1])) --prefixEnd;
    static const QStringList railPrefixes = {"R", "REX", "CJX", "RJ", "RJX", "IC", "EC", "WB"};
    if (railPrefixes.contains(QStringView(name).left(prefixEnd))) return LineKind::train;

    if (n >= 2 && isAsciiUpper(name[n - 1])) {
        bool digits = true;
        for (qsizetype i = 0; i < n - 1 && digits; ++i) digits = isAsciiDigit(name[i]);
        if (digits) return LineKind::bus;
    }
    if ((n == 1 && (isAsciiDigit(name[0]) || isAsciiUpper(name[0]))) ||
        (n == 2 && isAsciiDigit(name[0]) && isAsciiDigit(name[1])))
        return LineKind::tram;
    return LineKind::bus;
}

// The first run of ASCII digits without its leading zeros ("007" -> "7", "0" -> "").
// Nothing when the name has no digit.
std::optional<QStringView> firstNumber(QStringView name) {
    qsizetype i = 0;
    const qsizetype n = name.size();
    while (i < n && !isAsciiDigit(name[i])) ++i;
    if (i == n) return std::nullopt;
    qsizetype end = i;
    while (end < n && isAsciiDigit(name[end])) ++end;
    while (i < end && name[i] == u'0') ++i;
    return name.mid(i, end - i);
}

// Numbers of any length compared by value: shorter (after leading zeros) is smaller, then
// digit by digit.
int compareNumbers(QStringView a, QStringView b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

void Lines::registerStyles(const QJsonObject& lines) {
    Registry& r = registry();
    r.guesses.clear();
    r.styles.reserve(r.styles.size() + lines.size());
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        // Read in place: no value copy of each part.
        const QJsonValueConstRef value = it.value();
        if (!value.isArray()) throw wrongShape();
        const QJsonArray parts = value.toArray();
        if (parts.size() < 3) throw wrongShape();
        const auto part = parts.constBegin();
        const QJsonValueConstRef word = part[0], back = part[1], fore = part[2];
        if (!word.isString() || !back.isString() || !fore.isString()) throw wrongShape();
        const QString name = it.key();
        const LineKind kind = kindFromWord(word.toString());
        const QRgb background =
            metroColour(name).value_or(parseHex(back.toString()).value_or(fallbackBackground(kind)));
        const QRgb foreground = parseHex(fore.toString()).value_or(kWhite);
        r.styles.insert(name, LineStyle(kind, background, foreground));
    }
}

LineStyle Lines::style(const QString& name, std::optional<LineKind> kind) {
    const Registry& r = registry();
    if (auto it = r.styles.constFind(name); it != r.styles.constEnd()) return *it;
    if (const auto metro = metroColour(name)) return LineStyle(LineKind::metro, *metro, kWhite);
    const LineKind k = kind.value_or(guessKind(name));
    return LineStyle(k, fallbackBackground(k), k == LineKind::night ? kNightText : kWhite);
}

LineKind Lines::guessKind(const QString& name) {
    const Registry& r = registry();
    if (auto it = r.guesses.find(name); it != r.guesses.end()) return it->second;
    LineKind kind;
    if (auto it = r.styles.constFind(name); it != r.styles.constEnd())
        kind = it->kind();
    else
        kind = guessFromPatterns(name);
    // Names come from the network's own data; the cap only guards against a flood of odd input.
    if (r.guesses.size() >= 8192) r.guesses.clear();
    r.guesses.emplace(name, kind);
    return kind;
}

LineKind Lines::kindFromRealtime(const std::optional<QString>& type, const QString& name) {
    const QString t = type.value_or(QString());
    if (t == u"ptMetro") return LineKind::metro;
    if (t == u"ptTramWLB") return LineKind::wlb;
    if (t.startsWith(u"ptTram")) return LineKind::tram;
    if (t == u"ptBusNight") return LineKind::night;
    if (t.startsWith(u"ptBus")) return LineKind::bus;
    if (t == u"ptTrainS") return LineKind::sbahn;
    if (t.startsWith(u"ptTrain")) return LineKind::train;
    return guessKind(name);
}

LineKind Lines::kindFromEfa(std::optional<int> code, const QString& name) {
    if (!code) return guessKind(name);
    switch (*code) {
    case 0: return LineKind::train;
    case 1: return LineKind::sbahn;
    case 2: return LineKind::metro;
    case 3:
    case 4: return (name == u"WLB" || name == u"BB") ? LineKind::wlb : LineKind::tram;
    case 5:
    case 6:
    case 7:
    case 10: return guessKind(name) == LineKind::night ? LineKind::night : LineKind::bus;
    case 99:
    case 100: return LineKind::walk;
    default: return guessKind(name);
    }
}

namespace {

// Line names of one kind: first digit run, then UTF-16 code units.
int compareWithinKind(const QString& a, const QString& b) {
    const auto na = firstNumber(a);
    const auto nb = firstNumber(b);
    if (na && nb) {
        if (const int c = compareNumbers(*na, *nb); c != 0) return sign(c);
    } else if (na || nb) {
        return na ? -1 : 1;
    }
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

}  // namespace

int Lines::compare(const QString& a, const QString& b) {
    const int byKind = order(guessKind(a)) - order(guessKind(b));
    if (byKind != 0) return sign(byKind);
    return compareWithinKind(a, b);
}

void Lines::sort(QStringList& names) {
    if (names.size() < 2) return;
    // Everything compare() derives from a name, worked out once per name instead of at every
    // comparison: kind order, then the first digit run, then the code units.
    struct Key {
        int kind;
        bool numbered;
        QStringView number;
        qsizetype at;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        const auto number = firstNumber(name);
        keys.push_back({order(guessKind(name)), number.has_value(), number.value_or(QStringView()), i});
    }
    // The kind look-ups above hash strings, which leaves the vector registers' upper halves in
    // use; the comparisons below are the hot part.
    clearUpperVectorState();
    std::stable_sort(keys.begin(), keys.end(), [&names](const Key& a, const Key& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.numbered != b.numbered) return a.numbered;
        if (a.numbered) {
            if (const int c = compareNumbers(a.number, b.number); c != 0) return c < 0;
        }
        return QString::compare(names.at(a.at), names.at(b.at), Qt::CaseSensitive) < 0;
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const Key& k : keys) sorted.append(std::move(names[k.at]));
    names = std::move(sorted);
}

std::optional<QRgb> Lines::metroColour(const QString& name) {
    if (name.size() != 2 || name[0] != u'U') return std::nullopt;
    switch (name[1].unicode()) {
    case u'1': return 0xFFE3000F;
    case u'2': return 0xFFA862A4;
    case u'3': return 0xFFEF7C00;
    case u'4': return 0xFF319F49;
    case u'5': return 0xFF2A9EA3;
    case u'6': return 0xFF9D6830;
    default: return std::nullopt;
    }
}

QRgb Lines::fallbackBackground(LineKind kind) {
    switch (kind) {
    case LineKind::metro: return 0xFF555555;
    case LineKind::tram: return 0xFFC00808;
    case LineKind::bus:
    case LineKind::night:
    case LineKind::wlb: return 0xFF0A295D;
    case LineKind::sbahn: return 0xFF0089C4;
    case LineKind::train: return 0xFFE2002A;
    case LineKind::walk: return 0xFF8A8FA3;
    case LineKind::other: break;
    }
    return 0xFF6B7280;
}

void Lines::clearForTesting() {
    registry().styles.clear();
    registry().guesses.clear();
}
