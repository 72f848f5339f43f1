#include <QBuffer>
#include <QNetworkDiskCache>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "fake_server.h"
#include "utils/hosts.h"
#include "virtual_clock.h"
#include "widgets/map/tile_loader.h"

namespace {

// Collects what a loader hands back, per tile.
struct Sink : QObject {
    QHash<TileId, QImage> images;
    QList<TileId> failed;
    int calls = 0;
    TileLoader::Done done() {
        return [this](const TileId& tile, const QImage& image, bool didFail) {
            ++calls;
            if (didFail) failed.append(tile);
            else images.insert(tile, image);
        };
    }
};

QByteArray pngOf(const QSize& size) {
    // One bit a pixel: a real picture of any size in a few bytes.
    QImage image(size, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

FakeResponse down() {
    FakeResponse r;
    r.mode = FakeResponse::Mode::Reset;
    return r;
}

}  // namespace

class TestTileLoader : public QObject {
    Q_OBJECT
    FakeOperatorServer server;
    FakeTiles tiles;
    std::unique_ptr<QTemporaryDir> cacheDir;

    std::unique_ptr<TileLoader> makeLoader() {
        return std::make_unique<TileLoader>(FakeTiles::urlTemplate(server), cacheDir->path());
    }

private slots:
    void initTestCase() {
        QVERIFY(server.listen());
        tiles.install(server);
    }
    void init() {
        server.clearLog();
        tiles = FakeTiles();
        tiles.install(server);
        cacheDir = std::make_unique<QTemporaryDir>();
    }

    void placeholdersAndUserAgent() {
        auto loader = makeLoader();
        Sink sink;
        loader->request(&sink, {15, 17875, 11358}, ColorMatrix(), sink.done());
        QTRY_COMPARE(sink.images.size(), 1);
        QCOMPARE(server.requests().size(), 1);
        const FakeRequest r = server.requests().first();
        QCOMPARE(r.path, QStringLiteral("/tiles/15/11358/17875.png"));  // zoom, row, column
        QCOMPARE(r.headers.value("user-agent"), QByteArray("KolvaneMap/1.0 (at.kolvane.app)"));
        QCOMPARE(sink.images.begin().value().size(), QSize(256, 256));

        // A refused template and tiles outside the pyramid or above zoom 19 load nothing.
        TileLoader refused(QStringLiteral("http://example.org/{z}/{y}/{x}.png"), cacheDir->path());
        TileLoader noRow(server.baseUrl() + QStringLiteral("/tiles/{z}/{x}.png"), cacheDir->path());
        QVERIFY(!refused.isUsable() && !noRow.isUsable());
        Sink none;
        refused.request(&none, {3, 1, 1}, {}, none.done());
        loader->request(&none, {20, 1, 1}, {}, none.done());
        loader->request(&none, {2, 4, 0}, {}, none.done());
        QTRY_COMPARE(none.failed.size(), 3);
        QCOMPARE(server.requests().size(), 1);
    }

    void sixInFlightNoDuplicatesAndAborts() {
        tiles.setAll(FakeResponse::hold());
        auto loader = makeLoader();
        Sink a, b;
        for (int x = 0; x < 10; ++x) loader->request(&a, {10, 550 + x, 350}, {}, a.done());
        loader->request(&b, {10, 550, 350}, {}, b.done());  // the same tile for another map
        QTRY_COMPARE(server.heldCount(), 6);
        QCOMPARE(loader->inFlight(), 6);
        QCOMPARE(loader->queued(), 4);
        // Off-view tiles go: their requests are aborted and queued ones take the slots.
        for (int x = 1; x < 4; ++x) loader->cancel(&a, {10, 550 + x, 350});
        loader->cancel(&a, {10, 550, 350});  // still wanted by b: stays
        QTRY_COMPARE(server.requestCount(), 9);
        QTRY_COMPARE(server.heldCount(), 6);
        QCOMPARE(loader->queued(), 1);
        QSet<QString> paths;
        for (const FakeRequest& r : server.requests()) paths.insert(r.path);
        QCOMPARE(paths.size(), 9);  // nothing asked twice

        tiles.setAll(std::nullopt);
        server.releaseHeld([] { FakeResponse r; r.body = FakeTiles::png(0, 0, 0); return r; }());
        QTRY_COMPARE(a.images.size(), 6);
        QCOMPARE(b.images.size(), 1);
        QVERIFY(!a.images.contains({10, 550, 350}));
        loader->cancelAll(&a);
        QTRY_COMPARE(loader->inFlight(), 0);
        QCOMPARE(a.failed.size(), 0);
    }

    void retriesOn503NotOn404() {
        ScopedVirtualClock time;
        tiles.script(12, 1400, 2200, FakeResponse::text(503).retryAfter("2"));
        tiles.script(12, 1400, 2201, FakeResponse::text(404));
        tiles.script(12, 1400, 2202, FakeResponse::text(429));
        tiles.script(12, 1400, 2203, FakeResponse::hold());
        auto loader = makeLoader();
        Sink sink;
        for (int x = 2200; x <= 2203; ++x) loader->request(&sink, {12, x, 1400}, {}, sink.done());
        QTRY_COMPARE(sink.failed.size(), 1);
        QCOMPARE(sink.failed.first(), (TileId{12, 2201, 1400}));
        QTRY_COMPARE(server.requestCount(), 4);
        // The back-off counts from the answer: time moves on only once the loader has it
        // (the server having seen a request says nothing of its answer being read).
        QTRY_VERIFY(loader->isFailed({12, 2200, 1400}) && loader->isFailed({12, 2202, 1400}));

        // 429 without Retry-After backs off 1 s; 503 waits the 2 s it asked for.
        time.clock.advance(1000);
        QTRY_COMPARE(sink.images.size(), 1);
        QVERIFY(sink.images.contains({12, 2202, 1400}));
        time.clock.advance(999);
        QTest::qWait(50);
        QCOMPARE(server.requestCount(FakeTiles::path(12, 1400, 2200)), 1);
        time.clock.advance(1);
        QTRY_VERIFY(sink.images.contains({12, 2200, 1400}));
        QCOMPARE(server.requestCount(FakeTiles::path(12, 1400, 2200)), 2);

        // The held one times out after 15 s for the whole exchange and is asked again.
        time.clock.advance(13000);
        QTRY_VERIFY(loader->isFailed({12, 2203, 1400}));
        time.clock.advance(1000);
        QTRY_VERIFY(sink.images.contains({12, 2203, 1400}));
        QCOMPARE(server.requestCount(FakeTiles::path(12, 1400, 2203)), 2);

        // The 404 is not asked again every frame.
        sink.failed.clear();
        loader->request(&sink, {12, 2201, 1400}, {}, sink.done());
        QTRY_COMPARE(sink.failed.size(), 1);
        QCOMPARE(server.requestCount(FakeTiles::path(12, 1400, 2201)), 1);
    }

    // A picture's header is read first: anything but 256 or 512 px square is refused before
    // it is decoded. A body is bounded while it streams, announced or not.
    void boundedTiles_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("shown");
        QTest::newRow("256") << QSize(256, 256) << true;
        QTest::newRow("512") << QSize(512, 512) << true;
        QTest::newRow("5000") << QSize(5000, 5000) << false;
        QTest::newRow("300") << QSize(300, 300) << false;
        QTest::newRow("256 x 128") << QSize(256, 128) << false;
        QTest::newRow("1 x 1") << QSize(1, 1) << false;
    }
    void boundedTiles() {
        QFETCH(QSize, size);
        QFETCH(bool, shown);
        tiles.script(13, 2840, 4467, FakeResponse::text(200, pngOf(size)));
        auto loader = makeLoader();
        Sink sink;
        const int decoded = TileLoader::decodedCount();
        loader->request(&sink, {13, 4467, 2840}, ColorMatrix::baseMapDark(), sink.done());
        QTRY_COMPARE(sink.calls, 1);
        QCOMPARE(sink.images.size(), shown ? 1 : 0);
        QCOMPARE(TileLoader::decodedCount() - decoded, shown ? 1 : 0);  // refused unread
        if (shown) QCOMPARE(sink.images.begin().value().size(), size);
        // A refused tile is not asked again soon, and the next one is shown.
        sink.failed.clear();
        loader->request(&sink, {13, 4467, 2840}, {}, sink.done());
        loader->request(&sink, {13, 4468, 2840}, {}, sink.done());
        QTRY_VERIFY(sink.images.contains({13, 4468, 2840}));
        QCOMPARE(server.requestCount(FakeTiles::path(13, 2840, 4467)), 1);
    }
    void oversizedBodies_data() {
        QTest::addColumn<bool>("announced");
        QTest::newRow("Content-Length") << true;
        QTest::newRow("streamed") << false;
    }
    void oversizedBodies() {
        QFETCH(bool, announced);
        ScopedVirtualClock time;  // stands still: no time-out ends the body for the loader
        // 24 MB, 32 KB every 20 ms: the whole would take 15 s to come.
        FakeResponse huge = FakeResponse::text(200, QByteArray(24 * 1024 * 1024, 'x'));
        huge.mode = FakeResponse::Mode::Slow;
        huge.chunkSize = 32 * 1024;
        huge.sendLength = announced;
        tiles.script(13, 2840, 4469, huge);
        auto loader = makeLoader();
        Sink sink;
        loader->request(&sink, {13, 4469, 2840}, {}, sink.done());
        QTRY_COMPARE(sink.failed, (QList<TileId>{{13, 4469, 2840}}));
        QCOMPARE(loader->inFlight(), 0);
        QVERIFY(loader->isFailed({13, 4469, 2840}));
        time.clock.advance(10'000);  // not retried: the same answer would come
        QTest::qWait(50);
        QCOMPARE(server.requestCount(FakeTiles::path(13, 2840, 4469)), 1);
        loader->request(&sink, {13, 4470, 2840}, {}, sink.done());
        QTRY_VERIFY(sink.images.contains({13, 4470, 2840}));
    }

    // An endless answer is hung up as soon as it passes the bound. While this thread is busy
    // (a long frame), the network reads only a little ahead of it: the server, which keeps
    // sending on its own thread, has sent little more than the bound by the end. The other
    // tiles come meanwhile.
    void endlessTileIsHungUp() {
        ScopedVirtualClock time;  // stands still: no time-out ends the answer
        QThread thread;
        thread.start();
        QObject there;
        there.moveToThread(&thread);
        auto onServer = [&there](const std::function<void()>& work) {
            QMetaObject::invokeMethod(&there, work, Qt::BlockingQueuedConnection);
        };
        std::unique_ptr<FakeOperatorServer> own;
        FakeTiles ownTiles;
        FakeResponse endless = FakeResponse::text(200, QByteArray(64 * 1024, 'x'));
        endless.mode = FakeResponse::Mode::Endless;
        ownTiles.script(13, 2840, 4471, endless);
        bool listening = false;
        onServer([&] {
            own = std::make_unique<FakeOperatorServer>();
            ownTiles.install(*own);
            listening = own->listen();
        });
        // The server goes on its own thread, whatever the test's outcome.
        const auto stop = qScopeGuard([&] {
            onServer([&] { own.reset(); });
            thread.quit();
            thread.wait();
        });
        QVERIFY(listening);
        auto sent = [&] {
            qint64 bytes = 0;
            onServer([&] { bytes = own->streamedBytes(); });
            return bytes;
        };
        auto open = [&] {
            int streams = 0;
            onServer([&] { streams = own->openStreams(); });
            return streams;
        };
        {
            TileLoader loader(FakeTiles::urlTemplate(*own), cacheDir->path());
            Sink sink;
            loader.request(&sink, {13, 4471, 2840}, {}, sink.done());
            for (int x = 4472; x < 4476; ++x) loader.request(&sink, {13, x, 2840}, {}, sink.done());
            QTRY_VERIFY(sent() > 0);
            // A long frame: this thread reads nothing while the answer keeps coming (no time
            // of the application passes; the network and the server run on meanwhile).
            QThread::msleep(300);
            QTRY_COMPARE(sink.failed, (QList<TileId>{{13, 4471, 2840}}));
            // The bound, the read-ahead and what the system's socket buffers take: a few MB
            // (an unbounded network thread reads 100 MB and more meanwhile).
            const qint64 refused = sent();
            QVERIFY2(refused < 8 * 1024 * 1024, qPrintable(QString::number(refused)));
            QTRY_COMPARE(open(), 0);  // hung up
            QVERIFY2(sent() - refused < 4 * 1024 * 1024, qPrintable(QString::number(sent() - refused)));
            QTRY_COMPARE(sink.images.size(), 4);
            QCOMPARE(loader.inFlight(), 0);
            QVERIFY(loader.isFailed({13, 4471, 2840}));
        }
    }

    // The server down and back: once a request gets through, tiles that found no server
    // are asked again, those waiting out their back-off at once; another request of the
    // application getting through asks for a try. Final failures are forgotten soon.
    void failedTilesComeBack() {
        ScopedVirtualClock time;
        tiles.setAll(down());
        auto loader = makeLoader();
        QSignalSpy recovered(loader.get(), &TileLoader::recovered);
        QSignalSpy probe(loader.get(), &TileLoader::probeWanted);
        Sink sink;
        const TileId a{11, 1117, 710}, b{11, 1118, 710}, c{11, 1119, 710};
        loader->request(&sink, a, {}, sink.done());
        // a runs through its tries: 1, 2, 4 and 8 s apart (a reset connection may be sent
        // once more by the network stack itself, so the loader's state is what counts).
        for (int attempt = 1; attempt <= TileLoader::kMaxRetries; ++attempt) {
            QTRY_VERIFY(loader->inFlight() == 0 && loader->isFailed(a));
            time.clock.advance(1000LL << (attempt - 1));
        }
        QTRY_COMPARE(sink.failed, QList<TileId>{a});
        QVERIFY(loader->isFailed(a));
        // b waits out its first back-off when another request gets through: it tries at once.
        loader->request(&sink, b, {}, sink.done());
        QTRY_VERIFY(loader->inFlight() == 0 && loader->isFailed(b));
        QCOMPARE(probe.size(), 0);
        const int triesOfB = server.requestCount(FakeTiles::path(11, 710, 1118));
        loader->networkAnswered();  // the operator's interface answered
        QCOMPARE(probe.size(), 1);
        QVERIFY(!loader->isFailed(a));  // worth a try now
        QTRY_VERIFY(server.requestCount(FakeTiles::path(11, 710, 1118)) > triesOfB);
        QTRY_VERIFY(loader->inFlight() == 0 && loader->isFailed(b));  // still down

        tiles.setAll(std::nullopt);
        loader->request(&sink, c, {}, sink.done());
        QTRY_VERIFY(sink.images.contains(c));
        QCOMPARE(recovered.size(), 1);
        QTRY_VERIFY(sink.images.contains(b));  // no waiting for its back-off
        loader->networkAnswered();
        QCOMPARE(probe.size(), 1);  // nothing failing: nothing to try

        // A 404 is remembered a minute, not five; a tile that found no server a few seconds.
        tiles.script(11, 710, 1120, FakeResponse::text(404));
        loader->request(&sink, {11, 1120, 710}, {}, sink.done());
        QTRY_VERIFY(sink.failed.contains(TileId{11, 1120, 710}));
        time.clock.advance(TileLoader::kFailureMemoryMs - 1);
        QVERIFY(loader->isFailed({11, 1120, 710}));
        time.clock.advance(1);
        QVERIFY(!loader->isFailed({11, 1120, 710}));
        QVERIFY(TileLoader::kFailureMemoryMs <= 60'000 && TileLoader::kRetryWaitMs <= 10'000);
    }

    void onlyDecodableAnswersAreCached() {
        tiles.script(14, 5680, 8935, FakeResponse::text(200, "<html>maintenance</html>"));
        auto loader = makeLoader();
        Sink sink;
        loader->request(&sink, {14, 8935, 5680}, {}, sink.done());
        loader->request(&sink, {14, 8936, 5680}, {}, sink.done());
        QTRY_COMPARE(sink.calls, 2);
        QCOMPARE(sink.failed, (QList<TileId>{{14, 8935, 5680}}));
        QNetworkDiskCache disk;
        disk.setCacheDirectory(cacheDir->path());
        const QUrl broken(server.baseUrl() + FakeTiles::path(14, 5680, 8935));
        const QUrl good(server.baseUrl() + FakeTiles::path(14, 5680, 8936));
        QVERIFY(!std::unique_ptr<QIODevice>(disk.data(broken)));
        QVERIFY(std::unique_ptr<QIODevice>(disk.data(good)));

        // A cached body that does not decode is removed and fetched again.
        QNetworkCacheMetaData meta;
        meta.setUrl(broken);
        meta.setSaveToDisk(true);
        QIODevice* device = disk.prepare(meta);
        device->write("garbage");
        disk.insert(device);
        loader.reset();
        auto again = makeLoader();
        Sink second;
        again->request(&second, {14, 8935, 5680}, {}, second.done());
        QTRY_COMPARE(second.images.size(), 1);
        QCOMPARE(server.requestCount(FakeTiles::path(14, 5680, 8935)), 2);
        disk.setCacheDirectory(cacheDir->path());  // re-reads the folder
        const std::unique_ptr<QIODevice> stored(disk.data(broken));
        QVERIFY(stored && !QImage::fromData(stored->readAll()).isNull());
    }

    void secondLoaderReadsTheDiskWithTheServerDown() {
        QList<TileId> wanted{{16, 35748, 22724}, {16, 35749, 22724}, {16, 35748, 22725}};
        {
            auto loader = makeLoader();
            Sink sink;
            for (const TileId& t : wanted) loader->request(&sink, t, {}, sink.done());
            QTRY_COMPARE(sink.images.size(), 3);
        }
        FakeResponse down;
        down.mode = FakeResponse::Mode::Reset;
        tiles.setAll(down);
        server.clearLog();
        auto loader = makeLoader();
        Sink sink;
        for (const TileId& t : wanted) loader->request(&sink, t, ColorMatrix::baseMapDark(), sink.done());
        QTRY_COMPARE(sink.images.size(), 3);
        QCOMPARE(server.requestCount(), 0);
        // Drawn through the dark matrix: the light test tiles come out dark.
        QVERIFY(qGray(sink.images.begin().value().pixel(128, 40)) < 80);

        // A theme switch asks the memory again, not the network.
        Sink light;
        for (const TileId& t : wanted) loader->request(&light, t, {}, light.done());
        QTRY_COMPARE(light.images.size(), 3);
        QVERIFY(qGray(light.images.begin().value().pixel(128, 40)) > 180);
        QCOMPARE(server.requestCount(), 0);
    }
};

QTEST_MAIN(TestTileLoader)
#include "test_tile_loader.moc"
