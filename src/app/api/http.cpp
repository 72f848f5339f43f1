#include "api/http.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <vector>

#include <QCoroFuture>

#include "l10n/l10n.h"
#include "utils/completion.h"
#include "utils/time_source.h"
#include "utils/vector_state.h"

Q_LOGGING_CATEGORY(lcHttp, "kolvane.http")

namespace ApiMessages {

QString timedOut() {
    return pick(QStringLiteral("Timed out – please try again later."),
                QStringLiteral("Zeitüberschreitung – bitte später erneut versuchen."));
}

QString noConnection() {
    return pick(QStringLiteral("No connection. Are you online?"),
                QStringLiteral("Keine Verbindung. Bist du online?"));
}

QString serverError(int status) {
    return pick(QStringLiteral("Server error (%1). Please try again later.").arg(status),
                QStringLiteral("Server-Fehler (%1). Bitte später erneut versuchen.").arg(status));
}

QString unexpectedResponse() {
    return wrongShape().message();
}

QString tooManyRequests() {
    return pick(QStringLiteral("Too many requests right now – the data will refresh again shortly."),
                QStringLiteral("Gerade zu viele Anfragen – die Daten werden gleich wieder aktualisiert."));
}

}  // namespace ApiMessages

// One caller of `get`: its reader and the failure it met reading its answer.
struct JsonCaller {
    JsonClient::Read read;
    std::exception_ptr error;

    // Reads `json` for the caller; false (with the failure kept) when it cannot.
    bool take(const QJsonObject& json, const QUrl& address) {
        error = nullptr;
        if (!read) return true;
        try {
            read(json);
            return true;
        } catch (const ApiException&) {
            error = std::current_exception();
        } catch (const ReadError& e) {
            error = std::make_exception_ptr(ApiException(e.message()));
        } catch (const std::exception& e) {
            qCDebug(lcHttp) << address.path() << "could not be read:" << e.what();
            error = std::make_exception_ptr(ApiException(ApiMessages::unexpectedResponse()));
        } catch (...) {
            error = std::make_exception_ptr(ApiException(ApiMessages::unexpectedResponse()));
        }
        qCDebug(lcHttp) << address.path() << "answer not read";
        return false;
    }
};

// The outcome of one exchange, shared by every caller that joined it. Its callers are
// resumed at once when it finishes, not through the event loop: the client's destructor
// finishes what is left, and no event loop may run after it.
class JsonPendingRequest {
public:
    bool keep = false;  // some caller wants the answer in the cache
    std::vector<std::shared_ptr<JsonCaller>> callers;
    Completion<QJsonObject> outcome;
};

namespace {

constexpr qint64 kMaxWaitMs = 3600 * 1000;
constexpr qint64 kMinWaitMs = 1000;

std::atomic<int> g_workerDecodes{0};
std::atomic<int> g_liveExchanges{0};

// Counts an exchange's coroutine from its start to the end of its frame.
struct LiveExchange {
    LiveExchange() { g_liveExchanges.fetch_add(1, std::memory_order_relaxed); }
    ~LiveExchange() { g_liveExchanges.fetch_sub(1, std::memory_order_relaxed); }
    LiveExchange(const LiveExchange&) = delete;
    LiveExchange& operator=(const LiveExchange&) = delete;
};

struct Decoded {
    bool ok = false;
    QJsonObject object;
    QString detail;
};

Decoded decodeBytes(QByteArray body) {
    if (!body.isValidUtf8()) body = QString::fromUtf8(body).toUtf8();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) return {false, {}, error.errorString()};
    if (!doc.isObject()) return {false, {}, QStringLiteral("top level is not an object")};
    return {true, doc.object(), {}};
}

Decoded decodeOnWorker(const QByteArray& body) {
    clearUpperVectorState();  // a pool thread inherits whatever state its creator had
    return decodeBytes(body);
}

