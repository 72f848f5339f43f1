// The disruptions tab as a user sees it, the whole application against the fake operator
// server: tab 0 with the banner and a collapsed section opened by a click, the filters and
// their counts, tab 1, and the error view of a first start without network. Screenshots
// light and dark, German and English.
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app.h"
#include "app_driver.h"
#include "app_scope.h"
#include "fake_server.h"
#include "screenshot.h"
#include "services/disruption_store.h"

namespace {

QJsonObject notice(const char* name, int category, const char* title, QStringList lines) {
    QJsonObject json{{"name", name}, {"refTrafficInfoCategoryId", category}, {"title", QString::fromUtf8(title)},
                     {"description", QStringLiteral("Wegen Bauarbeiten wird die Haltestelle nicht bedient.")},
                     {"relatedLines", QJsonArray::fromStringList(lines)}};
    if (category == 1) json.insert("attributes", QJsonObject{{"station", QString::fromUtf8(title)}});
    return json;
}

QByteArray traffic(bool withMajor) {
    QJsonArray infos{notice("mi_1", 3, "Haltestelle Oper verlegt", {"2", "D"}),
                     notice("mi_2", 3, "Haltestelle Rathaus gesperrt", {"13A"}),
                     notice("li_1", 1, "Karlsplatz, Ausgang Oper", {"U1"}),
                     notice("li_2", 1, "Praterstern <b>Bahnsteig</b>", {"U2"})};
    if (withMajor) infos.prepend(notice("ma_1", 2, "U1: Verspätungen <img src=x>", {"U1"}));
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"trafficInfos", infos}}}}).toJson(QJsonDocument::Compact);
}
QByteArray news() {
    QJsonArray pois{QJsonObject{{"name", "p1"}, {"refPoiCategoryId", -1}, {"title", "Schwedenplatz"}, {"relatedLines", QJsonArray{"U4"}}}};
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"pois", pois}}}}).toJson(QJsonDocument::Compact);
}

}  // namespace

class TestDisruptionsScreen : public QObject {
    Q_OBJECT
    AppDriver m_driver;
    QQuickWindow* m_window = nullptr;
    bool m_online = true;
    bool m_major = false;

