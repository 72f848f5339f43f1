// A GeoClue2 service of the tests' own, on the system bus that DBUS_SYSTEM_BUS_ADDRESS
// names: the manager hands out clients, a started client gets the positions the test sends
// (within its distance and time thresholds), and each position is a location object of its
// own. The test drives it through a small control interface on the same name; it can make
// the service slow, each call answered a set time late. It prints "ready" once it owns the
// name and ends when its standard input closes.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QMap>
#include <QQueue>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.GeoClue2");
const QString kRoot = QStringLiteral("/org/freedesktop/GeoClue2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kManager = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString kClient = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString kLocation = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kControlPath = QStringLiteral("/org/kolvane/FakeGeoClue");
const QString kControl = QStringLiteral("org.kolvane.FakeGeoClue");
// D-Bus has no empty object path, so "/" stands for no location. A client's Location property
// reads this until its first delivery, and that delivery's LocationUpdated carries it as the old
// path.
const QString kNoLocation = QStringLiteral("/");
constexpr uint kAccuracyExact = 8;

// Latitude and longitude are in degrees, accuracy in metres, atMs in milliseconds since the epoch.
// The time is the one the test gave with the position, not the moment of delivery.
struct Position {
    double lat = 0, lon = 0, accuracy = 0;
    qint64 atMs = 0;
};

// Great-circle distance by the haversine formula, on a sphere. Two points 0.001 degrees of
// latitude apart give h of about 7.6e-11 and so about 111 metres.
double metresBetween(const Position& a, const Position& b) {
    constexpr double kEarth = 6'371'000, kRad = M_PI / 180;
    const double dLat = (b.lat - a.lat) * kRad, dLon = (b.lon - a.lon) * kRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.lat * kRad) * std::cos(b.lat * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarth * std::asin(std::sqrt(h));
}

// A client exists only as an entry of m_clients; no QObject stands behind its path. Stop leaves
// location and kept as they are, so the last position stays readable, while the next Start clears
// sent.
struct Client {
    QString owner;  // the peer's unique name
    int number = 0;
    QString desktopId;
    uint distanceThreshold = 0, timeThreshold = 0, accuracyLevel = 0;
    bool active = false;
    QString location = kNoLocation;
    std::optional<Position> sent;  // the last position this client was given
    int locations = 0;
    QStringList kept;  // its location objects, the newest last
};

// GeoClue's (tt) pair of whole seconds and the microseconds left over: 1500 ms becomes (1,
// 500000). The begin and end calls make the two numbers one structure on the wire, not two
// separate values.
QVariant timestamp(qint64 atMs) {
    QDBusArgument arg;
    arg.beginStructure();
    arg << quint64(atMs / 1000) << quint64((atMs % 1000) * 1000);
    arg.endStructure();
    return QVariant::fromValue(arg);
}

// As a virtual object it gets the calls for every path under the registered root, so clients and
// locations can come and go as map entries without being registered one by one. A call is routed
// by its path first, then by interface and member. Everything runs on the event loop's thread, so
// the maps need no lock.
class FakeGeoClue : public QDBusVirtualObject {
public:
    // The watcher starts with no names; newClient adds each client's owner. The clock must run
    // before the first call comes in, since due times are read from it. The timer is single shot
    // because it is set anew for whichever held call is at the head.
    explicit FakeGeoClue(QDBusConnection bus) : m_bus(bus) {
        m_watcher.setConnection(m_bus);
        m_watcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, &m_watcher,
                         [this](const QString& peer) { dropPeer(peer); });
        m_clock.start();
        m_late.setSingleShot(true);
        QObject::connect(&m_late, &QTimer::timeout, &m_watcher, [this] { handleDue(); });
    }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool handle(const QDBusMessage& m);
    // Calls held back by the delay, each with the time it is due, in the order they came.
    void handleDue();
    bool manager(const QDBusMessage& m);
    bool client(const QDBusMessage& m, Client& c);
    bool control(const QDBusMessage& m);
    bool properties(const QDBusMessage& m, const QVariantMap& all, const QString& iface,
                    const std::function<bool(const QString&, const QVariant&)>& set = {});
    QVariantMap clientProperties(const Client& c) const;
    QVariantMap locationProperties(const QString& path) const;
    QString newClient(const QString& owner);
    void deliver(const QString& path, Client& c);
    void propertiesChanged(const QString& path, const QString& iface, const QVariantMap& changed);
    void dropPeer(const QString& peer);
    void reply(const QDBusMessage& m, const QList<QVariant>& args = {}) { m_bus.send(m.createReply(args)); }
    void fail(const QDBusMessage& m, const QString& name, const QString& text) {
        m_bus.send(m.createErrorReply(name, text));
    }
    void log(const QString& call) { m_calls << call; }

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    // Handlers work on references into this map, so nothing they call while holding one may erase
    // that entry.
    QMap<QString, Client> m_clients;  // by object path
    // Keyed by full object path across the clients, so a read of a location needs no search.
    // Entries are removed through their client's kept list; whoever erases a client must remove
    // those first.
    QMap<QString, Position> m_locations;
    // Empty until the first SetPosition, then kept for clients that start later.
    std::optional<Position> m_current;
    bool m_refuseStart = false;
    // Only counts up, so the path of a deleted client is not handed out again to another.
    int m_nextClient = 1;
    QStringList m_calls;
    int m_delayMs = 0;
    QElapsedTimer m_clock;
    QQueue<std::pair<qint64, QDBusMessage>> m_held;
    QTimer m_late;
};

