/*
 * Keeps the application's services under their type names and hands them to C++ and QML. An entry
 * holds an object made elsewhere, a factory that runs at the first lookup, or just a name whose
 * value sits in a member of its own. Factories may look up other services, so creation order
 * follows the dependencies, and disposal deletes the made objects in the opposite order. Objects
 * passed in ready-made are never deleted here. Once disposed, the scope takes no new entries and
 * lookups return null.
 */
#include "app_scope.h"

#include <QJSEngine>
#include <QLoggingCategory>

#include "data/station_repository.h"
#include "services/clock.h"
#include "services/settings_store.h"
#include "services/shell_controller.h"

namespace {
QPointer<AppScope> g_current;
}

AppScope::AppScope(QObject* parent) : QObject(parent) {}

AppScope::~AppScope() {
    dispose();
    // The QPointer would clear itself only later, in QObject's destructor. A different scope made
    // current since then is left alone.
    if (g_current == this) g_current = nullptr;
}

AppScope* AppScope::current() {
    return g_current;
}

void AppScope::makeCurrent() {
    g_current = this;
}

AppScope* AppScope::create(QQmlEngine*, QJSEngine*) {
    AppScope* scope = current();
    // Without this the QML engine would own the singleton and delete it along with itself.
    if (scope) QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
    else qWarning("AppScope: QML asked for services before start-up made a scope");
    return scope;
}

void AppScope::addEntry(const char* type, QObject* instance, std::function<QObject*()> make,
                        std::function<void(QObject*)> dispose) {
    const QString name = QString::fromLatin1(type);
    Q_ASSERT_X(!find(name), "AppScope", "one entry per type");
    // With asserts compiled out, a second entry of the same type is ignored and the first one
    // stays.
    if (find(name) || m_disposed) return;
    m_entries.append({name, instance, std::move(make), std::move(dispose), false});
}

AppScope::Entry* AppScope::find(const QString& type) {
    for (Entry& entry : m_entries)
        if (entry.type == type) return &entry;
    return nullptr;
}

const AppScope::Entry* AppScope::find(const QString& type) const {
    return const_cast<AppScope*>(this)->find(type);
}

QObject* AppScope::lookup(const QString& type) {
    if (m_disposed) return nullptr;
    Entry* entry = find(type);
    if (!entry) return nullptr;
    // A factory that returned null is not run again, because owned is set all the same.
    if (!entry->instance && entry->make && !entry->owned) {
        QObject* made = entry->make();
        // An append may have moved the list's storage, leaving the earlier pointer dangling.
        entry = find(type);  // the factory may have created other entries
        entry->instance = made;
        entry->owned = true;
        // Appended after the factory returns: if A's factory looks up B, the order is B, A, and
        // dispose deletes A while B still exists.
        m_createdOrder.append(type);
        emit created(type);
    }
    return entry->instance;
}

bool AppScope::has(const QString& type) const {
    return find(type) != nullptr;
}

bool AppScope::isCreated(const QString& type) const {
    const Entry* entry = find(type);
    return entry && (entry->instance || (entry->plain && !m_disposed));
}

bool AppScope::isLazy(const QString& type) const {
    const Entry* entry = find(type);
    return entry && entry->make;
}

QStringList AppScope::entries() const {
    QStringList names;
    for (const Entry& entry : m_entries) names.append(entry.type);
    return names;
}

void AppScope::dispose() {
    if (m_disposed) return;
    // Set first, so that a destructor or handler running below cannot create services again.
    m_disposed = true;
    for (qsizetype i = m_createdOrder.size() - 1; i >= 0; --i) {
        Entry* entry = find(m_createdOrder.at(i));
        if (!entry || !entry->owned) continue;
        QObject* object = entry->instance;
        entry->instance = nullptr;
        if (!object) continue;
        emit disposing(entry->type);
        // This hook runs before the delete and must leave the object alive.
        if (entry->dispose) entry->dispose(object);
        delete object;
    }
    m_createdOrder.clear();
    m_repository.reset();
    m_efa = nullptr;
}

bool AppScope::addPlainEntry(const QString& type) {
    if (m_disposed || find(type)) return false;
    m_entries.append({type, nullptr, {}, {}, false, true});
    return true;
}

void AppScope::provideRepository(std::shared_ptr<const StationRepository> repository) {
    // Moved only when the name was new, so a repeated call keeps the first repository.
    if (addPlainEntry(QStringLiteral("StationRepository"))) m_repository = std::move(repository);
}

void AppScope::provideEfa(EfaApi* efa) {
    if (addPlainEntry(QStringLiteral("EfaApi"))) m_efa = efa;
}

std::shared_ptr<const StationRepository> AppScope::repository() const {
    return m_repository;
}

EfaApi* AppScope::efa() const {
    return m_efa;
}

ShellController* AppScope::shell() {
    return get<ShellController>();
}

Clock* AppScope::clock() {
    return get<Clock>();
}

SettingsStore* AppScope::settings() {
    return get<SettingsStore>();
}

FavoritesStore* AppScope::favorites() {
    return get<FavoritesStore>();
}

LocationService* AppScope::location() {
    return get<LocationService>();
}

DepartureService* AppScope::departures() {
    return get<DepartureService>();
}

RealtimeApi* AppScope::realtime() {
    return get<RealtimeApi>();
}

LiveRideController* AppScope::rides() {
    return get<LiveRideController>();
}

LeaveReminderStore* AppScope::reminders() {
    return get<LeaveReminderStore>();
}

DisruptionStore* AppScope::disruptions() {
    return get<DisruptionStore>();
}

PlannerController* AppScope::planner() {
    return get<PlannerController>();
}