// One turn of the event loop, and the wait for it: a child of the application object.
class NextTurn : public QObject {
public:
    using QObject::QObject;
    Completion<> came;
};

// Ends on the next turn of the event loop (at once without one), so a result computed at
// once still arrives asynchronously. The turn holds the completion, never this frame: an
// application that goes before the turn comes ends the wait as its children go.
QCoro::Task<> nextTurn() {
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app) co_return;
    auto* const turn = new NextTurn(app);
    QMetaObject::invokeMethod(
        turn,
        [turn] {
            const QPointer<NextTurn> alive(turn);
            turn->came.complete(Resume::now);
            if (alive) alive->deleteLater();
        },
        Qt::QueuedConnection);
    try {
        co_await turn->came;
    } catch (const CompletionAbandoned&) {
    }
}

int monthOf(const QString& name) {
    static const QStringList months = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    return int(months.indexOf(name.toLower())) + 1;  // 0 when unknown
}

std::optional<QDateTime> utcDate(int year, int month, int day, int h, int m, int s) {
    const QDate date(year, month, day);
    const QTime time(h, m, s);
    if (month == 0 || !date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// The three date forms of HTTP/1.1: IMF-fixdate, RFC 850 and asctime.
std::optional<QDateTime> parseHttpDate(const QString& text, const QDateTime& now) {
    static const QRegularExpression imf(
        QStringLiteral(R"(^[A-Za-z]{3},\s+(\d{1,2})\s+([A-Za-z]{3})\s+(\d{4})\s+(\d{2}):(\d{2}):(\d{2})\s+GMT$)"));
    static const QRegularExpression rfc850(
        QStringLiteral(R"(^[A-Za-z]+,\s+(\d{1,2})-([A-Za-z]{3})-(\d{2})\s+(\d{2}):(\d{2}):(\d{2})\s+GMT$)"));
    static const QRegularExpression asctime(
        QStringLiteral(R"(^[A-Za-z]{3}\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{2}):(\d{2}):(\d{2})\s+(\d{4})$)"));
    auto num = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).toInt(); };
    if (const auto m = imf.match(text); m.hasMatch())
        return utcDate(num(m, 3), monthOf(m.captured(2)), num(m, 1), num(m, 4), num(m, 5), num(m, 6));
    if (const auto m = rfc850.match(text); m.hasMatch()) {
        // A two-digit year more than 50 years ahead lies in the previous century.
        const int nowYear = now.toUTC().date().year();
        int year = nowYear / 100 * 100 + num(m, 3);
        if (year > nowYear + 50) year -= 100;
        return utcDate(year, monthOf(m.captured(2)), num(m, 1), num(m, 4), num(m, 5), num(m, 6));
    }
    if (const auto m = asctime.match(text); m.hasMatch())
        return utcDate(num(m, 6), monthOf(m.captured(1)), num(m, 2), num(m, 3), num(m, 4), num(m, 5));
    return std::nullopt;
}

}  // namespace

// What an exchange learns while its reply streams in, and the coroutine waiting for the reply.
// Giving up on a reply (its deadline, too large a body, the client closing) resumes that
// coroutine here and deletes the reply afterwards, which cancels it: Qt 6.4 fails an aborted
// reply once more when its connection fails just after (and logs an internal problem), and a
// reply that dies with the manager never says that it finished.
struct JsonExchange {
    bool timedOut = false;
    bool tooLarge = false;
    bool ended = false;
    QByteArray body;
    // Resumes its waiter at once: inside the reply's signal, the deadline's or the client's
    // destructor.
    Completion<> replied;
    QMetaObject::Connection finished;

    void resume() {
        ended = true;
        QObject::disconnect(finished);
        replied.complete(Resume::now);
    }
};

// A long body decoded on a worker for one exchange, which waits for it. The client can wait
// it out and hand it back at once when it closes: the exchange's coroutine then ends instead
// of waiting for an event loop that no longer runs.
struct JsonWorkerDecode {
    QFuture<Decoded> future;
    Completion<> decoded;
};

