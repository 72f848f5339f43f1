// The on-the-go page as a user sees it: opened from the favourites tab's quick action,
// first without a fix (the amber banner, "Retry"), then with one: the cards of the fake
// server's departures, the hurry switch, a favourite station as destination, and a card's
// tap opening its ride. Screenshots light and dark, German and English.
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "fake_position_source.h"
#include "screenshot.h"
#include "services/favorites_store.h"
#include "services/location_service.h"

namespace {
constexpr double kFixLat = 48.2081, kFixLon = 16.3716;  // Stephansplatz
constexpr int kKarlsplatz = 60200657;
}  // namespace

class TestOnTheGoPage : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    FakePositionSource* m_source = nullptr;

    QQuickItem* item(const QString& name) const { return m_driver.item(name); }
    bool click(const QString& name) const { return m_driver.click(name); }

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void cleanup() { m_driver.stop(); }

    void looks_data() { Screens::addLooks(); }
    void looks() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        const bool english = language == QLatin1String("en");
        const QString prefix = QStringLiteral("on_the_go_%1_%2_").arg(mode, language);
        AppOptions options;
        options.systemLanguages = QStringList{"de-AT"};
        options.positionSource = [this](QObject* parent) {
            m_source = new FakePositionSource(parent);
            m_source->failWhenRequested = QGeoPositionInfoSource::AccessError;
            return m_source;
        };
        QVERIFY(m_driver.start(mode, language, options));
        m_driver.app()->scope()->favorites()->addFavorite(kKarlsplatz);

        QVERIFY(click(QStringLiteral("navTab3")));
        QTRY_VERIFY(item(QStringLiteral("quickAction2")));
        QVERIFY(click(QStringLiteral("quickAction2")));
        QTRY_VERIFY(item(QStringLiteral("onTheGoPage")) && m_driver.settled());
        QTRY_VERIFY(item(QStringLiteral("locationBanner")));
        QVERIFY(!item(QStringLiteral("optionCard")));
        m_driver.save(prefix + QStringLiteral("no_fix"));

        // "Retry" asks again, and this time there is a fix.
        m_source->failWhenRequested.reset();
        m_source->fixWhenRequested = FakePositionSource::at(kFixLat, kFixLon);
        QVERIFY(click(QStringLiteral("retryLocation")));
        QVERIFY(m_driver.advanceUntil([this] { return item(QStringLiteral("optionCard")) != nullptr; }, 5000));
        QVERIFY(!item(QStringLiteral("locationBanner")));
        QVERIFY(item(QStringLiteral("footnote"))->property("text").toString().contains(QStringLiteral("80 m/min")));
        m_driver.save(prefix + QStringLiteral("options"));

        QVERIFY(click(QStringLiteral("hurryPill")));
        QTRY_VERIFY(item(QStringLiteral("footnote"))->property("text").toString().contains(QStringLiteral("100 m/min")));

        // A favourite station as the destination.
        QVERIFY(click(QStringLiteral("goalChip_station_%1").arg(kKarlsplatz)));
        QTRY_COMPARE(item(QStringLiteral("goalName"))->property("text").toString(), QStringLiteral("Karlsplatz"));
        QVERIFY(m_driver.advanceUntil([] { return true; }, 500));
        m_driver.save(prefix + QStringLiteral("destination"));
        QVERIFY(item(QStringLiteral("goSection")));
        QCOMPARE(item(QStringLiteral("goSection"))->property("title").toString(),
                 english ? QStringLiteral("Gets you to your destination faster") : QStringLiteral("Bringt dich schneller ans Ziel"));

        // Back to all options, and a card opens its ride.
        QVERIFY(click(QStringLiteral("clearGoal")));
        QTRY_VERIFY(item(QStringLiteral("optionCard")));
        const int depth = m_driver.depth();
        QVERIFY(click(QStringLiteral("optionCard")));
        QTRY_COMPARE(m_driver.depth(), depth + 1);
    }
};

QTEST_MAIN(TestOnTheGoPage)
#include "test_on_the_go_page.moc"
