#include "services/preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcPrefs, "kolvane.preferences")

namespace {

bool isStoredType(const QJsonValue& value) {
    if (value.isString() || value.isBool()) return true;
    if (!value.isArray()) return false;
    for (const QJsonValue& item : value.toArray())
        if (!item.isString()) return false;
    return true;
}

}  // namespace

PreferenceStore::PreferenceStore(QString filePath, QObject* parent)
    : QObject(parent), m_path(filePath.isEmpty() ? defaultPath() : std::move(filePath)) {}

QString PreferenceStore::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("settings.json"));
}

bool PreferenceStore::load() {
    m_values.clear();
    QFile file(m_path);
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPrefs) << "cannot open the settings file:" << file.errorString();
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the unreadable file for the user instead of overwriting it with the next write.
        const QString aside = m_path + QStringLiteral(".unreadable-") +
                              QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        QFile::rename(m_path, aside);
        qCWarning(lcPrefs) << "the settings file could not be read and was moved aside";
        return false;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isStoredType(it.value())) m_values.insert(it.key(), it.value());
    }
    return true;
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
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
    if (!m_values.remove(key)) return true;
    return write();
}

bool PreferenceStore::set(const QString& key, const QJsonValue& value) {
    m_values.insert(key, value);
    return write();
}

bool PreferenceStore::write() {
    QJsonObject object;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) object.insert(it.key(), it.value());
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);

    QDir().mkpath(QFileInfo(m_path).absolutePath());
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
    if (reason.isEmpty()) return true;
    qCWarning(lcPrefs) << "the settings file could not be written:" << reason;
    emit writeFailed(reason);
    return false;
}
