#pragma once
// The user's preferences: strings, string lists and booleans under string keys, kept in one
// JSON file in the per-user application-data folder and written through on every change.

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "app_export.h"

class KOLVANE_APP_EXPORT PreferenceStore : public QObject {
    Q_OBJECT
public:
    // `filePath` empty: the default file in the per-user application-data folder.
    explicit PreferenceStore(QString filePath = {}, QObject* parent = nullptr);

    // The settings file in QStandardPaths::AppDataLocation (organisation and application
    // names must be set before).
    static QString defaultPath();

    // Reads the file. A missing file is an empty store. A file that cannot be read as a
    // JSON object is moved aside and the store starts empty. A file that did not load and
    // is still in place (it cannot be opened, or moving it aside failed) is never written
    // over: the store starts empty and holds every change in memory, each write failing,
    // until the file is gone or, when unreadable, has been moved aside; a file that cannot
    // be opened waits for the next load. Returns false when the file did not load.
    bool load();
    // The file did not load and is left as it is; changes stay in memory.
    bool held() const { return m_hold != Hold::none; }

    QString filePath() const { return m_path; }
    bool contains(const QString& key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    // A value of another type than asked for counts as absent.
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;

    // Each change is written to disk at once, atomically. Returns false (logs and emits
    // writeFailed) when the file could not be written or is held; the value is kept in
    // memory either way.
    bool setString(const QString& key, const QString& value);
    bool setStringList(const QString& key, const QStringList& value);
    bool setBool(const QString& key, bool value);
    bool remove(const QString& key);

signals:
    void writeFailed(const QString& reason);

private:
    enum class Hold { none, unopened, unparsed };

    bool set(const QString& key, const QJsonValue& value);
    bool write();
    bool moveAside();
    bool release();

    QString m_path;
    QHash<QString, QJsonValue> m_values;
    Hold m_hold = Hold::none;
};
