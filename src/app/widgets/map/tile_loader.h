#pragma once
// Loads base-map tiles for every map of the application: one network manager with a
// bounded disk cache, a bounded memory cache of tile bodies, decoding and colour filtering
// on a worker thread, at most six requests at a time, retries with back-off.
// A body is bounded while it streams and its picture by its header before it is decoded.
// Once a request gets through again after failures, the maps are told to ask again.
// Tile addresses are never logged: they tell where the user looks.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <functional>

#include "app_export.h"
#include "widgets/map/color_matrix.h"
#include "widgets/map/web_mercator.h"

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;
class Timer;

class KOLVANE_APP_EXPORT TileLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxInFlight = 6;
    static constexpr int kMaxNativeZoom = 19;
    static constexpr qint64 kTimeoutMs = 15000;
    static constexpr int kMaxRetries = 4;
    // A tile the server refused (404, a body that is no tile) is not asked again this long.
    static constexpr qint64 kFailureMemoryMs = 60 * 1000;
    // A tile that failed for want of a server, or for its trouble, is asked again after this
    // short wait.
    static constexpr qint64 kRetryWaitMs = 5 * 1000;
    // Far above any real tile: a 256 px tile is some 10–40 KB, a 512 px one a few 100 KB.
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
    // How far the network thread may read ahead of this one within a tile's answer.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    // The sides a tile may have.
    static bool isTileSize(const QSize& size);
    // Pictures decoded so far, over all loaders (tests and diagnostics).
    static int decodedCount();

    // A tile ready to draw (the layer's matrix applied), or `failed` when it could not be had.
    using Done = std::function<void(const TileId& tile, const QImage& image, bool failed)>;

    // `urlTemplate` with {z}, {y} and {x}; a refused template loads nothing.
    // `cacheDir` holds the disk cache.
    TileLoader(const QString& urlTemplate, const QString& cacheDir, QObject* parent = nullptr);
    ~TileLoader() override;

    // The loader every map uses: the template from the host settings, the cache under the
    // application's cache folder. Made on first use; it lives until endShared().
    static TileLoader* shared();
    // Ends the loader that shared() made, its requests aborted (the application, as it goes:
    // no event loop runs after that to end them). One given to setShared() stays its owner's.
    static void endShared();
    // Tests replace the shared loader (nullptr restores a fresh default on next use).
    static void setShared(TileLoader* loader);
    // The shared loader if one is made, without making one (tests and diagnostics).
    static TileLoader* sharedIfMade();

    bool isUsable() const { return !m_template.isEmpty(); }

    // Asks for `tile` on behalf of `client`; `done` runs once on the UI thread unless the
    // client is gone or cancels first. Asking again for a tile already asked for by the
    // same client replaces the earlier wish.
    void request(QObject* client, const TileId& tile, const ColorMatrix& matrix, Done done);
    // Drops the client's wish; a request nobody wants any more is aborted.
    void cancel(QObject* client, const TileId& tile);
    void cancelAll(QObject* client);

    int inFlight() const { return int(m_replies.size()); }
    int queued() const { return int(m_queue.size()); }
    // Whether a tile is on its way: asked for, waiting for a slot or being decoded (a retry
    // waiting out its back-off is not).
    bool busy() const { return !m_replies.isEmpty() || !m_queue.isEmpty() || !m_decoding.isEmpty(); }
    // Whether `tile` failed lately and is not asked for again yet.
    bool isFailed(const TileId& tile) const;

    void setMemoryCacheBytes(int bytes);
    int memoryCacheBytes() const { return int(m_memory.totalCost()); }

    // Another request of the application got an answer: the network carries again.
    void networkAnswered();
    // The same for the shared loader, when there is one.
    static void noteNetworkAnswer();

signals:
    // Requests get through again after failures: tiles that failed are worth asking again.
    void recovered();
    // Another request got through while tiles fail: one of them is worth a try.
    void probeWanted();

private:
    struct Waiter {
        quint64 id;
        QPointer<QObject> client;
        ColorMatrix matrix;
        Done done;
    };
    struct Failure {
        int attempts = 0;
        qint64 retryAtMs = 0;  // when a retry is due, or when a final failure is forgotten
        bool final = false;
        bool unreachable = false;  // the last try found no server (time-out, no connection)
    };
    enum class Source { Memory, Disk, Network };

    QUrl urlFor(const TileId& tile) const;
    void pump();
    void start(const TileId& tile);
    void onFinished(const TileId& tile, QNetworkReply* reply, bool timedOut);
    void scheduleRetry(const TileId& tile, qint64 delayMs);
    // `passing`: trouble that may pass (no server, server trouble, rate limits), asked again
    // after a short wait; otherwise the server refused the tile.
    void fail(const TileId& tile, bool passing);
    void recover();
    // `afresh`: with their tries counted anew.
    void retryUnreachableNow(bool afresh);
    void refuseOversized(const TileId& tile, QNetworkReply* reply);
    void decode(const TileId& tile, const QByteArray& body, Source source);
    void onDecoded(const TileId& tile, const QByteArray& body, Source source, bool ok,
                   const QList<quint64>& ids, const QList<QImage>& images);
    bool tryCached(const TileId& tile);
    void storeOnDisk(const TileId& tile, const QByteArray& body);
    void dropUnwanted(const TileId& tile);

    QString m_template;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkDiskCache* m_disk = nullptr;
    QCache<TileId, QByteArray> m_memory;
    QHash<TileId, QList<Waiter>> m_waiters;
    QList<TileId> m_queue;                     // waiting for a free slot, oldest first
    QHash<TileId, QNetworkReply*> m_replies;   // in flight
    QHash<TileId, QByteArray> m_bodies;        // what came of each so far
    QHash<TileId, Timer*> m_timeouts;
    QHash<TileId, Timer*> m_retries;           // back-off waits
    QHash<TileId, int> m_decoding;             // decode jobs running per tile
    QHash<TileId, Failure> m_failures;
    quint64 m_nextWaiter = 1;
    bool m_trouble = false;  // a request found no server since the last success
    QThreadPool m_pool;  // last: waits for running decodes before the rest goes
};
