// The first window's place on its screen's work area, the rule both hosts follow.
#include <QtTest>

#include "window_fit.h"

// Checks the arithmetic that places a window inside a work area, row by row, without opening a
// window. Each row goes through fitWindow(), and windowInside() must then agree with the outcome.
// The metatype declaration lets a WindowBox travel through the QtTest data table.
Q_DECLARE_METATYPE(WindowBox)

namespace {
// Compared as text, a failing row prints all four numbers of both boxes.
QString text(const WindowBox& b) { return QStringLiteral("%1 x %2 at %3, %4").arg(b.width).arg(b.height).arg(b.x).arg(b.y); }
}  // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void fitsTheWorkArea_data() {
        QTest::addColumn<WindowBox>("window");
        QTest::addColumn<WindowBox>("area");
        QTest::addColumn<WindowBox>("fitted");
        // The Windows host asks for 430 x 900 at (10, 10), scaled.
        QTest::newRow("room enough") << WindowBox{10, 10, 430, 900} << WindowBox{0, 0, 2000, 2000} << WindowBox{10, 10, 430, 900};
        // 10 + 900 = 910: touching the lower edge still counts as inside.
        QTest::newRow("room to the last pixel") << WindowBox{10, 10, 430, 900} << WindowBox{0, 0, 1000, 910}
                                                << WindowBox{10, 10, 430, 900};
        // The height is cut to 728 first; only y = 0 then leaves room for it.
        QTest::newRow("laptop, taskbar below") << WindowBox{10, 10, 430, 900} << WindowBox{0, 0, 1366, 728}
                                               << WindowBox{10, 0, 430, 728};
        QTest::newRow("150 %, taskbar below") << WindowBox{15, 15, 645, 1350} << WindowBox{0, 0, 1920, 1032}
                                              << WindowBox{15, 0, 645, 1032};
        // The area need not start at 0, 0: x rises from 10 to 64 and y from 10 to 27.
        QTest::newRow("panel above, dock left") << WindowBox{10, 10, 430, 900} << WindowBox{64, 27, 1302, 741}
                                                << WindowBox{64, 27, 430, 741};
        // The window moves before it shrinks: 1040 - 900 = 140, with the height kept.
        QTest::newRow("tall enough, pushed up") << WindowBox{10, 300, 430, 900} << WindowBox{0, 0, 1920, 1040}
                                                << WindowBox{10, 140, 430, 900};
        // Negative coordinates are ordinary here: -1900 already lies within -1920 to 0, so x
        // stays.
        QTest::newRow("second screen to the left") << WindowBox{-1900, 10, 430, 900} << WindowBox{-1920, 0, 1920, 768}
                                                   << WindowBox{-1900, 0, 430, 768};
        QTest::newRow("narrower than the window") << WindowBox{10, 10, 430, 900} << WindowBox{0, 0, 400, 600}
                                                  << WindowBox{0, 0, 400, 600};
        // An empty area means there is nothing to fit to, and the window comes back unchanged.
        QTest::newRow("no area") << WindowBox{10, 10, 430, 900} << WindowBox{0, 0, 0, 0} << WindowBox{10, 10, 430, 900};
    }
    void fitsTheWorkArea() {
        QFETCH(WindowBox, window);
        QFETCH(WindowBox, area);
        QFETCH(WindowBox, fitted);
        const WindowBox got = fitWindow(window, area);
        QCOMPARE(text(got), text(fitted));
        // Inside means that fitting changes nothing. The width test covers the row without an
        // area, where the box is unchanged yet not inside.
        QCOMPARE(windowInside(window, area), got == window && area.width > 0);
        // The result must satisfy the check itself, so fitting a second time would move nothing.
        if (area.width > 0) QVERIFY(windowInside(got, area));
    }
};

QTEST_APPLESS_MAIN(TestWindowFit)
#include "test_window_fit.moc"
