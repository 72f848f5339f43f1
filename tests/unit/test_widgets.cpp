// Decisions and painting of the shared components, without a scene.
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "l10n/l10n.h"
#include "widgets/dashed_border_painter.h"
#include "widgets/widgets.h"

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { useLanguage(QStringLiteral("de")); }

    void textsFollowLanguage() {
        QCOMPARE(Widgets::errorTitle(), QStringLiteral("Hoppla"));
        QCOMPARE(Widgets::retryLabel(), QStringLiteral("Erneut versuchen"));
        useLanguage(QStringLiteral("en"));
        QCOMPARE(Widgets::errorTitle(), QStringLiteral("Oops"));
        QCOMPARE(Widgets::retryLabel(), QStringLiteral("Try again"));
    }

    void headerTitleInCapitals() {
        QCOMPARE(Widgets::headerTitle(QStringLiteral("My lines")), QStringLiteral("MY LINES"));
        QCOMPARE(Widgets::headerTitle(QStringLiteral("Störungen")), QStringLiteral("STÖRUNGEN"));
    }

    void bannerChevron_data() {
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<bool>("chevron");
        QTest::newRow("neither") << false << false << false;
        QTest::newRow("tap only") << false << true << true;
        QTest::newRow("trailing and tap") << true << true << false;
        QTest::newRow("trailing only") << true << false << false;
    }
    void bannerChevron() {
        QFETCH(bool, trailing);
        QFETCH(bool, tappable);
        QFETCH(bool, chevron);
        QCOMPARE(Widgets::bannerChevron(trailing, tappable), chevron);
    }

    // Along the straight top edge the outline is dashes of 4 px every 7 px, starting
    // where the contour starts.
    void dashedOutlineDashes() {
        QImage image(200, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            DashedBorderPainter::paintOutline(&painter, image.size(), Qt::black, 14, 1.5);
        }
        // Runs of ink along the row through the top stroke, between the corners.
        QList<int> starts, lengths;
        bool inInk = false;
        for (int x = 20; x < 180; ++x) {
            const bool ink = qAlpha(image.pixel(x, 0)) > 100;
            if (ink && !inInk) {
                starts << x;
                lengths << 0;
            }
            if (ink) ++lengths.last();
            inInk = ink;
        }
        QVERIFY2(starts.size() > 15, qPrintable(QString::number(starts.size())));
        for (int i = 1; i + 1 < starts.size(); ++i) {
            QVERIFY(qAbs(starts[i] - starts[i - 1] - 7) <= 1);
            QVERIFY2(lengths[i] >= 3 && lengths[i] <= 5, qPrintable(QString::number(lengths[i])));
        }
        // Nothing inside the outline.
        QCOMPARE(qAlpha(image.pixel(100, 24)), 0);
        // The stroke stays inside the painted area: the bottom row has ink too.
        bool bottom = false;
        for (int x = 20; x < 180 && !bottom; ++x) bottom = qAlpha(image.pixel(x, 47)) > 100;
        QVERIFY(bottom);
    }
};

QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