// The XML follows the maps: a client's or location's path is described only while its entry
// exists, and an unknown path gives an empty string. Property names and types here must match what
// clientProperties and locationProperties return.
QString FakeGeoClue::introspect(const QString& path) const {
    auto prop = [](const char* name, const char* type, bool writable = false) {
        return QStringLiteral("<property name=\"%1\" type=\"%2\" access=\"%3\"/>")
            .arg(QLatin1String(name), QLatin1String(type), QLatin1String(writable ? "readwrite" : "read"));
    };
    QString body;
    if (path == kManagerPath) {
        body = QStringLiteral(
                   "<interface name=\"org.freedesktop.GeoClue2.Manager\">"
                   "<method name=\"GetClient\"><arg name=\"client\" type=\"o\" direction=\"out\"/></method>"
                   "<method name=\"CreateClient\"><arg name=\"client\" type=\"o\" direction=\"out\"/></method>"
                   "<method name=\"DeleteClient\"><arg name=\"client\" type=\"o\" direction=\"in\"/></method>"
                   "<method name=\"AddAgent\"><arg name=\"id\" type=\"s\" direction=\"in\"/></method>") +
               prop("InUse", "b") + prop("AvailableAccuracyLevel", "u") + QStringLiteral("</interface>");
    } else if (m_clients.contains(path)) {
        body = QStringLiteral(
                   "<interface name=\"org.freedesktop.GeoClue2.Client\">"
                   "<method name=\"Start\"/><method name=\"Stop\"/>"
                   "<signal name=\"LocationUpdated\"><arg name=\"old\" type=\"o\"/><arg name=\"new\" "
                   "type=\"o\"/></signal>") +
               prop("Location", "o") + prop("DistanceThreshold", "u", true) + prop("TimeThreshold", "u", true) +
               prop("DesktopId", "s", true) + prop("RequestedAccuracyLevel", "u", true) + prop("Active", "b") +
               QStringLiteral("</interface>");
    } else if (m_locations.contains(path)) {
        body = QStringLiteral("<interface name=\"org.freedesktop.GeoClue2.Location\">") + prop("Latitude", "d") +
               prop("Longitude", "d") + prop("Accuracy", "d") + prop("Altitude", "d") + prop("Speed", "d") +
               prop("Heading", "d") + prop("Description", "s") + prop("Timestamp", "(tt)") +
               QStringLiteral("</interface>");
    }
    return body;
}

