#pragma once
// Home-screen widgets and launch links. The desktop has no home-screen widgets, so the
// platform operations complete at once and do nothing; the link parsers work.

#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include <QCoroTask>

#include "app_export.h"

class KOLVANE_APP_EXPORT WidgetSync {
public:
    static QCoro::Task<> init();
    static QCoro::Task<> refresh(std::chrono::milliseconds minGap = std::chrono::seconds(30));
    // Hands the widget pins to the home-screen widgets (none here).
    static void pushPins();
    // The link that launched the application; never one on the desktop.
    static QCoro::Task<std::optional<QUrl>> initialLaunch();

    // The "diva" query value of the link as a decimal integer.
    static std::optional<int> divaOf(const QUrl& link);
    // The link's host is "ride".
    static bool isRide(const QUrl& link);
};