// ---------------------------------------------------------------------------------------

JsonClient::JsonClient(QObject* parent) : JsonClient(kMaxAnswerBytes, kCacheBytes, parent) {}

JsonClient::JsonClient(qsizetype maxAnswerBytes, qsizetype cacheBytes, QObject* parent)
    : QObject(parent),
      m_nam(new QNetworkAccessManager(this)),
      m_maxAnswerBytes(maxAnswerBytes),
      m_maxCacheBytes(cacheBytes) {
    connect(m_nam, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) emit answered();
    });
}

JsonClient::~JsonClient() {
    m_closing = true;
    // Replies die with the manager and would leave their exchanges waiting for good: each one
    // ends now and fails its callers.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& exchange : waiting) exchange->resume();
    // A body on a worker is waited out (a short, bounded work) and its exchange ended.
    const auto decodes = std::exchange(m_decodes, {});
    for (const auto& job : decodes) {
        job->future.waitForFinished();
        job->decoded.complete(Resume::now);
    }
    // Callers still waiting get a failure instead of waiting forever; they see that the
    // client is gone and skip the cache.
    const auto inflight = std::exchange(m_inflight, {});
    for (const auto& pending : inflight)
        pending->outcome.fail(std::make_exception_ptr(ApiException(ApiMessages::noConnection())), Resume::now);
}

QString JsonClient::_scope(const QUrl& address) {
    const QString path = address.path();
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return address.host() + QLatin1Char('/') + (segments.isEmpty() ? QString() : segments.constFirst());
}

qint64 JsonClient::_backoff(int n) {
    const int steps = std::clamp(n - 1, 0, 3);
    return std::min<qint64>(60, 17LL << steps) * 1000;
}

bool JsonClient::_isFresh(const QString& key, qint64 maxAgeMs) const {
    const auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd()) return false;
    const qint64 age = timeSource().nowMs() - it->at;
    return age >= 0 && age < maxAgeMs;
}

bool JsonClient::isCached(const QUrl& address, Duration maxAge) const {
    return _isFresh(address.toString(QUrl::FullyEncoded), maxAge.count());
}

std::optional<JsonClient::Duration> JsonClient::blockedFor(const QUrl& address) {
    const auto it = m_scopes.find(_scope(address));
    if (it == m_scopes.end() || !it->blockedUntil) return std::nullopt;
    const qint64 now = timeSource().nowMs();
    qint64 remaining = *it->blockedUntil - now;
    if (it->lastBackoff && *it->lastBackoff < remaining) {
        it->blockedUntil = now + *it->lastBackoff;
        remaining = *it->lastBackoff;
    }
    if (remaining < 0) return std::nullopt;
    return Duration(remaining);
}

int JsonClient::throttleCount(const QUrl& address) const {
    return m_scopes.value(_scope(address)).throttles;
}

std::optional<JsonClient::Duration> JsonClient::retryAfter(const std::optional<QString>& text,
                                                           const QDateTime& now) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;

    static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\d+$)"));
    if (integer.match(trimmed).hasMatch()) {
        bool ok = false;
        const qlonglong seconds = trimmed.toLongLong(&ok);
        // Too many digits for a number still means "very long" or "long ago".
        if (!ok) return Duration(trimmed.startsWith(QLatin1Char('-')) ? kMinWaitMs : kMaxWaitMs);
        return Duration(std::clamp<qlonglong>(seconds, 1, 3600) * 1000);
    }

    const auto date = parseHttpDate(trimmed, now);
    if (!date) return std::nullopt;
    const qint64 wait = now.msecsTo(*date);
    if (wait < 0) return Duration(kMinWaitMs);
    return Duration(std::min(wait, kMaxWaitMs));
}

