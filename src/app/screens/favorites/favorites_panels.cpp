/*
 * Builds the row maps and the counter text for the setup card, the quick actions and the home and
 * work rows, in English or German through pick. Three file-local builders fix the keys of their
 * kind of row, so the rows of one list carry the same keys. Nothing is kept between calls: texts
 * and flags come from the arguments and the current language, so a caller has to ask again after a
 * place or the language changes.
 */
#include "screens/favorites/favorites_panels.h"

#include "l10n/l10n.h"

namespace {

// The tab model keys the setup list by "icon", so two steps of one list must not share an icon.
// The keys here are also the names QML reads.
QVariantMap step(const QString& icon, const QString& title, const QString& subtitle, const QString& button,
                 const QString& action, bool done) {
    return {{QStringLiteral("icon"), icon},         {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("button"), button},
            {QStringLiteral("action"), action},     {QStringLiteral("done"), done}};
}

// Quick actions are keyed by "icon" as well: a tile's icon is its identity, and changing it when a
// place is saved would make the tile a new row instead of an updated one.
QVariantMap tile(const QString& icon, const QString& label, const QString& sub, bool highlighted,
                 const QString& action) {
    return {{QStringLiteral("icon"), icon},
            {QStringLiteral("label"), label},
            {QStringLiteral("sub"), sub},
            {QStringLiteral("highlighted"), highlighted},
            {QStringLiteral("action"), action}};
}

// Whether `place` is set decides title, subtitle and "saved" together. A saved home shows `name`
// and its own subtitle, an unsaved one shows `setLabel` and `hint`. `removeLabel` is filled in
// both cases, so a view has to look at "saved" before it offers removal.
QVariantMap placeRow(const QString& which, const QString& icon, const QString& name, const QString& setLabel,
                     const QString& removeLabel, const QString& hint, const std::optional<Place>& place) {
    // "pick" tests for "home" alone and treats any other `which` as work, so a third kind of place
    // would need its own branch here.
    return {{QStringLiteral("which"), which},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("title"), place ? name : setLabel},
            {QStringLiteral("subtitle"), place ? FavoritesPanels::placeSubtitle(*place) : hint},
            {QStringLiteral("saved"), place.has_value()},
            {QStringLiteral("removeLabel"), removeLabel},
            {QStringLiteral("pick"), which == QLatin1String("home") ? QStringLiteral("pickHome")
                                                                    : QStringLiteral("pickWork")}};
}

}  // namespace

QString FavoritesPanels::setupCount(bool home, bool work) {
    // Each bool counts as 0 or 1. Home saved and work not gives 1; both saved gives 2, the highest
    // count this text reaches, since the total stays kSetupSteps.
    const int done = int(home) + int(work);
    return QString::number(done) + pick(QStringLiteral(" of "), QStringLiteral(" von ")) +
           QString::number(kSetupSteps);
}

// The station and line steps pass a fixed false for "done". For home and work the flag switches
// title, button and "done" together, while the action stays "pickHome" or "pickWork": a finished
// step can still be tapped to choose another place.
QVariantList FavoritesPanels::setupSteps(bool home, bool work) {
    const QString change = pick(QStringLiteral("Change"), QStringLiteral("Ändern"));
    const QString set = pick(QStringLiteral("Set"), QStringLiteral("Festlegen"));
    return {
        step(QStringLiteral("star_outline"), pick(QStringLiteral("Save station"), QStringLiteral("Station merken")),
             pick(QStringLiteral("Live departures at your stop"), QStringLiteral("Live-Abfahrten deiner Haltestelle")),
             pick(QStringLiteral("Search"), QStringLiteral("Suchen")), QStringLiteral("station"), false),
        step(QStringLiteral("linear_scale"), pick(QStringLiteral("Pin a line"), QStringLiteral("Linie anheften")),
             pick(QStringLiteral("See it live with one tap"), QStringLiteral("Mit einem Tipp live sehen")),
             pick(QStringLiteral("Choose"), QStringLiteral("Wählen")), QStringLiteral("line"), false),
        step(QStringLiteral("home"),
             home ? pick(QStringLiteral("Home set"), QStringLiteral("Zuhause festgelegt"))
                  : pick(QStringLiteral("Set home"), QStringLiteral("Zuhause festlegen")),
             pick(QStringLiteral("“Go home” with one tap"), QStringLiteral("„Nach Hause“ mit einem Tipp")),
             home ? change : set, QStringLiteral("pickHome"), home),
        step(QStringLiteral("work"),
             work ? pick(QStringLiteral("Work set"), QStringLiteral("Arbeit festgelegt"))
                  : pick(QStringLiteral("Set work"), QStringLiteral("Arbeit festlegen")),
             pick(QStringLiteral("“Go to work” with one tap"), QStringLiteral("„Zur Arbeit“ mit einem Tipp")),
             work ? change : set, QStringLiteral("pickWork"), work),
    };
}

