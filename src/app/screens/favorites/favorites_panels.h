#pragma once
// What the panels of the favourites tab show: the guided setup card, the quick actions,
// and the home and work rows of the home and settings card. Rows are maps for QML; an
// "action" names what a tap does: "station", "line", "pickHome", "pickWork", "goHome",
// "goToWork", "onTheGo".

#include <QString>
#include <QVariantList>
#include <optional>

#include "app_export.h"
#include "models/trip.h"

class KOLVANE_APP_EXPORT FavoritesPanels {
public:
    FavoritesPanels() = delete;
    static constexpr int kSetupSteps = 4;

    // "1 of 4": saved home and work count; the first two steps never do, since the card
    // shows only while no station is saved and no line pinned.
    static QString setupCount(bool home, bool work);
    // icon, title, subtitle, button, action, done.
    static QVariantList setupSteps(bool home, bool work);
    // icon, label, sub (may be empty), highlighted, action.
    static QVariantList quickActions(const std::optional<Place>& home, const std::optional<Place>& work);
    // icon, title, subtitle, saved, removeLabel, pick ("pickHome"/"pickWork"), which ("home"/"work").
    static QVariantList placeRows(const std::optional<Place>& home, const std::optional<Place>& work);
    // The subtitle shown for a saved place; empty when it has none.
    static QString placeSubtitle(const Place& place);
};
