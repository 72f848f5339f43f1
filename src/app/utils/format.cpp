/*
 * Turns times, durations, distances, operator HTML and search input into short strings, and reads
 * ISO 8601 texts into instants. Where wording depends on the language, it is asked for on each
 * call through isGerman() or pick(), so a language change shows the next time a text is built.
 * parseIsoTime first tries the hand-written reader behind isoTimeMs and hands the text to Qt when
 * that declines. The locales and regular expressions are function-local statics, built on first
 * use and then shared.
 */
#include "utils/format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QStringList>
#include <QVarLengthArray>
#include <cmath>
#include <optional>

#include "l10n/l10n.h"
#include "utils/time_source.h"

namespace {

const QLocale& localeDeAt() {
    static const QLocale locale(QStringLiteral("de_AT"));
    return locale;
}

const QLocale& localeEnGb() {
    static const QLocale locale(QStringLiteral("en_GB"));
    return locale;
}

// Copies the stretch before each match, then the decoded character, then the tail. For "a&#8211;b"
// that is "a", the character U+2013, and "b" from index 8 on. Only decimal references match; a
// hexadecimal one such as "&#x41;" passes through unchanged.
QString decodeNumericReferences(const QString& text) {
    static const QRegularExpression reference(QStringLiteral("&#(\\d+);"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        bool ok = false;
        // A run of digits too long for 64 bits clears `ok`, so it takes the same path as any other
        // invalid code.
        const qlonglong code = m.capturedView(1).toLongLong(&ok);
        // Zero, values past the last Unicode code point and the surrogate range are refused, since
        // none of them stands for a character on its own.
        const bool valid = ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            const char32_t c = char32_t(code);
            out += QString::fromUcs4(&c, 1);
        } else {
            out += m.capturedView(0);  // one bad reference must not cost the whole text
        }
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

}  // namespace

bool isGerman() {
    return currentLocalizations().localeName() == QLatin1String("de");
}

QString hm(const QDateTime& time) {
    return localeDeAt().toString(time.toLocalTime(), QStringLiteral("HH:mm"));
}

QString dayShort(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    if (isGerman()) return localeDeAt().toString(local, QStringLiteral("ddd, d. MMM"));
    return localeEnGb().toString(local, QStringLiteral("ddd, d MMM"));
}

QString relativeDay(const QDateTime& time, const QDateTime& now) {
    // Counts calendar days rather than spans of 24 hours: from 23:50 to 00:10 the next day is 1,
    // hence "tomorrow". Both times are made local first so that the two dates belong to the same
    // zone.
    const qint64 days = now.toLocalTime().date().daysTo(time.toLocalTime().date());
    if (days == 0) return pick(QStringLiteral("today"), QStringLiteral("heute"));
    if (days == 1) return pick(QStringLiteral("tomorrow"), QStringLiteral("morgen"));
    if (days == -1) return pick(QStringLiteral("yesterday"), QStringLiteral("gestern"));
    return dayShort(time);
}

QString relativeDay(const QDateTime& time) {
    return relativeDay(time, timeSource().now());
}

QString hmDate(const QDateTime& time) {
    const QDate date = time.date();
    if (isGerman()) return QStringLiteral("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year());
    return localeEnGb().toString(date, QStringLiteral("d MMM yyyy"));
}

QString duration(std::chrono::milliseconds length) {
    // The cast cuts off the started minute: 119,999 ms gives 1 minute.
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(length).count();
    // Built from numbers rather than through arg(), which parses its pattern each time: cards
    // show one per trip on every tick.
    if (minutes < 60) return QString::number(minutes) % QStringLiteral(" min");
    // For 8,100,000 ms `minutes` is 135, which splits into 2 hours and a rest of 15: "2 h 15 min".
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0) return QString::number(hours) % QStringLiteral(" h");
    return QString::number(hours) % QStringLiteral(" h ") % QString::number(rest) % QStringLiteral(" min");
}

QString distance(double metres) {
    // NaN and infinities read as "0 m" instead of reaching the rounding and the number formatting.
    if (!std::isfinite(metres)) metres = 0;
    if (metres < 1000) {
        // std::round rounds half away from zero; 995 m therefore reads "1000 m".
        return QString::number(std::round(metres / 10) * 10, 'f', 0) + QStringLiteral(" m");
    }
    QString km = QString::number(metres / 1000, 'f', 1);
    // QString::number writes a decimal point whatever the locale, so the German comma has to be
    // put in by hand.
    if (isGerman()) km.replace(QLatin1Char('.'), QLatin1Char(','));
    return km + QStringLiteral(" km");
}

int minutesUntil(const QDateTime& target, const QDateTime& now) {
    const qint64 ms = now.msecsTo(target);
    // Mainly catches targets already past: without this line one two minutes ago would give -2. An
    // invalid time also ends here, because msecsTo then returns 0.
    if (ms < 1000) return 0;
    return int(ms / 60000);
}

QString stripHtml(const QString& html) {
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnd(QStringLiteral("</(p|div|li|h[1-9])>"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The attribute part must begin with white space, so that longer tag names such as "<link>"
    // are not taken for list items.
    static const QRegularExpression itemStart(QStringLiteral("<li(\\s[^>]*)?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTag(QStringLiteral("<[^>]*>"));
    static const std::pair<QString, QString> entities[] = {
        {QStringLiteral("&nbsp;"), QStringLiteral(" ")},   {QStringLiteral("&amp;"), QStringLiteral("&")},
        {QStringLiteral("&quot;"), QStringLiteral("\"")},  {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},     {QStringLiteral("&auml;"), QStringLiteral("ä")},
        {QStringLiteral("&ouml;"), QStringLiteral("ö")},   {QStringLiteral("&uuml;"), QStringLiteral("ü")},
        {QStringLiteral("&Auml;"), QStringLiteral("Ä")},   {QStringLiteral("&Ouml;"), QStringLiteral("Ö")},
        {QStringLiteral("&Uuml;"), QStringLiteral("Ü")},   {QStringLiteral("&szlig;"), QStringLiteral("ß")},
        {QStringLiteral("&ndash;"), QStringLiteral("–")},  {QStringLiteral("&mdash;"), QStringLiteral("—")},
        {QStringLiteral("&bdquo;"), QStringLiteral("„")},  {QStringLiteral("&ldquo;"), QStringLiteral("“")},
        {QStringLiteral("&rdquo;"), QStringLiteral("”")},  {QStringLiteral("&euro;"), QStringLiteral("€")},
        {QStringLiteral("&#39;"), QStringLiteral("'")},
    };

    // The order matters. Breaks, block ends and list items are turned into text before anyTag
    // deletes whatever tags remain. Entities come after the tags, so an escaped "&lt;b&gt;" ends
    // up as the literal text "<b>" instead of being dropped as a tag.
    // "<ul><li>A</li><li>B</li></ul>" becomes two lines, "• A" and "• B".
    QString text = html;
    text.replace(br, QStringLiteral("\n"));
    text.replace(blockEnd, QStringLiteral("\n"));
    text.replace(itemStart, QStringLiteral("• "));
    text.replace(anyTag, QString());
    for (const auto& [entity, plain] : entities) text.replace(entity, plain);
    text = decodeNumericReferences(text);

    QStringList kept;
    // The lines are views into `text`, which must stay unchanged during the loop; a line is copied
    // only when it is kept. Line feeds already present in the HTML source split lines too.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.isEmpty()) kept.append(line.toString());
    }
    return kept.join(QLatin1Char('\n'));
}

namespace {

// The lower-case, umlaut-folded form of one character as far as it can be told without
// Unicode tables: 0 for a character the full path must handle.
char16_t foldSimple(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    // ß is missing here because it becomes two characters, which one return value cannot hold;
    // normalizeSearch expands it before calling. NUL also yields 0 through the ASCII branch and
    // merely takes the full path.
    switch (c) {
    case u'ä': case u'Ä': return u'a';
    case u'ö': case u'Ö': return u'o';
    case u'ü': case u'Ü': return u'u';
    case u'é': case u'É': return u'e';
    default: return 0;
    }
}

}  // namespace

QString normalizeSearch(const QString& text) {
    // Lower case and fold umlauts first, so that "Str." and "STR." both meet the rule below.
    // Station names are nearly all ASCII and umlauts: those skip the Unicode lower-casing.
    // Both passes write into stack buffers; the key is the only string allocated.
    QVarLengthArray<char16_t, 128> folded;
    bool simple = true;
    for (const QChar c : text) {
        if (c.unicode() == u'ß') {
            folded.append(u's');
            folded.append(u's');
            continue;
        }
        const char16_t f = foldSimple(c.unicode());
        if (!f) {
            simple = false;
            break;
        }
        folded.append(f);
    }
    // One character unknown to foldSimple discards the partial result, and the whole text is
    // folded again. "Café–Süd" gets here because of the dash, becomes "cafe–sud", and leaves the
    // loop below as "cafe sud".
    if (!simple) {
        const QString lower = text.toLower();
        folded.clear();
        for (const QChar c : lower) {
            // These folds must match those of foldSimple and the ß case above. Otherwise the key
            // of a letter would depend on whether some other character in the name forced this
            // path.
            switch (c.unicode()) {
            case u'ä': folded.append(u'a'); break;
            case u'ö': folded.append(u'o'); break;
            case u'ü': folded.append(u'u'); break;
            case u'ß': folded.append(u's'); folded.append(u's'); break;
            case u'é': folded.append(u'e'); break;
            default: folded.append(c.unicode());
            }
        }
    }

    QVarLengthArray<char16_t, 128> out;
    bool pendingBlank = false;
    // A blank is written only when another piece follows it. Runs of separators therefore shrink
    // to one blank, and the key neither starts nor ends with one.
    auto put = [&](QStringView piece) {
        if (pendingBlank && !out.isEmpty()) out.append(u' ');
        pendingBlank = false;
        out.append(piece.utf16(), piece.size());
    };
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = folded[i];
        // Matches anywhere, also inside a word: "Hauptstr. 5" becomes "hauptstrasse 5", the same
        // key as "Hauptstraße 5", whose ß was folded to "ss". The dot is required, so a bare "str"
        // stays as it is. Together with the loop's own step, adding 3 to `i` skips the four
        // characters read.
        if (c == u's' && i + 3 < n && folded[i + 1] == u't' && folded[i + 2] == u'r' && folded[i + 3] == u'.') {
            put(u"strasse");
            i += 3;
        } else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            put(QStringView(&c, 1));
        } else {
            pendingBlank = true;
        }
    }
    return QString(reinterpret_cast<const QChar*>(out.constData()), out.size());
}

namespace {

// The number written by the `n` digits at `i`; -1 when one of them is no digit.
template <typename Text>
int digitsAt(Text s, qsizetype i, int n) {
    int value = 0;
    for (int k = 0; k < n; ++k) {
        // QChar can be built from the elements of both QStringView and QLatin1StringView, which
        // lets one template read either. Nothing here compares i + n with the length; the caller
        // must have done so.
        const char16_t c = QChar(s[i + k]).unicode();
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

// `month` must be 1 to 12, as it indexes the table. Century years are leap only when divisible by
// 400: February has 28 days in 1900 and 29 in 2000.
int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a proleptic Gregorian date (years from 1), by the usual era
// arithmetic: no calendar objects on this path.
qint64 daysSinceEpoch(int year, int month, int day) {
    // Counts years from March, so that a leap day falls at the very end of the year and cannot
    // shift the months before it. January and February therefore belong to the previous year.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    // March counts as month 0 and February as 11. The factor 153 / 5 reproduces the pattern of 31-
    // and 30-day months: 1 April gives (153 * 1 + 2) / 5 = 31 days after 1 March.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and the epoch.
    // For 1970-01-01 the era is 4, the day of the era 135080, and 584388 + 135080 - 719468 = 0.
    return qint64(era) * 146097 + dayOfEra - 719468;
}

// The operators' usual form "yyyy-MM-ddTHH:mm:ss[.zzz]" with "Z" or "±HHmm" / "±HH:mm" as epoch
// ms, read by hand: Qt's ISO parser and the local time it builds cost several times more.
// Anything else (no offset, other fractions, blanks, 24:00, odd values) is left to Qt.
template <typename Text>
std::optional<qint64> readIsoTimeMs(Text s) {
    const qsizetype n = s.size();
    const auto at = [](Text t, qsizetype k) { return QChar(t[k]).unicode(); };
    // Nineteen characters of date and time plus at least one for the zone make 20. The length is
    // tested first because the indexed reads after it, up to position 19, rely on it.
    if (n < 20 || at(s, 4) != u'-' || at(s, 7) != u'-' || at(s, 10) != u'T' || at(s, 13) != u':' || at(s, 16) != u':')
        return std::nullopt;
    const int year = digitsAt(s, 0, 4), month = digitsAt(s, 5, 2), day = digitsAt(s, 8, 2);
    const int hour = digitsAt(s, 11, 2), minute = digitsAt(s, 14, 2), second = digitsAt(s, 17, 2);
    // The lower bounds also catch the -1 of digitsAt. The month must be tested before the day,
    // since daysInMonth indexes its table with it.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    qsizetype i = 19;
    int millis = 0;
    if (at(s, i) == u'.') {
        // Three digits at 20 to 22 and a zone character at 23 need a length of 24. With a longer
        // fraction a digit stands at 23, which the zone test below refuses.
        if (n < 24 || (millis = digitsAt(s, 20, 3)) < 0) return std::nullopt;
        i = 23;
    }
    int offset = 0;
    if (at(s, i) == u'Z') {
        if (i + 1 != n) return std::nullopt;
    } else if (at(s, i) == u'+' || at(s, i) == u'-') {
        // Stays at -1 when the rest has neither accepted length, as with "+01", so that the check
        // below refuses it.
        int oh = -1, om = -1;
        if (n - i == 5) {
            oh = digitsAt(s, i + 1, 2);
            om = digitsAt(s, i + 3, 2);
        } else if (n - i == 6 && at(s, i + 3) == u':') {
            oh = digitsAt(s, i + 1, 2);
            om = digitsAt(s, i + 4, 2);
        }
        if (oh < 0 || om < 0 || oh > 14 || om > 59) return std::nullopt;
        offset = (oh * 60 + om) * 60 * (at(s, i) == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // The offset is subtracted because a zone east of UTC reaches a clock time earlier.
    // "2025-01-12T05:00:00.000+0100" gives 20100 days and 18000 - 3600 seconds, hence
    // 1736654400000 ms. The 64-bit `days` keeps the sum from overflowing an int.
    const qint64 days = daysSinceEpoch(year, month, day);
    return (days * 86400 + hour * 3600 + minute * 60 + second - offset) * 1000 + millis;
}

}  // namespace

std::optional<qint64> isoTimeMs(QStringView text) { return readIsoTimeMs(text); }
std::optional<qint64> isoTimeMs(QLatin1StringView text) { return readIsoTimeMs(text); }

QDateTime parseIsoTime(const QString& text, qint64* epochMs) {
    // Set before anything can fail, so that the early returns leave 0 behind. As 0 is also the
    // epoch itself, the validity of the returned QDateTime is what tells the two apart.
    if (epochMs) *epochMs = 0;
    if (text.isEmpty()) return {};
    if (const std::optional<qint64> ms = isoTimeMs(text)) {
        if (epochMs) *epochMs = *ms;
        return QDateTime::fromMSecsSinceEpoch(*ms);
    }
    // Reached by texts the quick reader declines, among them those with surrounding blanks, hence
    // the trim. Qt takes a text without an offset as local time.
    const QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid()) return {};
    const QDateTime local = parsed.toLocalTime();
    if (epochMs) *epochMs = local.toMSecsSinceEpoch();
    return local;
}
