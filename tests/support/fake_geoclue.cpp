/*
 * Gives tests a private D-Bus daemon and, as a second child process, a fake GeoClue service whose
 * behaviour they steer over a control interface. startBus() has to succeed before startService(),
 * since it obtains the address that the service process is given. The service can then be killed
 * and started again on the same bus. Setters and queries are blocking calls through call() on one
 * control connection, while sync() pings over the caller's own connection.
 */
#include "fake_geoclue.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <signal.h>
#include <sys/prctl.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.GeoClue2");
const QString kControlPath = QStringLiteral("/org/kolvane/FakeGeoClue");
const QString kControl = QStringLiteral("org.kolvane.FakeGeoClue");
const QString kControlConnection = QStringLiteral("kolvane-fake-geoclue-control");
constexpr int kStartMs = 10'000;

// A bus that anyone of this user may use for anything, and no service activation: only what
// the test starts is on it.
const char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)";

// Children end with the test, even when it crashes.
void endWithParent(QProcess& process) {
    // Runs in the child before the program is loaded, so this must be set before start(). Linux
    // ties the signal to the thread that started the child, not to the whole process.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// The next line the process prints; empty when it ends or says nothing in time.
QByteArray firstLine(QProcess& process) {
    // Output may arrive in pieces, so the limit of 10 s applies to each wait, not to the whole
    // line.
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning || !process.waitForReadyRead(kStartMs)) return {};
    }
    return process.readLine().trimmed();
}

}  // namespace

FakeGeoClue::FakeGeoClue() : m_dir(QDir::tempPath() + QStringLiteral("/kolvane-bus-XXXXXX")) {}

FakeGeoClue::~FakeGeoClue() {
    vanish();
    if (m_control) {
        // Qt closes a named connection only once no QDBusConnection object refers to it, so the
        // handle goes first.
        m_control.reset();
        QDBusConnection::disconnectFromBus(kControlConnection);
    }
    if (m_bus) {
        m_bus->terminate();
        if (!m_bus->waitForFinished(5000)) m_bus->kill();
        m_bus->waitForFinished(5000);
    }
}

bool FakeGeoClue::startBus() {
    // Once a daemon was launched, a further call only repeats that outcome; failures before that
    // point can be retried.
    if (m_bus) return !m_address.isEmpty();
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the bus");
        return false;
    }
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    const QByteArray text = QString::fromLatin1(kConfig).arg(m_dir.filePath(QStringLiteral("system_bus_socket"))).toUtf8();
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    // Flushes the buffered text to disk before the daemon reads it.
    file.close();
    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(*m_bus);
    // Without forking, the daemon stays the very process that m_bus terminates and the death
    // signal reaches.
    m_bus->start(daemon, {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address"),
                          QStringLiteral("--config-file=") + config});
    // The daemon prints its address once it listens.
    m_address = QString::fromUtf8(firstLine(*m_bus));
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("the bus did not start: %1").arg(m_bus->errorString());
        return false;
    }
    // Qt opens its shared system bus connection once, on first use, so startBus() has to run
    // before anything in this process asks for it.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    m_control = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, kControlConnection));
    if (!m_control->isConnected()) {
        m_error = QStringLiteral("cannot reach the bus: %1").arg(m_control->lastError().message());
        // An empty address marks the bus as unusable, for startService() and for later startBus()
        // calls.
        m_address.clear();
        return false;
    }
    return true;
}

bool FakeGeoClue::startService() {
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("no bus");
        return false;
    }
    vanish();
    m_service = std::make_unique<QProcess>();
    m_service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(*m_service);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    m_service->setProcessEnvironment(env);
    // Built beside the test programs.
    m_service->start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_geoclue"), {});
    if (firstLine(*m_service) != "ready") {
        // The error text is read before vanish() destroys the process object.
        m_error = QStringLiteral("the fake GeoClue service did not start: %1").arg(m_service->errorString());
        vanish();
        return false;
    }
    return true;
}

void FakeGeoClue::vanish() {
    if (!m_service) return;
    // SIGKILL also ends a service that pause() has stopped; SIGTERM would stay pending there.
    m_service->kill();
    m_service->waitForFinished(5000);
    m_service.reset();
}

bool FakeGeoClue::call(const QString& method, const QList<QVariant>& args, QList<QVariant>* out) {
    if (!m_control) return false;
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kControlPath, kControl, method);
    message.setArguments(args);
    // Blocks this thread for up to 10 s, which a paused service uses up in full.
    const QDBusMessage answer = m_control->call(message, QDBus::Block, kStartMs);
    if (answer.type() != QDBusMessage::ReplyMessage) {
        m_error = answer.errorMessage();
        return false;
    }
    if (out) *out = answer.arguments();
    return true;
}

bool FakeGeoClue::setPosition(double lat, double lon, const QDateTime& at, double accuracy) {
    // The accuracy travels before the time, unlike in this method's parameters.
    return call(QStringLiteral("SetPosition"), {lat, lon, accuracy, qint64(at.toMSecsSinceEpoch())});
}

bool FakeGeoClue::refuseStart(bool refuse) {
    return call(QStringLiteral("RefuseStart"), {refuse});
}

bool FakeGeoClue::setDelay(int ms) {
    return call(QStringLiteral("SetDelay"), {ms});
}

bool FakeGeoClue::pause(bool paused) {
    if (!serviceRunning()) return false;
    // A stopped process keeps its bus name, so calls to it hang instead of failing at once as
    // after vanish(). The check above matters: process id 0 would signal the test's own process
    // group.
    return ::kill(pid_t(m_service->processId()), paused ? SIGSTOP : SIGCONT) == 0;
}

QStringList FakeGeoClue::calls() {
    QList<QVariant> out;
    return call(QStringLiteral("Calls"), {}, &out) ? out.value(0).toStringList() : QStringList();
}

int FakeGeoClue::activeClients() {
    QList<QVariant> out;
    // A failed call gives -1, distinct from 0 clients, whereas calls() returns an empty list in
    // both cases.
    return call(QStringLiteral("ActiveClients"), {}, &out) ? out.value(0).toInt() : -1;
}

bool FakeGeoClue::sync(const QDBusConnection& connection) {
    // The service answers in order, and the bus keeps the order of one sender's messages to
    // one receiver: the answer to this call comes after those to every earlier one.
    const QDBusMessage ping = QDBusMessage::createMethodCall(kService, kControlPath, kControl, QStringLiteral("Ping"));
    const QDBusMessage answer = QDBusConnection(connection).call(ping, QDBus::Block, kStartMs);
    // Those answers are handed to their watchers through the event loop.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return answer.type() == QDBusMessage::ReplyMessage;
}
