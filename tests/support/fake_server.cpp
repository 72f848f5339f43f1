/*
 * Answers HTTP requests on the loopback address with prepared responses and keeps a log of what
 * was asked. A socket's bytes gather in m_buffers until the header ends; the parsed request is
 * then logged, signalled and matched by answerFor to a response, which respond holds, delays or
 * passes to writeResponse. The handler is asked first, then the path's queue, then the routes.
 * FakeTiles plugs in as such a handler and shares its state with it by pointer. The work is driven
 * by socket signals and timers, so the thread's event loop must run.
 */
#include "fake_server.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

// Keeps the order and the repeats of the query: "a=1&b=2&a=3" gives 1 and 3 for "a", where value()
// gives only the first.
QStringList FakeRequest::values(const QString& key) const {
    QStringList out;
    for (const auto& [k, v] : query)
        if (k == key) out.append(v);
    return out;
}

// An absent key gives an empty string, as does "key=" without a value; keys() tells the two apart.
QString FakeRequest::value(const QString& key) const {
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return {};
}

QStringList FakeRequest::keys() const {
    QStringList out;
    for (const auto& pair : query) out.append(pair.first);
    return out;
}

FakeResponse FakeResponse::json(const QByteArray& body, int status) {
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return r;
}

FakeResponse FakeResponse::text(int status, const QByteArray& body) {
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    return r;
}

FakeResponse FakeResponse::hold() {
    FakeResponse r;
    r.mode = Mode::Hold;
    return r;
}

FakeOperatorServer::FakeOperatorServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &FakeOperatorServer::onNewConnection);
}

FakeOperatorServer::~FakeOperatorServer() {
    for (const auto& socket : std::as_const(m_held))
        if (socket) socket->abort();
    m_server.close();
    // Sockets still open die with the server object; their signals must not reach members
    // that are already gone by then.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) socket->disconnect(this);
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->disconnect(this);
}

// Port 0 lets the system choose a free one, so servers in parallel tests don't collide. port() and
// baseUrl() are of use only after this has succeeded.
bool FakeOperatorServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 FakeOperatorServer::port() const {
    return m_server.serverPort();
}

QString FakeOperatorServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeOperatorServer::serve(const QString& path, const FakeResponse& response, Matcher match) {
    // Later routes win over earlier ones for the same request.
    m_routes.prepend({path, std::move(match), response});
}

// Each queued response answers one request and is then gone; once the queue is empty the routes
// answer for the path again.
void FakeOperatorServer::enqueue(const QString& path, const FakeResponse& response) {
    m_queues[path].push_back(response);
}

// Connections that are held stay open and can still be released; only the prepared answers, the
// handler and the log go.
void FakeOperatorServer::reset() {
    m_routes.clear();
    m_queues.clear();
    m_handler = {};
    m_log.clear();
}

int FakeOperatorServer::requestCount(const QString& path) const {
    if (path.isEmpty()) return int(m_log.size());
    int n = 0;
    for (const FakeRequest& r : m_log) n += r.path == path ? 1 : 0;
    return n;
}

// A client that hangs up stays in the list until the next releaseHeld, so the state is checked
// here rather than the list's size taken.
int FakeOperatorServer::heldCount() const {
    int n = 0;
    for (const auto& socket : m_held)
        n += (socket && socket->state() == QAbstractSocket::ConnectedState) ? 1 : 0;
    return n;
}

void FakeOperatorServer::releaseHeld(const FakeResponse& response) {
    // The list is emptied before the loop because respond() may hold a socket again and append to
    // m_held while this one is being walked.
    const auto held = std::exchange(m_held, {});
    for (const auto& socket : held)
        if (socket && socket->state() == QAbstractSocket::ConnectedState) respond(socket, response);
}

