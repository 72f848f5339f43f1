#pragma once
// Where the module's QML lives; the module, its hosts' tests and the benchmarks load it.

#include "app_export.h"

class QQmlEngine;
// Lets `engine` find the module's QML ("qrc:/qt/qml/Kolvane/..."); the host and tests call it.
KOLVANE_APP_EXPORT void kolvanePrepareEngine(QQmlEngine* engine);
// The URL of the main window's QML.
inline constexpr auto kKolvaneMainQml = "qrc:/qt/qml/Kolvane/Main.qml";