bool FakeGeoClue::handleMessage(const QDBusMessage& m, const QDBusConnection&) {
    // A slow service answers every call late, in order; the control's own calls answer at
    // once, but for its ping, which stays behind the calls before it.
    const bool controlled = m.path() == kControlPath && m.member() != QLatin1String("Ping");
    // A call also waits when the delay is off but older ones are still held, or it would overtake
    // them. With a delay of 200, a call at 1000 is due at 1200; after SetDelay 0, one at 1060 is
    // due at once but stays behind it, and both are handled at 1200.
    if (controlled || (m_delayMs <= 0 && m_held.isEmpty())) return handle(m);
    // The message is kept whole because the reply is built from it later. Returning true below
    // tells Qt that the call is taken and that it must not answer itself.
    m_held.enqueue({m_clock.elapsed() + m_delayMs, m});
    // A timer already running is set for the head, which a new call at the tail doesn't change.
    // The lower bound keeps a due time already past from becoming a negative interval.
    if (!m_late.isActive()) m_late.start(int(std::max<qint64>(0, m_held.head().first - m_clock.elapsed())));
    return true;
}

// Takes calls from the head as long as they are due, then sets the timer for the next one. A timer
// that fires slightly early does no harm: the loop finds nothing due and the timer is started
// again for the rest.
void FakeGeoClue::handleDue() {
    while (!m_held.isEmpty() && m_held.head().first <= m_clock.elapsed()) {
        const QDBusMessage m = m_held.dequeue().second;
        // Qt was told long ago that this call was handled, so a false from handle() has to be
        // turned into an error here, or the caller would wait until its timeout.
        if (!handle(m)) fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), m.member());
    }
    if (!m_held.isEmpty()) m_late.start(int(std::max<qint64>(0, m_held.head().first - m_clock.elapsed())));
}

// False means that nothing was sent and the caller must see to an answer: Qt for a direct call,
// handleDue for a held one. True means that a reply or an error has gone out.
bool FakeGeoClue::handle(const QDBusMessage& m) {
    const QString path = m.path();
    if (path == kControlPath) return control(m);
    if (path == kManagerPath) return manager(m);
    // For a received message service() is the sender's unique name, which is what newClient stored
    // as owner. The reference passed on stays valid because client() neither adds nor erases
    // clients.
    if (auto c = m_clients.find(path); c != m_clients.end()) {
        // A client answers only the peer it was made for.
        if (c->owner != m.service()) {
            fail(m, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("not your client"));
            return true;
        }
        return client(m, *c);
    }
    if (m_locations.contains(path)) return properties(m, locationProperties(path), kLocation);
    return false;
}

// Serves Get, GetAll and Set for the object whose current values are in `all`. Without a `set`
// function the object is read-only; with one, its false means an unknown or read-only name, so
// setting a client's Active ends in PropertyReadOnly.
bool FakeGeoClue::properties(const QDBusMessage& m, const QVariantMap& all, const QString& iface,
                             const std::function<bool(const QString&, const QVariant&)>& set) {
    if (m.interface() != kProperties) return false;
    const QList<QVariant> args = m.arguments();
    const QString asked = args.value(0).toString();
    // An empty interface name is accepted and taken as the object's own.
    if (!asked.isEmpty() && asked != iface) {
        fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"), asked);
        return true;
    }
    if (m.member() == QLatin1String("GetAll")) {
        reply(m, {all});
    } else if (m.member() == QLatin1String("Get")) {
        const QString name = args.value(1).toString();
        if (!all.contains(name)) {
            fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name);
            return true;
        }
        // Get must return a D-Bus variant. Without the wrapper the bare value would be sent with
        // its own type, and the signature would be wrong.
        reply(m, {QVariant::fromValue(QDBusVariant(all.value(name)))});
    } else if (m.member() == QLatin1String("Set")) {
        const QString name = args.value(1).toString();
        const QVariant value = qvariant_cast<QDBusVariant>(args.value(2)).variant();
        if (!set || !set(name, value)) {
            fail(m, QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), name);
            return true;
        }
        // Only an accepted Set is logged, and without the client's number: "Set DistanceThreshold
        // 50".
        log(QStringLiteral("Set %1 %2").arg(name, value.toString()));
        reply(m);
    } else {
        return false;
    }
    return true;
}

