// The renderer the application starts with. Each case starts the application in a child
// process of this test, with an environment and an X server of its own (Xvfb, whose OpenGL is
// Mesa's llvmpipe; one of them without GLX), and the child says after its first frame what
// drew it, what the module chose and which OpenGL driver libraries it has mapped; a start that
// aborts shows no frame. The first frame of each case goes to the screenshots.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include <QCoroTask>

#include "app.h"
#include "render_backend.h"
#include "x_display.h"

namespace {

// The OpenGL driver libraries mapped into this process (Mesa's drivers and the LLVM they
// bring, or NVIDIA's), by file name; "-" for none.
QByteArray mappedDrivers() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return "?";
    QList<QByteArray> found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QByteArray name = line.mid(line.lastIndexOf('/') + 1);
        const bool driver = name.endsWith("_dri.so") || name.startsWith("libLLVM") || name.startsWith("libGLX_mesa") ||
                            name.startsWith("libEGL_mesa") || name.startsWith("libgallium") ||
                            name.startsWith("libGLX_nvidia");
        if (driver && !found.contains(name)) found.append(name);
    }
    return found.isEmpty() ? QByteArray("-") : found.join(',');
}

// The child: the application with fresh preferences up to its first frame, which goes to
// `shot`. Prints "drew <api> chose <0|1> drivers <names>".
int runChild(int argc, char** argv, const QString& shot) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(2); });
    QTemporaryDir dir;
    AppOptions options;
    options.preferencesPath = dir.filePath(QStringLiteral("prefs.json"));
    Application application(std::move(options));
    QCoro::connect(application.start(), &application, [&application, shot](bool started) {
        QQuickWindow* window = application.window();
        if (!started || !window) {
            QCoreApplication::exit(1);
            return;
        }
        QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [window, shot] {
            QTimer::singleShot(0, qApp, [window, shot] {
                const auto api = window->rendererInterface()->graphicsApi();
                const char* drew = api == QSGRendererInterface::Software ? "software"
                                   : api == QSGRendererInterface::OpenGL ? "opengl"
                                                                          : "other";
                window->grabWindow().save(shot, "PNG");
                std::printf("drew %s chose %d drivers %s\n", drew, RenderBackend::choose() ? 1 : 0,
                            mappedDrivers().constData());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }, Qt::SingleShotConnection);
        window->update();
    });
    return app.exec();
}

}  // namespace

class TestRendererStart : public QObject {
    Q_OBJECT

    // One X server per set of Xvfb's arguments, shared by the cases on it.
    XDisplays m_displays;

private slots:
    void firstFrame_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("server");   // Xvfb's own arguments
        QTest::addColumn<QStringList>("settings"); // NAME=value
        QTest::addColumn<QString>("drew");
        QTest::addColumn<bool>("chose");           // what RenderBackend::choose() answers
        QTest::addColumn<bool>("drivers");         // an OpenGL driver is mapped
        // Mesa rasterizes Xvfb's OpenGL: the software renderer draws, and no driver loads.
        QTest::newRow("Xvfb") << "xcb" << QStringList{} << QStringList{} << "software" << true << false;
        // Qt without OpenGL on X (as where no context can be made) would abort in OpenGL.
        QTest::newRow("no OpenGL in Qt") << "xcb" << QStringList{} << QStringList{"QT_XCB_GL_INTEGRATION=none"}
                                         << "software" << true << false;
        QTest::newRow("no GLX on the server") << "xcb" << QStringList{"-extension", "GLX"} << QStringList{}
                                              << "software" << true << false;
        // The user's own choice stays, either way.
        QTest::newRow("the user's software renderer") << "xcb" << QStringList{} << QStringList{"QT_QUICK_BACKEND=software"}
                                                      << "software" << true << false;
        QTest::newRow("the user's OpenGL") << "xcb" << QStringList{} << QStringList{"QSG_RHI_BACKEND=opengl"} << "opengl"
                                           << false << true;
        // Qt Quick draws in software there anyway, and the answer says so.
        QTest::newRow("offscreen") << "offscreen" << QStringList{} << QStringList{} << "software" << true << false;
    }
    void firstFrame() {
        QFETCH(QString, platform);
        QFETCH(QStringList, server);
        QFETCH(QStringList, settings);
        QFETCH(QString, drew);
        QFETCH(bool, chose);
        QFETCH(bool, drivers);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (platform == QLatin1String("xcb")) {
            const XDisplay* x = m_displays.get(QStringLiteral("1280x1024"), server);
            if (!x) QFAIL("Xvfb did not start");
            env = x->environment(env);
        } else {
            env.remove(QStringLiteral("DISPLAY"));
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env = childEnvironment(env,
                               {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_XCB_GL_INTEGRATION", "LIBGL_ALWAYS_SOFTWARE",
                                "GALLIUM_DRIVER", "QMLSCENE_DEVICE"},
                               settings);
        QString name = QString::fromLatin1(QTest::currentDataTag()).toLower();
        name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
        const QString shot = QStringLiteral(KOLVANE_SCREENSHOT_DIR "/renderer-%1.png").arg(name);
        QDir().mkpath(QStringLiteral(KOLVANE_SCREENSHOT_DIR));
        QFile::remove(shot);

        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), shot});
        QVERIFY(child.waitForFinished(90000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, "the start crashed");
        QVERIFY2(child.exitCode() == 0, qPrintable(QStringLiteral("exit %1: %2").arg(child.exitCode()).arg(out)));
        const QStringList words = out.split(' ');
        QVERIFY2(words.size() == 6 && words[0] == QLatin1String("drew"), qPrintable(out));
        QCOMPARE(words[1], drew);
        QCOMPARE(words[3] == QLatin1String("1"), chose);
        QVERIFY2((words[5] != QLatin1String("-")) == drivers, qPrintable(out));
        // The frame shows the application, not an empty or black window.
        const QImage frame(shot);
        QVERIFY2(!frame.isNull(), qPrintable(shot));
        QSet<QRgb> colours;
        for (int y = 0; y < frame.height() && colours.size() < 3; y += 7)
            for (int x = 0; x < frame.width() && colours.size() < 3; x += 7) colours.insert(frame.pixel(x, y));
        QVERIFY2(colours.size() >= 3, qPrintable(shot));
    }
};

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestRendererStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_renderer_start.moc"
