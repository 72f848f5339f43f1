#include "app_entry.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <QCoroTask>

#include "app.h"
#include "utils/local_zone.h"

void kolvanePrepareEngine(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

namespace {

// Self-test: quit after the first frame of whichever window start-up showed, with 0 for
// the frame and 1 for the failure window.
void quitAfterFirstFrame(Application* application) {
    QQuickWindow* window = application->window();
    if (!window) {
        QCoreApplication::exit(1);
        return;
    }
    const int code = application->failed() ? 1 : 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, qApp,
                     [code] { QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); }); });
    window->update();
}

}  // namespace

extern "C" int kolvaneRun(int argc, char** argv) {
    pinSystemTimeZone();
    QGuiApplication::setOrganizationName(QStringLiteral(KOLVANE_COMPANY_NAME));
    QGuiApplication::setApplicationName(QStringLiteral(KOLVANE_PRODUCT_NAME));
    QGuiApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    QGuiApplication app(argc, argv);
    const bool selfTest = app.arguments().contains(QStringLiteral("--self-test"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    int exitCode = 0;
    {
        Application application;
        QObject::connect(&application, &Application::finished, &app, [](int code) { QCoreApplication::exit(code); });
        QCoro::connect(application.start(), &application, [&application, selfTest](bool) {
            if (selfTest) quitAfterFirstFrame(&application);
        });
        // A window that never renders is a failure, not a hang.
        if (selfTest) QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(2); });
        exitCode = app.exec();
    }
    return exitCode;
}
