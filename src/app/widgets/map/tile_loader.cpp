/*
 * Serves map tile images to requesters: request() lines a client up as a waiter on a tile, and the
 * body comes from memory, the disk cache or a bounded network queue, tried in that order. Both
 * caches keep encoded bodies, so even a hit goes through decode(), which decodes and
 * colour-filters on a small thread pool, and onDecoded(), which stores the body and calls the
 * waiters. Failed transfers wait in a back-off timer or end as a remembered final failure. The
 * per-tile maps for waiters, replies, queue, retries and running decodes must agree, since
 * request() reads them to avoid fetching a tile twice. A flag for network trouble lets unreachable
 * tiles be asked for again once an answer arrives.
 */
#include "widgets/map/tile_loader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>

#include "utils/hosts.h"
#include "utils/time_source.h"

namespace {

// Turns null by itself when the loader is destroyed, so shared() then makes a new one instead of
// returning a dangling pointer.
QPointer<TileLoader> g_shared;
bool g_sharedMade = false;  // by shared(), which owns it then
// Atomic because the pool may run two decodes at once while another thread reads the count.
std::atomic<int> g_decoded{0};

// On success images holds one entry per requested matrix, in the same order; on failure it is
// empty.
struct Decoded {
    bool ok = false;
    QList<QImage> images;
};

// Runs on a pool thread, so it touches only its arguments and the atomic counter. The body is
// decoded once for all matrices. An empty matrix list still tells whether the body is a valid
// tile, which is enough to cache it after its clients have left.
Decoded decodeAndFilter(const QByteArray& body, const QList<ColorMatrix>& matrices) {
    Decoded out;
    QBuffer buffer;
    buffer.setData(body);
    if (!buffer.open(QIODevice::ReadOnly)) return out;
    QImageReader reader(&buffer);
    // The header says what decoding would cost: anything but a tile is refused unread.
    if (!TileLoader::isTileSize(reader.size())) return out;
    ++g_decoded;
    const QImage image = reader.read();
    // The size is checked again on the decoded image, since the header is only a claim.
    if (image.isNull() || !TileLoader::isTileSize(image.size())) return out;
    out.ok = true;
    for (const ColorMatrix& m : matrices) out.images.append(m.isIdentity() ? image : m.apply(image));
    return out;
}

// Seconds or an HTTP date; nothing usable gives -1.
qint64 retryAfterMs(const QByteArray& value, qint64 nowMs) {
    const QByteArray v = value.trimmed();
    if (v.isEmpty()) return -1;
    bool ok = false;
    const qint64 seconds = v.toLongLong(&ok);
    // "120" gives 120000 ms; a negative number counts as unusable and gives -1.
    if (ok) return seconds >= 0 ? seconds * 1000 : -1;
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(v), Qt::RFC2822Date);
    if (!at.isValid()) return -1;
    // A date already past gives 0, meaning at once, which the caller keeps apart from -1.
    return std::max<qint64>(0, at.toMSecsSinceEpoch() - nowMs);
}

}  // namespace

TileLoader::TileLoader(const QString& urlTemplate, const QString& cacheDir, QObject* parent)
    : QObject(parent), m_template(Hosts::checkedTileTemplate(urlTemplate)) {
    m_network = new QNetworkAccessManager(this);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // With no directory, or one that cannot be made, m_disk stays null and the disk steps are
    // skipped.
    if (!cacheDir.isEmpty() && QDir().mkpath(cacheDir)) {
        // The cache is not handed to m_network; tryCached() and storeOnDisk() work on it directly,
        // so nothing is stored before it has decoded.
        m_disk = new QNetworkDiskCache(this);
        m_disk->setCacheDirectory(cacheDir);
        m_disk->setMaximumCacheSize(qint64(150) * 1024 * 1024);
    }
    // Cost is counted in bytes of encoded body, as onDecoded() inserts them: 24 MiB in all.
    m_memory.setMaxCost(24 * 1024 * 1024);
    m_pool.setMaxThreadCount(2);
}

