// The main window's size on scaled displays: the desktop host and the module's one-call
// entry are started as their own processes at 100 %, 150 % and 200 % and report the
// window's size in logical pixels after its first frame. It is 430 x 900 at every scale.

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "app_entry.h"

class TestHostScale : public QObject {
    Q_OBJECT

private slots:
    void windowSize_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("scale");
        const QString self = QCoreApplication::applicationFilePath();
        for (const QString& scale : {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}) {
            QTest::addRow("host at %s", qPrintable(scale))
                << QStringLiteral(KOLVANE_HOST) << QStringList{QStringLiteral("--self-test")} << scale;
            QTest::addRow("entry at %s", qPrintable(scale))
                << self << QStringList{QStringLiteral("--entry"), QStringLiteral("--self-test")} << scale;
        }
    }
    void windowSize() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, scale);
        QTemporaryDir home;  // its preferences, never the user's
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, arguments);
        QVERIFY2(child.waitForFinished(90'000), "the child did not end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("self-test: window (\\d+) x (\\d+)")).match(out);
        QVERIFY2(size.hasMatch(), qPrintable(out));
        QCOMPARE(size.captured(1).toInt(), 430);
        QCOMPARE(size.captured(2).toInt(), 900);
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