// Property calls branch off before the log, so reading InUse leaves no trace in Calls. InUse is
// worked out anew at each call, true while at least one client is active.
bool FakeGeoClue::manager(const QDBusMessage& m) {
    if (m.interface() == kProperties) {
        bool inUse = false;
        for (const Client& c : std::as_const(m_clients)) inUse = inUse || c.active;
        return properties(
            m, {{QStringLiteral("InUse"), inUse}, {QStringLiteral("AvailableAccuracyLevel"), kAccuracyExact}},
            kManager);
    }
    // D-Bus lets a method call leave out its interface, so an empty one passes. The member is
    // logged before it is looked at, so unknown methods and refused deletions show up in Calls
    // too.
    if (m.interface() != kManager && !m.interface().isEmpty()) return false;
    const QString member = m.member();
    log(member);
    if (member == QLatin1String("GetClient")) {
        // One client per peer: a second call gets the same one.
        for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
            // A peer may hold several clients through CreateClient; it then gets the first in the
            // map's order, which sorts paths as text: Client/10 comes before Client/2.
            if (it->owner == m.service()) {
                reply(m, {QVariant::fromValue(QDBusObjectPath(it.key()))});
                return true;
            }
        }
        reply(m, {QVariant::fromValue(QDBusObjectPath(newClient(m.service())))});
    } else if (member == QLatin1String("CreateClient")) {
        reply(m, {QVariant::fromValue(QDBusObjectPath(newClient(m.service())))});
    } else if (member == QLatin1String("DeleteClient")) {
        // A missing or wrongly typed argument yields an empty path, which matches no client and so
        // ends in the same AccessDenied as another peer's client.
        const QString path = qvariant_cast<QDBusObjectPath>(m.arguments().value(0)).path();
        const auto it = m_clients.find(path);
        if (it == m_clients.end() || it->owner != m.service()) {
            fail(m, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("not your client"));
            return true;
        }
        for (const QString& loc : std::as_const(it->kept)) m_locations.remove(loc);
        // The owner stays watched, since it may hold other clients. Should it have none left,
        // dropPeer finds nothing to erase when it goes.
        m_clients.erase(it);
        reply(m);
    } else if (member == QLatin1String("AddAgent")) {
        reply(m);
    } else {
        fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }
    return true;
}

// The path lies under kRoot, as in /org/freedesktop/GeoClue2/Client/3, so the subtree registration
// already covers it. Watching the owner is what removes its clients when it leaves the bus without
// DeleteClient.
QString FakeGeoClue::newClient(const QString& owner) {
    Client c;
    c.owner = owner;
    c.number = m_nextClient++;
    const QString path = kRoot + QStringLiteral("/Client/%1").arg(c.number);
    m_clients.insert(path, c);
    m_watcher.addWatchedService(owner);
    return path;
}

// The C++ types decide the D-Bus types: uint goes out as "u", and the path needs QDBusObjectPath
// to go out as "o" instead of a string.
QVariantMap FakeGeoClue::clientProperties(const Client& c) const {
    return {{QStringLiteral("Location"), QVariant::fromValue(QDBusObjectPath(c.location))},
            {QStringLiteral("DistanceThreshold"), c.distanceThreshold},
            {QStringLiteral("TimeThreshold"), c.timeThreshold},
            {QStringLiteral("DesktopId"), c.desktopId},
            {QStringLiteral("RequestedAccuracyLevel"), c.accuracyLevel},
            {QStringLiteral("Active"), c.active}};
}

QVariantMap FakeGeoClue::locationProperties(const QString& path) const {
    const Position p = m_locations.value(path);
    return {{QStringLiteral("Latitude"), p.lat},
            {QStringLiteral("Longitude"), p.lon},
            {QStringLiteral("Accuracy"), p.accuracy},
            {QStringLiteral("Altitude"), -1.7976931348623157e308},  // unknown, as GeoClue says it
            {QStringLiteral("Speed"), -1.0},
            {QStringLiteral("Heading"), -1.0},
            {QStringLiteral("Description"), QString()},
            {QStringLiteral("Timestamp"), timestamp(p.atMs)}};
}