TileLoader::~TileLoader() {
    // Deleting a reply cancels it; an aborted one is failed once more by Qt 6.4 when its
    // connection fails just after, which it logs as an internal problem.
    for (QNetworkReply* reply : std::as_const(m_replies)) {
        // Disconnected first, so that the abort caused by the delete cannot call onFinished() on a
        // loader being destroyed.
        reply->disconnect(this);
        delete reply;
    }
    // Decodes still on the pool end here. Their watchers are children of this object and go with
    // it, so no result is delivered.
    m_pool.waitForDone();
}

TileLoader* TileLoader::shared() {
    if (!g_shared) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // The application object is the parent, so the loader goes with it at the latest, unless
        // endShared() deletes it earlier.
        g_shared = new TileLoader(Hosts::tileTemplate(), dir.isEmpty() ? QString() : dir + QStringLiteral("/tiles"),
                                  QCoreApplication::instance());
        g_sharedMade = true;
    }
    return g_shared;
}

// Deletes only a loader that shared() made; one given through setShared() stays with its owner.
void TileLoader::endShared() {
    if (!g_sharedMade) return;
    g_sharedMade = false;
    delete g_shared.data();
}

void TileLoader::setShared(TileLoader* loader) {
    g_shared = loader;
    g_sharedMade = false;
}

// Unlike shared(), this creates nothing and may return null.
TileLoader* TileLoader::sharedIfMade() { return g_shared; }

// Lowering the limit evicts bodies at once; a negative value counts as 0, which keeps no body.
void TileLoader::setMemoryCacheBytes(int bytes) { m_memory.setMaxCost(std::max(0, bytes)); }

int TileLoader::decodedCount() { return g_decoded.load(); }

bool TileLoader::isTileSize(const QSize& size) {
    return size.width() == size.height() && (size.width() == 256 || size.width() == 512);
}

void TileLoader::noteNetworkAnswer() {
    if (g_shared) g_shared->networkAnswered();
}

void TileLoader::networkAnswered() {
    if (!m_trouble) return;
    // Tiles that found no server may find it now: those waiting out a back-off try now, and
    // the maps are asked for one of those that gave up.
    for (auto it = m_failures.begin(); it != m_failures.end();)
        it = it->final && it->unreachable ? m_failures.erase(it) : std::next(it);
    // Passing false keeps the attempt counts, because an answer from elsewhere does not prove that
    // the tile server is back. For the same reason m_trouble stays set until recover().
    retryUnreachableNow(false);
    emit probeWanted();
}

// Called when the tile server itself has answered. The waiters of final failures were already
// answered and dropped by fail(), so those tiles are not queued here; forgetting them lets a new
// request through, and recovered() tells clients that it is worth asking.
void TileLoader::recover() {
    m_trouble = false;
    for (auto it = m_failures.begin(); it != m_failures.end();)
        it = it->final && it->unreachable ? m_failures.erase(it) : std::next(it);
    retryUnreachableNow(true);
    emit recovered();
}

// Tiles that found no server and wait out their back-off go now; a wait the server asked for
// (rate limits, its own trouble) stays.
void TileLoader::retryUnreachableNow(bool afresh) {
    // A copy of the keys, because the loop removes entries from m_retries.
    const QList<TileId> waiting = m_retries.keys();
    for (const TileId& tile : waiting) {
        if (!m_failures.value(tile).unreachable) continue;
        Timer* timer = m_retries.take(tile);
        timer->stop();
        timer->deleteLater();
        // Starting afresh gives the tile its full number of attempts again.
        if (afresh) m_failures.remove(tile);
        if (m_waiters.contains(tile) && !m_queue.contains(tile)) m_queue.append(tile);
    }
    pump();
}

