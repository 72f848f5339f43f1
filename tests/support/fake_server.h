#pragma once
// A real HTTP/1.1 server on 127.0.0.1 that plays the operator's interfaces in tests:
// fixture bodies per path (and optionally query), a log of every request, and scripted
// faults (statuses, Retry-After, delays, held requests, truncated, slow and broken bodies).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

struct FakeRequest {
    QByteArray method;
    QString path;
    QByteArray rawQuery;                       // as sent, still percent-encoded
    QList<QPair<QString, QString>> query;      // decoded, in the order sent
    QHash<QByteArray, QByteArray> headers;     // names in lower case

    QStringList values(const QString& key) const;
    QString value(const QString& key) const;   // first value, or empty
    QStringList keys() const;                  // in order, repeated keys repeated
};

struct FakeResponse {
    enum class Mode {
        Normal,
        Hold,      // never answers (until releaseHeld() or the client gives up)
        Truncate,  // promises the whole body, sends `truncateAt` bytes, closes
        Reset,     // closes the connection without answering
        Slow,      // sends the body in chunks of `chunkSize` every `chunkDelayMs`
        Endless,   // no length; sends the body again and again until the client goes
    };

    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;  // real milliseconds before the answer starts
    Mode mode = Mode::Normal;
    int truncateAt = 0;
    int chunkSize = 256;
    int chunkDelayMs = 20;
    // false: no Content-Length, the body ends with the connection (a server that streams).
    bool sendLength = true;
    // The Content-Length sent when one is: the body's (-1), or another value (a longer one
    // keeps the connection open after the body).
    qint64 announcedLength = -1;

    static FakeResponse json(const QByteArray& body, int status = 200);
    static FakeResponse text(int status, const QByteArray& body = {});
    static FakeResponse hold();
    FakeResponse& header(const QByteArray& name, const QByteArray& value) {
        headers.append(qMakePair(name, value));
        return *this;
    }
    FakeResponse& retryAfter(const QByteArray& value) { return header("Retry-After", value); }
};

class FakeOperatorServer : public QObject {
    Q_OBJECT
public:
    using Matcher = std::function<bool(const FakeRequest&)>;
    using Handler = std::function<std::optional<FakeResponse>(const FakeRequest&)>;

    explicit FakeOperatorServer(QObject* parent = nullptr);
    ~FakeOperatorServer() override;

    // Listens on 127.0.0.1 at a free port.
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:PORT" (no trailing slash)
    QString baseUrl() const;

    // The answer for every request to `path` (and matching `match`, when given), used
    // when no queued answer is left.
    void serve(const QString& path, const FakeResponse& response, Matcher match = {});
    // One-shot answers for `path`, used in the order queued before any served answer.
    void enqueue(const QString& path, const FakeResponse& response);
    // Consulted first; returning nothing falls through to the queued and served answers.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void reset();

    QList<FakeRequest> requests() const { return m_log; }
    int requestCount(const QString& path = {}) const;
    void clearLog() { m_log.clear(); }
    // Requests being held open right now.
    int heldCount() const;
    // Answers every held request with `response`.
    void releaseHeld(const FakeResponse& response);
    // Bytes sent so far by endless bodies, and how many of them are still being sent.
    qint64 streamedBytes() const { return m_streams->bytes; }
    int openStreams() const { return m_streams->open; }

signals:
    void requestReceived(const FakeRequest& request);

private:
    struct Route {
        QString path;
        Matcher match;
        FakeResponse response;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    FakeResponse answerFor(const FakeRequest& request);
    void respond(QTcpSocket* socket, const FakeResponse& response);
    void writeResponse(QTcpSocket* socket, const FakeResponse& response);

    QTcpServer m_server;
    QList<FakeRequest> m_log;
    QList<Route> m_routes;
    QHash<QString, std::deque<FakeResponse>> m_queues;
    Handler m_handler;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_held;
    struct Streams {
        qint64 bytes = 0;
        int open = 0;
    };
    std::shared_ptr<Streams> m_streams = std::make_shared<Streams>();
};

// Base-map tiles for the fake server: GET /tiles/{z}/{y}/{x}.png answers a generated PNG
// labelled "z/y/x"; faults are scripted per tile (one-shot, in order) or for all tiles.
class FakeTiles {
public:
    FakeTiles();
    // Installs the tile answers as the server's handler.
    void install(FakeOperatorServer& server);
    static QString urlTemplate(const FakeOperatorServer& server);
    static QString path(int z, int y, int x);
    static QByteArray png(int z, int y, int x);

    // The next answer for this tile (queued in order), then the generated PNG again.
    void script(int z, int y, int x, const FakeResponse& response);
    // Every tile answered with `response` (a Reset plays a server that is down); an empty
    // value brings back the generated tiles.
    void setAll(std::optional<FakeResponse> response);

private:
    struct State {
        QHash<QString, std::deque<FakeResponse>> scripted;
        std::optional<FakeResponse> all;
    };
    std::shared_ptr<State> m_state;
};