bool JsonClient::isQuotaExceeded(int status, const QByteArray& body) {
    if (status != 403) return false;
    const QString text = QString::fromUtf8(body);
    static const QRegularExpression code316(QStringLiteral(R"("messageCode"\s*:\s*316(?!\d))"));
    return text.contains(QLatin1String("Abfragelimit")) || code316.match(text).hasMatch();
}

int JsonClient::cacheSize() const {
    return int(m_cache.size());
}

int JsonClient::inFlight() const {
    return int(m_inflight.size());
}

int JsonClient::workerDecodeCount() {
    return g_workerDecodes.load(std::memory_order_relaxed);
}

int JsonClient::liveExchanges() {
    return g_liveExchanges.load(std::memory_order_relaxed);
}

QCoro::Task<QJsonObject> JsonClient::decodeJson(QByteArray body) {
    Decoded decoded;
    if (body.size() > kInlineDecodeLimit) {
        g_workerDecodes.fetch_add(1, std::memory_order_relaxed);
        // Awaited from a named future: g++ 12 mis-builds temporaries inside a co_await expression.
        QFuture<Decoded> decoding = QtConcurrent::run(decodeOnWorker, body);
        decoded = co_await decoding;
    } else {
        decoded = decodeBytes(body);
        QCoro::Task<> turn = nextTurn();
        co_await std::move(turn);
    }
    if (!decoded.ok) {
        qCDebug(lcHttp) << "decode failed:" << decoded.detail;
        throw ApiException(ApiMessages::unexpectedResponse());
    }
    co_return decoded.object;
}

std::optional<QJsonObject> JsonClient::_fallback(const QString& key) const {
    const auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd()) return std::nullopt;
    if (timeSource().nowMs() - it->at >= kStaleFallback.count()) return std::nullopt;
    return it->json;
}

QCoro::Task<QJsonObject> JsonClient::_decode(QByteArray body) {
    Decoded decoded;
    if (body.size() > kInlineDecodeLimit) {
        QPointer<JsonClient> self(this);
        const auto job = std::make_shared<JsonWorkerDecode>();
        g_workerDecodes.fetch_add(1, std::memory_order_relaxed);
        job->future = QtConcurrent::run(decodeOnWorker, body);
        auto* watcher = new QFutureWatcher<Decoded>(this);
        // Resumed inside the watcher's signal, or at once by the client's destructor.
        connect(watcher, &QFutureWatcherBase::finished, this, [job, watcher] {
            watcher->deleteLater();
            job->decoded.complete(Resume::now);
        });
        watcher->setFuture(job->future);
        m_decodes.append(job);
        co_await job->decoded;
        if (!self || m_closing) throw ApiException(ApiMessages::noConnection());
        m_decodes.removeOne(job);
        decoded = job->future.result();
    } else {
        decoded = decodeBytes(body);
    }
    if (!decoded.ok) {
        qCDebug(lcHttp) << "decode failed:" << decoded.detail;
        throw ApiException(ApiMessages::unexpectedResponse());
    }
    co_return decoded.object;
}

QCoro::Task<QJsonObject> JsonClient::get(QUrl address, bool allowStale, std::optional<Duration> cacheFor,
                                         Duration timeout, bool keep, Read read) {
    // A closing client starts nothing that could outlive it.
    if (m_closing) throw ApiException(ApiMessages::noConnection());
    const QString key = address.toString(QUrl::FullyEncoded);
    const auto caller = std::make_shared<JsonCaller>();
    caller->read = std::move(read);
    // A young answer that this caller cannot read is dropped, and the server asked instead.
    if (cacheFor && _isFresh(key, cacheFor->count())) {
        const QJsonObject json = m_cache.value(key).json;
        if (_readStored(*caller, address, key, json)) co_return json;
    }

    std::exception_ptr failure;
    if (!blockedFor(address)) {
        std::shared_ptr<Pending> pending = m_inflight.value(key);
        if (!pending) {
            pending = std::make_shared<Pending>();
            m_inflight.insert(key, pending);
            pending->keep = keep;
            (void)_run(address, key, timeout, pending);
        }
        pending->keep = pending->keep || keep;
        pending->callers.push_back(caller);
        QPointer<JsonClient> self(this);
        try {
            const QJsonObject json = co_await pending->outcome;
            if (!caller->error) co_return json;
            failure = caller->error;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!allowStale || !self) std::rethrow_exception(failure);
    } else {
        failure = std::make_exception_ptr(RateLimitException(ApiMessages::tooManyRequests()));
        if (!allowStale) std::rethrow_exception(failure);
    }

    if (auto stale = _fallback(key); stale && _readStored(*caller, address, key, *stale)) co_return *stale;
    std::rethrow_exception(failure);
}

