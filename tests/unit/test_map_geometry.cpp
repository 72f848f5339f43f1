/*
 * Checks the map's geometry and colour maths with Qt Test: Web Mercator projection, the camera
 * that turns coordinates into view points and tiles, the dark colour matrix, and geodesic
 * distance. Slots ending in _data fill tables, and the slot of the same name without the suffix
 * runs once per row. Expected values are either worked out by hand or come from an inverse or
 * second route through the same code. Each test builds its own camera or matrix, so the tests
 * share only a constant coordinate and run in any order.
 */
#include <QtTest>
#include <cmath>

#include "utils/geo.h"
#include "widgets/map/color_matrix.h"
#include "widgets/map/web_mercator.h"

namespace {
// The sign comes from the degrees alone, so minutes and seconds are passed as positive numbers:
// dms(-37, 57, 3.7203) is -(37 + 0.95 + 0.00103), about -37.95103.
double dms(double d, double m, double s) { return (std::abs(d) + m / 60 + s / 3600) * (d < 0 ? -1 : 1); }
const LatLon kVienna{48.2082, 16.3738};
}  // namespace

// Qt Test finds the tests through the private slots, which needs the meta-object data. As Q_OBJECT
// sits in a .cpp file, the generated .moc has to be included at the end.
class TestMapGeometry : public QObject {
    Q_OBJECT
private slots:
    void projectionRoundTrip_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("zoom");
        QTest::newRow("vienna z15.5") << kVienna.lat << kVienna.lon << 15.5;
        QTest::newRow("vienna z19.25") << kVienna.lat << kVienna.lon << 19.25;
        QTest::newRow("south z3.7") << -33.86 << 151.2 << 3.7;
        // The two antimeridian rows sit 0.001° from ±180, where a slip in wrapping would return
        // the longitude with its sign flipped.
        QTest::newRow("west of the antimeridian z10.3") << 10.0 << 179.999 << 10.3;
        QTest::newRow("east of the antimeridian z0.5") << -10.0 << -179.999 << 1.5;
        QTest::newRow("at the Mercator limit") << WebMercator::kMaxLatitude << 0.0 << 7.9;
    }
    void projectionRoundTrip() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, zoom);
        const LatLon back = WebMercator::unproject(WebMercator::project({lat, lon}, zoom), zoom);
        // 1e-9° is about a tenth of a millimetre on the ground, so only floating-point noise
        // passes.
        QVERIFY2(std::abs(back.lat - lat) < 1e-9 && std::abs(back.lon - lon) < 1e-9,
                 qPrintable(QStringLiteral("%1,%2").arg(back.lat, 0, 'f', 12).arg(back.lon, 0, 'f', 12)));

        // The same through a camera, at view points away from the centre.
        MapCamera camera;
        camera.setViewSize({430, 900});
        camera.moveTo({lat, lon}, zoom);
        // Two opposite corners and one fractional point inside; the centre of this view is (215,
        // 450).
        for (const QPointF p : {QPointF(0, 0), QPointF(430, 900), QPointF(123.5, 456.25)}) {
            const QPointF again = camera.toPoint(camera.toCoordinate(p));
            // A clamped latitude can't lead back to its view point. At zoom 1.5 the world is about
            // 724 pixels high and the view 900, so both corners fall outside it and only the inner
            // point is compared.
            if (std::abs(camera.toCoordinate(p).lat) > 85.05)
                continue;  // beyond the top of the world: clamped, by design
            QVERIFY2((again - p).manhattanLength() < 1e-6, qPrintable(QString::number(zoom)));
        }
    }

    void clampingAndPyramidEdges() {
        // No y beyond ±85.0511°: a pole projects onto the top and bottom edge.
        QCOMPARE(WebMercator::project({89.9, 0}, 3).y(), 0.0);
        // y grows southwards: the south pole lands on the full world size, 256 * 2^3 = 2048.
        QCOMPARE(WebMercator::project({-90, 0}, 3).y(), WebMercator::worldSize(3));
        QVERIFY(qFuzzyCompare(WebMercator::project({0, 0}, 2).x(), 512.0));
        MapCamera camera;
        // All three values are out of range: the latitude is clamped, the longitude wraps (200 -
        // 360 = -160) and the zoom is cut to the upper limit.
        camera.moveTo({90, 200}, 25);
        QCOMPARE(camera.center().lat, WebMercator::kMaxLatitude);
        QVERIFY(qFuzzyCompare(camera.center().lon, -160.0));
        QCOMPARE(camera.zoom(), 20.0);  // default limits 0–20
        // New limits apply to the current zoom at once, without another move: 20 becomes 19.
        camera.setZoomLimits(10, 19);
        QCOMPARE(camera.zoom(), 19.0);
        camera.moveTo(kVienna, 3);
        QCOMPARE(camera.zoom(), 10.0);

        // Rows above the pyramid are skipped, not requested.
        camera.setZoomLimits(0, 20);
        camera.setViewSize({600, 600});
        // With the centre on the top edge of the world, the upper 300 of the 600 view pixels show
        // nothing. Row 0 therefore starts at y = 300, which the last check of this test relies on.
        camera.moveTo({WebMercator::kMaxLatitude, 0}, 2);
        const QList<TilePlacement> tiles = camera.visibleTiles(2);
        QVERIFY(!tiles.isEmpty());
        for (const TilePlacement& t : tiles) {
            QVERIFY(t.tile.y >= 0 && t.tile.y < 4);
            QVERIFY(t.tile.x >= 0 && t.tile.x < 4);
        }
        QVERIFY(std::all_of(tiles.begin(), tiles.end(), [](const TilePlacement& t) { return t.topLeft.y() >= 300 - 1e-9; }));
    }

    void antimeridian() {
        MapCamera camera;
        camera.setViewSize({400, 400});
        camera.moveTo({0, 179.9}, 8);
        // A point just across lies just east of the centre, not a world away.
        const QPointF east = camera.toPoint({0, -179.9});
        // 0.2° of a 65536 pixel world is about 36.4 pixels, so the point is expected near x =
        // 236.4 in a view centred on 200.
        const double px = WebMercator::worldSize(8) * 0.2 / 360;
        QVERIFY(std::abs(east.x() - (200 + px)) < 1e-6);
        // Panning across folds the longitude back into range.
        camera.panBy({-px, 0});
        QVERIFY(std::abs(camera.center().lon - -179.9) < 1e-9);
        // Columns wrap: around 180° the view shows the last and the first column.
        camera.moveTo({0, 180}, 2);
        QSet<int> columns;
        for (const TilePlacement& t : camera.visibleTiles(2)) columns.insert(t.tile.x);
        QCOMPARE(columns, (QSet<int>{3, 0}));
    }

    void zoomAroundKeepsTheAnchor() {
        MapCamera camera;
        camera.setViewSize({430, 900});
        camera.moveTo(kVienna, 15.5);
        // The anchor is well away from the centre (215, 450); at the centre, a plain zoom would
        // pass as well.
        const QPointF cursor(50, 700);
        const LatLon under = camera.toCoordinate(cursor);
        camera.zoomAround(cursor, 17.25);
        QCOMPARE(camera.zoom(), 17.25);
        QVERIFY((camera.toPoint(under) - cursor).manhattanLength() < 1e-6);
        // The argument is the highest tile level to use. Zoom 17.25 takes level 17 and 19.5 takes
        // level 19, whose tiles are drawn enlarged by 2^0.5, about 362 pixels wide.
        QCOMPARE(camera.tileZoom(19), 17);
        camera.moveTo(kVienna, 19.5);
        QCOMPARE(camera.tileZoom(19), 19);
        QVERIFY(qFuzzyCompare(camera.visibleTiles(19).first().size, 256 * std::sqrt(2.0)));
    }

    void fitWithPadding() {
        MapCamera camera;
        camera.setViewSize({430, 900});
        // Padding leaves 350 by 820 pixels. The points span 0.12° of longitude and, once
        // projected, the equivalent of about 0.105° in height, so width decides: the zoom comes
        // out near 12.0 and the height takes only some 306 pixels.
        const QList<LatLon> points{{48.25, 16.30}, {48.18, 16.42}, {48.21, 16.37}};
        QVERIFY(camera.fitBounds(points, 40));
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const LatLon& p : points) {
            const QPointF v = camera.toPoint(p);
            minX = std::min(minX, v.x()), maxX = std::max(maxX, v.x());
            minY = std::min(minY, v.y()), maxY = std::max(maxY, v.y());
        }
        QVERIFY(minX >= 40 - 1e-6 && maxX <= 390 + 1e-6 && minY >= 40 - 1e-6 && maxY <= 860 + 1e-6);
        // The narrow side is the limit: it touches the padding on both sides.
        QVERIFY(std::abs(minX - 40) < 1e-6 && std::abs(maxX - 390) < 1e-6);
        // The box is centred in projected pixels. Mercator stretches towards the poles, so
        // centring on the mean latitude would miss the middle slightly.
        QVERIFY(std::abs((minY + maxY) / 2 - 450) < 1e-6);
    }

    void fitCoincidentPoints_data() {
        QTest::addColumn<double>("cap");
        QTest::addColumn<double>("expected");
        QTest::newRow("default cap") << 17.0 << 17.0;
        QTest::newRow("own cap") << 14.5 << 14.5;
        QTest::newRow("cap beyond the limits") << 30.0 << 19.0;
    }
    // Coincident points have no extent to derive a zoom from, so the cap decides, itself held to
    // the camera's limits: 30 ends at 19.
    void fitCoincidentPoints() {
        QFETCH(double, cap);
        QFETCH(double, expected);
        MapCamera camera;
        camera.setZoomLimits(10, 19);
        camera.setViewSize({430, 900});
        QVERIFY(camera.fitBounds({kVienna, kVienna}, 40, cap));
        QCOMPARE(camera.zoom(), expected);
        QVERIFY(std::abs(camera.center().lat - kVienna.lat) < 1e-9);
        QVERIFY(std::abs(camera.center().lon - kVienna.lon) < 1e-9);
    }

    void fitBeforeSizing() {
        MapCamera camera;
        camera.moveTo({0, 0}, 5);
        const QList<LatLon> points{{48.25, 16.30}, {48.18, 16.42}};
        // Without a view size no zoom can be computed. The call returns false, leaves the camera
        // as it was and keeps the request for later.
        QVERIFY(!camera.fitBounds(points, 40));
        QCOMPARE(camera.zoom(), 5.0);  // untouched, no NaN
        QVERIFY(camera.hasPendingFit());
        // Smaller than twice the padding: still waiting.
        QVERIFY(!camera.setViewSize({70, 900}));
        QVERIFY(camera.hasPendingFit());
        QVERIFY(camera.setViewSize({430, 900}));
        QVERIFY(!camera.hasPendingFit());
        QVERIFY(std::isfinite(camera.zoom()) && camera.zoom() > 10);
        // The first point is the western one and width is the limit, so it sits exactly on the
        // left padding.
        QVERIFY(std::abs(camera.toPoint(points[0]).x() - 40) < 1e-6);

        // A move made while a fit waits wins over it.
        MapCamera other;
        QVERIFY(!other.fitBounds(points, 40));
        other.moveTo(kVienna, 12);
        // moveTo dropped the waiting fit, so sizing the view has nothing to complete and the zoom
        // stays at 12.
        QVERIFY(!other.setViewSize({430, 900}));
        QCOMPARE(other.zoom(), 12.0);
    }

    // Lightness flips while hue stays: grey 128 becomes 255 - 128 = 127, but red stays reddish and
    // blue bluish. Alpha passes through and does not scale the colour, so even a fully transparent
    // pixel gets its new channels.
    void darkMatrix_data() {
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<QRgb>("out");
        QTest::newRow("white") << qRgba(255, 255, 255, 255) << qRgba(0, 0, 0, 255);
        QTest::newRow("black") << qRgba(0, 0, 0, 255) << qRgba(255, 255, 255, 255);
        QTest::newRow("grey") << qRgba(128, 128, 128, 255) << qRgba(127, 127, 127, 255);
        QTest::newRow("red: 401 clamps to 255") << qRgba(255, 0, 0, 255) << qRgba(255, 146, 146, 255);
        QTest::newRow("alpha kept, rounding") << qRgba(10, 20, 30, 77) << qRgba(228, 238, 248, 77);
        QTest::newRow("transparent blue") << qRgba(0, 0, 255, 0) << qRgba(218, 218, 255, 0);
    }
    void darkMatrix() {
        QFETCH(QRgb, in);
        QFETCH(QRgb, out);
        const ColorMatrix dark = ColorMatrix::baseMapDark();
        QCOMPARE(QColor::fromRgba(dark.apply(in)), QColor::fromRgba(out));
        // A whole image: unpremultiplied ARGB32 out, whatever came in.
        QImage image(2, 1, QImage::Format_RGB32);
        // RGB32 carries no alpha, so the expected pixel below is built with qRgb, which is opaque
        // even for the translucent rows.
        image.fill(QColor::fromRgba(in).rgb());
        const QImage filtered = dark.apply(image);
        QVERIFY(filtered.format() == QImage::Format_ARGB32 || filtered.format() == QImage::Format_RGB32);
        QCOMPARE(QColor::fromRgba(filtered.pixel(1, 0)), QColor::fromRgba(dark.apply(qRgb(qRed(in), qGreen(in), qBlue(in)))));
        // Round trip through QML's list form; a malformed list is the identity.
        QVERIFY(ColorMatrix::fromList(dark.toList()) == dark);
        QVERIFY(ColorMatrix::fromList({1, 2, 3}).isIdentity());
        QCOMPARE(ColorMatrix().apply(in), in);
    }

    // The image path takes its own route through the weights: it agrees with the pixel one
    // on a spread of colours, opaque and translucent.
    void darkMatrixImage() {
        const ColorMatrix dark = ColorMatrix::baseMapDark();
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
            QImage image(64, 64, format);
            // Red runs from 3 to 255 and green from 0 to 252 in steps of 4, while blue and alpha
            // wrap at 256. Pixel (63, 63) gets 255, 252, 236 and, in ARGB32, alpha 129; the first
            // row and column are fully transparent there.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    image.setPixel(x, y, qRgba(x * 4 + 3, y * 4, (x * 7 + y * 13) % 256, format == QImage::Format_RGB32 ? 255 : (x * y) % 256));
            const QImage filtered = dark.apply(image);
            // The match must be exact on all 4096 pixels, so both routes have to round and clamp
            // alike. The input is read back from the image, as stored in its format.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    QCOMPARE(QColor::fromRgba(filtered.pixel(x, y)), QColor::fromRgba(dark.apply(image.pixel(x, y))));
        }
    }

    void vincenty_data() {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("Flinders Peak - Buninyong")
            << dms(-37, 57, 3.72030) << dms(144, 25, 29.52440) << dms(-37, 39, 10.15610) << dms(143, 55, 35.38390)
            << 54972.271 << 0.001;
        // Zero tolerance: the result must be exactly 0, although the formula's sine of the angular
        // distance vanishes here and would be a divisor.
        QTest::newRow("coincident") << 48.2 << 16.37 << 48.2 << 16.37 << 0.0 << 0.0;
        // Along the equator the distance is just radius times angle: 6378137 m * π / 180 =
        // 111319.491 m.
        QTest::newRow("along the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 111319.491 << 0.001;
        QTest::newRow("quarter of the equator") << 0.0 << 0.0 << 0.0 << 90.0 << 10018754.171 << 0.01;
        // Vincenty does not settle here; the great circle stands in, within half a percent.
        QTest::newRow("nearly antipodal") << 0.0 << 0.0 << 0.5 << 179.7 << 19936288.579 << 100000.0;
        QTest::newRow("400 m in Vienna") << 48.2 << 16.37 << 48.2035972 << 16.37 << 400.0 << 1.0;
    }
    void vincenty() {
        QFETCH(double, lat1);
        QFETCH(double, lon1);
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, metres);
        QFETCH(double, tolerance);
        // The leading :: is needed, since inside the class the plain name finds this slot, which
        // takes no arguments.
        const double d = ::vincenty(lat1, lon1, lat2, lon2);
        QVERIFY(std::isfinite(d));
        QVERIFY2(std::abs(d - metres) <= tolerance, qPrintable(QString::number(d, 'f', 4)));
        // Distance must not depend on direction, in the great circle fallback as well.
        QVERIFY(std::abs(::vincenty(lat2, lon2, lat1, lon1) - d) < 1e-6);
    }
};

// The guiless main creates no GUI application, so the tests run without a display. QImage and
// QColor work that way; a QPixmap would not.
QTEST_GUILESS_MAIN(TestMapGeometry)
#include "test_map_geometry.moc"
