#pragma once
// The one way screens and shared widgets reach services: look-up by type. Entries keep
// the order they were provided in. Long-lived entries hand out an instance that exists
// before the frame and outlives the scope; lazy entries are created at their first
// look-up and disposed with the scope, latest first.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

#include "app_export.h"
#include "models/station.h"

#include "api/realtime_api.h"
#include "services/clock.h"
#include "services/departure_service.h"
#include "services/disruption_store.h"
#include "services/favorites_store.h"
#include "services/leave_reminder_store.h"
#include "services/live_ride_controller.h"
#include "services/location_service.h"
#include "services/planner_controller.h"
#include "services/settings_store.h"
#include "services/shell_controller.h"

class EfaApi;
class QQmlEngine;
class QJSEngine;
class StationRepository;

class KOLVANE_APP_EXPORT AppScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Typed shortcuts for QML; reading one creates a lazy entry.
    Q_PROPERTY(ShellController* shell READ shell CONSTANT)
    Q_PROPERTY(Clock* clock READ clock CONSTANT)
    Q_PROPERTY(SettingsStore* settings READ settings CONSTANT)
    Q_PROPERTY(FavoritesStore* favorites READ favorites CONSTANT)
    Q_PROPERTY(LocationService* location READ location CONSTANT)
    Q_PROPERTY(DepartureService* departures READ departures CONSTANT)
    Q_PROPERTY(RealtimeApi* realtime READ realtime CONSTANT)
    Q_PROPERTY(LiveRideController* rides READ rides CONSTANT)
    Q_PROPERTY(LeaveReminderStore* reminders READ reminders CONSTANT)
    Q_PROPERTY(DisruptionStore* disruptions READ disruptions CONSTANT)
    Q_PROPERTY(PlannerController* planner READ planner CONSTANT)
public:
    // No default constructor: Qt 6.4 would use it for QML instead of create().
    explicit AppScope(QObject* parent);
    ~AppScope() override;

    // The scope QML sees: the one made current last (start-up makes its scope current).
    static AppScope* current();
    void makeCurrent();
    static AppScope* create(QQmlEngine*, QJSEngine*);

    template <class T>
    void provide(T* instance) {
        addEntry(T::staticMetaObject.className(), instance, {}, {});
    }
    template <class T>
    void provideLazy(std::function<std::unique_ptr<T>()> make) {
        addEntry(T::staticMetaObject.className(), nullptr,
                 [make = std::move(make)]() -> QObject* { return make().release(); },
                 [](QObject* object) {
                     if constexpr (requires(T* t) { t->dispose(); }) static_cast<T*>(object)->dispose();
                 });
    }
    // Plain objects QML cannot see; their entries hold no QObject.
    void provideRepository(std::shared_ptr<const StationRepository> repository);
    void provideEfa(EfaApi* efa);

    template <class T>
    T* get() {
        return qobject_cast<T*>(lookup(QString::fromLatin1(T::staticMetaObject.className())));
    }

    // The instance of the entry for the type named `type`, created now when it is a lazy
    // entry not yet created; null for an unknown type and after dispose().
    Q_INVOKABLE QObject* lookup(const QString& type);
    // Without creating anything.
    bool has(const QString& type) const;
    bool isCreated(const QString& type) const;
    bool isLazy(const QString& type) const;
    // Entry types in their order.
    QStringList entries() const;

    // Disposes the lazy entries that were created, latest created first; long-lived
    // entries are left alone. Afterwards every look-up gives null.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    ShellController* shell();
    Clock* clock();
    SettingsStore* settings();
    FavoritesStore* favorites();
    LocationService* location();
    DepartureService* departures();
    RealtimeApi* realtime();
    LiveRideController* rides();
    LeaveReminderStore* reminders();
    DisruptionStore* disruptions();
    PlannerController* planner();
    // Null after dispose().
    std::shared_ptr<const StationRepository> repository() const;
    EfaApi* efa() const;

signals:
    // A lazy entry was just created.
    void created(const QString& type);
    // A lazy entry is about to be disposed.
    void disposing(const QString& type);

private:
    struct Entry {
        QString type;
        QPointer<QObject> instance;
        std::function<QObject*()> make;  // empty for long-lived entries
        std::function<void(QObject*)> dispose;
        bool owned = false;
        bool plain = false;  // a non-QObject held by a typed member
    };
    void addEntry(const char* type, QObject* instance, std::function<QObject*()> make,
                  std::function<void(QObject*)> dispose);
    // An entry for a plain object kept in its own member; false when there is one already
    // or the scope is disposed.
    bool addPlainEntry(const QString& type);
    Entry* find(const QString& type);
    const Entry* find(const QString& type) const;

    QList<Entry> m_entries;
    QList<QString> m_createdOrder;
    bool m_disposed = false;
    std::shared_ptr<const StationRepository> m_repository;
    EfaApi* m_efa = nullptr;
};
