#pragma once
// Helpers shared by the generator's steps: distances, line kinds and their order,
// and the name key used to match stations of different sources.

#include <QHash>
#include <QString>
#include <QStringList>

namespace Datagen {

// Great-circle distance in metres.
double haversine(double lat1, double lon1, double lat2, double lon2);

// Kind words as the data files write them.
inline const QString kMetro = QStringLiteral("metro");
inline const QString kTram = QStringLiteral("tram");
inline const QString kBus = QStringLiteral("bus");
inline const QString kNight = QStringLiteral("night");
inline const QString kWlb = QStringLiteral("wlb");
inline const QString kSbahn = QStringLiteral("sbahn");
inline const QString kTrain = QStringLiteral("train");

// The kind word the app will guess for a bare line name (known kinds first).
QString guessKind(const QString& line, const QHash<QString, QString>& known = {});
// Line order of the app: kind, then the first number, then text.
bool lineLess(const QString& a, const QString& b, const QHash<QString, QString>& known = {});
void sortLines(QStringList& lines, const QHash<QString, QString>& known = {});
bool isRailLineName(const QString& line);

// Key for comparing station names across sources: folds case and umlauts, drops a
// leading "Wien", bracketed notes and words like "Bahnhof", and spells out "Bf"/"Hbf".
QString stationNameKey(const QString& name);
// The key's words, for prefix matches ("Heiligenstadt" against "Heiligenstadt S+U/...").
QStringList stationNameWords(const QString& name);

}  // namespace Datagen