    QQuickItem* item(const QString& name) { return m_driver.item(name); }
    bool click(const QString& name) { return m_driver.click(name); }
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : QString(); }
    // The label of tab i as the tabs show it.
    QString segment(int i) {
        QQuickItem* s = item(QStringLiteral("pillSegment%1").arg(i));
        if (!s) return {};
        for (QQuickItem* child : s->findChildren<QQuickItem*>())
            if (child->metaObject()->indexOfProperty("elide") >= 0) return child->property("text").toString();
        return {};
    }

    bool startOnTab(const QString& mode, const QString& language) {
        if (!m_driver.start(mode, language)) return false;
        m_window = m_driver.window();
        return click(QStringLiteral("navTab4")) && m_driver.waitForItem(QStringLiteral("disruptionsScreen"));
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_driver.setHandler([this](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.path == QLatin1String("/ogd_realtime/trafficInfoList"))
                return m_online ? FakeResponse::json(traffic(m_major)) : FakeResponse::text(503);
            if (r.path == QLatin1String("/ogd_realtime/newsList"))
                return m_online ? FakeResponse::json(news()) : FakeResponse::text(503);
            return std::nullopt;
        });
    }
    void cleanup() {
        m_driver.stop();
        m_window = nullptr;
        m_online = true;
        m_major = false;
    }

    void looks_data() { Screens::addLooks(); }
    void looks() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        const QString look = mode + QLatin1Char('_') + language;
        // Tab 0 with the banner and the notices opened, then with a major disruption; tab 1.
        QVERIFY(startOnTab(mode, language));
        QVERIFY(m_driver.advanceUntil([&] { return item(QStringLiteral("allClearBanner")) != nullptr; }, 5000));
        QVERIFY(click(QStringLiteral("sectionHeader_1")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("disruptionCard_1_1")));
        Screens::save(m_window, QStringLiteral("disruptions_clear_") + look);
        m_driver.stop();
        m_major = true;
        QVERIFY(startOnTab(mode, language));
        QVERIFY(m_driver.advanceUntil([&] { return item(QStringLiteral("disruptionCard_0_0")) != nullptr; }, 5000));
        QVERIFY(!item(QStringLiteral("allClearBanner")));
        QVERIFY(item(QStringLiteral("majorDot")));
        QVERIFY(Screens::saveSizes(m_window, QStringLiteral("disruptions_tab0_") + look));
        QVERIFY(click(QStringLiteral("pillSegment1")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("disruptionCard_2_1")));
        Screens::save(m_window, QStringLiteral("disruptions_tab1_") + look);
        m_driver.stop();

        m_online = false;
        QVERIFY(startOnTab(mode, language));
        QVERIFY(m_driver.advanceUntil([&] { return item(QStringLiteral("disruptionsError")) != nullptr; }, 20000));
        QVERIFY(Screens::saveSizes(m_window, QStringLiteral("disruptions_error_") + look));
    }

    // Filters by clicks: the counts and the dot follow; a section opened under one filter and
    // tab stays open under the others; operator markup shows as text.
    void filtersAndSections() {
        m_major = true;
        QVERIFY(startOnTab(QStringLiteral("light"), QStringLiteral("en")));
        QVERIFY(m_driver.advanceUntil([&] { return item(QStringLiteral("disruptionCard_0_0")) != nullptr; }, 5000));
        QVERIFY(text(QStringLiteral("disruptionsSource")).startsWith(QStringLiteral("Wiener Linien · Updated ")));
        QCOMPARE(segment(1), QStringLiteral("Elevators · 2"));
        QVERIFY(item(QStringLiteral("majorDot")));
        QVERIFY(!item(QStringLiteral("disruptionCard_1_0")));  // collapsed
        QVERIFY(click(QStringLiteral("sectionHeader_1")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("disruptionCard_1_1")));

        QVERIFY(click(QStringLiteral("filterPill_tram")));
        QTRY_COMPARE(segment(1), QStringLiteral("Elevators"));
        QVERIFY(!item(QStringLiteral("majorDot")));
        // The labels follow the filter at once; the list lays its rows out at its next
        // polish, which may or may not have run yet.
        QTRY_VERIFY(item(QStringLiteral("allClearBanner")));
        QTRY_VERIFY(item(QStringLiteral("disruptionCard_1_0")));  // still open
        QTRY_VERIFY(!item(QStringLiteral("disruptionCard_1_1")));
        QVERIFY(click(QStringLiteral("filterPill_metro")));
        QTRY_COMPARE(segment(1), QStringLiteral("Elevators · 2"));
        QVERIFY(click(QStringLiteral("pillSegment1")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("disruptionCard_2_1")));
        QVERIFY(click(QStringLiteral("filterPill_mine")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("disruptionsEmpty")));
        QVERIFY(click(QStringLiteral("filterPill_all")));
        QVERIFY(click(QStringLiteral("pillSegment0")));
        QVERIFY(m_driver.waitForItem(QStringLiteral("disruptionCard_1_1")));

        // In a narrow window the strip scrolls; a choice keeps it where it is and restyles the
        // pills instead of building them again. A refresh that takes the major disruption away
        // keeps the cards that stay.
        m_window->resize(320, 800);
        QQuickItem* strip = item(QStringLiteral("disruptionFilters"));
        QTRY_VERIFY(strip->property("contentWidth").toReal() > strip->width());
        const qreal scrolled = std::floor(strip->property("contentWidth").toReal() - strip->width());
        strip->setProperty("contentX", scrolled);
        const QStringList pills{"filterPill_all", "filterPill_mine", "filterPill_metro", "filterPill_tram", "filterPill_bus"};
        QCOMPARE(m_driver.itemsBuiltDuring(pills, [&] {
            QVERIFY(click(QStringLiteral("filterPill_bus")));
            QTRY_VERIFY(item(QStringLiteral("filterPill_bus"))->property("selected").toBool());
        }), 0);
        QCOMPARE(strip->property("contentX").toReal(), scrolled);
        strip->setProperty("contentX", 0);
        QVERIFY(click(QStringLiteral("filterPill_all")));
        QTRY_VERIFY(item(QStringLiteral("filterPill_all"))->property("selected").toBool());
        m_window->resize(430, 900);
        QVERIFY(Screens::waitForFrame(m_window));  // the wider strip has made its pills
        DisruptionStore* store = m_driver.app()->scope()->disruptions();
        m_major = false;
        QCOMPARE(m_driver.itemsBuiltDuring(pills + QStringList{"disruptionCard_1_0", "disruptionCard_1_1"}, [&] {
            QVERIFY(m_driver.advanceUntil([&] { return store->major().isEmpty(); }, 200'000, 1'000));
            QTRY_VERIFY(item(QStringLiteral("allClearBanner")));
        }), 0);
        m_major = true;
        QVERIFY(m_driver.advanceUntil([&] { return !store->major().isEmpty(); }, 200'000, 1'000));
        QTRY_VERIFY(item(QStringLiteral("disruptionCard_0_0")));

        // The title's markup stays text.
        QQuickItem* card = item(QStringLiteral("disruptionCard_0_0"));
        QVERIFY(card);
        bool plain = false;
        const QList<QQuickItem*> all = card->findChildren<QQuickItem*>();
        for (QQuickItem* child : all)
            if (child->property("text").toString().contains(QStringLiteral("<img src=x>")))
                plain = child->property("textFormat").toInt() == Qt::PlainText;
        QVERIFY(plain);
    }
};

QTEST_MAIN(TestDisruptionsScreen)
#include "test_disruptions_screen.moc"
