#pragma once
// Realtime monitor answers worded as the operator's server words them, for the fake server
// to hand out: boards of lines with their departures, one board per station.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class FakeOperatorServer;
class RealtimeApi;
struct FakeRequest;

struct MonitorVehicle {
    bool onStop = false;
    QString towards;  // empty: left out (the line's)
};

struct MonitorDeparture {
    std::optional<int> countdown;  // minutes
    QDateTime planned;             // invalid: left out
    QDateTime real;                // invalid: left out
    std::optional<MonitorVehicle> vehicle;  // written as realtime-supported
};

struct MonitorLine {
    QString name;
    QString towards;
    QString direction;
    QString type;  // e.g. "ptTram", "ptBusCity"
    QList<MonitorDeparture> departures;
};

struct MonitorBoard {
    QString station;  // the diva as the board names it
    QList<MonitorLine> lines;
};

// The whole answer: {"data":{"monitors":[...]}}, compact.
QByteArray monitorAnswer(const QList<MonitorBoard>& boards);

// One board per station: bus 13A towards Hauptbahnhof with one departure in four minutes.
QByteArray busBoardsFor(const QList<int>& stations);
// The same for every station (diva) the request asks for.
QByteArray busBoardsFor(const FakeRequest& request);

// Monitor requests `api` was asked for: those `server` received plus those still waiting in
// the client's queue (for a token, a throttle block or the next pass of the event loop), so
// that "nothing was asked" holds for requests that have not reached the server yet. Waits
// for the request in flight first.
int monitorRequestsAsked(const FakeOperatorServer& server, const RealtimeApi& api);
