// The location service on a driven position source and the virtual clock; the source on the
// UI thread, or on the service's own thread where a call of it can hang.
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "fake_position_source.h"
#include "l10n/l10n.h"
#include "services/location_service.h"
#include "services/preference_store.h"
#include "task_outcome.h"
#include "virtual_clock.h"

namespace {
const QDateTime kStart(QDate(2026, 12, 15), QTime(8, 0));
constexpr double kMetrePerDegLat = 111'195;

// Sources on the service's own thread: the calls made of them, on which threads, and calls
// held there as a platform service that hangs holds them. A held call returns once
// released, or after 20 s, as D-Bus gives up on a call.
class OwnThread {
public:
    std::vector<FakePositionSource*> sources;  // in the order made; read once they are made

    void hold(const char* call) {
        std::lock_guard lock(m_mutex);
        m_held.insert(QByteArray(call));
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }
    void enter(const char* call) {
        std::unique_lock lock(m_mutex);
        m_calls << QString::fromLatin1(call);
        m_threads.insert(QThread::currentThread());
        if (m_open || !m_held.contains(QByteArray(call))) return;
        ++m_holding;
        m_released.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
        --m_holding;
        ++m_returned;
    }
    QStringList calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int holding() {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }
    int returned() {
        std::lock_guard lock(m_mutex);
        return m_returned;
    }
    // Whether every call ran on one thread, and that not the caller's.
    bool ranOnOneOtherThread() {
        std::lock_guard lock(m_mutex);
        return m_threads.size() == 1 && !m_threads.contains(QThread::currentThread());
    }
    // The factory of these sources, each prepared by `prepare` (with its number).
    LocationService::SourceFactory factory(std::function<void(FakePositionSource&, int)> prepare) {
        return [this, prepare](QObject* parent) -> QGeoPositionInfoSource* {
            enter("make");
            auto* source = new FakePositionSource(parent);
            source->onCall = [this](const char* call) { enter(call); };
            {
                std::lock_guard lock(m_mutex);
                if (prepare) prepare(*source, int(sources.size()));
                sources.push_back(source);
            }
            return source;
        };
    }
    int made() {
        std::lock_guard lock(m_mutex);
        return int(sources.size());
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    QSet<QByteArray> m_held;
    bool m_open = false;
    QStringList m_calls;
    QSet<QThread*> m_threads;
    int m_holding = 0;
    int m_returned = 0;
};

// What the caller of a start found as it resumed.
struct StartCaller {
    bool resumed = false;
    bool foundService = false;
    LocationStatus status = LocationStatus::unknown;
};

// Waits for a start, then ends the service if it is still there, as a caller may.
QCoro::Task<> startThenEnd(QPointer<LocationService> service, StartCaller* caller) {
    QCoro::Task<> starting = service->start();
    co_await std::move(starting);
    caller->resumed = true;
    if (!service) co_return;
    caller->foundService = true;
    caller->status = service->status();
    delete service.data();
}

// A position from the source, on the source's own thread.
void deliverOn(FakePositionSource* source, double lat, double lon) {
    QMetaObject::invokeMethod(source, [source, lat, lon] { source->deliver(lat, lon); }, Qt::QueuedConnection);
}

}  // namespace

class TestLocationService : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedVirtualClock> m_clock;
    std::unique_ptr<PreferenceStore> m_prefs;
    // The newest source; the service lets the older ones go.
    QPointer<FakePositionSource> m_source;
    QList<QPointer<FakePositionSource>> m_made;
    bool m_noSource = false;
    std::optional<LatLon> m_home;
    std::function<void(FakePositionSource&)> m_prepare;  // runs on each new source

