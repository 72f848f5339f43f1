/*
 * Checks the formatting, parsing and search-text helpers against fixed inputs. A slot ending in
 * _data fills a table, and Qt Test then runs the slot of the same name once per row. Several slots
 * share their name with the free function they test, so those calls need the leading :: or they
 * would find the slot itself. The language is shared by the whole process, so tests switch it
 * before comparing and cleanup() puts German back. The expected clock times hold only when the
 * process runs in Vienna's time zone.
 */
#include <QtTest>
#include <cmath>
#include <ctime>
#include <optional>

#include "l10n/l10n.h"
#include "utils/format.h"
#include "utils/local_zone.h"
#include "virtual_clock.h"

using namespace std::chrono_literals;

namespace {
// Without a time spec QDateTime takes the values as local time, so a result built here depends on
// the zone of the process.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }
}  // namespace

class TestFormat : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also after a failure, so a
    // test that stops while English is active does not affect the next one.
    void cleanup() { useLanguage(QStringLiteral("de")); }

    // The 59 seconds in the first check show that hm() cuts off seconds: 07:05:59 stays 07:05 and
    // does not round up to 07:06.
    void clockAndDates() {
        for (const char* lang : {"de", "en"}) {
            useLanguage(QString::fromLatin1(lang));
            QCOMPARE(hm(at(2025, 9, 3, 7, 5, 59)), QStringLiteral("07:05"));
            // A UTC time is shown on the local wall clock (Vienna, summer time).
            QCOMPARE(hm(QDateTime(QDate(2025, 9, 3), QTime(5, 5), Qt::UTC)), QStringLiteral("07:05"));
        }
        useLanguage(QStringLiteral("de"));
        QCOMPARE(hmDate(at(2025, 9, 3, 12, 0)), QStringLiteral("3.9.2025"));
        QCOMPARE(dayShort(at(2025, 9, 3, 12, 0)), QStringLiteral("Mi., 3. Sep."));
        useLanguage(QStringLiteral("en"));
        QCOMPARE(hmDate(at(2025, 9, 3, 12, 0)), QStringLiteral("3 Sept 2025"));
        QCOMPARE(dayShort(at(2025, 9, 3, 12, 0)), QStringLiteral("Wed, 3 Sept"));
    }

    void relativeDay_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("de");
        QTest::newRow("same day") << at(2025, 9, 3, 0, 1) << at(2025, 9, 3, 23, 59) << "today" << "heute";
        QTest::newRow("late evening, just after midnight")
            << at(2025, 9, 3, 23, 50) << at(2025, 9, 4, 0, 10) << "tomorrow" << "morgen";
        // The day is decided by calendar date, not by elapsed hours. Here the day has only 23
        // hours, so 00:30 to 00:10 on the next date is 22 h 40 min, and the row below spans just
        // 35 minutes. Both must still be "tomorrow".
        QTest::newRow("spring-forward day") << at(2025, 3, 30, 0, 30) << at(2025, 3, 31, 0, 10) << "tomorrow" << "morgen";
        QTest::newRow("fall-back day") << at(2025, 10, 26, 23, 30) << at(2025, 10, 27, 0, 5) << "tomorrow" << "morgen";
        QTest::newRow("yesterday") << at(2025, 9, 3, 0, 5) << at(2025, 9, 2, 23, 55) << "yesterday" << "gestern";
        // Beyond one day in either direction there is no special word, and the text takes the form
        // that dayShort() gives.
        QTest::newRow("two days") << at(2025, 9, 3, 8, 0) << at(2025, 9, 5, 8, 0) << "Fri, 5 Sept" << "Fr., 5. Sep.";
    }
    void relativeDay() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, en);
        QFETCH(QString, de);
        // relativeDay() takes only the target time, so "now" has to come from the virtual clock.
        // The object must live until both languages are compared.
        ScopedVirtualClock clock(now);
        useLanguage(QStringLiteral("en"));
        QCOMPARE(::relativeDay(time), en);
        useLanguage(QStringLiteral("de"));
        QCOMPARE(::relativeDay(time), de);
    }

    void durationAndDistance() {
        const struct {
            std::chrono::milliseconds length;
            // Lengths are cut to whole minutes, so 59 min 59 s stays below the hour. 135 minutes
            // split into 2 × 60 + 15, a remainder of zero is left out ("1 h"), and hours run on
            // past a day ("26 h").
            const char* text;
        } durations[] = {{59min + 59s, "59 min"}, {60min, "1 h"}, {135min, "2 h 15 min"}, {0ms, "0 min"}, {26h, "26 h"}};
        for (const auto& d : durations) QCOMPARE(duration(d.length), QString::fromUtf8(d.text));

        const struct {
            double metres;
            const char* en;
            // Metres are rounded to tens, with a half going up: 994 gives 990, 995 gives 1000, 4
            // gives 0 and 5 gives 10. The unit is chosen from the unrounded value, so 995 still
            // reads "1000 m" while 1000 reads "1.0 km". Only the decimal sign depends on the
            // language, and NaN falls back to "0 m".
            const char* de;
        } distances[] = {
            {994, "990 m", "990 m"},       {995, "1000 m", "1000 m"},     {1000, "1.0 km", "1,0 km"},
            {12345, "12.3 km", "12,3 km"}, {4, "0 m", "0 m"},             {5, "10 m", "10 m"},
            {NAN, "0 m", "0 m"},
        };
        for (const auto& d : distances) {
            useLanguage(QStringLiteral("en"));
            QCOMPARE(distance(d.metres), QString::fromUtf8(d.en));
            useLanguage(QStringLiteral("de"));
            QCOMPARE(distance(d.metres), QString::fromUtf8(d.de));
        }
    }

    void minutesUntilTruncates() {
        const QDateTime now = at(2025, 9, 3, 8, 0);
        QCOMPARE(minutesUntil(now.addSecs(59), now), 0);
        // 61 s is one full minute plus a rest that is dropped; 3599 s is likewise 59 minutes, one
        // second short of 60.
        QCOMPARE(minutesUntil(now.addSecs(61), now), 1);
        QCOMPARE(minutesUntil(now.addSecs(3599), now), 59);
        QCOMPARE(minutesUntil(now.addMSecs(999), now), 0);
        // A time ten minutes in the past is held at 0 and does not give -10.
        QCOMPARE(minutesUntil(now.addSecs(-600), now), 0);
    }

    void stripHtml_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");
        // Each list item starts its own line with a bullet, and attributes on the tag make no
        // difference.
        QTest::newRow("paragraph and list")
            << "<p>Lift&nbsp;defekt</p><ul><li>U1</li><li class=\"x\">U4</li></ul>" << "Lift defekt\n• U1\n• U4";
        // Tag names match in either case and with blanks before the slash. Lines are trimmed and
        // empty ones dropped, so the double line break before "d" leaves just one.
        QTest::newRow("br variants and blank lines") << "a<BR>b<br/>c<br  />\n\n  d  " << "a\nb\nc\nd";
        QTest::newRow("block ends") << "<div>x</DIV><h2>T</h2>y" << "x\nT\ny";
        // The first decoding turns &amp;lt; into &lt; and the second turns that into the plain
        // sign.
        QTest::newRow("escaped entity decodes twice") << "1 &amp;lt; 2" << "1 < 2";
        // 128651 is 0x1F68B, which is above 0xFFFF and so needs two UTF-16 units in a QString.
        QTest::newRow("named and numeric") << "Stra&szlig;e &ndash; &#39;U2&#39; &#228; &#128651;"
                                           << QString::fromUtf8("Straße – 'U2' ä \U0001F68B");
        // The tag name has to match as a whole: "link" begins with "li" but must not produce a
        // bullet.
        QTest::newRow("link tag is no list item") << "<link href=x>text" << "text";
        // An invalid reference stays literal; the rest of the text still converts.
        QTest::newRow("zero") << "<b>A</b>&#0;&amp;" << "A&#0;&";
        // 55296 is 0xD800, the first surrogate, which is not a character on its own.
        QTest::newRow("surrogate") << "x&#55296;y" << "x&#55296;y";
        // 1114112 is 0x110000, one past the last code point, and stays literal; 1114111 is
        // 0x10FFFF, the last one, and converts.
        QTest::newRow("beyond unicode") << "x&#1114112;y&#1114111;" << QString::fromUcs4(U"x&#1114112;y\U0010FFFF");
        // The digits exceed the range of a 64-bit integer, so the conversion has to notice the
        // overflow. The reference after it still becomes "A".
        QTest::newRow("too long") << "x&#99999999999999999999999;&#65;" << "x&#99999999999999999999999;A";
    }
    void stripHtml() {
        QFETCH(QString, html);
        QFETCH(QString, plain);
        QCOMPARE(::stripHtml(html), plain);
    }

    void normalizeSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("street abbreviation") << "Mariahilfer Str. 1a" << "mariahilfer strasse 1a";
        QTest::newRow("slash and sharp s") << "Praterstern/Nordbahnstraße" << "praterstern nordbahnstrasse";
        // The abbreviation is also expanded at the end of a longer word, and its dot is consumed
        // without leaving a blank before the 5.
        QTest::newRow("upper case abbreviation") << "HAUPTSTR.5" << "hauptstrasse5";
        // Umlauts lose their dots (ü becomes u, not ue). Runs of blanks, tabs and hyphens shrink
        // to one blank, and the ends are trimmed.
        QTest::newRow("umlauts, accent, runs") << "  Café   Schönbrunn--Ühr\tÄ " << "cafe schonbrunn uhr a";
        // Folding covers only certain letters: é becomes e elsewhere, but Ł, ó and ź turn into
        // blanks here, which leaves "d 1" after trimming.
        QTest::newRow("other letters become blanks") << "Łódź 1" << "d 1";
        QTest::newRow("capital umlauts and accent") << "ÄÖÜÉ STR." << "aoue strasse";
        QTest::newRow("capital sharp s") << "GROẞE GASSE" << "grosse gasse";
        QTest::newRow("empty") << "" << "";
    }
    void normalizeSearch() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(::normalizeSearch(text), key);
    }

    void haversineDistances() {
        QCOMPARE(haversine(48.2, 16.37, 48.2, 16.37), 0.0);
        // One degree of latitude on a sphere of radius 6371 km is 6371000 × π / 180, about
        // 111194.9 m.
        QVERIFY(std::abs(haversine(48.0, 16.0, 49.0, 16.0) - 111194.9) < 1.0);
        // Antipodes: the asin argument is clamped, no NaN.
        QVERIFY(std::abs(haversine(0, 0, 0, 180) - 12742000.0 * M_PI / 2) < 1.0);
    }

    void parseIsoTime() {
        const QDateTime withOffset = ::parseIsoTime(QStringLiteral("2025-01-12T05:00:00.000+0100"));
        QCOMPARE(withOffset, at(2025, 1, 12, 5, 0));
        QCOMPARE(withOffset.timeSpec(), Qt::LocalTime);
        // Vienna is two hours ahead of UTC in July, so 03:00Z is 05:00 local. The text without an
        // offset in the next check is read as local time already.
        QCOMPARE(::parseIsoTime(QStringLiteral("2025-07-12T03:00:00Z")), at(2025, 7, 12, 5, 0));
        QCOMPARE(::parseIsoTime(QStringLiteral("2025-07-12T05:00:00")), at(2025, 7, 12, 5, 0));
        QVERIFY(!::parseIsoTime(QStringLiteral("gestern")).isValid());
        QVERIFY(!::parseIsoTime(QString()).isValid());
    }

    // The hand-read common form gives what Qt's own parser gives, and leaves the rest to it.
    void parseIsoTimeAgreesWithQtsParser() {
        // 02:30 on 2026-10-25 occurs twice in Vienna: +0200 is 00:30 UTC and +0100 is 01:30 UTC,
        // with the same local text. Century years test the leap rule: 2000 and 2400 have a 29
        // February, 1900 and 2100 do not.
        const QStringList texts{
            "2025-01-12T05:00:00.000+0100", "2025-07-12T03:00:00Z", "2025-07-12T03:00:00.250Z",
            "2026-03-29T01:59:59.999+0000", "2026-03-29T03:00:00.000+02:00", "2026-10-25T02:30:00.000+0200",
            "2026-10-25T02:30:00.000+0100", "2024-02-29T23:59:59-0930", "1969-12-31T23:59:59.000+0000",
            "2025-01-12T05:00:00.000+1400", "2025-01-12T05:00:00",   " 2025-01-12T05:00:00.000+0100 ",
            "2025-01-12T05:00:00.5+0100",   "2025-01-12T24:00:00Z",  "2025-02-30T05:00:00Z",
            "2025-13-01T05:00:00Z",         "2025-01-12T05:60:00Z",  "2025-01-12T05:00:60Z",
            "2025-01-12T05:00:00+01",       "2025-01-12T05:00:00+0160", "2025-01-12T05:00:00.000+01:0",
            "2025-01-12 05:00:00Z",         "2025-01-12T05:00:00Zx", "0000-01-12T05:00:00Z",
            "2025-01-12T05:00:00.000",      "２０２５-01-12T05:00:00Z", "2025-01-12T05:00:00.000+0100extra",
            "1900-02-29T05:00:00Z",         "2000-02-29T05:00:00Z",  "2100-02-29T05:00:00Z",
            "2400-02-29T05:00:00Z",         "0001-01-01T00:00:00Z",  "9999-12-31T23:59:59Z",
            "2026-12-31T23:59:59+0100",     "2027-03-01T00:00:00Z",  "2026-04-31T05:00:00Z"};
        for (const QString& text : texts) {
            const QDateTime qt = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
            const QDateTime expected = qt.isValid() ? qt.toLocalTime() : QDateTime();
            // Starts at a value other than 0, so the check for rejected texts proves that the
            // parser wrote the 0 itself.
            qint64 ms = -1;
            const QDateTime got = ::parseIsoTime(text, &ms);
            QVERIFY2(got.isValid() == expected.isValid(), qPrintable(text));
            if (!expected.isValid()) {
                QCOMPARE(ms, 0);
                continue;
            }
            QVERIFY2(got == expected, qPrintable(text + u' ' + got.toString(Qt::ISODateWithMs)));
            QCOMPARE(got.timeSpec(), Qt::LocalTime);
            QCOMPARE(got.toString(Qt::ISODateWithMs), expected.toString(Qt::ISODateWithMs));
            // The local text carries no offset and cannot tell the two passes of a repeated hour
            // apart; the milliseconds can.
            QCOMPARE(ms, expected.toMSecsSinceEpoch());
        }
    }

    // Only an unset TZ is pinned to the system's zone file; a set one, even empty (UTC), stays.
    void systemTimeZonePinnedOnlyWhenUnset() {
        if (!QFileInfo::exists(QStringLiteral("/etc/localtime"))) QSKIP("no /etc/localtime here");
        const QByteArray saved = qgetenv("TZ");
        // The guard also runs when a failing QCOMPARE returns early. tzset() makes the C library
        // read TZ again after the change.
        auto restore = qScopeGuard([&saved] {
            qputenv("TZ", saved);
            tzset();
        });
        // Each pair holds TZ before and after the call; nullopt means unset, which differs from
        // set but empty.
        const std::optional<QByteArray> cases[][2] = {
            {std::nullopt, QByteArray(":/etc/localtime")},
            {QByteArray(""), QByteArray("")},
            {QByteArray("Europe/Vienna"), QByteArray("Europe/Vienna")},
        };
        for (const auto& [before, after] : cases) {
            if (before) qputenv("TZ", *before);
            else qunsetenv("TZ");
            pinSystemTimeZone();
            // Needed besides the value check, because a null QByteArray from an unset variable
            // compares equal to an empty one.
            QCOMPARE(qEnvironmentVariableIsSet("TZ"), true);
            QCOMPARE(qgetenv("TZ"), *after);
        }
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
