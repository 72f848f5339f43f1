#pragma once
// What a launch link (a link that opens the application at a reminder, a followed ride or
// a station) does. Only the host and the "diva" query value count; the scheme and the
// rest of the link are not examined.

#include <QUrl>
#include <functional>
#include <optional>

#include "app_export.h"

struct KOLVANE_APP_EXPORT LaunchContext {
    bool mounted = true;       // the home shell still exists
    bool hasNavigator = true;  // the page navigator and its context exist
    bool hasReminder = false;  // there is a current leave reminder
    bool hasRide = false;      // a ride is followed
    std::function<bool(int diva)> stationKnown;
};

struct KOLVANE_APP_EXPORT LaunchDecision {
    enum Action { Nothing, OpenReminder, OpenRide, OpenStation };
    Action action = Nothing;
    int diva = 0;  // for OpenStation
    friend bool operator==(const LaunchDecision&, const LaunchDecision&) = default;
};

// "leave" opens the current reminder, "ride" the followed ride, any other host the
// station of the "diva" query value; each only when what it needs is there.
KOLVANE_APP_EXPORT LaunchDecision decideLaunch(const std::optional<QUrl>& link, const LaunchContext& context);