QUrl TileLoader::urlFor(const TileId& tile) const {
    QString url = m_template;
    url.replace(QLatin1String("{z}"), QString::number(tile.z))
        .replace(QLatin1String("{y}"), QString::number(tile.y))
        .replace(QLatin1String("{x}"), QString::number(tile.x));
    return QUrl(url);
}

// Also true for a tile in back-off or being retried, whose failure is not final yet. A final
// failure stops counting once its time is up, even while its entry is still in the map.
bool TileLoader::isFailed(const TileId& tile) const {
    const auto it = m_failures.constFind(tile);
    return it != m_failures.cend() && (!it->final || timeSource().nowMs() < it->retryAtMs);
}

// The callback is never run from inside this call: refusals are queued, and decoded images arrive
// through the event loop. Its last argument is true on failure.
void TileLoader::request(QObject* client, const TileId& tile, const ColorMatrix& matrix, Done done) {
    if (!client || !done) return;
    // Tiles per side at this zoom: zoom 3 gives 8, so x and y run from 0 to 7. The clamp keeps the
    // shift defined for a zoom that the next test refuses anyway.
    const int n = 1 << std::clamp(tile.z, 0, 30);
    const bool valid = isUsable() && tile.z >= 0 && tile.z <= kMaxNativeZoom && tile.x >= 0 && tile.x < n &&
                       tile.y >= 0 && tile.y < n;
    auto failSoon = [client = QPointer<QObject>(client), tile, done] {
        QMetaObject::invokeMethod(
            client.data(), [client, tile, done] { if (client) done(tile, {}, true); }, Qt::QueuedConnection);
    };
    if (!valid) {
        failSoon();
        return;
    }
    QList<Waiter>& waiters = m_waiters[tile];
    // A client has one wish per tile: a new request replaces its older one, whose callback is then
    // not run.
    waiters.removeIf([client](const Waiter& w) { return !w.client || w.client == client; });
    if (auto it = m_failures.find(tile); it != m_failures.end() && it->final) {
        if (timeSource().nowMs() < it->retryAtMs) {
            // The lookup above may have created an empty list. It must go, since an entry in
            // m_waiters is read elsewhere as somebody waiting.
            if (waiters.isEmpty()) m_waiters.remove(tile);
            failSoon();
            return;
        }
        // The wait is over, so the tile starts again with no attempts counted.
        m_failures.erase(it);
    }
    // The id ties a decoded image to this very wish, even if the client asks again with another
    // matrix meanwhile.
    waiters.append({m_nextWaiter++, client, matrix, std::move(done)});

    if (m_decoding.value(tile) > 0 || m_replies.contains(tile) || m_queue.contains(tile) || m_retries.contains(tile))
        return;  // on its way; the new wish is served when it arrives
    if (const QByteArray* body = m_memory.object(tile)) {
        decode(tile, *body, Source::Memory);
        return;
    }
    if (tryCached(tile)) return;
    m_queue.append(tile);
    pump();
}

void TileLoader::cancel(QObject* client, const TileId& tile) {
    auto it = m_waiters.find(tile);
    if (it == m_waiters.end()) return;
    it->removeIf([client](const Waiter& w) { return !w.client || w.client == client; });
    dropUnwanted(tile);
}

void TileLoader::cancelAll(QObject* client) {
    // A copy of the keys, because cancel() may erase entries.
    const QList<TileId> tiles = m_waiters.keys();
    for (const TileId& tile : tiles) cancel(client, tile);
}

// Gives up the tile's transfer, queue place and retry once no living client waits. A decode
// already running is left to finish, and its body is still cached.
void TileLoader::dropUnwanted(const TileId& tile) {
    auto it = m_waiters.find(tile);
    if (it != m_waiters.end()) {
        it->removeIf([](const Waiter& w) { return !w.client; });
        if (!it->isEmpty()) return;
        m_waiters.erase(it);
    }
    if (QNetworkReply* reply = m_replies.take(tile)) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    m_bodies.remove(tile);
    if (Timer* timer = m_timeouts.take(tile)) timer->deleteLater();
    m_queue.removeAll(tile);
    if (Timer* timer = m_retries.take(tile)) {
        timer->stop();
        timer->deleteLater();
        m_failures.remove(tile);  // nobody waits for the retry; start afresh next time
    }
    // Dropping a reply may have freed a slot for a queued tile.
    pump();
}