// The call is logged with the client's number before any check, so a refused Start counts as
// "Start 1" too. The setter's reference to the client is used only within the properties() call;
// Location and Active are not among its names and so stay read-only.
bool FakeGeoClue::client(const QDBusMessage& m, Client& c) {
    const QString path = m.path();
    if (m.interface() == kProperties) {
        return properties(m, clientProperties(c), kClient, [&c](const QString& name, const QVariant& value) {
            if (name == QLatin1String("DesktopId")) c.desktopId = value.toString();
            else if (name == QLatin1String("DistanceThreshold")) c.distanceThreshold = value.toUInt();
            else if (name == QLatin1String("TimeThreshold")) c.timeThreshold = value.toUInt();
            else if (name == QLatin1String("RequestedAccuracyLevel")) c.accuracyLevel = value.toUInt();
            else return false;
            return true;
        });
    }
    if (m.interface() != kClient && !m.interface().isEmpty()) return false;
    const QString member = m.member();
    log(QStringLiteral("%1 %2").arg(member).arg(c.number));
    if (member == QLatin1String("Start")) {
        // A missing DesktopId is reported before the refusal is considered, so a test of
        // refuseStart must set it first.
        if (c.desktopId.isEmpty()) {
            fail(m, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                 QStringLiteral("'DesktopId' property must be set"));
            return true;
        }
        if (m_refuseStart) {
            fail(m, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                 QStringLiteral("'%1' disallowed, no agent for UID 1000").arg(c.desktopId));
            return true;
        }
        // The reply goes out ahead of the signals below, so the peer sees Start succeed before
        // Active changes or a location arrives.
        reply(m);
        // A second Start of an active client only skips this block: sent is kept, so the delivery
        // below is still subject to the thresholds. For a client that was stopped, clearing sent
        // lets the first position through whatever the thresholds.
        if (!c.active) {
            c.active = true;
            c.sent.reset();
            propertiesChanged(path, kClient, {{QStringLiteral("Active"), true}});
        }
        // A position known already reaches a client as soon as it starts.
        if (m_current) deliver(path, c);
    } else if (member == QLatin1String("Stop")) {
        reply(m);
        if (c.active) {
            c.active = false;
            propertiesChanged(path, kClient, {{QStringLiteral("Active"), false}});
        }
    } else {
        fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }
    return true;
}

// Gives the client the current position as a new location object and announces it. m_current must
// be set, and the callers see to it that the client is active.
void FakeGeoClue::deliver(const QString& path, Client& c) {
    const Position& p = *m_current;
    if (c.sent) {
        // Zero switches the threshold off. The distance is taken from the last position sent, not
        // the last one set, so small moves add up: with 100, a step of 56 metres is dropped, and a
        // second one the same way, now 111 metres off, is delivered.
        if (c.distanceThreshold > 0 && metresBetween(*c.sent, p) < c.distanceThreshold) return;
        // Compares the positions' own times, not the clock. With a threshold of 10, one 9000 ms
        // later is dropped and one 10000 ms later passes; an older one is dropped. The cast comes
        // before the multiplication, which could overflow 32 bits.
        if (c.timeThreshold > 0 && p.atMs - c.sent->atMs < qint64(c.timeThreshold) * 1000) return;
    }
    c.sent = p;
    const QString location = path + QStringLiteral("/Location/%1").arg(c.locations++);
    m_locations.insert(location, p);
    // At the third delivery the list holds Location/0, 1 and 2; 0 goes, and 1 is still there to be
    // read as the old path in the signal below.
    c.kept << location;
    // The one before stays for a peer still reading it; older ones go.
    while (c.kept.size() > 2) m_locations.remove(c.kept.takeFirst());
    const QString old = c.location;
    c.location = location;
    // By now the new object is in m_locations, so a peer that reads it as soon as either signal
    // arrives finds it.
    propertiesChanged(path, kClient, {{QStringLiteral("Location"), QVariant::fromValue(QDBusObjectPath(location))}});
    QDBusMessage signal = QDBusMessage::createSignal(path, kClient, QStringLiteral("LocationUpdated"));
    signal << QVariant::fromValue(QDBusObjectPath(old)) << QVariant::fromValue(QDBusObjectPath(location));
    m_bus.send(signal);
}