    std::unique_ptr<LocationService> make() {
        return std::make_unique<LocationService>([this] { return m_home; }, m_prefs.get(), nullptr,
                                                 [this](QObject* parent) -> QGeoPositionInfoSource* {
                                                     if (m_noSource) return nullptr;
                                                     m_source = new FakePositionSource(parent);
                                                     m_made << m_source;
                                                     if (m_prepare) m_prepare(*m_source);
                                                     return m_source;
                                                 },
                                                 LocationService::SourceThread::ui);
    }
    // The service with its sources on a thread of its own.
    std::unique_ptr<LocationService> makeOnOwnThread(OwnThread& own,
                                                     std::function<void(FakePositionSource&, int)> prepare = {}) {
        return std::make_unique<LocationService>([this] { return m_home; }, m_prefs.get(), nullptr,
                                                 own.factory(std::move(prepare)), LocationService::SourceThread::own);
    }
    // The sources let go so far are gone once the event loop has had its turn.
    static void letGo() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void init() {
        useLanguage(QStringLiteral("en"));
        m_clock = std::make_unique<ScopedVirtualClock>(kStart);
        QFile::remove(m_dir.filePath("s.json"));
        m_prefs = std::make_unique<PreferenceStore>(m_dir.filePath("s.json"));
        m_prefs->load();
        m_noSource = false;
        m_home.reset();
        m_prepare = {};
        m_made.clear();
        FakePositionSource::restartedAfterStop = 0;
    }
    void cleanup() {
        // Qt's GeoClue2 plug-in crashes when a source starts while its stop is on its way.
        QCOMPARE(FakePositionSource::restartedAfterStop, 0);
        m_clock.reset();
    }

#ifndef Q_OS_WIN
    // The desktop's location settings: a known settings program on the search path opens on
    // its location page; without one there is nothing to open.
    void desktopSettings() {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        auto service = make();
        service->setSettingsSearchPath({bin.path()});
        QVERIFY(!service->hasSettings());
        QVERIFY(!LocationService::findLocationSettings({bin.path()}));
        service->openSettings();  // nothing to open, nothing happens

        // A stand-in for the settings program that writes down how it was started.
        const QString marker = bin.filePath(QStringLiteral("started"));
        QFile program(bin.filePath(QStringLiteral("gnome-control-center")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(marker).toUtf8());
        program.close();
        QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
        const auto page = LocationService::findLocationSettings({bin.path()});
        QVERIFY(page);
        QCOMPARE(page->program, program.fileName());
        QCOMPARE(page->arguments, QStringList{"location"});
        // Looked up once: a program installed since counts from the next search path on.
        QVERIFY(!service->hasSettings());
        service->setSettingsSearchPath({bin.path()});
        QVERIFY(service->hasSettings());
        service->openSettings();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 20'000);
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll().trimmed(), QByteArray("location"));
    }
#endif

