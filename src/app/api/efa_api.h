#pragma once
// The journey planner's client: door-to-door trips, departure boards, vehicle runs and the
// place search. Requests go through the shared JsonClient (cache, in-flight sharing,
// throttling); answers are read by the pure functions of efa_parse.h.

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

#include <QCoroTask>

#include "api/efa_parse.h"
#include "api/http.h"
#include "app_export.h"
#include "models/departure.h"
#include "models/journey.h"
#include "models/trip.h"

// The optional choices of a trip request.
struct TripRequestOptions {
    bool arrival = false;      // `time` is the arrival, not the departure
    int count = 6;             // trips asked for
    QSet<int> excludedMotTypes;  // planner means-of-transport numbers 0 … 11 not to use
    QString routeType = QStringLiteral("LEASTTIME");  // also LEASTINTERCHANGE, LEASTWALKING
};

class KOLVANE_APP_EXPORT EfaApi {
public:
    // `baseUrl` is scheme and host ("https://host"); empty means Hosts::routingBase().
    explicit EfaApi(JsonClient* client, QString baseUrl = {});

    // Trips from `origin` to `destination`, earliest departure first. Throws ApiException
    // for an end point that is neither a planner id nor a position (before sending), for
    // an unknown start or destination, and the JsonClient's failures.
    QCoro::Task<QList<Trip>> trips(Place origin, QDateTime time, Place destination,
                                   TripRequestOptions options = {});
    // The station's departures from `time`, by expected time.
    QCoro::Task<QList<Departure>> departures(int station, QDateTime time);
    // The run of `line` leaving `station` at about `time` towards `towards`; none when no
    // listed departure fits.
    QCoro::Task<std::optional<Journey>> journey(int station, QString line, QDateTime time, QString towards);
    // Stops, addresses and points of interest for typed text, best first. Fails only when
    // the plain text search fails.
    QCoro::Task<QList<Place>> findPlaces(QString query);

    static std::optional<ParsedAddress> parseAddress(const QString& text) { return EfaParse::parseAddress(text); }

    // The request addresses (exposed for diagnostics and cache checks). tripsUrl throws
    // ApiException for an end point without planner id and position.
    QUrl tripsUrl(const Place& origin, const QDateTime& time, const Place& destination,
                  const TripRequestOptions& options) const;
    QUrl departuresUrl(int station, const QDateTime& time) const;
    QUrl journeyUrl(int station, const QDateTime& time) const;
    QUrl stopFinderUrl(const QString& text) const;

private:
    static QCoro::Task<QList<QJsonObject>> _points(QPointer<JsonClient> client, QUrl url);
    static QCoro::Task<QList<QJsonObject>> _pointsOrNone(QPointer<JsonClient> client, QUrl url);
    JsonClient& _client() const;

    QPointer<JsonClient> m_client;
    QString m_base;
};
