// The first window on screens of real sizes and scales: the desktop host and the module's
// one-call entry are started as their own processes, each on a virtual screen of its own
// size, and report the window's place in logical pixels after its first frame. A screen
// with room keeps 430 x 900 at every scale; a shorter one gets a window of its work area's
// height, inside it, whose bottom tabs a screenshot of the whole screen shows; with a window
// manager, its frame fits in too.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "app_entry.h"
#include "x_display.h"

namespace {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(const Rect& inner) const {
        return inner.x >= x && inner.y >= y && inner.x + inner.width <= x + width &&
               inner.y + inner.height <= y + height;
    }
};

}  // namespace

class TestHostScale : public QObject {
    Q_OBJECT

    // One X server per screen (a size, and whether a window manager frames its windows),
    // shared by the rows on it.
    XDisplays m_displays;

private slots:
    void windowSize_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<bool>("framed");  // a window manager frames the window
        QTest::addColumn<QString>("look");   // the theme and language of its screenshot, if any
        QTest::addColumn<int>("height");     // the window's, in logical pixels
        const QString self = QCoreApplication::applicationFilePath();
        const QString host = QStringLiteral(KOLVANE_HOST);
        const QStringList hostArguments{QStringLiteral("--self-test")};
        const QStringList entryArguments{QStringLiteral("--entry"), QStringLiteral("--self-test")};
        for (const QString& scale : {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}) {
            QTest::addRow("host, 2000x2000 at %s", qPrintable(scale)) << host << hostArguments << "2000x2000" << scale << false << "" << 900;
            QTest::addRow("entry, 2000x2000 at %s", qPrintable(scale)) << self << entryArguments << "2000x2000" << scale << false << "" << 900;
        }
        // A laptop at 100 %, a full-HD screen at 150 % (720 logical) and a 2560 x 1600 one at
        // 200 % (800 logical).
        QTest::addRow("host, 1366x768 at 1") << host << hostArguments << "1366x768" << "1" << false << "light de" << 768;
        QTest::addRow("entry, 1366x768 at 1") << self << entryArguments << "1366x768" << "1" << false << "" << 768;
        QTest::addRow("host, 1920x1080 at 1.5") << host << hostArguments << "1920x1080" << "1.5" << false << "dark en" << 720;
        QTest::addRow("entry, 1920x1080 at 1.5") << self << entryArguments << "1920x1080" << "1.5" << false << "" << 720;
        QTest::addRow("host, 2560x1600 at 2") << host << hostArguments << "2560x1600" << "2" << false << "dark de" << 800;
        // With a window manager the frame counts: title bar and borders fit in as well.
        QTest::addRow("host, 1366x768 at 1 in a frame") << host << hostArguments << "1366x768" << "1" << true << "light en" << 0;
    }
    void windowSize() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, screen);
        QFETCH(QString, scale);
        QFETCH(bool, framed);
        QFETCH(QString, look);
        QFETCH(int, height);
        if (framed && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            QSKIP("openbox is not installed: no window manager to frame the window");
        const XDisplay* x = m_displays.get(screen, {}, framed);
        if (!x) QFAIL("Xvfb or its window manager did not start");
        QTemporaryDir home;  // its preferences, never the user's
        QVERIFY(home.isValid());
        QProcessEnvironment env = x->environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        QString shot;
        if (!look.isEmpty()) {
            const QStringList parts = look.split(' ');
            const QString folder = home.filePath(QStringLiteral("data/" KOLVANE_COMPANY_NAME "/" KOLVANE_PRODUCT_NAME));
            QVERIFY(QDir().mkpath(folder));
            QFile settings(folder + QStringLiteral("/settings.json"));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write(QStringLiteral(R"({"theme_mode": "%1", "language": "%2"})").arg(parts[0], parts[1]).toUtf8());
            settings.close();
            // Its own file first: a copy of this test running beside it writes the same name.
            shot = home.filePath(QStringLiteral("screen.png"));
            arguments << QStringLiteral("--self-test-shot=") + shot;
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, arguments);
        QVERIFY2(child.waitForFinished(90'000), "the child did not end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(
            R"(self-test: window (\d+) x (\d+) at (-?\d+), (-?\d+); frame (\d+) x (\d+) at (-?\d+), (-?\d+); )"
            R"(work area (\d+) x (\d+) at (-?\d+), (-?\d+); pixel ratio ([\d.]+))")).match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        auto n = [&m](int i) { return m.captured(i).toInt(); };
        const Rect frame{n(7), n(8), n(5), n(6)};
        const Rect area{n(11), n(12), n(9), n(10)};
        qInfo("%s: window %d x %d logical (%g x %g physical) at %d, %d; work area %d x %d", qPrintable(screen), n(1), n(2),
              n(1) * m.captured(13).toDouble(), n(2) * m.captured(13).toDouble(), n(3), n(4), area.width, area.height);
        QCOMPARE(n(1), 430);
        if (framed) {
            // The frame takes the whole height; the window what the frame leaves it.
            QVERIFY2(frame.height > n(2), qPrintable(out));
            QCOMPARE(frame.height, area.height);
        } else {
            QCOMPARE(n(2), height);
            QCOMPARE(frame.height, n(2));
        }
        QVERIFY2(area.contains(frame), qPrintable(out));
        QCOMPARE(m.captured(13).toDouble(), scale.toDouble());
        if (shot.isEmpty()) return;

        // The whole screen as the user sees it: the window's bottom row, where its tabs are,
        // is drawn on it (the bare X screen around it is black).
        const QImage image(shot);
        QVERIFY2(!image.isNull(), qPrintable(shot));
        QDir().mkpath(QStringLiteral(KOLVANE_SCREENSHOT_DIR));
        const QString saved = QStringLiteral(KOLVANE_SCREENSHOT_DIR "/host_%1_at_%2_%3%4.png")
                                  .arg(screen, scale, QString(look).replace(' ', '_'), framed ? QStringLiteral("_framed") : QString());
        QFile::remove(saved);
        QFile::copy(shot, saved);
        QCOMPARE(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()), screen);
        const double ratio = scale.toDouble();
        const int bottom = qRound((frame.y + frame.height) * ratio) - 1;
        QVERIFY(bottom < image.height());
        QVERIFY(image.pixelColor(qRound((frame.x + frame.width / 2.0) * ratio), bottom) != QColor(Qt::black));
        if (frame.x > 0) QCOMPARE(image.pixelColor(qRound(frame.x * ratio) - 1, bottom), QColor(Qt::black));
    }
};

int main(int argc, char** argv) {
    // The child of the entry's rows: the module's whole start-up in one call.
    if (argc >= 2 && std::strcmp(argv[1], "--entry") == 0) return kolvaneRun(argc - 1, argv + 1);
    QCoreApplication app(argc, argv);
    TestHostScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_host_scale.moc"
