/*
 * Builds the journey planner's request addresses and fetches trips, departure boards, single runs
 * and places through a JsonClient. Each address starts from one shared parameter list, gains the
 * parameters of its request and is encoded in one place. A fetch passes the client a callback that
 * parses the answer into a local of the coroutine, and that local is returned once the request has
 * been awaited. An end point that can't be expressed, or an absent client, raises ApiException
 * before a request is made.
 */
#include "api/efa_api.h"

#include <QPair>
#include <chrono>

#include "api/api_exception.h"
#include "l10n/l10n.h"
#include "utils/hosts.h"

using namespace std::chrono_literals;

namespace {

using Params = QList<QPair<QString, QString>>;

constexpr auto kTripsTimeout = 25s;
constexpr auto kTripsFresh = 30s;
constexpr auto kBoardFresh = 60s;
constexpr auto kRunTimeout = 20s;
constexpr auto kRunFresh = 120s;
constexpr auto kStopFinderFresh = 600s;
// Upper end of the list tripsUrl() writes when something is excluded. The planner is told what to
// include, so a type above 11 would then never be named.
constexpr int kHighestMotType = 11;

Params shared() {
    return {
        {QStringLiteral("outputFormat"), QStringLiteral("JSON")},
        {QStringLiteral("language"), QStringLiteral("de")},
        {QStringLiteral("coordOutputFormat"), QStringLiteral("WGS84[DD.ddddd]")},
        {QStringLiteral("locationServerActive"), QStringLiteral("1")},
    };
}

// Every key and value percent-encoded (also "+", which servers read as a blank), in order.
// The encoded text is handed to QUrl as it stands, so QUrl neither re-encodes nor decodes it.
QUrl address(const QString& base, QLatin1String path, const Params& params) {
    QByteArray query;
    // Encoding keys and values separately leaves the separators written here as the only ones: a
    // name "A&B" becomes A%26B and can't start a new parameter.
    for (const auto& [key, value] : params) {
        if (!query.isEmpty()) query += '&';
        query += QUrl::toPercentEncoding(key);
        query += '=';
        query += QUrl::toPercentEncoding(value);
    }
    QUrl url(base + path);
    // Percent-encoded text is plain ASCII, so the Latin-1 conversion loses nothing.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void addDateTime(Params& params, const QDateTime& time) {
    // Date and time are both taken from the converted value, so they agree across midnight: in
    // Vienna in winter, 23:30 UTC on 1 March gives itdDate 20260302 and itdTime 0030. Seconds are
    // dropped.
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    params.append({QStringLiteral("itdDate"), QStringLiteral("%1%2%3")
                                                  .arg(date.year())
                                                  .arg(date.month(), 2, 10, QLatin1Char('0'))
                                                  .arg(date.day(), 2, 10, QLatin1Char('0'))});
    params.append({QStringLiteral("itdTime"), QStringLiteral("%1%2")
                                                  .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
                                                  .arg(local.time().minute(), 2, 10, QLatin1Char('0'))});
}

QString noPosition(bool origin) {
    return origin ? pick(QStringLiteral("The start has no position."), QStringLiteral("Der Start hat keine Position."))
                  : pick(QStringLiteral("The destination has no position."),
                         QStringLiteral("Das Ziel hat keine Position."));
}

// type_<role> and name_<role> of an end point.
void addPlace(Params& params, const Place& place, bool origin) {
    const QString role = origin ? QStringLiteral("origin") : QStringLiteral("destination");
    QString type;
    QString name;
    // The order of the cases decides how a place is sent. A stop with a station number goes by
    // that number, and one without it falls back to its id. Coordinate and current-location places
    // skip the id even if they have one and go by position.
    const bool hasId = place.id() && !place.id()->isEmpty();
    if (place.type() == PlaceType::stop && place.diva()) {
        type = QStringLiteral("stop");
        name = QString::number(*place.diva());
    } else if (hasId && place.type() != PlaceType::coord && place.type() != PlaceType::currentLocation) {
        type = QStringLiteral("any");
        name = *place.id();
    } else if (place.lat() && place.lon() && std::isfinite(*place.lat()) && std::isfinite(*place.lon())) {
        // Longitude comes first: latitude 48.2 and longitude 16.37 give
        // "16.370000:48.200000:WGS84[DD.ddddd]". The finite check above keeps "nan" and "inf" out
        // of this text.
        type = QStringLiteral("coord");
        name = QStringLiteral("%1:%2:WGS84[DD.ddddd]")
                   .arg(QString::number(*place.lon(), 'f', 6), QString::number(*place.lat(), 'f', 6));
    } else {
        throw ApiException(noPosition(origin));
    }
    params.append({QStringLiteral("type_") + role, type});
    params.append({QStringLiteral("name_") + role, name});
}

// Common to the plain board and the single-run request, so a change here, such as to the limit of
// 60, affects both.
Params departureBoard(int station, const QDateTime& time) {
    Params params = shared();
    params.append({QStringLiteral("type_dm"), QStringLiteral("stop")});
    params.append({QStringLiteral("name_dm"), QString::number(station)});
    params.append({QStringLiteral("mode"), QStringLiteral("direct")});
    addDateTime(params, time);
    params.append({QStringLiteral("useRealtime"), QStringLiteral("1")});
    params.append({QStringLiteral("limit"), QStringLiteral("60")});
    params.append({QStringLiteral("depType"), QStringLiteral("stopEvents")});
    return params;
}

constexpr QLatin1String kTripPath("/ogd_routing/XML_TRIP_REQUEST2");
constexpr QLatin1String kBoardPath("/ogd_routing/XML_DM_REQUEST");
constexpr QLatin1String kStopFinderPath("/ogd_routing/XML_STOPFINDER_REQUEST");

}  // namespace