// Keeps at most kMaxInFlight replies open, oldest request first. Code that queues a tile or
// removes a reply must call this afterwards, or the queue stalls.
void TileLoader::pump() {
    while (m_replies.size() < kMaxInFlight && !m_queue.isEmpty()) start(m_queue.takeFirst());
}

void TileLoader::start(const TileId& tile) {
    QNetworkRequest request(urlFor(tile));
    request.setRawHeader("User-Agent", Hosts::tileUserAgent());
    // The disk cache is ours to fill: only answers that decode go in.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = m_network->get(request);
    // Without a bound, Qt's network thread reads a flood as fast as it comes and queues it
    // all for this thread: a refused answer would be read (and held) long after.
    reply->setReadBufferSize(kReadBufferBytes);
    m_replies.insert(tile, reply);
    m_bodies.insert(tile, QByteArray());
    Timer* timeout = timeSource().createTimer(this);
    m_timeouts.insert(tile, timeout);
    connect(timeout, &Timer::timeout, this, [this, tile, reply] { onFinished(tile, reply, true); });
    connect(reply, &QNetworkReply::finished, this, [this, tile, reply] { onFinished(tile, reply, false); });
    // A body too long for any tile is refused as it streams: by its announced length, else
    // once that much has come.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, tile, reply] {
        bool ok = false;
        // Without an announced length ok is false, and the running count below decides.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && length > kMaxBodyBytes) refuseOversized(tile, reply);
    });
    // The body is taken as it comes, which lets the network thread read on.
    connect(reply, &QNetworkReply::readyRead, this, [this, tile, reply] {
        // Ignores a reply that is no longer the current one for its tile.
        if (m_replies.value(tile) != reply) return;
        QByteArray& body = m_bodies[tile];
        body += reply->readAll();  // at most the read-ahead
        if (body.size() > kMaxBodyBytes) refuseOversized(tile, reply);
    });
    // Started once and not restarted by arriving data, so it bounds the whole transfer rather than
    // a pause in it.
    timeout->start(kTimeoutMs);
}

void TileLoader::refuseOversized(const TileId& tile, QNetworkReply* reply) {
    if (m_replies.value(tile) != reply) return;
    // The tile's entries go before fail() runs callbacks, so that these find no trace of the dead
    // reply.
    m_replies.remove(tile);
    m_bodies.remove(tile);
    if (Timer* timer = m_timeouts.take(tile)) timer->deleteLater();
    reply->disconnect(this);
    reply->deleteLater();
    // The server answered: what it sends is no tile, and asking again brings the same.
    if (m_trouble) recover();
    fail(tile, false);
    pump();
}

