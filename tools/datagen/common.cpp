/*
 * Measures distances, assigns kinds to line names and orders them, and reduces station names to
 * comparable keys. The line order builds on the guessed kind: lineLess ranks two kinds through
 * kindOrder, then falls back to numbers and text, and sortLines applies that comparison to a list.
 * stationNameKey joins the words from stationNameWords, so prefix matches and key matches rest on
 * the same folding.
 */
#include "common.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Datagen {

double haversine(double lat1, double lon1, double lat2, double lon2) {
    constexpr double r = 6371000.0;
    constexpr double rad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * rad;
    const double dLon = (lon2 - lon1) * rad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push the root just above 1 for nearly opposite points, where asin would return
    // NaN; the clamp prevents that.
    return 2 * r * std::asin(std::min(1.0, std::sqrt(a)));
}

QString guessKind(const QString& line, const QHash<QString, QString>& known) {
    // An entry here wins over the patterns and can give a kind they never return, such as kWlb.
    const auto it = known.constFind(line);
    if (it != known.constEnd()) return it.value();
    static const QRegularExpression metro(QStringLiteral("^U[1-6]$"));
    static const QRegularExpression night(QStringLiteral("^N\\d"));
    static const QRegularExpression sbahn(QStringLiteral("^S\\d"));
    static const QRegularExpression train(QStringLiteral("^(R|REX|CJX|RJ|RJX|IC|EC|WB)\\d*$"));
    static const QRegularExpression bus(QStringLiteral("^\\d+[A-Z]$"));
    static const QRegularExpression tram(QStringLiteral("^(\\d{1,2}|[A-Z])$"));
    // The order matters where patterns overlap: "R" fits both train and the single letter of tram,
    // and is a train because that test runs first. "13A" is a bus, "13" a tram, and "U7" fits
    // nothing and ends as a bus.
    if (metro.match(line).hasMatch()) return kMetro;
    if (night.match(line).hasMatch()) return kNight;
    if (sbahn.match(line).hasMatch()) return kSbahn;
    if (train.match(line).hasMatch()) return kTrain;
    if (bus.match(line).hasMatch()) return kBus;
    if (tram.match(line).hasMatch()) return kTram;
    return kBus;
}

bool isRailLineName(const QString& line) {
    const QString kind = guessKind(line);
    return kind == kSbahn || kind == kTrain;
}

static int kindOrder(const QString& kind) {
    static const QHash<QString, int> order{{kMetro, 0}, {kSbahn, 1}, {kWlb, 2}, {kTram, 3},
                                           {kBus, 4},   {kNight, 5}, {kTrain, 6}};
    // An unlisted kind word ranks with the buses.
    return order.value(kind, 4);
}

static std::optional<qint64> firstNumber(const QString& s) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const auto m = digits.match(s);
    if (!m.hasMatch()) return std::nullopt;
    // Fifteen digits always fit a qint64, so a longer run of digits is cut instead of overflowing.
    return m.captured(0).left(15).toLongLong();
}

bool lineLess(const QString& a, const QString& b, const QHash<QString, QString>& known) {
    const int ka = kindOrder(guessKind(a, known));
    const int kb = kindOrder(guessKind(b, known));
    if (ka != kb) return ka < kb;
    const auto na = firstNumber(a);
    const auto nb = firstNumber(b);
    if (na && nb && *na != *nb) return *na < *nb;
    // Within a kind, numbered names precede those without a number: tram "2" comes before "D".
    // Equal numbers fall through to the text.
    if (na.has_value() != nb.has_value()) return na.has_value();
    return a < b;
}

void sortLines(QStringList& lines, const QHash<QString, QString>& known) {
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const QString& a, const QString& b) { return lineLess(a, b, known); });
}

QStringList stationNameWords(const QString& name) {
    QString s = name.toLower();
    static const QRegularExpression brackets(QStringLiteral("\\([^)]*\\)"));
    // Bracketed notes must go before the split, which would otherwise turn their contents into
    // ordinary words.
    s.remove(brackets);
    // Folding comes before the split because nonWord treats every character outside a-z and 0-9 as
    // a gap. "str." also needs its dot still in place: "Hauptstr. 5" becomes "hauptstrasse" and
    // "5".
    s.replace(QStringLiteral("ä"), QStringLiteral("a"))
        .replace(QStringLiteral("ö"), QStringLiteral("o"))
        .replace(QStringLiteral("ü"), QStringLiteral("u"))
        .replace(QStringLiteral("ß"), QStringLiteral("ss"))
        .replace(QStringLiteral("é"), QStringLiteral("e"))
        .replace(QStringLiteral("str."), QStringLiteral("strasse"));
    static const QRegularExpression nonWord(QStringLiteral("[^a-z0-9]+"));
    QStringList words = s.split(nonWord, Qt::SkipEmptyParts);
    // A name that is only "Wien" keeps its word.
    if (words.size() > 1 && words.first() == QStringLiteral("wien")) words.removeFirst();
    QStringList out;
    for (QString w : words) {
        // "hbf" is tested before the "bf" ending, which would turn it into "hbahnhof". A compound
        // such as "westbf" becomes "westbahnhof".
        if (w == QStringLiteral("hbf")) w = QStringLiteral("hauptbahnhof");
        else if (w == QStringLiteral("bf") || w == QStringLiteral("bhf") || w == QStringLiteral("bahnhof") ||
                 w == QStringLiteral("haltestelle"))
            w.clear();
        else if (w.size() > 2 && w.endsWith(QStringLiteral("bf")))
            w = w.chopped(2) + QStringLiteral("bahnhof");
        if (!w.isEmpty()) out.append(w);
    }
    // A name made up only of dropped words, such as "Bahnhof", keeps them, so its key is not
    // empty.
    if (out.isEmpty() && !words.isEmpty()) out = words;
    return out;
}

QString stationNameKey(const QString& name) {
    return stationNameWords(name).join(QString());
}

}  // namespace Datagen
