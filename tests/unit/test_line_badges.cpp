// Badge metrics, the dark-theme outline, badge rows and the vehicle markers' pictures.
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "l10n/l10n.h"
#include "widgets/line_badges.h"

// Badges::look() works out a badge's measures and colours from line, kind, size and theme, so they
// can be checked without painting. The styles are registered once for the whole class because the
// tests only read them, unlike TestLine, which empties the registry before each test.
class TestLineBadges : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        Lines::registerStyles(QJsonObject{
            {"Black", QJsonArray{"bus", "000000", "FFFFFF"}},
            {"Red", QJsonArray{"tram", "E3000F", "FFFFFF"}},
        });
    }
    void cleanupTestCase() { Lines::clearForTesting(); }
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void metrics_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");  // -1: none given
        QTest::addColumn<bool>("metro");
        QTest::addColumn<qreal>("minWidth");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("fontSize");
        // At size 20: metro 25 wide, radius 5.2; others 28 wide, radius 4; font 11.2 or 9.6.
        QTest::newRow("U4 metro") << "U4" << -1 << true << 25.0 << 5.2 << 11.2;
        QTest::newRow("13 tram") << "13" << -1 << false << 28.0 << 4.0 << 11.2;
        QTest::newRow("13A three letters") << "13A" << -1 << false << 28.0 << 4.0 << 11.2;
        // The fourth letter shrinks the font from 11.2 to 9.6, while the minimum width stays 28.
        QTest::newRow("REX7 four letters") << "REX7" << -1 << false << 28.0 << 4.0 << 9.6;
        // X9 has no entry here, so the passed kind is what gives it the metro shape.
        QTest::newRow("named metro kind") << "X9" << int(LineKind::metro) << true << 25.0 << 5.2 << 11.2;
    }
    void metrics() {
        QFETCH(QString, line);
        QFETCH(int, kind);
        QFETCH(bool, metro);
        QFETCH(qreal, minWidth);
        QFETCH(qreal, radius);
        QFETCH(qreal, fontSize);
        const BadgeLook look = Badges::look(line, kind, 20, false);
        QVERIFY(!look.walk);
        QCOMPARE(look.metro, metro);
        QCOMPARE(look.minWidth, minWidth);
        QCOMPARE(look.radius, radius);
        QCOMPARE(look.fontSize, fontSize);
        QCOMPARE(look.padding, 4.4);
        // -1 stands for no kind and becomes nullopt, so the badge has to take the same background
        // that Lines::style() gives for the same input.
        QCOMPARE(look.background, Lines::style(line, kind < 0 ? std::nullopt : std::optional(LineKind(kind))).backgroundColor());
    }

    void outlineOnlyForDarkBadgesInDarkTheme_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("outlined");
        QTest::newRow("black, dark theme") << "Black" << true << true;
        QTest::newRow("red, dark theme") << "Red" << true << false;
        QTest::newRow("black, light theme") << "Black" << false << false;
    }
    void outlineOnlyForDarkBadgesInDarkTheme() {
        QFETCH(QString, line);
        QFETCH(bool, dark);
        QFETCH(bool, outlined);
        const BadgeLook look = Badges::look(line, -1, 24, dark);
        QCOMPARE(look.outlined, outlined);
        // The outline colour is filled in even when outlined is false, so its presence says
        // nothing about whether to draw it; the flag does. Alpha 71 of 255 is about 28 percent.
        QCOMPARE(look.outline.alpha(), 71);
        QCOMPARE(relativeLuminance(Qt::white), 1.0);
    }

    void walkIsOnlyAnIcon() {
        // Walk wins over the metro name U4, whereas Lines::style() leaves U3 a metro when tram is
        // passed.
        const BadgeLook look = Badges::look("U4", int(LineKind::walk), 20, false);
        QVERIFY(look.walk);
        QCOMPARE(look.iconSize, 18.0);
    }

    void row_data() {
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("more");
        // The last number is the count of names minus those shown: 10 - 8 = 2. With max 0 nothing
        // is shown and all 3 names are left over.
        QTest::newRow("10 of 8") << 10 << 8 << 8 << 2;
        QTest::newRow("exactly 8") << 8 << 8 << 8 << 0;
        QTest::newRow("max 0") << 3 << 0 << 0 << 3;
        QTest::newRow("none") << 0 << 8 << 0 << 0;
    }
    void row() {
        QFETCH(int, names);
        QFETCH(int, max);
        QFETCH(int, shown);
        QFETCH(int, more);
        QStringList lines;
        for (int i = 0; i < names; ++i) lines << QString::number(i + 1);
        QCOMPARE(Badges::shown(lines, max), lines.mid(0, shown));
        QCOMPARE(Badges::more(lines, max), more);
        QCOMPARE(Badges::moreText(2), QStringLiteral("+2"));
    }

    // The file name is made of the code points in lowercase hex, joined by underscores. The
    // variation selector U+FE0F is left out, so the sun gives 2600 and not 2600_fe0f. Code points
    // matter, not QChars: the horse takes two QChars but gives one number.
    void assetOf_data() {
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("asset");
        QTest::newRow("horse") << QString::fromUtf8("🐎") << "assets/emoji/1f40e.png";
        QTest::newRow("sun with selector") << QString::fromUtf8("☀️") << "assets/emoji/2600.png";
        QTest::newRow("star") << QString::fromUtf8("⭐") << "assets/emoji/2b50.png";
        QTest::newRow("red heart") << QString::fromUtf8("❤️") << "assets/emoji/2764.png";
        QTest::newRow("flag: several code points") << QString::fromUtf8("🇦🇹") << "assets/emoji/1f1e6_1f1f9.png";
    }
    void assetOf() {
        QFETCH(QString, emoji);
        QFETCH(QString, asset);
        QCOMPARE(VehicleMarker::assetOf(emoji), asset);
    }

    // Every entry of the set has its picture in the bundle.
    void everyEmojiHasItsPicture() {
        const QStringList& set = VehicleMarker::emojiSet();
        // emojiIndex() wraps at this size, so adding or removing an entry changes which picture a
        // start value gets and breaks the rows of emojiIndex_data().
        QCOMPARE(set.size(), 31);
        QCOMPARE(set.at(13), QString::fromUtf8("☀️"));
        QCOMPARE(set.at(25), QString::fromUtf8("❤️"));
        for (const QString& e : set) {
            const QString path = QStringLiteral(":/") + VehicleMarker::assetOf(e);
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
    }

    // The index is the remainder by 31, brought into 0 to 30. In C++ a negative value leaves a
    // negative remainder, which needs 31 added: -95 % 31 is -2 and becomes 29. -31 leaves 0 and
    // has to stay 0, not turn into 31.
    void emojiIndex_data() {
        QTest::addColumn<qint64>("alignedStart");
        QTest::addColumn<int>("index");
        QTest::newRow("0") << qint64(0) << 0;
        QTest::newRow("30") << qint64(30) << 30;
        QTest::newRow("31 wraps") << qint64(31) << 0;
        QTest::newRow("-1: the last") << qint64(-1) << 30;
        QTest::newRow("-31") << qint64(-31) << 0;
        QTest::newRow("-32") << qint64(-32) << 30;
        QTest::newRow("before midnight") << qint64(-95) << 29;
    }
    void emojiIndex() {
        QFETCH(qint64, alignedStart);
        QFETCH(int, index);
        QCOMPARE(VehicleMarker::emojiIndex(alignedStart), index);
        QCOMPARE(VehicleMarker::emojiFor(alignedStart), VehicleMarker::emojiSet().at(index));
    }

    void markerLabel() {
        // Bim needs German, which cleanup() has set after the test before this one.
        QCOMPARE(VehicleMarker::label(LineKind::tram), QStringLiteral("Bim"));
        useLanguage(QStringLiteral("en"));
        QCOMPARE(VehicleMarker::label(LineKind::tram, QString::fromUtf8("🐎")), QString::fromUtf8("Tram 🐎"));
    }
};

QTEST_GUILESS_MAIN(TestLineBadges)
#include "test_line_badges.moc"