// A saved place turns its tile from choosing into going: the home action changes from "pickHome"
// to "goHome", along with label and highlight. A saved place without a subtitle gives an empty
// `sub`, not the "Set" text. The third tile depends on neither place.
QVariantList FavoritesPanels::quickActions(const std::optional<Place>& home, const std::optional<Place>& work) {
    const QString set = pick(QStringLiteral("Set"), QStringLiteral("Festlegen"));
    return {
        tile(QStringLiteral("home"),
             home ? pick(QStringLiteral("Go home"), QStringLiteral("Nach Hause"))
                  : pick(QStringLiteral("Home"), QStringLiteral("Zuhause")),
             home ? placeSubtitle(*home) : set, home.has_value(),
             home ? QStringLiteral("goHome") : QStringLiteral("pickHome")),
        tile(QStringLiteral("work"),
             work ? pick(QStringLiteral("Go to work"), QStringLiteral("Zur Arbeit"))
                  : pick(QStringLiteral("Work"), QStringLiteral("Arbeit")),
             work ? placeSubtitle(*work) : set, work.has_value(),
             work ? QStringLiteral("goToWork") : QStringLiteral("pickWork")),
        tile(QStringLiteral("directions_walk"), pick(QStringLiteral("On the go"), QStringLiteral("Unterwegs")),
             pick(QStringLiteral("Around you"), QStringLiteral("Rund um dich")), false, QStringLiteral("onTheGo")),
    };
}

// The first two arguments of each row are equal but serve different ends: the first is `which`,
// the row's key and the choice of "pick", the second is the icon. The icon can change without
// touching the row's identity.
QVariantList FavoritesPanels::placeRows(const std::optional<Place>& home, const std::optional<Place>& work) {
    return {
        placeRow(QStringLiteral("home"), QStringLiteral("home"), pick(QStringLiteral("Home"), QStringLiteral("Zuhause")),
                 pick(QStringLiteral("Set home"), QStringLiteral("Zuhause festlegen")),
                 pick(QStringLiteral("Remove home"), QStringLiteral("Zuhause entfernen")),
                 pick(QStringLiteral("For “Go home” with one tap"), QStringLiteral("Für „Nach Hause“ mit einem Tipp")),
                 home),
        placeRow(QStringLiteral("work"), QStringLiteral("work"), pick(QStringLiteral("Work"), QStringLiteral("Arbeit")),
                 pick(QStringLiteral("Set work"), QStringLiteral("Arbeit festlegen")),
                 pick(QStringLiteral("Remove work"), QStringLiteral("Arbeit entfernen")),
                 pick(QStringLiteral("For “Go to work” with one tap"), QStringLiteral("Für „Zur Arbeit“ mit einem Tipp")),
                 work),
    };
}

// Flattens the optional to a plain string, so the maps hold text whether or not the place has a
// subtitle.
QString FavoritesPanels::placeSubtitle(const Place& place) {
    return place.subtitle().value_or(QString());
}
