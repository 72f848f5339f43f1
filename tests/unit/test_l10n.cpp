/*
 * Checks how the app's language is chosen from a preferred code and the system's list, and that
 * switching it is announced once per change. The first test calls the resolver alone; the second
 * works on the process-wide language and needs it to be German when it starts.
 */
#include <QSignalSpy>
#include <QtTest>

#include "l10n/l10n.h"

class TestL10n : public QObject {
    Q_OBJECT
private slots:
    void resolveAppLocale_data() {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<bool>("hasSystem");
        QTest::addColumn<QString>("expected");
        QTest::newRow("system en-US then de") << "" << QStringList{"en_US", "de_AT"} << true << "en";
        QTest::newRow("system de then en") << "" << QStringList{"de-AT", "en-US"} << true << "de";
        // A preferred "fr" ends in German although the system lists English: once a preference is
        // given, the system list does not decide.
        QTest::newRow("preferred fr ignores system") << "fr" << QStringList{"en_US"} << true << "de";
        QTest::newRow("preferred en") << "en" << QStringList{"de"} << true << "en";
        QTest::newRow("nothing at all") << "" << QStringList{} << false << "de";
        QTest::newRow("empty system list") << "" << QStringList{} << true << "de";
        QTest::newRow("deprecated code") << "iw" << QStringList{} << false << "de";
    }
    void resolveAppLocale() {
        QFETCH(QString, preferred);
        QFETCH(QStringList, system);
        QFETCH(bool, hasSystem);
        QFETCH(QString, expected);
        // Empty text stands for no preference; hasSystem tells a missing system list from an empty
        // one.
        const std::optional<QString> pref = preferred.isEmpty() ? std::nullopt : std::optional(preferred);
        const std::optional<QStringList> sys = hasSystem ? std::optional(system) : std::nullopt;
        QCOMPARE(QLocale::languageToCode(::resolveAppLocale(pref, sys).language()), expected);
    }

    void useLanguageSwitchesAndNotifiesOnce() {
        QCOMPARE(currentLocalizations().localeName(), QStringLiteral("de"));
        QVERIFY(!isEnglish());
        QSignalSpy spy(Language::instance(), &Language::changed);
        useLanguage(QStringLiteral("en"));
        QVERIFY(isEnglish());
        QCOMPARE(pick("Favorites", "Favoriten"), QStringLiteral("Favorites"));
        // Already English, so this must not signal again.
        useLanguage(QStringLiteral("en"));
        QCOMPARE(spy.count(), 1);
        useLanguage(std::nullopt, QStringList{"de_AT"});
        QCOMPARE(pick("Favorites", "Favoriten"), QStringLiteral("Favoriten"));
        QCOMPARE(spy.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestL10n)
#include "test_l10n.moc"