bool JsonClient::_readStored(JsonCaller& caller, const QUrl& address, const QString& key, const QJsonObject& json) {
    if (caller.take(json, address)) return true;
    _drop(key);
    return false;
}

QCoro::Task<> JsonClient::_run(QUrl address, QString key, Duration timeout, std::shared_ptr<Pending> pending) {
    const LiveExchange alive;
    QPointer<JsonClient> self(this);
    QJsonObject result;
    std::exception_ptr error;
    try {
        QCoro::Task<Fetched> fetching = _fetch(address, timeout);
        const Fetched fetched = co_await std::move(fetching);
        // Every caller reads the answer now, once; it is kept only when all of them could.
        bool read = true;
        for (const std::shared_ptr<JsonCaller>& caller : pending->callers)
            read = caller->take(fetched.json, address) && read;
        result = fetched.json;
        if (self && pending->keep && read) _store(key, fetched.json, fetched.bytes);
    } catch (const ApiException&) {
        error = std::current_exception();
    } catch (const std::exception& e) {
        qCDebug(lcHttp) << address.path() << "failed:" << e.what();
        error = std::make_exception_ptr(ApiException(ApiMessages::unexpectedResponse()));
    } catch (...) {
        qCDebug(lcHttp) << address.path() << "failed with an unknown error";
        error = std::make_exception_ptr(ApiException(ApiMessages::unexpectedResponse()));
    }
    if (pending->outcome.done()) co_return;  // already failed by the client's destructor
    if (self && m_inflight.value(key) == pending) m_inflight.remove(key);
    // Last: a resumed caller may end the client.
    if (error)
        pending->outcome.fail(error, Resume::now);
    else
        pending->outcome.complete(result, Resume::now);
}

