#pragma once
// The one HTTP gateway to the operator's interfaces: GET requests answering with a JSON
// object, a bounded answer cache, shared in-flight requests, per-scope throttling with
// back-off, and failures turned into localised ApiExceptions.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "api/api_exception.h"
#include "app_export.h"

class QNetworkAccessManager;
class JsonPendingRequest;
struct JsonCaller;
struct JsonExchange;
struct JsonWorkerDecode;

// The texts of network failures, in the current language.
namespace ApiMessages {
KOLVANE_APP_EXPORT QString timedOut();
KOLVANE_APP_EXPORT QString noConnection();
KOLVANE_APP_EXPORT QString serverError(int status);
KOLVANE_APP_EXPORT QString unexpectedResponse();
KOLVANE_APP_EXPORT QString tooManyRequests();
}  // namespace ApiMessages

class KOLVANE_APP_EXPORT JsonClient : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;

    static constexpr int kCacheCapacity = 300;
    static constexpr Duration kStaleFallback = std::chrono::seconds(600);
    static constexpr Duration kDefaultTimeout = std::chrono::seconds(15);
    // Bodies longer than this are decoded on a worker thread.
    static constexpr qsizetype kInlineDecodeLimit = 32767;
    // The largest body one answer may have: generous for every real answer (a 60-station
    // monitor is about 225 KB, a trip answer about 600 KB). A larger one is refused as it
    // arrives, never held whole.
    static constexpr qsizetype kMaxAnswerBytes = 4 * 1024 * 1024;
    // The cache holds answers whose bodies come to at most this many bytes in all.
    static constexpr qsizetype kCacheBytes = 16 * 1024 * 1024;
    // How far the network thread may read ahead of this one within an answer.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    // Reads an answer for its caller: a fresh one before it is stored, a stored one (fresh or
    // stale) before it is handed out. It throws (a ReadError, or an ApiException of its own)
    // when it cannot read it; the caller then gets that failure (a ReadError as an unexpected
    // response), a fresh answer is not stored and a stored one is dropped, so that a retry asks
    // the server and the last answer that was read stays the stale fallback.
    using Read = std::function<void(const QJsonObject& answer)>;

    explicit JsonClient(QObject* parent = nullptr);
    // Other bounds for one body and for the cache's bodies (tests).
    JsonClient(qsizetype maxAnswerBytes, qsizetype cacheBytes, QObject* parent = nullptr);
    // Exchanges still on their way end here: their callers fail, nothing is left waiting.
    ~JsonClient() override;

    // Throws ApiException (RateLimitException when throttled). Without `keep` the answer is
    // not stored in the cache (for answers nobody reads back from it); a stored answer of the
    // same address stays as it was. Every caller's `read` runs on the answer it is handed;
    // callers that share one exchange each read it, and it is stored only when all of them could.
    QCoro::Task<QJsonObject> get(QUrl address, bool allowStale = true,
                                 std::optional<Duration> cacheFor = std::nullopt,
                                 Duration timeout = kDefaultTimeout, bool keep = true, Read read = {});

    // The cache holds an answer for `address` whose age is in [0, maxAge).
    bool isCached(const QUrl& address, Duration maxAge) const;
    // The remaining block of the address's scope, or none. May shorten a block to its
    // own back-off (e.g. after the clock was set back).
    std::optional<Duration> blockedFor(const QUrl& address);
    // Throttle answers ever recorded for the address's scope.
    int throttleCount(const QUrl& address) const;
    // Answers held in the cache, and the bytes of their bodies.
    int cacheSize() const;
    qsizetype cacheBytes() const { return m_cacheBytes; }
    // Requests on their way (for tests and diagnostics).
    int inFlight() const;

    // A "Retry-After" value (integer seconds or an HTTP date) as a wait, clamped to
    // 1 s … 3600 s; none when absent or unreadable.
    static std::optional<Duration> retryAfter(const std::optional<QString>& text, const QDateTime& now);
    // A 403 that is really the operator's request quota.
    static bool isQuotaExceeded(int status, const QByteArray& body);
    // UTF-8 (malformed sequences replaced) JSON whose top level is an object; long bodies
    // are decoded on a worker. Throws ApiException with the unexpected-response text.
    static QCoro::Task<QJsonObject> decodeJson(QByteArray body);
    // How many bodies were handed to a worker thread so far (for tests and diagnostics).
    static int workerDecodeCount();
    // Exchanges of all clients whose coroutines have not ended yet (for tests and diagnostics).
    static int liveExchanges();

