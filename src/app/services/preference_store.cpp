/*
 * Keeps string, boolean and string-list settings in memory and mirrors them to one JSON file.
 * load() fills m_values; getters read only from there, and each setter changes the map and then
 * has write() replace the whole file. If load() cannot secure the existing file's contents, m_hold
 * stops write() from replacing it until release() finds the path free. A failed write is reported
 * by the return value and writeFailed(), while the change stays in memory.
 */
#include "services/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include "utils/time_source.h"

Q_LOGGING_CATEGORY(lcPrefs, "kolvane.preferences")

namespace {

// Decides what load() accepts: a number, null, object or mixed list is skipped. An empty array
// passes as an empty string list. A new value type must be admitted here or it is lost at the next
// start.
bool isStoredType(const QJsonValue& value) {
    if (value.isString() || value.isBool()) return true;
    if (!value.isArray()) return false;
    for (const QJsonValue& item : value.toArray())
        if (!item.isString()) return false;
    return true;
}

// unopened also covers a read error after opening, while unparsed means the bytes were read but
// are no JSON object. The difference matters to load(), which moves only an unparsed file aside.
struct FileRead {
    enum Kind { missing, loaded, unopened, unparsed };
    Kind kind = missing;
    QJsonObject object;
    QString detail;
};

FileRead readFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) return {FileRead::unopened, {}, file.errorString()};
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even after an error. Without this check a partly read file
    // would look like broken JSON and be moved aside.
    if (file.error() != QFileDevice::NoError) return {FileRead::unopened, {}, file.errorString()};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) return {FileRead::unparsed, {}, error.errorString()};
    if (!doc.isObject()) return {FileRead::unparsed, {}, QStringLiteral("not an object")};
    return {FileRead::loaded, doc.object(), {}};
}

}  // namespace

PreferenceStore::PreferenceStore(QString filePath, QObject* parent)
    : QObject(parent), m_path(filePath.isEmpty() ? defaultPath() : std::move(filePath)) {}

QString PreferenceStore::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("settings.json"));
}

bool PreferenceStore::load() {
    // Cleared first, so a failed load leaves an empty store and not the values of an earlier one.
    m_values.clear();
    m_hold = Hold::none;
    const FileRead read = readFile(m_path);
    switch (read.kind) {
    // A missing file is a normal first start, so it counts as success.
    case FileRead::missing: return true;
    case FileRead::loaded: break;
    case FileRead::unopened:
        // Perhaps locked by another program: whatever it holds must survive this run.
        m_hold = Hold::unopened;
        qCWarning(lcPrefs) << "cannot open the settings file:" << read.detail
                           << "- changes are kept in memory and the file is left as it is";
        return false;
    case FileRead::unparsed:
        // Keep the unreadable file for the user instead of overwriting it with the next write.
        if (!moveAside()) m_hold = Hold::unparsed;
        return false;
    }
    for (auto it = read.object.begin(); it != read.object.end(); ++it) {
        if (isStoredType(it.value())) m_values.insert(it.key(), it.value());
    }
    return true;
}

bool PreferenceStore::moveAside() {
    const QString aside = m_path + QStringLiteral(".unreadable-") +
                          timeSource().now().toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
    QFile file(m_path);
    // QFile::rename() does not overwrite, so an existing file of that name makes this fail and
    // stay untouched.
    if (!file.rename(aside)) {
        qCWarning(lcPrefs) << "the settings file could not be read nor moved aside:" << file.errorString()
                           << "- changes are kept in memory and the file is left as it is";
        return false;
    }
    qCWarning(lcPrefs) << "the settings file could not be read and was moved aside to" << aside;
    return true;
}

// Whether a held file may now be written over. One that could not be opened is not even
// when it has become readable: the stores started without its values, and writing theirs
// would replace them. It is read at the next start.
bool PreferenceStore::release() {
    const FileRead read = readFile(m_path);
    // A file that has vanished frees the path in either case. One held as unparsed gets another
    // try at moving aside, but only while it is still unparsed; if it loads by now, it stays held.
    const bool free = read.kind == FileRead::missing ||
                      (m_hold == Hold::unparsed && read.kind == FileRead::unparsed && moveAside());
    if (free) m_hold = Hold::none;
    return free;
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    // A missing key yields a null value, so it gives nullopt just like a value of another type.
    const QJsonValue value = m_values.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
    const QJsonValue value = m_values.value(key);
    if (!value.isArray()) return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : value.toArray()) out.append(item.toString());
    return out;
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
    const QJsonValue value = m_values.value(key);
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

bool PreferenceStore::setString(const QString& key, const QString& value) {
    return set(key, value);
}

bool PreferenceStore::setStringList(const QString& key, const QStringList& value) {
    return set(key, QJsonArray::fromStringList(value));
}

bool PreferenceStore::setBool(const QString& key, bool value) {
    return set(key, value);
}

bool PreferenceStore::remove(const QString& key) {
    // Removing a key that is not there succeeds without touching the disk.
    if (!m_values.remove(key)) return true;
    return write();
}

bool PreferenceStore::set(const QString& key, const QJsonValue& value) {
    // The map changes before the write, so after a false result the getters return the new value
    // although the file lacks it.
    m_values.insert(key, value);
    return write();
}

bool PreferenceStore::write() {
    if (held() && !release()) {
        const QString reason = QStringLiteral("the settings file did not load; the change is kept in memory only");
        qCWarning(lcPrefs).noquote() << reason;
        emit writeFailed(reason);
        return false;
    }

    QJsonObject object;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) object.insert(it.key(), it.value());
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);

    // QSaveFile does not create directories, so a first write needs this.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Writes to a temporary file that replaces the settings only in commit(), so a failure before
    // that leaves the old file whole.
    QSaveFile file(m_path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else if (file.write(bytes) != bytes.size()) {
        reason = file.errorString();
        file.cancelWriting();
    } else if (!file.commit()) {
        reason = file.errorString();
    }
    // An empty reason stands for success, so each failing branch above has to set it.
    if (reason.isEmpty()) return true;
    qCWarning(lcPrefs) << "the settings file could not be written:" << reason;
    emit writeFailed(reason);
    return false;
}