EfaApi::EfaApi(JsonClient* client, QString baseUrl) : m_client(client) {
    // An empty base, or one for which checkedBase() returns nothing, is replaced by the default
    // routing base.
    const QString checked = baseUrl.isEmpty() ? QString() : Hosts::checkedBase(baseUrl);
    m_base = checked.isEmpty() ? Hosts::routingBase() : checked;
}

JsonClient& EfaApi::_client() const {
    // Checked when a request is made, not in the constructor, so the address builders also work
    // without a client.
    if (!m_client) throw ApiException(ApiMessages::noConnection());
    return *m_client;
}

QUrl EfaApi::tripsUrl(const Place& origin, const QDateTime& time, const Place& destination,
                      const TripRequestOptions& options) const {
    Params params = shared();
    // The origin is added first, so when neither end has a position the message names the start.
    addPlace(params, origin, true);
    addPlace(params, destination, false);
    addDateTime(params, time);
    params.append({QStringLiteral("itdTripDateTimeDepArr"), options.arrival ? QStringLiteral("arr") : QStringLiteral("dep")});
    params.append({QStringLiteral("calcNumberOfTrips"), QString::number(options.count)});
    params.append({QStringLiteral("useRealtime"), QStringLiteral("1")});
    params.append({QStringLiteral("routeType"), options.routeType});
    // With nothing excluded no filter is sent. Otherwise the exclusions are turned round into a
    // list of what is allowed: excluding 0 and 3 sends inclMOT_1, 2 and 4 to 11.
    if (!options.excludedMotTypes.isEmpty()) {
        params.append({QStringLiteral("includedMeans"), QStringLiteral("checkbox")});
        for (int i = 0; i <= kHighestMotType; ++i)
            if (!options.excludedMotTypes.contains(i))
                params.append({QStringLiteral("inclMOT_") + QString::number(i), QStringLiteral("1")});
    }
    return address(m_base, kTripPath, params);
}

QUrl EfaApi::departuresUrl(int station, const QDateTime& time) const {
    return address(m_base, kBoardPath, departureBoard(station, time));
}

QUrl EfaApi::journeyUrl(int station, const QDateTime& time) const {
    // The board starts two minutes early, 07:58 for a run at 08:00, so that a run listed slightly
    // before the wanted time is still on it. journey() matches against the original time.
    Params params = departureBoard(station, time.addSecs(-120));
    params.append({QStringLiteral("includeCompleteStopSeq"), QStringLiteral("1")});
    return address(m_base, kBoardPath, params);
}

QUrl EfaApi::stopFinderUrl(const QString& text) const {
    Params params = shared();
    params.append({QStringLiteral("type_sf"), QStringLiteral("any")});
    params.append({QStringLiteral("name_sf"), text});
    params.append({QStringLiteral("anyMaxSizeHitList"), QStringLiteral("20")});
    return address(m_base, kStopFinderPath, params);
}

