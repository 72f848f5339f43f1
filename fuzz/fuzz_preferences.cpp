// A settings file as found on disk, and the stored values read back from it: places, the
// leave reminder and the last known location.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fuzz_common.h"
#include "services/favorites_store.h"
#include "services/leave_reminder_store.h"
#include "services/location_service.h"
#include "services/preference_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::init();
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kolvane-fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    Fuzz::guarded([&] {
        PreferenceStore preferences(path);
        preferences.load();
        {
            FavoritesStore favorites(&preferences);
            (void)favorites.home();
            (void)favorites.work();
            for (const Place& place : favorites.recentPlaces()) (void)FavoritesStore::placeLabel(place);
        }
        {
            LeaveReminderStore reminders(&preferences, nullptr);
            if (const auto reminder = reminders.stored()) (void)reminder->toJson();
        }
        if (const auto text = preferences.getString(QStringLiteral("last_location")))
            (void)LocationService::parseLastLocation(*text);
    });
    // The raw bytes as each single value, too.
    const QString text = Fuzz::text(data, size);
    (void)LocationService::parseLastLocation(text);
    if (const auto json = Fuzz::object(data, size)) {
        Fuzz::guarded([&] { (void)Place::fromJson(*json); });
        Fuzz::guarded([&] { (void)LeaveReminder::fromJson(*json); });
    }
    // Files moved aside as unreadable pile up otherwise.
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) QFile::remove(dir.filePath(name));
    return 0;
}
