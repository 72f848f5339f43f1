/*
 * Checks which server addresses the app accepts and what it falls back to. A table runs through
 * Hosts::checkedBase, where an accepted address comes back and a refused one turns into an empty
 * string. The other tests set override variables in the environment and ask again within the same
 * process, so Hosts has to read them at the call and not keep an earlier answer. The variables are
 * process-wide, so the tests unset them at their end.
 */
#include <QtTest>

#include "utils/hosts.h"

class TestHosts : public QObject {
    Q_OBJECT
private slots:
    void checkedBase_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // The trailing slash is dropped.
        QTest::newRow("https") << "https://example.org/" << "https://example.org";
        QTest::newRow("loopback ip") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080";
        QTest::newRow("loopback range") << "http://127.3.4.5:1" << "http://127.3.4.5:1";
        QTest::newRow("localhost") << "http://localhost:9" << "http://localhost:9";
        QTest::newRow("ipv6 loopback") << "http://[::1]:9" << "http://[::1]:9";
        // Plain http passes for loopback only; even a private network address is refused.
        QTest::newRow("plain http elsewhere") << "http://example.org" << "";
        QTest::newRow("private range") << "http://192.168.1.1" << "";
        QTest::newRow("ftp") << "ftp://127.0.0.1" << "";
        QTest::newRow("not a url") << "::::" << "";
        QTest::newRow("credentials") << "https://user:pw@example.org" << "";
        // The braces must come back as written, not percent-encoded, or the placeholders would be
        // lost.
        QTest::newRow("tile template")
            << "http://127.0.0.1:5/t/{z}/{y}/{x}.png" << "http://127.0.0.1:5/t/{z}/{y}/{x}.png";
    }
    void checkedBase() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(Hosts::checkedBase(value), expected);
    }

    void environmentOverridesAndRefusals() {
        qputenv("KOLVANE_REALTIME_URL", "http://127.0.0.1:4711");
        QCOMPARE(Hosts::realtimeBase(), QStringLiteral("http://127.0.0.1:4711"));
        qputenv("KOLVANE_ROUTING_URL", "http://example.org");
        // Has to precede the call that logs; the test also fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("KOLVANE_ROUTING_URL refused"));
        QCOMPARE(Hosts::routingBase(), QStringLiteral("https://www.wienerlinien.at"));
        qunsetenv("KOLVANE_REALTIME_URL");
        qunsetenv("KOLVANE_ROUTING_URL");
        // Not set in this test, but a value from the surrounding shell would replace the default
        // checked below.
        qunsetenv("KOLVANE_TILE_URL");
        QCOMPARE(Hosts::realtimeBase(), QStringLiteral("https://www.wienerlinien.at"));
        QCOMPARE(Hosts::tileTemplate(),
                 QStringLiteral("https://mapsneu.wien.gv.at/basemap/bmapgrau/normal/google3857/{z}/{y}/{x}.png"));
    }

    void tileTemplateNeedsEveryPlaceholder() {
        qputenv("KOLVANE_TILE_URL", "http://127.0.0.1:5/t/{z}/{y}/{x}.png");
        QCOMPARE(Hosts::tileTemplate(), QStringLiteral("http://127.0.0.1:5/t/{z}/{y}/{x}.png"));
        // The first lacks {y}, the second {z}; the third has all three but is plain http to a host
        // that is not loopback.
        for (const char* bad : {"http://127.0.0.1:5/t/{z}/{x}.png", "http://127.0.0.1:5/t/{y}/{x}", "http://example.org/{z}/{y}/{x}"}) {
            qputenv("KOLVANE_TILE_URL", bad);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("KOLVANE_TILE_URL refused"));
            QVERIFY(Hosts::tileTemplate().startsWith("https://mapsneu.wien.gv.at/basemap/bmapgrau/"));
        }
        qunsetenv("KOLVANE_TILE_URL");
        QCOMPARE(Hosts::tileUserAgent(), QByteArray("KolvaneMap/1.0 (at.kolvane.app)"));
    }
};

QTEST_GUILESS_MAIN(TestHosts)
#include "test_hosts.moc"
