#pragma once
// Where the operator's interfaces and the base map live. Defaults are the public hosts;
// environment variables point the application elsewhere (tests use a local server).

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Hosts {

inline constexpr auto kDefaultOperatorBase = "https://www.wienerlinien.at";
inline constexpr auto kDefaultTileTemplate =
    "https://mapsneu.wien.gv.at/basemap/bmapgrau/normal/google3857/{z}/{y}/{x}.png";
inline constexpr auto kTileServiceName = "basemap.at";
// Every tile request names the map component and, in parentheses, the application.
inline constexpr auto kMapComponentName = "KolvaneMap/1.0";
inline constexpr auto kAppId = "at.kolvane.app";
QByteArray tileUserAgent();

// Accepts https anywhere and http only on loopback addresses. Returns an empty string
// for anything else, with the reason in `why`.
QString checkedBase(const QString& value, QString* why = nullptr);

// checkedBase for a tile URL template, which must also hold {z}, {y} and {x}.
QString checkedTileTemplate(const QString& value, QString* why = nullptr);

// A base URL from the environment variable `envName`, or `fallback` when it is unset
// or refused by `check` (the refusal is logged).
QString fromEnvironment(const char* envName, const QString& fallback,
                        QString (*check)(const QString&, QString*) = checkedBase);

// Base URL of the realtime interface (scheme and host, no trailing slash).
QString realtimeBase();
// Base URL of the journey planner.
QString routingBase();
// URL template of the base-map tiles with {z}, {y} and {x}.
QString tileTemplate();

}  // namespace Hosts