QCoro::Task<JsonClient::Fetched> JsonClient::_fetch(QUrl address, Duration timeout) {
    QPointer<JsonClient> self(this);
    const quint64 seq = ++m_requestSeq;
    const qsizetype limit = m_maxAnswerBytes;

    QNetworkRequest request(address);
    request.setRawHeader("User-Agent", "Kolvane/1.0 (Qt)");
    request.setRawHeader("Accept", "application/json");
    QPointer<QNetworkReply> reply = m_nam->get(request);
    const auto cleanup = qScopeGuard([reply] {
        if (reply) reply->deleteLater();
    });
    QNetworkReply* const raw = reply.data();
    // Without a bound, Qt's network thread reads a flood as fast as it comes and queues it
    // all for this thread, so a refused answer would still be read (and held) long after.
    raw->setReadBufferSize(kReadBufferBytes);
    const auto state = std::make_shared<JsonExchange>();

    // One deadline for the whole exchange, body included.
    Timer* deadline = timeSource().createTimer(raw);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &Timer::timeout, raw, [state] {
        if (state->ended) return;
        state->timedOut = true;
        state->resume();
    });
    deadline->start(timeout.count());

    // The body is taken as it arrives, so that one over the bound is refused long before it
    // is whole: at once when its announced length is too large, else at the byte that
    // crosses the bound (the length may be absent, or be that of a compressed body).
    const auto refuse = [state] {
        state->tooLarge = true;
        state->body = QByteArray();
        state->resume();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, state, limit, refuse] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (!state->ended && length.isValid() && length.toLongLong() > limit) refuse();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, state, limit, refuse] {
        if (state->ended) return;
        state->body += raw->read(limit + 1 - state->body.size());
        if (state->body.size() > limit) refuse();
    });

    if (raw->isFinished())
        state->resume();
    else
        state->finished = QObject::connect(raw, &QNetworkReply::finished, raw, [state] { state->resume(); });
    m_waiting.append(state);
    co_await state->replied;
    if (self) m_waiting.removeOne(state);
    if (!self || !reply || m_closing) throw ApiException(ApiMessages::noConnection());
    deadline->stop();

    const QString path = address.path();
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (state->timedOut) {
        qCDebug(lcHttp) << path << "timed out after" << timeout.count() << "ms";
        throw ApiException(ApiMessages::timedOut());
    }
    if (!state->tooLarge) {
        state->body += reply->read(limit + 1 - state->body.size());
        if (state->body.size() > limit) state->tooLarge = true;
    }
    state->ended = true;
    if (state->tooLarge) {
        qCDebug(lcHttp) << path << "refused an answer of more than" << limit << "bytes";
        throw ApiException(ApiMessages::unexpectedResponse());
    }
    // The server closed the connection within an answer whose status line had arrived: the
    // answer is cut short, which its status judges (no transport failure).
    const bool cutShort = statusAttr.isValid() && error == QNetworkReply::RemoteHostClosedError;
    // Errors below the content range (and protocol breakdowns) are transport failures even
    // when a status line arrived.
    const bool transport = !statusAttr.isValid() ||
                           (!cutShort && error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
                           error == QNetworkReply::ProtocolFailure ||
                           error == QNetworkReply::ProtocolUnknownError ||
                           error == QNetworkReply::ProtocolInvalidOperationError;
    if (transport) {
        // Qt's error text names the whole address; the query may hold coordinates.
        const QString detail = reply->errorString()
                                   .replace(address.toString(), path)
                                   .replace(address.toString(QUrl::FullyEncoded), path);
        qCDebug(lcHttp) << path << "transport failure:" << error << detail;
        throw ApiException(ApiMessages::noConnection());
    }

    const int status = statusAttr.toInt();
    const QByteArray body = std::exchange(state->body, QByteArray());
    const bool stale = seq <= m_scopes.value(_scope(address)).throttleSeq;

    if (status == 429 || status == 503 || isQuotaExceeded(status, body)) {
        qCDebug(lcHttp) << path << "throttled with" << status << (stale ? "(stale)" : "");
        _recordThrottle(address, stale, reply->rawHeader("Retry-After"));
        throw RateLimitException(ApiMessages::tooManyRequests());
    }
    if (status != 200) {
        qCDebug(lcHttp) << path << "answered" << status;
        throw ApiException(ApiMessages::serverError(status));
    }
    if (!stale) {
        auto it = m_scopes.find(_scope(address));
        if (it != m_scopes.end()) {
            it->failures = 0;
            it->blockedUntil.reset();
            it->lastBackoff.reset();
        }
    }
    if (cutShort) {
        qCDebug(lcHttp) << path << "answer cut short after" << body.size() << "bytes";
        throw ApiException(ApiMessages::unexpectedResponse());
    }

    QCoro::Task<QJsonObject> decoding = _decode(body);
    const QJsonObject json = co_await std::move(decoding);
    if (!self) throw ApiException(ApiMessages::noConnection());
    co_return Fetched{json, body.size()};
}

