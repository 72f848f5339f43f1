#include "app_entry.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

void kolvanePrepareEngine(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

extern "C" int kolvaneRun(int argc, char** argv) {
    QGuiApplication::setOrganizationName(QStringLiteral("Kolvane"));
    QGuiApplication::setApplicationName(QStringLiteral("Kolvane"));
    QGuiApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    QGuiApplication app(argc, argv);
    const bool selfTest = app.arguments().contains(QStringLiteral("--self-test"));

    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Follow the desktop's light or dark scheme unless the environment says otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_MATERIAL_THEME"))
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "System");
    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    kolvanePrepareEngine(&engine);
    engine.load(QUrl(QString::fromLatin1(kKolvaneMainQml)));
    if (engine.rootObjects().isEmpty()) return 1;

    if (selfTest) {
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        if (!window) return 1;
        QObject::connect(window, &QQuickWindow::frameSwapped, &app,
                         [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); });
        // A window that never renders is a failure, not a hang.
        QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(2); });
    }
    return app.exec();
}