void TileLoader::onFinished(const TileId& tile, QNetworkReply* reply, bool timedOut) {
    // Time-out and finish both lead here; the first removes the entry, and the other is ignored.
    if (m_replies.value(tile) != reply) return;
    m_replies.remove(tile);
    QByteArray body = m_bodies.take(tile);
    if (Timer* timer = m_timeouts.take(tile)) timer->deleteLater();
    reply->disconnect(this);
    // Deletion waits for the event loop, so the reply's status, headers and remaining data can
    // still be read below.
    reply->deleteLater();

    const int status = timedOut ? 0 : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Clients may be destroyed without cancelling, so a list of waiters alone does not prove that
    // someone still wants the tile.
    const bool wanted = [&] {
        auto it = m_waiters.find(tile);
        return it != m_waiters.end() && std::any_of(it->begin(), it->end(), [](const Waiter& w) { return bool(w.client); });
    }();
    if (!wanted) {
        dropUnwanted(tile);
        return;
    }
    if (!timedOut && status == 200 && reply->error() == QNetworkReply::NoError) {
        body += reply->readAll();
        if (body.size() > kMaxBodyBytes) {  // the last piece crossed the bound
            if (m_trouble) recover();
            fail(tile, false);
            pump();
            return;
        }
        // Requests get through again: what failed for want of a server is asked again.
        if (m_trouble) recover();
        decode(tile, body, Source::Network);
        pump();
        return;
    }
    // Time-outs, broken connections, bodies cut short, server trouble and rate limits are
    // worth another try.
    const bool retryable = timedOut || status == 0 || status == 200 || status >= 500 || status == 429;
    // No HTTP status means that no server was reached; a time-out counts the same, even if headers
    // had come.
    const bool unreachable = timedOut || status == 0;
    if (unreachable) m_trouble = true;
    Failure& failure = m_failures[tile];
    ++failure.attempts;
    failure.unreachable = unreachable;
    // A 404 ends at the first answer, while a passing failure ends only after kMaxRetries further
    // attempts.
    if (!retryable || failure.attempts > kMaxRetries) {
        fail(tile, retryable);
    } else {
        // Doubles with each failure: 1 s, 2 s, 4 s and so on, held at 64 s from the seventh on.
        qint64 delay = 1000LL << std::min(failure.attempts - 1, 6);
        if (status == 429 || status == 503) {
            const qint64 asked = retryAfterMs(reply->rawHeader("Retry-After"), timeSource().nowMs());
            // The server's wish replaces the back-off, up to five minutes: 3600 seconds becomes
            // 300000 ms. With -1 the back-off stands.
            if (asked >= 0) delay = std::clamp<qint64>(asked, 0, 5 * 60 * 1000);
        }
        scheduleRetry(tile, delay);
    }
    pump();
}

void TileLoader::scheduleRetry(const TileId& tile, qint64 delayMs) {
    m_failures[tile].retryAtMs = timeSource().nowMs() + delayMs;
    Timer* timer = timeSource().createTimer(this);
    // While the tile is listed here, request() only adds waiters and does not go round the wait.
    m_retries.insert(tile, timer);
    connect(timer, &Timer::timeout, this, [this, tile, timer] {
        if (m_retries.value(tile) != timer) return;
        m_retries.remove(tile);
        timer->deleteLater();
        if (!m_waiters.contains(tile)) return;
        m_queue.append(tile);
        pump();
    });
    timer->start(delayMs);
}

void TileLoader::fail(const TileId& tile, bool passing) {
    const qint64 now = timeSource().nowMs();
    // Forgotten failures go before the list grows with a long time offline.
    if (m_failures.size() > 512)
        for (auto it = m_failures.begin(); it != m_failures.end();)
            it = it->final && it->retryAtMs <= now ? m_failures.erase(it) : std::next(it);
    // Looked up after the pruning above, so no erase can invalidate the reference.
    Failure& failure = m_failures[tile];
    failure.final = true;
    // A definite refusal is not forgotten when the network recovers; a passing one keeps the flag
    // that onFinished() set.
    if (!passing) failure.unreachable = false;
    failure.retryAtMs = now + (passing ? kRetryWaitMs : kFailureMemoryMs);
    // Taken out of the map first, so a callback may request or cancel tiles without changing the
    // list being walked.
    const QList<Waiter> waiters = m_waiters.take(tile);
    for (const Waiter& w : waiters)
        if (w.client) w.done(tile, {}, true);
}

// True means that a decode has begun, not that the body is good: onDecoded() removes a bad one and
// queues the tile for the network. The entry's age is not looked at.
bool TileLoader::tryCached(const TileId& tile) {
    if (!m_disk) return false;
    std::unique_ptr<QIODevice> device(m_disk->data(urlFor(tile)));
    if (!device) return false;
    if (device->size() > kMaxBodyBytes) {
        // The device is closed before the entry it reads from is removed.
        device.reset();
        m_disk->remove(urlFor(tile));
        return false;
    }
    decode(tile, device->readAll(), Source::Disk);
    return true;
}

