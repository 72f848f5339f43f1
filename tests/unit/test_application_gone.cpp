// Waits that only the application object ends: each case makes an application of its own and
// lets it go while the wait is on, as quitting does, before the turn that would end it.
#include <QtTest>
#include <memory>

#include "api/http.h"
#include "task_outcome.h"

namespace {

int g_argc = 1;
char g_name[] = "test_application_gone";
char* g_argv[] = {g_name, nullptr};

// Frames of waiting callers not yet ended.
int g_liveFrames = 0;
struct Frame {
    Frame() { ++g_liveFrames; }
    ~Frame() { --g_liveFrames; }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};

QCoro::Task<QJsonObject> decodeInFrame(QByteArray body) {
    const Frame frame;
    QCoro::Task<QJsonObject> decoding = JsonClient::decodeJson(body);
    const QJsonObject json = co_await std::move(decoding);
    co_return json;
}

}  // namespace

class TestApplicationGone : public QObject {
    Q_OBJECT
private slots:
    // A short body decodes at once and arrives on the next turn. When the application goes
    // before that turn, the wait ends with the answer as it goes, and the waiting frames are
    // freed instead of waiting for a turn that never comes.
    void decodeEndsWithTheApplication_data() {
        QTest::addColumn<bool>("turnComes");
        QTest::newRow("the turn comes") << true;
        QTest::newRow("the application goes first") << false;
    }
    void decodeEndsWithTheApplication() {
        QFETCH(bool, turnComes);
        auto app = std::make_unique<QCoreApplication>(g_argc, g_argv);
        auto out = TaskTest::start(decodeInFrame(R"({"n":1})"));
        QVERIFY(!out->done);
        QCOMPARE(g_liveFrames, 1);
        if (turnComes) {
            QCoreApplication::processEvents();
            QVERIFY(out->done);
        }
        app.reset();
        QVERIFY(out->done);
        QVERIFY(out->ok());
        QCOMPARE(out->value->value(QStringLiteral("n")).toInt(), 1);
        QCOMPARE(g_liveFrames, 0);
    }
};

QTEST_APPLESS_MAIN(TestApplicationGone)
#include "test_application_gone.moc"
