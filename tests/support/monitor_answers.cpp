/*
 * Turns plain board structs into the JSON text of a monitor answer, and counts the monitor
 * requests a client was asked for. monitorAnswer() nests boards, lines and departures through
 * lineJson() and departureJson(). Both busBoardsFor() overloads reduce their input to station
 * names and share busBoards(), so a list of ids and a request get boards of the same shape.
 */
#include "monitor_answers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "api/realtime_api.h"
#include "fake_server.h"
#include "wait.h"

namespace {

// ISO 8601 with the time's own offset, the way the boards write it (2026-12-15T08:00:00.000+0100).
QString boardTime(const QDateTime& t) {
    const int minutes = t.offsetFromUtc() / 60;
    // The sign is written separately and the digits come from the absolute value, so that a
    // negative offset doesn't repeat it: -12600 seconds is -210 minutes, which gives "-", "03" and
    // "30".
    const QString offset = QStringLiteral("%1%2%3")
                               .arg(minutes < 0 ? u'-' : u'+')
                               .arg(qAbs(minutes) / 60, 2, 10, QChar(u'0'))
                               .arg(qAbs(minutes) % 60, 2, 10, QChar(u'0'));
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + offset;
}

// The optional is tested for presence, not value, so a countdown of 0 is still written.
// departureTime is there even when all its fields are left out, as an empty object.
QJsonObject departureJson(const MonitorDeparture& d) {
    QJsonObject time;
    if (d.countdown) time.insert("countdown", *d.countdown);
    if (d.planned.isValid()) time.insert("timePlanned", boardTime(d.planned));
    if (d.real.isValid()) time.insert("timeReal", boardTime(d.real));
    QJsonObject out{{"departureTime", time}};
    if (d.vehicle) {
        QJsonObject vehicle{{"onStop", d.vehicle->onStop}, {"realtimeSupported", true}};
        if (!d.vehicle->towards.isEmpty()) vehicle.insert("towards", d.vehicle->towards);
        out.insert("vehicle", vehicle);
    }
    return out;
}

QJsonObject lineJson(const MonitorLine& line) {
    QJsonArray departures;
    for (const MonitorDeparture& d : line.departures) departures.append(departureJson(d));
    return QJsonObject{{"name", line.name},
                       {"towards", line.towards},
                       {"direction", line.direction},
                       {"type", line.type},
                       {"departures", QJsonObject{{"departure", departures}}}};
}

// Boards follow the order of the names given, and a name listed twice gets two boards.
QByteArray busBoards(const QStringList& stations) {
    MonitorDeparture inFour;
    inFour.countdown = 4;
    const MonitorLine bus{QStringLiteral("13A"), QStringLiteral("Hauptbahnhof"), QStringLiteral("H"),
                          QStringLiteral("ptBusCity"), {inFour}};
    QList<MonitorBoard> boards;
    for (const QString& station : stations) boards.append({station, {bus}});
    return monitorAnswer(boards);
}

}  // namespace

// With no boards the answer keeps its full shape, with an empty monitors array.
QByteArray monitorAnswer(const QList<MonitorBoard>& boards) {
    QJsonArray monitors;
    for (const MonitorBoard& board : boards) {
        QJsonArray lines;
        for (const MonitorLine& line : board.lines) lines.append(lineJson(line));
        monitors.append(QJsonObject{{"locationStop", QJsonObject{{"properties", QJsonObject{{"name", board.station}}}}},
                                    {"lines", lines}});
    }
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"monitors", monitors}}}}).toJson(QJsonDocument::Compact);
}

QByteArray busBoardsFor(const QList<int>& stations) {
    QStringList names;
    for (int id : stations) names << QString::number(id);
    return busBoards(names);
}

QByteArray busBoardsFor(const FakeRequest& request) { return busBoards(request.values(QStringLiteral("diva"))); }

int monitorRequestsAsked(const FakeOperatorServer& server, const RealtimeApi& api) {
    // With nothing in flight, every request sent has reached the server.
    waitFor([&] { return !api.loading(); });
    // A request leaves the queue when it is sent, so after the wait the two counts don't overlap:
    // two received and one queued make three.
    return server.requestCount(QStringLiteral("/ogd_realtime/monitor")) + api.queuedRequests();
}