void FakeGeoClue::propertiesChanged(const QString& path, const QString& iface, const QVariantMap& changed) {
    QDBusMessage signal = QDBusMessage::createSignal(path, kProperties, QStringLiteral("PropertiesChanged"));
    // The empty list at the end names properties that changed without their value being sent; here
    // the new values are in the map.
    signal << iface << changed << QStringList();
    m_bus.send(signal);
}

// Forgets a peer that left the bus, with its clients and their locations. erase() returns the next
// entry, so the iterator is advanced only when nothing was erased. The bus does not reuse unique
// names, so the watch can go as well.
void FakeGeoClue::dropPeer(const QString& peer) {
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (it->owner == peer) {
            for (const QString& loc : std::as_const(it->kept)) m_locations.remove(loc);
            it = m_clients.erase(it);
        } else {
            ++it;
        }
    }
    m_watcher.removeWatchedService(peer);
}

// Unlike the GeoClue interfaces, this one must be named in the call. A known member with the wrong
// number of arguments falls through to UnknownMethod.
bool FakeGeoClue::control(const QDBusMessage& m) {
    if (m.interface() != kControl) return false;
    const QString member = m.member();
    const QList<QVariant> args = m.arguments();
    if (member == QLatin1String("SetPosition") && args.size() == 4) {
        // The arguments come as latitude, longitude, accuracy, then milliseconds since the epoch.
        // The position is stored before the loop because deliver() reads it from m_current; the
        // reply follows the signals, so they are on their way when the test's call returns.
        m_current = Position{args[0].toDouble(), args[1].toDouble(), args[2].toDouble(), args[3].toLongLong()};
        for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
            if (it->active) deliver(it.key(), *it);
        reply(m);
    } else if (member == QLatin1String("SetDelay") && args.size() == 1) {
        // Calls already held keep the due time they were given; only later ones get the new delay.
        m_delayMs = args[0].toInt();
        reply(m);
    } else if (member == QLatin1String("RefuseStart") && args.size() == 1) {
        // Looked at only in Start, so clients already active go on getting positions.
        m_refuseStart = args[0].toBool();
        reply(m);
    } else if (member == QLatin1String("Calls")) {
        reply(m, {m_calls});
    } else if (member == QLatin1String("ActiveClients")) {
        int active = 0;
        for (const Client& c : std::as_const(m_clients)) active += c.active ? 1 : 0;
        reply(m, {active});
    } else if (member == QLatin1String("Ping")) {
        reply(m);
    } else {
        fail(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }
    return true;
}

}  // namespace

// Exits with 2 without a bus and with 3 when the objects or the name could not be registered; the
// reason goes to standard error.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake_geoclue: no system bus: %s\n", qPrintable(bus.lastError().message()));
        return 2;
    }
    FakeGeoClue service(bus);
    // The name comes last: a peer that sees it on the bus can call at once and must find the
    // objects there.
    if (!bus.registerVirtualObject(kRoot, &service, QDBusConnection::SubPath) ||
        !bus.registerVirtualObject(kControlPath, &service, QDBusConnection::SingleNode) ||
        !bus.registerService(kService)) {
        std::fprintf(stderr, "fake_geoclue: cannot serve %s\n", qPrintable(kService));
        return 3;
    }
    // The test holds the other end of standard input: when it goes, so does the service.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[64];
        // Zero is the end of input and a negative result an error; both end the service. Other
        // input is read only to be thrown away, since unread bytes would make the notifier fire
        // again and again.
        if (::read(0, buffer, sizeof buffer) <= 0) app.quit();
    });
    std::printf("ready\n");
    // Standard output to a pipe is buffered in blocks, so without the flush the waiting test would
    // not see the line.
    std::fflush(stdout);
    return app.exec();
}