void FakeOperatorServer::onNewConnection() {
    // One signal can stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffers are keyed by the socket's address; an entry left behind could pass its
            // bytes to a later socket at the same address. The socket is deleted later because
            // this runs inside its own signal.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeOperatorServer::onReadyRead(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    // The header may come in pieces; what has arrived stays in the buffer until the blank line is
    // there.
    if (end < 0) return;

    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // Cleared before the answer, since a reset connection drops this buffer's entry while
    // respond() runs and the reference must not be used after that. Bytes after the header are
    // discarded: a request body is not parsed.
    buffer.clear();
    FakeRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    const QByteArray target = first.value(1);
    const int q = target.indexOf('?');
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(q < 0 ? target : target.left(q)));
    request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    // Splits before decoding, so an escaped separator stays in its value: "name=a%26b&flag" gives
    // name with "a&b" and flag with an empty value. A plus sign stays a plus. An empty query still
    // yields one empty part, which is skipped.
    for (const QByteArray& part : request.rawQuery.split('&')) {
        if (part.isEmpty()) continue;
        const int eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        request.query.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                              QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        // Names are stored in lower case, so look them up that way. Only the first colon
        // separates, which keeps the port in a Host value.
        if (colon > 0) request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Logged before the signal, so a slot connected directly already finds the request counted,
    // and can still change the routes before the answer is chosen.
    m_log.append(request);
    emit requestReceived(request);
    respond(socket, answerFor(request));
}

// A handler that returns nothing passes the request on. The first route in the list that fits
// wins; with none, the 404 names the path in its body.
FakeResponse FakeOperatorServer::answerFor(const FakeRequest& request) {
    if (m_handler) {
        if (auto answer = m_handler(request)) return *answer;
    }
    auto queue = m_queues.find(request.path);
    if (queue != m_queues.end() && !queue->empty()) {
        FakeResponse r = queue->front();
        queue->pop_front();
        return r;
    }
    for (const Route& route : std::as_const(m_routes)) {
        if (route.path == request.path && (!route.match || route.match(request))) return route.response;
    }
    return FakeResponse::text(404, "no fixture for " + request.path.toUtf8());
}

void FakeOperatorServer::respond(QTcpSocket* socket, const FakeResponse& response) {
    // Checked before the delay, so a held response ignores delayMs.
    if (response.mode == FakeResponse::Mode::Hold) {
        m_held.append(socket);
        return;
    }
    if (response.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [this, guard, response] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                // The copy has its delay removed, or respond() would start the timer again without
                // end. The guard covers a client that hung up, and whose socket was deleted, in
                // the meantime.
                FakeResponse now = response;
                now.delayMs = 0;
                respond(guard, now);
            }
        });
        return;
    }
    writeResponse(socket, response);
}

void FakeOperatorServer::writeResponse(QTcpSocket* socket, const FakeResponse& response) {
    if (response.mode == FakeResponse::Mode::Reset) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    // A negative announcedLength means the body's real size. Announcing 100 for a body of 10 bytes
    // leaves the client waiting for 90 more.
    const qint64 length = response.announcedLength < 0 ? response.body.size() : response.announcedLength;
    if (response.sendLength && response.mode != FakeResponse::Mode::Endless)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    switch (response.mode) {
    case FakeResponse::Mode::Truncate:
        // The header has already announced the full length, so with a body of 1000 and truncateAt
        // 300 the client sees the connection close 700 bytes short.
        socket->write(response.body.left(response.truncateAt));
        socket->flush();
        socket->disconnectFromHost();
        return;
    case FakeResponse::Mode::Slow: {
        QPointer<QTcpSocket> guard(socket);
        // Shared because the offset must live on between timer ticks, after this function has
        // returned. A body of 10 in chunks of 4 goes out as 4, 4 and 2; the offset is then 12 and
        // the connection closes. The timer is the socket's child and dies with it.
        auto offset = std::make_shared<qsizetype>(0);
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [guard, offset, response, timer] {
            if (!guard) return;
            guard->write(response.body.mid(*offset, response.chunkSize));
            *offset += response.chunkSize;
            if (*offset >= response.body.size()) {
                timer->stop();
                guard->disconnectFromHost();
            }
        });
        timer->start(response.chunkDelayMs);
        return;
    }
    case FakeResponse::Mode::Endless: {
        // As fast as the client takes it: a few copies wait in the socket at any time.
        QPointer<QTcpSocket> guard(socket);
        // An empty unit would make the limit in the loop below zero, and nothing would ever be
        // sent.
        const QByteArray unit = response.body.isEmpty() ? QByteArray(4096, ' ') : response.body;
        // A small send buffer: what the server counts as sent is close to what the client took.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16 * 1024);
        // The lambdas use this pointer instead of the server, and their connections have the
        // socket as receiver, so the destructor's disconnect(this) does not cut them.
        const auto streams = m_streams;
        streams->open += 1;
        const auto feed = [guard, unit, streams] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState) return;
            // Tops the socket up to four units, 16384 bytes with the default one, and stops;
            // bytesWritten calls it again as they drain. Without the limit the loop would fill
            // memory and never return to the event loop.
            while (guard->bytesToWrite() < 4 * unit.size()) {
                guard->write(unit);
                streams->bytes += unit.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, feed);
        connect(socket, &QTcpSocket::disconnected, socket, [streams] { streams->open -= 1; });
        feed();
        return;
    }
    default:
        socket->write(response.body);
        // A longer announced body never comes: the connection stays open.
        if (response.sendLength && length > response.body.size()) {
            // Listed as held so that heldCount() sees it and the destructor aborts it.
            m_held.append(socket);
            return;
        }
        socket->disconnectFromHost();
    }
}