// Each answer is read inside the client, so that one it cannot read is neither stored nor kept
// as the stale fallback. The requests are made before they are awaited: no temporary lives in
// an awaited expression.
QCoro::Task<QList<Trip>> EfaApi::trips(Place origin, QDateTime time, Place destination, TripRequestOptions options) {
    const QUrl url = tripsUrl(origin, time, destination, options);
    QList<Trip> trips;
    // The callback writes to a local through a reference. The local lives in the coroutine's
    // frame, which stays alive while the request is awaited below.
    JsonClient::Read read = [&trips](const QJsonObject& answer) { trips = EfaParse::trips(answer); };
    QCoro::Task<QJsonObject> request = _client().get(url, true, kTripsFresh, kTripsTimeout, true, std::move(read));
    co_await std::move(request);
    co_return trips;
}

QCoro::Task<QList<Departure>> EfaApi::departures(int station, QDateTime time) {
    const QUrl url = departuresUrl(station, time);
    QList<Departure> departures;
    JsonClient::Read read = [&departures](const QJsonObject& answer) { departures = EfaParse::departures(answer); };
    QCoro::Task<QJsonObject> request =
        _client().get(url, true, kBoardFresh, JsonClient::kDefaultTimeout, true, std::move(read));
    co_await std::move(request);
    co_return departures;
}

QCoro::Task<std::optional<Journey>> EfaApi::journey(int station, QString line, QDateTime time, QString towards) {
    const QUrl url = journeyUrl(station, time);
    std::optional<Journey> run;
    // Station, line, time and towards are captured by reference too. They are by-value parameters,
    // so the coroutine keeps its own copies across the suspension; reference parameters could
    // dangle here.
    JsonClient::Read read = [&](const QJsonObject& answer) {
        run = EfaParse::journey(answer, station, line, time, towards);
    };
    QCoro::Task<QJsonObject> request = _client().get(url, true, kRunFresh, kRunTimeout, true, std::move(read));
    co_await std::move(request);
    co_return run;
}

QCoro::Task<QList<QJsonObject>> EfaApi::_points(QPointer<JsonClient> client, QUrl url) {
    // The client comes in as a QPointer, which turns null when the object is destroyed, so it is
    // tested before use.
    if (!client) throw ApiException(ApiMessages::noConnection());
    QList<QJsonObject> hits;
    JsonClient::Read read = [&hits](const QJsonObject& answer) { hits = EfaParse::points(answer); };
    QCoro::Task<QJsonObject> request =
        client->get(url, true, kStopFinderFresh, JsonClient::kDefaultTimeout, true, std::move(read));
    co_await std::move(request);
    co_return hits;
}

QCoro::Task<QList<QJsonObject>> EfaApi::_pointsOrNone(QPointer<JsonClient> client, QUrl url) {
    try {
        // Awaited inside the try block, because a failure of the search surfaces at the await.
        // Returning the task unawaited would let it escape the catch.
        QCoro::Task<QList<QJsonObject>> finding = _points(client, url);
        // Failures other than ApiException still reach the caller.
        co_return co_await std::move(finding);
    } catch (const ApiException&) {
        co_return QList<QJsonObject>();
    }
}

QCoro::Task<QList<Place>> EfaApi::findPlaces(QString query) {
    const std::optional<ParsedAddress> parsed = parseAddress(query);
    // Both searches start before either is awaited.
    QCoro::Task<QList<QJsonObject>> plain = _points(m_client, stopFinderUrl(query));
    // Stays empty unless the text reads as an address, in which case a second search runs with the
    // parsed form of the query.
    std::optional<QCoro::Task<QList<QJsonObject>>> house;
    if (parsed) house.emplace(_pointsOrNone(m_client, stopFinderUrl(parsed->query)));

    // A failed house search counts as no hits and leaves the text results usable, while a failed
    // text search ends the whole call when it is awaited.
    QList<QJsonObject> houseHits;
    if (house) houseHits = co_await std::move(*house);
    const QList<QJsonObject> textHits = co_await std::move(plain);
    co_return EfaParse::places(textHits, houseHits, parsed);
}
