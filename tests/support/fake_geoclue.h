#pragma once
// A system bus of the test's own (its own dbus-daemon, DBUS_SYSTEM_BUS_ADDRESS pointed at
// it) and the fake GeoClue2 service on it, which the test starts, drives and makes vanish.
// Qt connects to the system bus once per process, so the bus is started before anything
// in the process asks for it and lives until the process ends; the service may come and go.

#include <QDBusConnection>
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class FakeGeoClue {
public:
    FakeGeoClue();
    ~FakeGeoClue();
    FakeGeoClue(const FakeGeoClue&) = delete;
    FakeGeoClue& operator=(const FakeGeoClue&) = delete;

    // Starts the bus; false (with the reason in error()) when it did not come up.
    bool startBus();
    QString busAddress() const { return m_address; }
    // Starts the service with no position and no refusal; false when it did not come up.
    bool startService();
    // Ends the service at once, as a crash would: its name leaves the bus.
    void vanish();
    bool serviceRunning() const { return m_service && m_service->state() == QProcess::Running; }
    QString error() const { return m_error; }

    // The position every started client gets now, and those starting from now on.
    bool setPosition(double lat, double lon, const QDateTime& at, double accuracy = 12);
    // Whether the service answers Start with org.freedesktop.DBus.Error.AccessDenied.
    bool refuseStart(bool refuse);
    // Every call of a client answered `ms` late, in order (0: at once again).
    bool setDelay(int ms);
    // Stops the service's process (SIGSTOP), as a daemon that hangs: nothing it is asked is
    // answered until it goes on (SIGCONT). The control's calls wait for it too, so a test
    // lets it go on before it asks it anything.
    bool pause(bool paused);
    // The calls the service has seen: "GetClient", "Start 1", "Stop 1", "Set DesktopId x", ...
    QStringList calls();
    // The clients started now; -1 when the service did not answer.
    int activeClients();
    // Returns once the service has answered every call that `connection` made before and
    // those answers were handed out; false when the service did not answer.
    static bool sync(const QDBusConnection& connection);

private:
    bool call(const QString& method, const QList<QVariant>& args = {}, QList<QVariant>* out = nullptr);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_service;
    QString m_address;
    QString m_error;
    std::unique_ptr<QDBusConnection> m_control;
};
