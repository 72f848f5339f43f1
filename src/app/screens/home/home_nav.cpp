/*
 * Supplies QML with the bottom tabs, the badge text and two helpers for opening a line's page.
 * destinations() builds its maps from label() and a matching icon table, and languageChanged()
 * makes bindings read them again. C++ and QML share the one object that instance() creates.
 */
#include "screens/home/home_nav.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QVariantMap>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "screens/line/line_screen.h"

HomeNav::HomeNav(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &HomeNav::languageChanged);
}

// The application object becomes the parent and deletes it, so call this only while the
// application exists.
HomeNav* HomeNav::instance() {
    static HomeNav* nav = new HomeNav(QCoreApplication::instance());
    return nav;
}

HomeNav* HomeNav::create(QQmlEngine*, QJSEngine*) {
    HomeNav* nav = instance();
    // Without this the QML engine could take ownership and delete the object that instance() still
    // hands out.
    QJSEngine::setObjectOwnership(nav, QJSEngine::CppOwnership);
    return nav;
}

QString HomeNav::label(int index) {
    switch (index) {
    case 0: return pick(QStringLiteral("Map"), QStringLiteral("Karte"));
    case 1: return QStringLiteral("Route");
    case 2: return pick(QStringLiteral("Lines"), QStringLiteral("Linien"));
    case 3: return pick(QStringLiteral("Favorites"), QStringLiteral("Favoriten"));
    case 4: return pick(QStringLiteral("Disruptions"), QStringLiteral("Störungen"));
    }
    return {};
}

QVariantList HomeNav::destinations() {
    // Rows follow the indices of label(), normal icon first, selected one second; a new tab needs
    // both, and the loop's bound.
    static const char* const icons[5][2] = {
        {"map_outlined", "map_rounded"},
        {"route_outlined", "route_rounded"},
        {"linear_scale_rounded", "linear_scale_rounded"},
        {"star_outline_rounded", "star_rounded"},
        {"warning_amber_rounded", "warning_rounded"},
    };
    QVariantList list;
    for (int i = 0; i < 5; ++i) {
        list.append(QVariantMap{
            {QStringLiteral("label"), label(i)},
            {QStringLiteral("icon"), QString::fromLatin1(icons[i][0])},
            {QStringLiteral("selectedIcon"), QString::fromLatin1(icons[i][1])},
            {QStringLiteral("badge"), i == 4},
        });
    }
    return list;
}

QString HomeNav::badgeText(int majorDisruptions) {
    return majorDisruptions > 0 ? QString::number(majorDisruptions) : QString();
}

int HomeNav::lineDirection(const QString& line, const QString& towards) {
    AppScope* scope = AppScope::current();
    // Without an application scope the route is null, the same as for an unknown line.
    const std::shared_ptr<const StationRepository> repository = scope ? scope->repository() : nullptr;
    // A route without directions has nothing to show either.
    return LineScreen::openDirection(repository ? repository->route(line) : nullptr, towards);
}

QString HomeNav::noRouteText(const QString& line) {
    return pick(QStringLiteral("No route available for line ") + line + QStringLiteral("."),
                QStringLiteral("Für Linie ") + line + QStringLiteral(" gibt es keinen Streckenverlauf."));
}