// The handler keeps its own pointer to the state, so script() and setAll() work after install()
// too, and the server can outlive this object.
FakeTiles::FakeTiles() : m_state(std::make_shared<State>()) {}

void FakeTiles::install(FakeOperatorServer& server) {
    // Other paths are left to the server's queues and routes. For a tile, a response set for all
    // comes first and leaves the scripted ones unused; then the tile's script; then a generated
    // picture.
    server.setHandler([state = m_state](const FakeRequest& request) -> std::optional<FakeResponse> {
        static const QRegularExpression pattern(QStringLiteral("^/tiles/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const auto match = pattern.match(request.path);
        if (!match.hasMatch()) return std::nullopt;
        if (state->all) return *state->all;
        auto queue = state->scripted.find(request.path);
        if (queue != state->scripted.end() && !queue->empty()) {
            FakeResponse r = queue->front();
            queue->pop_front();
            return r;
        }
        FakeResponse r;
        r.body = png(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        r.header("Content-Type", "image/png");
        return r;
    });
}

QString FakeTiles::urlTemplate(const FakeOperatorServer& server) {
    // Row before column, as in path() and the handler's pattern; the three must agree.
    return server.baseUrl() + QStringLiteral("/tiles/{z}/{y}/{x}.png");
}

QString FakeTiles::path(int z, int y, int x) {
    return QStringLiteral("/tiles/%1/%2/%3.png").arg(z).arg(y).arg(x);
}

QByteArray FakeTiles::png(int z, int y, int x) {
    QImage image(256, 256, QImage::Format_RGB32);
    // A light tone per tile, so that neighbours and levels are told apart in pictures.
    const uint h = qHash(QStringLiteral("%1/%2/%3").arg(z).arg(y).arg(x));
    // Each channel stays between 200 and 239, light enough for the grey text. A hash of 1234 gives
    // 34, 30 and 0, so the colour is (234, 230, 200).
    image.fill(QColor(200 + int(h % 40), 200 + int((h / 40) % 40), 200 + int((h / 1600) % 40)));
    QPainter painter(&image);
    painter.setPen(QColor(90, 90, 90));
    painter.drawRect(0, 0, 255, 255);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("%1/%2/%3").arg(z).arg(y).arg(x));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Responses for the same tile are used up in the order they were added, one per request; after
// that the generated picture comes back.
void FakeTiles::script(int z, int y, int x, const FakeResponse& response) {
    m_state->scripted[path(z, y, x)].push_back(response);
}

// Passing nothing lifts the override, and scripted or generated tiles are served again.
void FakeTiles::setAll(std::optional<FakeResponse> response) { m_state->all = std::move(response); }