void TileLoader::storeOnDisk(const TileId& tile, const QByteArray& body) {
    if (!m_disk) return;
    QNetworkCacheMetaData meta;
    meta.setUrl(urlFor(tile));
    meta.setSaveToDisk(true);
    meta.setLastModified(timeSource().now());
    QIODevice* device = m_disk->prepare(meta);
    if (!device) return;
    device->write(body);
    // The cache takes over the device here, so it is not deleted.
    m_disk->insert(device);
}

void TileLoader::decode(const TileId& tile, const QByteArray& body, Source source) {
    QList<quint64> ids;
    QList<ColorMatrix> matrices;
    // Ids and matrices are collected in step, so image i belongs to ids[i]. Waiters that join
    // later are not in this batch.
    for (const Waiter& w : std::as_const(m_waiters[tile])) {
        if (!w.client) continue;
        ids.append(w.id);
        matrices.append(w.matrix);
    }
    ++m_decoding[tile];
    auto* watcher = new QFutureWatcher<Decoded>(this);
    // Connected before the future is set, so a quick finish cannot be missed. The captured body
    // shares its data and stays alive for caching.
    connect(watcher, &QFutureWatcherBase::finished, this, [=, this] {
        const Decoded result = watcher->result();
        watcher->deleteLater();
        onDecoded(tile, body, source, result.ok, ids, result.images);
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, decodeAndFilter, body, matrices));
}

void TileLoader::onDecoded(const TileId& tile, const QByteArray& body, Source source, bool ok,
                           const QList<quint64>& ids, const QList<QImage>& images) {
    // Counted down first, because the check for late wishes below relies on it.
    if (--m_decoding[tile] <= 0) m_decoding.remove(tile);
    if (!ok) {
        if (source == Source::Network) {
            fail(tile, false);  // a 200 that does not decode is never kept
            return;
        }
        // A stored body that does not decode goes, and the network is asked instead.
        if (source == Source::Disk && m_disk) m_disk->remove(urlFor(tile));
        if (source == Source::Memory) m_memory.remove(tile);
        if (m_waiters.contains(tile) && !m_replies.contains(tile) && !m_queue.contains(tile)) {
            m_queue.append(tile);
            pump();
        }
        return;
    }
    // Stored before looking at the waiters, so a tile whose clients have all left is still kept.
    if (source == Source::Network) storeOnDisk(tile, body);
    if (source != Source::Memory || !m_memory.contains(tile))
        m_memory.insert(tile, new QByteArray(body), int(std::min<qsizetype>(body.size(), 1 << 24)));
    // Success clears the attempts, so a later fetch starts with a full set.
    m_failures.remove(tile);

    // Callbacks may call request() or cancel(), so the finished waiters are gathered here and
    // called only after m_waiters is settled.
    QList<std::pair<Waiter, QImage>> ready;
    auto it = m_waiters.find(tile);
    if (it != m_waiters.end()) {
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const auto w = std::find_if(it->begin(), it->end(), [&](const Waiter& x) { return x.id == ids[i]; });
            // This wish was cancelled or replaced meanwhile, so its image is dropped. With ids 7
            // and 9 and 7 gone, 9 still gets image 1.
            if (w == it->end()) continue;
            ready.append({*w, images.value(i)});
            it->erase(w);
        }
        it->removeIf([](const Waiter& w) { return !w.client; });
        if (it->isEmpty()) {
            m_waiters.erase(it);
        } else if (!m_decoding.contains(tile)) {
            // Marked as Memory so that the same body is not written to disk again.
            decode(tile, body, Source::Memory);  // wishes that came while this one decoded
        }
    }
    for (const auto& [waiter, image] : ready)
        if (waiter.client) waiter.done(tile, image, false);
}
