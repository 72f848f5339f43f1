/*
 * Turns lists of legs into the compact JSON of a trip answer, and reads the wanted time and its
 * direction back out of a request. trips() makes one entry per list, in the order given, and has
 * point() write both ends of each leg.
 */
#pragma once
// Journey-planner trip answers built in code, and the parts of a trip request the fake
// server keys its answers on.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "fake_server.h"

namespace EfaAnswers {

inline const QString kTripPath = QStringLiteral("/ogd_routing/XML_TRIP_REQUEST2");

// A ride's length comes from its two times and a walk's from `walkMinutes`, which a ride ignores.
struct Leg {
    QString line;  // empty: a walk
    QDateTime departure;
    QDateTime arrival;
    int walkMinutes = 0;
    QString from = QStringLiteral("A");
    QString to = QStringLiteral("B");
    QDateTime realDeparture;  // invalid: none
};

inline QJsonObject point(const QString& name, const QDateTime& planned, const QDateTime& real) {
    QJsonObject dateTime{{"date", planned.toString("dd.MM.yyyy")}, {"time", planned.toString("HH:mm:ss")}};
    // Without a real time the two keys are left out altogether instead of being written empty.
    if (real.isValid()) {
        dateTime["rtDate"] = real.toString("dd.MM.yyyy");
        dateTime["rtTime"] = real.toString("HH:mm:ss");
    }
    return QJsonObject{{"name", name}, {"ref", QJsonObject{{"coords", "16.37000,48.20000"}}}, {"dateTime", dateTime}};
}

inline QByteArray trips(const QList<QList<Leg>>& trips) {
    QJsonArray list;
    for (const QList<Leg>& legs : trips) {
        QJsonArray legList;
        int rides = 0;
        for (const Leg& leg : legs) {
            const bool walk = leg.line.isEmpty();
            rides += walk ? 0 : 1;
            const QJsonObject mode = walk ? QJsonObject{{"type", 100}, {"product", "Fussweg"}}
                                          : QJsonObject{{"type", 4}, {"code", 4}, {"number", leg.line},
                                                        {"destination", "Ende"}};
            // Whole minutes, the rest cut off: 08:00:00 to 08:12:30 is 750 s and gives 12. The
            // arrival point never carries a real time.
            legList.append(QJsonObject{{"mode", mode},
                                       {"timeMinute", walk ? leg.walkMinutes : int(leg.departure.secsTo(leg.arrival) / 60)},
                                       {"points", QJsonArray{point(leg.from, leg.departure, leg.realDeparture),
                                                             point(leg.to, leg.arrival, {})}}});
        }
        // Walks do not count: ride, walk, ride is one interchange. The lower bound keeps a trip of
        // walks alone at 0 instead of -1.
        list.append(QJsonObject{{"interchange", std::max(rides - 1, 0)}, {"legs", legList}});
    }
    return QJsonDocument(QJsonObject{{"trips", list}}).toJson(QJsonDocument::Compact);
}

// The request's time, read back from itdDate and itdTime.
inline QDateTime requestTime(const FakeRequest& r) {
    // An unreadable date makes the result invalid, while an unreadable time beside a good date
    // gives that day's midnight.
    return QDateTime(QDate::fromString(r.value("itdDate"), "yyyyMMdd"), QTime::fromString(r.value("itdTime"), "HHmm"));
}

// Any other value, a missing one included, counts as a departure.
inline bool arrival(const FakeRequest& r) { return r.value("itdTripDateTimeDepArr") == QLatin1String("arr"); }

}  // namespace EfaAnswers
