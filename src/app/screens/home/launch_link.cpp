/*
 * Maps a launch link to the screen to open, without opening it; a link that is missing, unknown or
 * not yet possible in this context gives the default decision.
 */
#include "screens/home/launch_link.h"

#include "services/widget_sync.h"

LaunchDecision decideLaunch(const std::optional<QUrl>& link, const LaunchContext& context) {
    if (!link || !context.mounted) return {};
    if (link->host() == QLatin1String("leave")) {
        if (context.hasReminder && context.hasNavigator) return {LaunchDecision::OpenReminder};
        return {};
    }
    if (WidgetSync::isRide(*link)) {
        if (context.hasRide && context.hasNavigator) return {LaunchDecision::OpenRide};
        return {};
    }
    const std::optional<int> diva = WidgetSync::divaOf(*link);
    // The stationKnown callback may be unset, so it is tested before the call.
    if (!diva || !context.hasNavigator || !context.stationKnown || !context.stationKnown(*diva)) return {};
    return {LaunchDecision::OpenStation, *diva};
}
