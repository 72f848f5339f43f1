#pragma once
// The module's one entry point: the host calls it with its command line and returns
// what it returns.

#include "app_export.h"

// Options: --self-test opens the window and quits after the first frame.
extern "C" KOLVANE_APP_EXPORT int kolvaneRun(int argc, char** argv);

class QQmlEngine;
// Lets `engine` find the module's QML ("qrc:/qt/qml/Kolvane/..."); the host and tests call it.
KOLVANE_APP_EXPORT void kolvanePrepareEngine(QQmlEngine* engine);
// The URL of the main window's QML.
inline constexpr auto kKolvaneMainQml = "qrc:/qt/qml/Kolvane/Main.qml";