    void statusPaths_data() {
        QTest::addColumn<int>("error");  // -1: a fix arrives
        QTest::addColumn<bool>("earlierFix");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("streaming");
        QTest::newRow("fix") << -1 << false << int(LocationStatus::ok) << true;
        QTest::newRow("denied") << int(QGeoPositionInfoSource::AccessError) << false << int(LocationStatus::denied) << false;
        QTest::newRow("service off") << int(QGeoPositionInfoSource::ClosedError) << false
                                     << int(LocationStatus::serviceDisabled) << false;
        QTest::newRow("time-out, no fix") << 999 << false << int(LocationStatus::error) << false;
        QTest::newRow("time-out after last known") << 999 << true << int(LocationStatus::ok) << false;
        QTest::newRow("unknown failure") << int(QGeoPositionInfoSource::UnknownSourceError) << false
                                         << int(LocationStatus::error) << false;
    }
    void statusPaths() {
        QFETCH(int, error);
        QFETCH(bool, earlierFix);
        QFETCH(int, status);
        QFETCH(bool, streaming);
        auto service = make();
        QCOMPARE(service->status(), LocationStatus::unknown);
        auto run = TaskTest::start(service->start());
        QVERIFY(m_source);
        QCOMPARE(service->status(), LocationStatus::loading);
        // The stream runs from the start: its first position is the fix.
        QVERIFY(m_source->updating);
        if (error == -1) {
            m_source->deliver(48.21, 16.37);
        } else if (error == 999) {
            if (earlierFix) {
                m_clock->clock.advance(12'000);
                QVERIFY(run->done);
                QCOMPARE(service->status(), LocationStatus::error);
                // The platform knows a position by the next start, which counts as a fix at once.
                m_prepare = [](FakePositionSource& source) { source.last = FakePositionSource::at(48.2, 16.3); };
                run = TaskTest::start(service->start());
                QCOMPARE(service->status(), LocationStatus::ok);
                QVERIFY(service->hasFix());
            }
            m_clock->clock.advance(11'999);
            QVERIFY(!run->done);
            m_clock->clock.advance(1);
        } else {
            m_source->fail(QGeoPositionInfoSource::Error(error));
        }
        m_clock->clock.advance(0);
        QVERIFY(run->done);
        QCOMPARE(int(service->status()), status);
        // After a failure the stream stops and its source goes.
        QPointer<FakePositionSource> source = m_source;
        QCOMPARE(source && source->updating, streaming);
        letGo();
        QCOMPARE(source.isNull(), !streaming);
    }

    void answersFromInsideTheRequestEndTheStart_data() {
        QTest::addColumn<int>("error");  // -1: a fix
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("streaming");
        QTest::newRow("access refused") << int(QGeoPositionInfoSource::AccessError) << int(LocationStatus::denied) << false;
        QTest::newRow("fix") << -1 << int(LocationStatus::ok) << true;
    }
    void answersFromInsideTheRequestEndTheStart() {
        QFETCH(int, error);
        QFETCH(int, status);
        QFETCH(bool, streaming);
        m_prepare = [error](FakePositionSource& source) {
            if (error == -1) source.fixWhenRequested = FakePositionSource::at(48.21, 16.37);
            else source.failWhenRequested = QGeoPositionInfoSource::Error(error);
        };
        auto service = make();
        auto run = TaskTest::start(service->start());
        m_clock->clock.advance(LocationService::kFixTimeoutMs);
        QVERIFY(run->done);
        QCOMPARE(int(service->status()), status);
        QCOMPARE(m_source && m_source->updating, streaming);

        // "Allow" asks the platform again, on a new source, instead of returning at once.
        run = TaskTest::start(service->start());
        QVERIFY(run->done);
        QCOMPARE(m_made.size(), 2);
        QCOMPARE(m_source->requests, 1);
        QCOMPARE(int(service->status()), status);
    }

    // A platform that repeats its last known position as the stream starts (Qt's GeoClue2
    // plug-in does, with the one kept from the run before): that position is taken, but the
    // start still waits for a current one, so a refusal that follows is not hidden.
    void repeatedLastKnownIsNoCurrentFix() {
        m_prepare = [](FakePositionSource& source) {
            source.last = FakePositionSource::at(48.2, 16.3);
            source.fixWhenRequested = source.last;
        };
        auto service = make();
        auto run = TaskTest::start(service->start());
        QVERIFY(service->hasFix());
        m_clock->clock.advance(0);
        QVERIFY(!run->done);
        m_source->fail(QGeoPositionInfoSource::AccessError);
        m_clock->clock.advance(0);
        QVERIFY(run->done);
        QCOMPARE(service->status(), LocationStatus::denied);
    }

    // Every start begins a new stream on a new source; the running one is stopped before it
    // goes, and the live fix stays meanwhile. The start's fix is the stream's first position,
    // wherever it lies; after it the stream's 40 m filter holds.
    void everyStartStreamsOnANewSource() {
        auto service = make();
        auto run = TaskTest::start(service->start());
        m_source->deliver(48.2, 16.37);
        m_clock->clock.advance(0);
        QVERIFY(run->done);
        QPointer<FakePositionSource> first = m_source;
        QVERIFY(first->updating);

        run = TaskTest::start(service->start());
        QCOMPARE(m_made.size(), 2);
        QVERIFY(first && !first->updating && first->stopped);
        QVERIFY(m_source->updating);
        QCOMPARE(service->status(), LocationStatus::loading);
        QVERIFY(service->hasFix());
        // A position of the old source after its stop changes nothing.
        first->deliver(49.0, 17.0);
        QCOMPARE(service->lat(), 48.2);
        letGo();
        QVERIFY(first.isNull());
        m_source->deliver(48.2 + 10.0 / 111'195, 16.37);  // 10 m north
        m_clock->clock.advance(0);
        QVERIFY(run->done);
        QCOMPARE(service->status(), LocationStatus::ok);
        QVERIFY(qAbs(service->lat() - (48.2 + 10.0 / 111'195)) < 1e-9);
        m_source->deliver(48.2 + 30.0 / 111'195, 16.37);
        QVERIFY(qAbs(service->lat() - (48.2 + 10.0 / 111'195)) < 1e-9);
    }

    // A start still waiting for its first position ends when the service goes, without a
    // turn of the event loop (none may come at shutdown).
    void disposingEndsAWaitingStart() {
        auto service = make();
        auto run = TaskTest::start(service->start());
        QVERIFY(!run->done);
        service->dispose();
        QVERIFY(run->done);
        QVERIFY(m_source.isNull() || !m_source->updating);
    }

    // A start's caller may end the service as it resumes, with a second start joined to the
    // same wait. A failed start resumes on the next turn, after the deferred deletions an
    // event loop delivers first, and never inside its stream's destructor; a service that
    // goes resumes its starts where they find it gone. The sanitizers watch for a service or
    // stream deleted twice, or touched once deleted.
    void aStartsCallerMayEndTheService_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("found");  // the status the first caller finds; -1: no service
        QTest::newRow("refused") << "refused" << int(LocationStatus::denied);
        QTest::newRow("service off") << "off" << int(LocationStatus::serviceDisabled);
        QTest::newRow("12 s without a fix") << "time-out" << int(LocationStatus::error);
        QTest::newRow("disposed while waiting") << "dispose" << int(LocationStatus::loading);
        QTest::newRow("deleted while waiting") << "delete" << -1;
    }
    void aStartsCallerMayEndTheService() {
        QFETCH(QString, end);
        QFETCH(int, found);
        QPointer<LocationService> service = make().release();
        StartCaller first;
        (void)startThenEnd(service, &first);
        auto joined = TaskTest::start(service->start());
        QCOMPARE(m_made.size(), 1);
        const bool failed = found != -1 && end != QLatin1String("dispose");
        if (end == QLatin1String("refused")) m_source->fail(QGeoPositionInfoSource::AccessError);
        else if (end == QLatin1String("off")) m_source->fail(QGeoPositionInfoSource::ClosedError);
        else if (end == QLatin1String("time-out")) m_clock->clock.advance(LocationService::kFixTimeoutMs, false);
        else if (end == QLatin1String("dispose")) service->dispose();
        else delete service.data();
        letGo();
        QCOMPARE(first.resumed, !failed);
        m_clock->clock.advance(0);
        QVERIFY(first.resumed);
        QVERIFY(joined->done);
        QVERIFY(!service);
        QCOMPARE(first.foundService, found != -1);
        if (found != -1) QCOMPARE(int(first.status), found);
    }

    // The background switch keeps a running stream as it is; with a live fix but no stream
    // (its start timed out, or the stream failed) it begins a new one. Stream errors change
    // nothing shown. Disposing stops the stream.
    void backgroundSwitchKeepsTheStream() {
        auto service = make();
        auto run = TaskTest::start(service->start());
        m_source->deliver(48.2, 16.37);
        m_clock->clock.advance(0);
        QPointer<FakePositionSource> first = m_source;
        QSignalSpy spy(service.get(), &LocationService::changed);
        service->setBackground(true);
        service->setBackground(false);
        QCOMPARE(m_made.size(), 1);
        QVERIFY(first->updating && !first->stopped);
        QCOMPARE(spy.count(), 0);

        first->fail(QGeoPositionInfoSource::UnknownSourceError);
        QCOMPARE(service->status(), LocationStatus::ok);
        QCOMPARE(spy.count(), 0);
        service->setBackground(true);
        QCOMPARE(m_made.size(), 2);
        QVERIFY(first->stopped && m_source->updating);
        m_source->deliver(48.2 + 50.0 / 111'195, 16.37);
        QCOMPARE(spy.count(), 1);

        // A start that times out leaves no stream; the switch begins one.
        run = TaskTest::start(service->start());
        QPointer<FakePositionSource> timedOut = m_source;
        m_clock->clock.advance(LocationService::kFixTimeoutMs);
        QVERIFY(run->done);
        QCOMPARE(service->status(), LocationStatus::ok);
        QVERIFY(!timedOut || (timedOut->stopped && !timedOut->updating));
        letGo();
        QVERIFY(timedOut.isNull());
        service->setBackground(false);
        QCOMPARE(m_made.size(), 4);
        QVERIFY(m_source->updating);

        service->dispose();
        QVERIFY(m_source && m_source->stopped);
    }

    // A start while one waits for its first position joins it, whether the platform's last
    // known position made the status ok already or not: one source, one wait that ends both,
    // and the stream still follows long after the first start's 12 s.
    void secondStartJoinsTheWaitingOne_data() {
        QTest::addColumn<bool>("platformKnows");
        QTest::newRow("the platform knows the last position") << true;
        QTest::newRow("no position yet") << false;
    }
    void secondStartJoinsTheWaitingOne() {
        QFETCH(bool, platformKnows);
        if (platformKnows) m_prepare = [](FakePositionSource& source) { source.last = FakePositionSource::at(48.2, 16.3); };
        auto service = make();
        auto first = TaskTest::start(service->start());
        const LocationStatus waiting = platformKnows ? LocationStatus::ok : LocationStatus::loading;
        QCOMPARE(service->status(), waiting);
        m_clock->clock.advance(1000);
        auto second = TaskTest::start(service->start());
        QCOMPARE(m_made.size(), 1);
        QVERIFY(!first->done && !second->done);
        QCOMPARE(service->status(), waiting);

        m_source->deliver(48.21, 16.37);
        m_clock->clock.advance(0);
        QVERIFY(first->done && second->done);
        QCOMPARE(service->status(), LocationStatus::ok);
        m_clock->clock.advance(15'000);
        m_source->deliver(48.21 + 50 / kMetrePerDegLat, 16.37);
        QVERIFY(qAbs(service->lat() - (48.21 + 50 / kMetrePerDegLat)) < 1e-9);
        QCOMPARE(service->status(), LocationStatus::ok);
        QVERIFY(m_source->updating && !m_source->stopped);
        QCOMPARE(m_made.size(), 1);
    }

    // After a refusal the background switch asks the platform for nothing (a new stream is a
    // new client, which may ask the user again), also with the platform's last known position
    // as a fix; "Allow" still asks anew.
    void refusalKeepsTheBackgroundSwitchQuiet_data() {
        QTest::addColumn<int>("error");  // 999: the 12 s pass
        QTest::addColumn<int>("status");
        QTest::newRow("denied") << int(QGeoPositionInfoSource::AccessError) << int(LocationStatus::denied);
        QTest::newRow("service off") << int(QGeoPositionInfoSource::ClosedError) << int(LocationStatus::serviceDisabled);
        QTest::newRow("failed") << 999 << int(LocationStatus::error);
    }
    void refusalKeepsTheBackgroundSwitchQuiet() {
        QFETCH(int, error);
        QFETCH(int, status);
        const bool known = error != 999;
        if (known) m_prepare = [](FakePositionSource& source) { source.last = FakePositionSource::at(48.2, 16.3); };
        auto service = make();
        auto run = TaskTest::start(service->start());
        if (known) m_source->fail(QGeoPositionInfoSource::Error(error));
        m_clock->clock.advance(LocationService::kFixTimeoutMs);
        QVERIFY(run->done);
        QCOMPARE(int(service->status()), status);
        QCOMPARE(service->hasFix(), known);
        QSignalSpy spy(service.get(), &LocationService::changed);
        service->setBackground(true);
        service->setBackground(false);
        QCOMPARE(m_made.size(), 1);
        QCOMPARE(int(service->status()), status);
        QCOMPARE(spy.count(), 0);
        (void)service->start();
        QCOMPARE(m_made.size(), 2);
    }

    // On the service's own thread the source is made, asked and driven there, never on the
    // UI thread: the fix and the stream's moves arrive, and as the service goes the stream
    // stops and the source goes on that thread.
    void ownThreadCarriesTheStream() {
        OwnThread own;
        auto service = makeOnOwnThread(own, [](FakePositionSource& source, int) {
            source.fixWhenRequested = FakePositionSource::at(48.21, 16.37);
        });
        auto run = TaskTest::start(service->start());
        QCOMPARE(service->status(), LocationStatus::loading);
        QTRY_VERIFY(run->done);
        QCOMPARE(service->status(), LocationStatus::ok);
        QCOMPARE(service->lat(), 48.21);
        deliverOn(own.sources.at(0), 48.21 + 50 / kMetrePerDegLat, 16.37);
        QTRY_VERIFY(qAbs(service->lat() - (48.21 + 50 / kMetrePerDegLat)) < 1e-9);
        service.reset();
        QTRY_VERIFY(own.calls().contains(QStringLiteral("gone")));
        const QStringList calls = own.calls();
        QCOMPARE(calls.first(), QStringLiteral("make"));
        QCOMPARE(calls.mid(calls.size() - 3), (QStringList{"start", "stop", "gone"}));
        QVERIFY(own.ranOnOneOtherThread());
    }

    // A platform that hangs in a call (making the source, asking it, starting its stream)
    // holds only the thread of the sources: the UI thread goes on, the start ends 12 s after
    // it began as a failure (the fallback, or the live fix from before), and what the source
    // answers once the call returns changes nothing.
    void hungCallEndsTheStartInTime_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("earlierFix");
        QTest::newRow("making the source") << QStringLiteral("make") << false;
        QTest::newRow("asking its methods") << QStringLiteral("methods") << false;
        QTest::newRow("starting its stream, after a fix") << QStringLiteral("start") << true;
    }
    void hungCallEndsTheStartInTime() {
        QFETCH(QString, held);
        QFETCH(bool, earlierFix);
        OwnThread own;
        // Each source has a position of its own, at once.
        auto service = makeOnOwnThread(own, [](FakePositionSource& source, int n) {
            source.fixWhenRequested = FakePositionSource::at(48.21 + n * 0.01, 16.37);
        });
        if (earlierFix) {
            auto first = TaskTest::start(service->start());
            QTRY_VERIFY(first->done);
            QCOMPARE(service->status(), LocationStatus::ok);
        }
        own.hold(held.toLatin1().constData());
        auto run = TaskTest::start(service->start());
        QCOMPARE(service->status(), LocationStatus::loading);
        QTRY_COMPARE(own.holding(), 1);
        m_clock->clock.advance(LocationService::kFixTimeoutMs - 1);
        QVERIFY(!run->done);
        m_clock->clock.advance(1);
        QVERIFY(run->done);
        QCOMPARE(service->status(), earlierFix ? LocationStatus::ok : LocationStatus::error);
        QCOMPARE(service->source(), earlierFix ? LocationSource::live : LocationSource::center);
        if (earlierFix) QCOMPARE(service->lat(), 48.21);

        // The call returns; the late source stops and goes, unheard.
        QSignalSpy spy(service.get(), &LocationService::changed);
        own.release();
        QTRY_COMPARE(own.calls().count(QStringLiteral("gone")), earlierFix ? 2 : 1);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(service->status(), earlierFix ? LocationStatus::ok : LocationStatus::error);
        if (earlierFix) QCOMPARE(service->lat(), 48.21);
        QVERIFY(own.ranOnOneOtherThread());
    }

    // Going while a call of the platform hangs does not wait for it: the waiting start ends
    // at once, and the thread left behind ends by itself once the call returns, its source
    // stopped and gone with it.
    void goingWhileACallHangs() {
        OwnThread own;
        own.hold("methods");
        auto service = makeOnOwnThread(own);
        auto run = TaskTest::start(service->start());
        QTRY_COMPARE(own.holding(), 1);
        service.reset();
        QVERIFY(run->done);
        QCOMPARE(own.returned(), 0);  // still held as the service went
        own.release();
        QTRY_VERIFY(own.calls().contains(QStringLiteral("gone")));
        QCOMPARE(own.returned(), 1);
        // The thread's own object goes once its end is heard.
        QCoreApplication::processEvents();
        letGo();
    }

    void noPositionSourceMeansServiceOffAndFallback() {
        m_noSource = true;
        auto service = make();
        TaskTest::run(service->start());
        QCOMPARE(service->status(), LocationStatus::serviceDisabled);
        QCOMPARE(service->source(), LocationSource::center);
        QCOMPARE(service->lat(), 48.208543);
        QCOMPARE(service->lon(), 16.372119);
        m_home = LatLon{48.1, 16.2};
        QSignalSpy spy(service.get(), &LocationService::changed);
        service->homeChanged();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(service->source(), LocationSource::home);
        QCOMPARE(service->lat(), 48.1);
        QCOMPARE(service->fallbackLabel(kStart), QStringLiteral("the area around home"));
    }

    void streamTakesMovesOfFortyMetres() {
        auto service = make();
        auto run = TaskTest::start(service->start());
        m_source->deliver(48.2, 16.37);
        m_clock->clock.advance(0);
        QVERIFY(m_source->updating);
        QSignalSpy spy(service.get(), &LocationService::changed);
        m_source->deliver(48.2 + 30.0 / 111'195, 16.37);  // 30 m north
        QCOMPARE(spy.count(), 0);
        m_source->deliver(48.2 + 50.0 / 111'195, 16.37);  // 50 m north
        QCOMPARE(spy.count(), 1);
        QVERIFY(qAbs(service->lat() - (48.2 + 50.0 / 111'195)) < 1e-9);
    }

    void lastLocationRewriteRule_data() {
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<double>("metres");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("30 s, 100 m") << qint64(30'000) << 100.0 << false;
        QTest::newRow("61 s, 100 m") << qint64(61'000) << 100.0 << true;
        QTest::newRow("30 s, 150 m") << qint64(30'000) << 150.5 << true;
    }
    void lastLocationRewriteRule() {
        QFETCH(qint64, afterMs);
        QFETCH(double, metres);
        QFETCH(bool, rewritten);
        auto service = make();
        auto run = TaskTest::start(service->start());
        m_source->deliver(48.2, 16.37);
        m_clock->clock.advance(0);
        const QString first = *m_prefs->getString("last_location");
        QCOMPARE(first, QStringLiteral("48.2,16.37,%1").arg(kStart.toMSecsSinceEpoch()));
        m_clock->clock.advance(afterMs);
        m_source->deliver(48.2 + metres / 111'195, 16.37);
        QCOMPARE(*m_prefs->getString("last_location") != first, rewritten);
    }

    void lastLocationReadingAndLabels_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("label");
        const qint64 at = kStart.toMSecsSinceEpoch();
        auto text = [at](qint64 age) { return QStringLiteral("48.19,16.4,%1").arg(at - age); };
        QTest::newRow("90 min") << text(90 * 60'000) << qint64(0) << "your last known location (1 h ago)";
        QTest::newRow("36 h") << text(36 * 3'600'000LL) << qint64(0) << "your last known location (yesterday)";
        QTest::newRow("59.9 s") << text(59'900) << qint64(0) << "your last known location (just now)";
        QTest::newRow("3 days") << text(3 * 86'400'000LL) << qint64(0) << "your last known location (3 days ago)";
        QTest::newRow("future") << text(-5000) << qint64(0) << "your last known location (just now)";
        QTest::newRow("two parts") << "48.1,16.2" << qint64(0) << "the area around Stephansplatz";
        QTest::newRow("not a number") << "48.1,x,5" << qint64(0) << "the area around Stephansplatz";
        QTest::newRow("not finite") << "nan,16.2,5" << qint64(0) << "the area around Stephansplatz";
        QTest::newRow("out of range") << "91,16.2,5" << qint64(0) << "the area around Stephansplatz";
        QTest::newRow("fractional ms") << "48.1,16.2,5.5" << qint64(0) << "the area around Stephansplatz";
    }
    void lastLocationReadingAndLabels() {
        QFETCH(QString, stored);
        QFETCH(QString, label);
        m_prefs->setString("last_location", stored);
        auto service = make();
        QCOMPARE(service->fallbackLabel(kStart), label);
        useLanguage(QStringLiteral("de"));
        if (label.contains("1 h ago")) QCOMPARE(service->fallbackLabel(kStart), QStringLiteral("letzten bekannten Standort (vor 1 h)"));
    }

    void shortestRoundTripDecimals() {
        const LocationService::LastKnown last{1734000000000, 48.208543, 16.372119000000001};
        const QString text = LocationService::formatLastLocation(last);
        QCOMPARE(text, QStringLiteral("48.208543,16.372119,1734000000000"));
        const auto back = LocationService::parseLastLocation(text);
        QVERIFY(back);
        QCOMPARE(back->lat, last.lat);
        QCOMPARE(back->lon, last.lon);
        const double odd = 0.1 + 0.2;
        QCOMPARE(LocationService::parseLastLocation(LocationService::formatLastLocation({1, odd, odd}))->lat, odd);
    }
};

QTEST_GUILESS_MAIN(TestLocationService)
#include "test_location_service.moc"
