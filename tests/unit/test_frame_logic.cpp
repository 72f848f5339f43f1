// The frame's decisions: launch links, the navigation bar's texts and badge, the station
// search of the stand-in pages, the licence list.
#include <QTemporaryDir>
#include <QtTest>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "l10n/language_scope.h"
#include "screens/home/home_nav.h"
#include "screens/home/launch_link.h"
#include "utils/licenses.h"

// Lets QVariant hold the type, which the "expected" column and its QFETCH rely on. It has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(LaunchDecision)


class TestFrameLogic : public QObject {
    Q_OBJECT
private slots:
    // The language is global to the process, so it returns to German after each test and data row.
    // destinationsFollowTheLanguage() counts on that.
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void launchLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<bool>("ride");
        QTest::addColumn<bool>("navigator");
        QTest::addColumn<LaunchDecision>("expected");
        // Expected wherever a link must open no screen. The reminder and ride decisions below also
        // leave diva at its default, so a number copied from the link by mistake would fail the
        // comparison.
        const LaunchDecision nothing;
        const LaunchDecision reminder{LaunchDecision::OpenReminder};
        const LaunchDecision ride{LaunchDecision::OpenRide};
        QTest::newRow("leave with reminder") << "kolvane://leave" << true << false << true << reminder;
        QTest::newRow("leave without reminder") << "kolvane://leave" << false << true << true << nothing;
        // A pending reminder is not enough: without a navigator the decision is to do nothing.
        QTest::newRow("leave without navigator") << "kolvane://leave" << true << false << false << nothing;
        // The host takes precedence over the query: "leave" and "ride" ignore a diva even if that
        // station is known. When their own condition fails they do not fall back to opening the
        // station either, as the next row shows.
        QTest::newRow("leave with diva opens only the reminder") << "kolvane://leave?diva=60201234" << true << false << true << reminder;
        QTest::newRow("leave with diva, no reminder") << "kolvane://leave?diva=60201234" << false << false << true << nothing;
        QTest::newRow("ride followed") << "kolvane://ride" << false << true << true << ride;
        // Each host looks only at its own flag, so a reminder does not make a ride link work.
        QTest::newRow("ride not followed") << "kolvane://ride" << true << false << true << nothing;
        QTest::newRow("ride with diva opens only the ride") << "kolvane://ride?diva=60201234" << false << true << true << ride;
        QTest::newRow("station known") << "kolvane://station?diva=60201234" << false << false << true
                                       << LaunchDecision{LaunchDecision::OpenStation, 60201234};
        // Apart from the two special hosts, the diva alone decides, and neither scheme nor host is
        // compared.
        QTest::newRow("any host, any scheme") << "https://elsewhere/x?diva=60201234" << false << false << true
                                              << LaunchDecision{LaunchDecision::OpenStation, 60201234};
        QTest::newRow("station unknown") << "kolvane://station?diva=1" << false << false << true << nothing;
        // The whole value must be a number; the leading 6020 is not taken on its own.
        QTest::newRow("diva not an integer") << "kolvane://station?diva=6020x" << false << false << true << nothing;
        QTest::newRow("no diva") << "kolvane://station" << false << false << true << nothing;
        QTest::newRow("station without navigator") << "kolvane://station?diva=60201234" << false << false << false << nothing;
    }
    void launchLinks() {
        QFETCH(QString, link);
        QFETCH(bool, reminder);
        QFETCH(bool, ride);
        QFETCH(bool, navigator);
        QFETCH(LaunchDecision, expected);
        // The mounted flag is not set here, so the rows that open something rely on its default
        // letting links through.
        LaunchContext context;
        context.hasReminder = reminder;
        context.hasRide = ride;
        context.hasNavigator = navigator;
        // Stands in for the station lookup and knows exactly one number, so diva=1 parses
        // correctly but is still turned down.
        context.stationKnown = [](int diva) { return diva == 60201234; };
        const LaunchDecision got = decideLaunch(QUrl(link), context);
        QCOMPARE(got.action, expected.action);
        QCOMPARE(got.diva, expected.diva);
    }

    void noLinkOrGoneShellDoesNothing() {
        LaunchContext context;
        // Reminder, ride and station lookup all say yes, so none of them can be what stops the
        // links below.
        context.hasReminder = context.hasRide = true;
        context.stationKnown = [](int) { return true; };
        // nullopt is a start without a link, which is different from a link that leads nowhere.
        QCOMPARE(decideLaunch(std::nullopt, context).action, LaunchDecision::Nothing);
        // With the shell gone, both the special host and the plain station link must be dropped.
        context.mounted = false;
        QCOMPARE(decideLaunch(QUrl("kolvane://leave"), context).action, LaunchDecision::Nothing);
        QCOMPARE(decideLaunch(QUrl("kolvane://x?diva=5"), context).action, LaunchDecision::Nothing);
    }

    void badgeText_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        // Zero and negative counts both give an empty text, and large counts are written out in
        // full without a form such as "99+".
        QTest::newRow("negative") << -3 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("twelve") << 12 << "12";
        QTest::newRow("no cap") << 1000 << "1000";
    }
    void badgeText() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(HomeNav::badgeText(count), text);
    }

    void destinationsFollowTheLanguage() {
        // Asks for the destinations anew on each call, since a list fetched earlier would keep the
        // labels of the old language.
        auto labels = [] {
            QStringList out;
            for (const QVariant& d : HomeNav::destinations()) out.append(d.toMap().value("label").toString());
            return out;
        };
        // The spy has to exist before the first switch. With German already active, choosing it
        // again sends no signal, so the two calls below add up to one change.
        QSignalSpy changed(HomeNav::instance(), &HomeNav::languageChanged);
        useLanguage(QStringLiteral("de"));
        QCOMPARE(labels(), (QStringList{"Karte", "Route", "Linien", "Favoriten", "Störungen"}));
        useLanguage(QStringLiteral("en"));
        QCOMPARE(labels(), (QStringList{"Map", "Route", "Lines", "Favorites", "Disruptions"}));
        QCOMPARE(changed.size(), 1);
        const QVariantList list = HomeNav::destinations();
        QCOMPARE(list.at(0).toMap().value("icon").toString(), QStringLiteral("map_outlined"));
        QCOMPARE(list.at(3).toMap().value("selectedIcon").toString(), QStringLiteral("star_rounded"));
        // Only the last of the five entries, the disruptions, is marked to carry a badge.
        for (int i = 0; i < 5; ++i) QCOMPARE(list.at(i).toMap().value("badge").toBool(), i == 4);
    }

    void languageScopeRefreshesOnlyOnChange() {
        LanguageScope scope;
        QSignalSpy refreshed(&scope, &LanguageScope::refreshed);
        // The first language is applied quietly, with Qt's own texts in German.
        QVERIFY(!scope.apply(QLocale(QStringLiteral("de"))));
        QCOMPARE(scope.code(), QStringLiteral("de"));
        QVERIFY(!isEnglish());
        QVERIFY(scope.qtTranslationsLoaded());
        // The lookup goes through the translators installed in the application, so the German word
        // proves that Qt's catalogue is in use and not merely loaded.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        // The region does not count: de_AT reduces to the same language as de, so apply() reports
        // no change and no signal is sent.
        QVERIFY(!scope.apply(QLocale(QStringLiteral("de_AT"))));
        QCOMPARE(refreshed.size(), 0);
        // A later change refreshes once and drops the German catalogues.
        QVERIFY(scope.apply(QLocale(QStringLiteral("en"))));
        QCOMPARE(refreshed.size(), 1);
        QVERIFY(isEnglish());
        // With no matching translator, translate() returns the source text, so the English word
        // shows that the German catalogue was removed.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        // Going back must install the catalogue again; being quiet applies to the first language
        // only, not to German as such.
        QVERIFY(scope.apply(QLocale(QStringLiteral("de"))));
        QCOMPARE(refreshed.size(), 2);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    }

    void emojiLicence() {
        QTemporaryDir dir;
        const QString path = dir.filePath("LICENSE");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is opened without text mode, so the bytes stay as written and mix both kinds of
        // line end. Each line becomes one paragraph, the carriage return is removed and the blank
        // line survives as an empty string.
        file.write("Apache License\r\nVersion 2.0\n\nTerms");
        // Closing writes out the buffer; otherwise the later read could find an incomplete file.
        file.close();
        // The registry is static, so sources added elsewhere in the process would change the entry
        // count checked below.
        LicenseRegistry::clear();
        int reads = 0;
        // The source keeps a reference to the local counter, so it must not stay registered after
        // this function ends. The path is copied.
        LicenseRegistry::addSource([&reads, path] {
            ++reads;
            return LicenseRegistry::fromFile(QStringLiteral("Noto Emoji"), path);
        });
        QCOMPARE(reads, 0);  // read only when the licences are listed
        const QList<LicenseEntry> entries = LicenseRegistry::collect();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).package, QStringLiteral("Noto Emoji"));
        QCOMPARE(entries.at(0).paragraphs, (QStringList{"Apache License", "Version 2.0", "", "Terms"}));
        // A file that cannot be read gives an empty list, not an entry without text.
        QVERIFY(LicenseRegistry::fromFile(QStringLiteral("Noto Emoji"), dir.filePath("missing")).isEmpty());
        LicenseRegistry::clear();
    }
};

// Runs with a QCoreApplication and no display, which is enough because no window or item is
// created.
QTEST_GUILESS_MAIN(TestFrameLogic)
#include "test_frame_logic.moc"
