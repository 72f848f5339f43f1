// The Windows host, cross-built with MinGW-w64, run under wine against the stand-in
// module, plug-ins and dwmapi.dll, which log what the host asks of them.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kBin = QStringLiteral(KOLVANE_WINHOST_BIN);
const QString kWine = QStringLiteral(KOLVANE_WINE64);
const QString kPrefix = QStringLiteral(KOLVANE_WINE_PREFIX);
const QString kPersonalize = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
const QString kDesktop = QStringLiteral("HKCU\\Control Panel\\Desktop");

// The wine name of a path under the root.
QString windowsPath(const QString& path) { return QStringLiteral("Z:") + QString(path).replace('/', '\\'); }

struct Run {
    int exitCode = -1;
    QStringList log;

    int at(const QString& prefix, int from = 0) const {
        for (int i = from; i < log.size(); ++i)
            if (log[i].startsWith(prefix)) return i;
        return -1;
    }
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& line : log) n += line.startsWith(prefix);
        return n;
    }
    QString line(const QString& prefix) const {
        const int i = at(prefix);
        return i < 0 ? QString() : log[i];
    }
};

using Settings = QList<QPair<QString, QString>>;

}  // namespace

class WineHost : public QObject {
    Q_OBJECT

    QTemporaryDir m_logs;
    int m_runs = 0;
    int m_desktops = 0;
    bool m_serverStarted = false;
    QProcess m_keeper;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), kPrefix);
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // The stand-in dwmapi.dll beside the executable before wine's own; no Mono or Gecko.
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("dwmapi=n,b;mscoree,mshtml="));
        return env;
    }

    int wine(const QStringList& arguments, const QProcessEnvironment& env, const QString& folder = kBin,
             int timeoutMs = 60000) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(kWine, arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            qWarning() << "wine timed out:" << arguments;
            return -1;
        }
        const QByteArray out = process.readAllStandardOutput();
        if (!out.isEmpty()) qDebug().noquote() << out.trimmed();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    void wineserver(const QString& option) {
        QProcess server;
        server.setProcessEnvironment(environment());
        server.start(QFileInfo(kWine).dir().filePath(QStringLiteral("wineserver")), {option});
        server.waitForFinished();
    }

    // wine closes a desktop about a second after its last program ends, and a program that
    // starts meanwhile lands on the desktop as it goes: its window is never created, or goes
    // unshown, or it sees a stand-in monitor of 1024 x 768. The runs here come about that far
    // apart, so a program that keeps to the default desktop holds it open for all of them, as
    // on Windows, where the desktop is always there.
    bool keepDesktop() {
        m_keeper.setProcessEnvironment(environment());
        m_keeper.setWorkingDirectory(kBin);
        m_keeper.start(kWine, {QStringLiteral("cmd.exe")});
        if (!m_keeper.waitForStarted(60000)) return false;
        // cmd answers once it runs, on the desktop.
        m_keeper.write("echo kept\r\n");
        QByteArray out;
        while (!out.contains("kept\r\n") && m_keeper.waitForReadyRead(60000)) out += m_keeper.readAllStandardOutput();
        return out.contains("kept\r\n");
    }
    // The keeper goes with the server (wineserver -k ends every program of the prefix).
    void forgetKeeper() {
        if (m_keeper.state() != QProcess::NotRunning && !m_keeper.waitForFinished(30000)) m_keeper.kill();
        m_keeper.waitForFinished();
    }

    void setRegistry(const QString& key, const QString& name, std::optional<int> value) {
        if (value)
            wine({"reg", "add", key, "/v", name, "/t", "REG_DWORD", "/d", QString::number(*value), "/f"}, environment());
        else
            wine({"reg", "delete", key, "/v", name, "/f"}, environment());
    }

    // Runs the host with the stand-ins scripted by `settings`; its exit code and their log.
    Run host(const QStringList& arguments, const Settings& settings, const QString& folder = kBin,
             const QString& program = QStringLiteral("kolvane.exe")) {
        QProcessEnvironment env = environment();
        const QString log = m_logs.filePath(QStringLiteral("run%1.log").arg(++m_runs));
        env.insert(QStringLiteral("KOLVANE_STANDIN_LOG"), windowsPath(log));
        for (const auto& [name, value] : settings) env.insert(name, value);
        Run run;
        // No program: the arguments are wine's whole command.
        run.exitCode = wine(program.isEmpty() ? arguments : QStringList{kBin + QLatin1Char('/') + program} + arguments,
                            env, folder);
        QFile file(log);
        if (file.open(QIODevice::ReadOnly))
            run.log = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    // The same on a wine desktop of `size` ("1366x768"), which stands for a screen of that
    // size. The server keeps that size for the runs after it; it starts anew to forget it.
    Run onDesktop(const QString& size, const Settings& settings) {
        const Run run = host({"explorer", QStringLiteral("/desktop=KolvaneFit%1,%2").arg(++m_desktops).arg(size),
                              kBin + QStringLiteral("/kolvane.exe")},
                             settings, kBin, QString());
        wineserver(QStringLiteral("-k"));
        wineserver(QStringLiteral("-w"));
        forgetKeeper();
        wineserver(QStringLiteral("-p"));
        if (!keepDesktop()) qWarning("the default desktop is not held open");
        return run;
    }

private slots:
    void initTestCase() {
#if !KOLVANE_WINHOST_BUILT
        QSKIP("The Windows host needs MinGW-w64 (g++-mingw-w64-x86-64-posix): not built");
#endif
        if (!QFileInfo(kWine).isExecutable()) QSKIP("wine64 is not installed: the Windows host is not run");
        QVERIFY(m_logs.isValid());
        if (!QFile::exists(kPrefix + QStringLiteral("/system.reg"))) {
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(wine({"wineboot", "-i"}, environment(), kBin, 300000), 0);
            qInfo("wine prefix created in %lld ms", timer.elapsed());
        }
        // One server for all runs: every start after the first is quicker.
        wineserver(QStringLiteral("-p"));
        m_serverStarted = true;
        QVERIFY2(keepDesktop(), "cmd.exe did not start on the default desktop");
        setRegistry(kDesktop, QStringLiteral("LogPixels"), std::nullopt);
        setRegistry(kPersonalize, QStringLiteral("AppsUseLightTheme"), std::nullopt);
    }

    void cleanupTestCase() {
        if (m_serverStarted) wineserver(QStringLiteral("-k"));
        forgetKeeper();
    }

    void helpers() {
        QProcessEnvironment env = environment();
        QCOMPARE(wine({kBin + "/host_helpers_test.exe", windowsPath(kBin + "/kolvane.exe")}, env), 0);
        QCOMPARE(wine({kBin + "/window_test.exe"}, env), 0);
        QCOMPARE(wine({kBin + "/adapter_test.exe"}, env), 0);
    }

    void arguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("two") << QStringList{QStringLiteral("Wien Mitte ä"), QStringLiteral("--second")};
        QTest::newRow("none") << QStringList{};
    }
    void arguments() {
        QFETCH(QStringList, arguments);
        const Run run = host(arguments, {{"KOLVANE_STANDIN_SCRIPT", "close"}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.line("argc "), QStringLiteral("argc %1").arg(arguments.size()));
        for (int i = 0; i < arguments.size(); ++i)
            QCOMPARE(run.line(QStringLiteral("arg %1 ").arg(i)),
                     QStringLiteral("arg %1 len=%2 %3").arg(i).arg(arguments[i].toUtf8().size()).arg(arguments[i]));
    }

    void loneSurrogateKeepsItsPlace() {
        // Only a Windows program can pass a lone surrogate; the helper starts the host.
        const Run run = host({"spawn-surrogate", windowsPath(kBin + "/kolvane.exe")},
                             {{"KOLVANE_STANDIN_SCRIPT", "close"}}, kBin, QStringLiteral("host_helpers_test.exe"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.log.mid(run.at("argc"), 4),
                 (QStringList{"argc 3", "arg 0 len=5 first", "arg 1 len=0 ", "arg 2 len=5 third"}));
    }

    void filesBesideTheExecutable() {
        const QString exe = windowsPath(kBin);
        const Run run = host({}, {{"KOLVANE_STANDIN_SCRIPT", "close"}}, QDir::tempPath());
        QCOMPARE(run.exitCode, 0);
        const QString created = run.line("engine_create");
        QVERIFY2(created.contains(QStringLiteral("assets=%1\\data\\assets ").arg(exe)), qPrintable(created));
        QVERIFY2(created.contains(QStringLiteral("icu=%1\\data\\icudtl.dat ").arg(exe)), qPrintable(created));
        QVERIFY2(created.contains(QStringLiteral("module=%1\\data\\app.so ").arg(exe)), qPrintable(created));
        QVERIFY2(created.contains(QStringLiteral("entry= options=0,0,0 cwd=%1").arg(windowsPath(QDir::tempPath()))),
                 qPrintable(created));
        // The module names its folders after the version block.
        QCOMPARE(run.line("version"), QStringLiteral("version company=" KOLVANE_COMPANY_NAME " product=" KOLVANE_PRODUCT_NAME));
    }

    // The module's own answer for the monitor, from its Windows code: the effective DPI
    // through shcore.dll. Its fallbacks for a system without shcore.dll (the system's DPI,
    // else the screen's) answer beside it and must agree. (wine's shell32 needs shcore.dll,
    // so a run without it is no run at all.)
    void scaledToTheMonitor_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("outer");
        QTest::newRow("96") << 96 << "10 10 430 900";
        QTest::newRow("120") << 120 << "12 12 537 1125";
        QTest::newRow("144") << 144 << "15 15 645 1350";
    }
    void scaledToTheMonitor() {
        QFETCH(int, dpi);
        QFETCH(QString, outer);
        setRegistry(kDesktop, QStringLiteral("LogPixels"), dpi);
        const Run run = host({}, {{"KOLVANE_STANDIN_SCRIPT", "close"}});
        setRegistry(kDesktop, QStringLiteral("LogPixels"), std::nullopt);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.line("monitor_dpi"), QStringLiteral("monitor_dpi %1 shcore=1 system=%1 screen=%1").arg(dpi));
        const QString shown = run.line("shown outer");
        QVERIFY2(shown.startsWith(QStringLiteral("shown outer %1 client ").arg(outer)), qPrintable(shown));
        qInfo("%d DPI: %s; %s", dpi, qPrintable(shown), qPrintable(run.line("monitor_work")));
        // The controller gets the client area's size.
        const QString client = shown.section(QStringLiteral(" client "), 1);
        QCOMPARE(run.line("controller_create"), QStringLiteral("controller_create ") + client);
    }

    // On a screen shorter than the window the window takes the monitor's work area's height
    // and lies inside it; its width stays. wine's virtual desktop gives the screen its size.
    void fitsTheWorkArea_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<int>("dpi");
        QTest::newRow("1366x768 at 96") << "1366x768" << 96;
        QTest::newRow("1920x1080 at 144") << "1920x1080" << 144;
    }
    void fitsTheWorkArea() {
        QFETCH(QString, desktop);
        QFETCH(int, dpi);
        setRegistry(kDesktop, QStringLiteral("LogPixels"), dpi);
        const Run run = onDesktop(desktop, {{"KOLVANE_STANDIN_SCRIPT", "close"}});
        setRegistry(kDesktop, QStringLiteral("LogPixels"), std::nullopt);
        QVERIFY2(run.line("monitor_dpi").startsWith(QStringLiteral("monitor_dpi %1 ").arg(dpi)), qPrintable(run.log.join('\n')));
        const QStringList work = run.line("monitor_work").split(' ').mid(1);
        const QStringList outer = run.line("shown outer").split(' ').mid(2, 4);
        QCOMPARE(work.size(), 4);
        QCOMPARE(outer.size(), 4);
        qInfo("%s at %d DPI: work area %s, window %s", qPrintable(desktop), dpi, qPrintable(work.join(' ')),
              qPrintable(outer.join(' ')));
        const int left = work[0].toInt(), top = work[1].toInt(), width = work[2].toInt(), height = work[3].toInt();
        const int x = outer[0].toInt(), y = outer[1].toInt(), w = outer[2].toInt(), h = outer[3].toInt();
        QVERIFY2(height < 900 * dpi / 96, "the work area is no shorter than the window");
        QCOMPARE(w, 430 * dpi / 96);
        QCOMPARE(h, height);
        QCOMPARE(y, top);
        QCOMPARE(x, left + 10 * dpi / 96);
        QVERIFY(x + w <= left + width);
    }

    void revealedOnce_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("framed");
        QTest::newRow("first frame") << "main" << true;
        QTest::newRow("first frame from another thread") << "thread" << true;
        QTest::newRow("no first frame") << "never" << false;
        QTest::newRow("late first frame") << "late" << false;
    }
    void revealedOnce() {
        QFETCH(QString, frame);
        QFETCH(bool, framed);
        const Run run = host({}, {{"KOLVANE_STANDIN_FRAME", frame}, {"KOLVANE_STANDIN_SCRIPT", "close"}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.count("shown after"), 1);
        const int shown = run.at("shown after");
        const int ms = run.log[shown].section(' ', 2, 2).toInt();
        if (framed) {
            // Hidden up to the frame, shown after it.
            QCOMPARE(run.line("frame "), QStringLiteral("frame %1 visible=0").arg(frame));
            QVERIFY(run.at("frame ") < shown);
            QVERIFY2(ms < 2500, qPrintable(run.log[shown]));
        } else {
            QCOMPARE(run.at("frame "), -1);
            QVERIFY2(ms >= 2900, qPrintable(run.log[shown]));
        }
    }

    void startupFailure_data() {
        QTest::addColumn<QString>("failing");
        QTest::newRow("engine") << "engine";
        QTest::newRow("view") << "view";
    }
    void startupFailure() {
        QFETCH(QString, failing);
        const Run run = host({}, {{"KOLVANE_STANDIN_FAIL", failing}, {"KOLVANE_STANDIN_SCRIPT", "close"}});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.at(failing + "_failed") >= 0);
        QCOMPARE(run.at("registrar"), -1);
        QCOMPARE(run.at("plugin_register"), -1);
        QCOMPARE(run.at("shown"), -1);
    }

    void pluginsBeforeTheView() {
        const Run run = host({}, {{"KOLVANE_STANDIN_SCRIPT", "close"}});
        QCOMPARE(run.exitCode, 0);
        const int geolocation = run.at("registrar KolvaneGeolocationPlugin");
        const int links = run.at("registrar KolvaneLinksPlugin");
        QVERIFY(geolocation > 0 && links > geolocation);
        QVERIFY(run.log[geolocation + 1].startsWith("plugin_register geolocation "));
        QVERIFY(run.log[links + 1].startsWith("plugin_register links "));
        QCOMPARE(run.count("registrar"), 2);
        QCOMPARE(run.count("plugin_register"), 2);
        // The view is embedded (sized to the client area) only after the plug-ins.
        int embedded = run.at("view_size");
        while (embedded >= 0 && run.log[embedded] == "view_size 0 0") embedded = run.at("view_size", embedded + 1);
        QVERIFY(embedded > links + 1);

        const Run without = host({}, {{"KOLVANE_STANDIN_SCRIPT", "close"},
                                      {"KOLVANE_STANDIN_NO_REGISTRAR", "KolvaneGeolocationPlugin"}});
        QCOMPARE(without.exitCode, 0);
        QCOMPARE(without.count("plugin_register geolocation"), 0);
        QCOMPARE(without.count("plugin_register links"), 1);
    }

    void followsTheWindow() {
        const Run run = host({}, {{"KOLVANE_STANDIN_SCRIPT", "size,activate,dpi,font,close"}});
        QCOMPARE(run.exitCode, 0);
        // Resized: the view fills the new client area.
        const int size = run.at("step size");
        QVERIFY(size > 0);
        const QString afterSize = run.line("after_size");
        QVERIFY2(afterSize.startsWith("after_size outer 10 10 500 800 client "), qPrintable(afterSize));
        QCOMPARE(run.log[run.at("view_size", size)], "view_size " + afterSize.section(" client ", 1));
        // Activated: the view has the focus.
        const int activate = run.at("step activate");
        QVERIFY(run.at("view_focus", activate) > activate && run.at("view_focus", activate) < run.at("step dpi"));
        // DPI change: exactly the suggested rectangle.
        QVERIFY2(run.line("after_dpi").startsWith("after_dpi outer 100 120 645 1350 client "), qPrintable(run.line("after_dpi")));
        // Fonts: reloaded.
        const int font = run.at("step font");
        QVERIFY(run.at("reload_fonts", font) > font && run.at("reload_fonts", font) < run.at("step close"));
        QCOMPARE(run.count("reload_fonts"), 1);
        // Closed: the controller goes while the window still exists.
        QCOMPARE(run.count("release"), 1);
        QCOMPARE(run.line("release"), QStringLiteral("release toplevel_alive=1"));
        QVERIFY(run.at("release") > run.at("step close"));
    }

    void claimedMessageGoesNoFurther_data() {
        QTest::addColumn<QString>("claim");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("unseen");
        QTest::newRow("font change") << "0x001d" << "font" << "reload_fonts";
        QTest::newRow("size") << "0x0005" << "size" << "view_size";
    }
    void claimedMessageGoesNoFurther() {
        QFETCH(QString, claim);
        QFETCH(QString, step);
        QFETCH(QString, unseen);
        const Run run = host({}, {{"KOLVANE_STANDIN_CLAIM", claim}, {"KOLVANE_STANDIN_SCRIPT", step + ",close"}});
        QCOMPARE(run.exitCode, 0);
        const int at = run.at("step " + step);
        QVERIFY(run.at("claimed " + claim, at) > at);
        const int next = run.at("step close");
        const int seen = run.at(unseen, at);
        QVERIFY2(seen < 0 || seen > next, qPrintable(run.log.join('\n')));
    }

    void titleBarFollowsTheTheme() {
        // Dark at the start, then light and a colour change, then dark and the app-mode
        // change, then an unrelated setting and a missing value: no change.
        setRegistry(kPersonalize, QStringLiteral("AppsUseLightTheme"), 0);
        const Run run = host({}, {{"KOLVANE_STANDIN_SCRIPT", "light,color,dark,setting,othersetting,nolight,color,close"}});
        QCOMPARE(run.exitCode, 0);
        QStringList attributes;
        for (const QString& line : run.log)
            if (line.startsWith("dwm_attribute") || line.startsWith("step")) attributes << line;
        QCOMPARE(attributes, (QStringList{"dwm_attribute 20 1", "step light", "step color", "dwm_attribute 20 0",
                                          "step dark", "step setting", "dwm_attribute 20 1", "step othersetting",
                                          "step nolight", "step color", "step close"}));
        setRegistry(kPersonalize, QStringLiteral("AppsUseLightTheme"), 1);
        const Run light = host({}, {{"KOLVANE_STANDIN_SCRIPT", "close"}});
        QCOMPARE(light.line("dwm_attribute"), QStringLiteral("dwm_attribute 20 0"));
        setRegistry(kPersonalize, QStringLiteral("AppsUseLightTheme"), std::nullopt);
        const Run missing = host({}, {{"KOLVANE_STANDIN_SCRIPT", "close"}});
        QCOMPARE(missing.exitCode, 0);
        QCOMPARE(missing.count("dwm_attribute"), 0);
    }

    void screenshot() {
        // wine's virtual desktop draws the frame that a bare X server lacks.
        QProcessEnvironment env = environment();
        const QString log = m_logs.filePath(QStringLiteral("shot.log"));
        env.insert(QStringLiteral("KOLVANE_STANDIN_LOG"), windowsPath(log));
        env.insert(QStringLiteral("KOLVANE_STANDIN_SCRIPT"), QStringLiteral("hold"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(kBin);
        process.start(kWine, {"explorer", "/desktop=Kolvane,700x1000", kBin + "/kolvane.exe"});
        QVERIFY(QTest::qWaitFor([&] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("shown outer");
        }, 20000));
        QTest::qWait(800);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(0, 0, 700, 1000);
        const QString dir = QStringLiteral(KOLVANE_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + QStringLiteral("/winhost_window.png")));
        QVERIFY(process.waitForFinished(30000));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains("title Kolvane") && text.contains("shown outer 10 10 430 900"), qPrintable(text));
    }
};

QTEST_MAIN(WineHost)
#include "test_winhost.moc"