void JsonClient::_recordThrottle(const QUrl& address, bool stale, const QByteArray& retryAfterHeader) {
    if (stale) {
        blockedFor(address);
        return;
    }
    ScopeState& state = m_scopes[_scope(address)];
    const QDateTime now = timeSource().now();
    state.failures += 1;
    const std::optional<QString> header =
        retryAfterHeader.isNull() ? std::nullopt : std::optional(QString::fromLatin1(retryAfterHeader));
    const auto wait = retryAfter(header, now);
    const qint64 waitMs = wait ? wait->count() : _backoff(state.failures);
    state.blockedUntil = now.toMSecsSinceEpoch() + waitMs;
    state.lastBackoff = waitMs;
    state.throttles += 1;
    state.throttleSeq = m_requestSeq;
}

void JsonClient::_drop(const QString& key) {
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd()) {
        m_cacheBytes -= it->bytes;
        m_cache.erase(it);
        m_cacheOrder.removeOne(key);
    }
}

void JsonClient::_store(const QString& key, const QJsonObject& json, qsizetype bytes) {
    _drop(key);
    m_cache.insert(key, {timeSource().nowMs(), json, bytes});
    m_cacheOrder.append(key);
    m_cacheBytes += bytes;
    // The oldest answers go until both bounds hold; the newest one always stays.
    while (m_cacheOrder.size() > 1 && (m_cacheOrder.size() > kCacheCapacity || m_cacheBytes > m_maxCacheBytes))
        m_cacheBytes -= m_cache.take(m_cacheOrder.takeFirst()).bytes;
}

// ---------------------------------------------------------------------------------------

namespace {

// The member `key` of an object that has it (a list the operator wraps), else `value` itself.
QJsonValue unwrapped(const QJsonValue& value, const QString& key) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.contains(key)) return object.value(key);
    }
    return value;
}

// The objects of a list as asList reads them. With a key, an element holding it stands for the
// objects of that member: some answers wrap each item ([{"trip": {…}}, {"trip": {…}}]) instead of
// the whole list.
QList<QJsonObject> objectsOf(const QJsonValue& value, const QString* key) {
    QList<QJsonObject> out;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        out.reserve(array.size());
        for (const QJsonValue& element : array) {
            if (!element.isObject()) continue;
            QJsonObject object = element.toObject();
            if (key) {
                if (const auto it = object.constFind(*key); it != object.constEnd()) {
                    out.append(objectsOf(it.value(), nullptr));
                    continue;
                }
            }
            out.append(std::move(object));
        }
    } else if (value.isObject()) {
        out.append(value.toObject());
    }
    return out;
}

void requireList(const QJsonValue& value) {
    if (!value.isArray() && !value.isObject() && !value.isUndefined() && !value.isNull()) throw unexpectedResponse();
}

// Elements listed, yet no object read from them: the wrong shape for a list of items.
void requireItems(const QJsonValue& value, const QList<QJsonObject>& items) {
    if (items.isEmpty() && value.isArray() && !value.toArray().isEmpty()) throw unexpectedResponse();
}

}  // namespace

QList<QJsonObject> asList(const QJsonValue& value) { return objectsOf(value, nullptr); }

QList<QJsonObject> asList(const QJsonValue& value, const QString& key) { return objectsOf(unwrapped(value, key), &key); }

QList<QJsonObject> listOf(const QJsonValue& value) {
    requireList(value);
    return asList(value);
}

QList<QJsonObject> listOf(const QJsonValue& value, const QString& key) {
    const QJsonValue list = unwrapped(value, key);
    requireList(list);
    return objectsOf(list, &key);
}

QList<QJsonObject> itemsOf(const QJsonValue& value) {
    QList<QJsonObject> items = listOf(value);
    requireItems(value, items);
    return items;
}

QList<QJsonObject> itemsOf(const QJsonValue& value, const QString& key) {
    const QJsonValue list = unwrapped(value, key);
    requireList(list);
    QList<QJsonObject> items = objectsOf(list, &key);
    requireItems(list, items);
    return items;
}