signals:
    // A server answered with a status, whatever the answer was: requests get through.
    void answered();

private:
    using Pending = JsonPendingRequest;
    struct CacheEntry {
        qint64 at = 0;
        QJsonObject json;
        qsizetype bytes = 0;  // of the body it was decoded from
    };
    struct Fetched {
        QJsonObject json;
        qsizetype bytes = 0;
    };
    struct ScopeState {
        std::optional<qint64> blockedUntil;  // ms since epoch
        std::optional<qint64> lastBackoff;   // ms
        int failures = 0;
        int throttles = 0;
        quint64 throttleSeq = 0;
    };

    static QString _scope(const QUrl& address);
    static qint64 _backoff(int n);
    QCoro::Task<> _run(QUrl address, QString key, Duration timeout, std::shared_ptr<Pending> pending);
    QCoro::Task<Fetched> _fetch(QUrl address, Duration timeout);
    // Decodes a body as decodeJson does, long ones on a worker that the client can wait out.
    QCoro::Task<QJsonObject> _decode(QByteArray body);
    void _recordThrottle(const QUrl& address, bool stale, const QByteArray& retryAfterHeader);
    void _store(const QString& key, const QJsonObject& json, qsizetype bytes);
    void _drop(const QString& key);
    // Runs the caller's reader on a stored answer; one it cannot read is dropped.
    bool _readStored(JsonCaller& caller, const QUrl& address, const QString& key, const QJsonObject& json);
    std::optional<QJsonObject> _fallback(const QString& key) const;
    bool _isFresh(const QString& key, qint64 maxAgeMs) const;

    QNetworkAccessManager* m_nam;
    qsizetype m_maxAnswerBytes = kMaxAnswerBytes;
    qsizetype m_maxCacheBytes = kCacheBytes;
    QHash<QString, CacheEntry> m_cache;
    QList<QString> m_cacheOrder;  // oldest first
    qsizetype m_cacheBytes = 0;
    QHash<QString, std::shared_ptr<Pending>> m_inflight;
    QList<std::shared_ptr<JsonExchange>> m_waiting;  // for their replies
    QList<std::shared_ptr<JsonWorkerDecode>> m_decodes;
    QHash<QString, ScopeState> m_scopes;
    quint64 m_requestSeq = 0;
    bool m_closing = false;
};

// The objects of a JSON value read as a list: none → empty; a list → its object
// elements; an object → a one-element list; anything else → empty.
KOLVANE_APP_EXPORT QList<QJsonObject> asList(const QJsonValue& value);
// As above, with the key of a list the operator wraps: an object holding `key` gives the list
// of that member, and a list element holding `key` stands for the objects of its member
// ([{"trip": {…}}, {"trip": {…}}] reads as the two trips).
KOLVANE_APP_EXPORT QList<QJsonObject> asList(const QJsonValue& value, const QString& key);
// As asList, for a member that must be a list: missing or null → empty, but a value that can
// be no list (a text, a number, a boolean) is an answer of the wrong shape and throws
// unexpectedResponse().
KOLVANE_APP_EXPORT QList<QJsonObject> listOf(const QJsonValue& value);
KOLVANE_APP_EXPORT QList<QJsonObject> listOf(const QJsonValue& value, const QString& key);
// As listOf, for the list of an answer's items: one that has elements but no object among them
// is the wrong shape too.
KOLVANE_APP_EXPORT QList<QJsonObject> itemsOf(const QJsonValue& value);
KOLVANE_APP_EXPORT QList<QJsonObject> itemsOf(const QJsonValue& value, const QString& key);
