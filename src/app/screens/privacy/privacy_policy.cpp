/*
 * Loads the privacy policy for the current language and offers it to QML as plain values.
 * PrivacyModel starts a load in its constructor; reload() clears the old content and queues
 * finish(), which reads the file and hands the bytes to PrivacyPolicy::parse(). The outcome sets
 * the status, and the getters return empty values until a policy is there. A generation counter
 * ties each queued finish() to its reload(), so a superseded one has no effect. The policy's
 * content is announced by changed(), the page's own labels by textsChanged().
 */
#include "screens/privacy/privacy_policy.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "l10n/l10n.h"

namespace {

// A single value where a list is expected counts as a one-element list.
QJsonArray listOf(const QJsonValue& value) {
    if (value.isArray()) return value.toArray();
    // Checked before the wrapping below, as a missing key would otherwise become a list holding
    // one null.
    if (value.isUndefined() || value.isNull()) return {};
    return QJsonArray{value};
}

// Null, a missing value, a list and an object all give an empty string.
QString textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        const qint64 whole = qint64(number);
        // Whole numbers are printed as integers because QString::number(double) keeps six
        // significant digits: 20240131 would come out as 2.02401e+07. A value such as 1.5 fails
        // the comparison and is printed as a double.
        return double(whole) == number ? QString::number(whole) : QString::number(number);
    }
    default: return {};
    }
}

}  // namespace

QString PrivacyPolicy::fileName(const QString& language) {
    return language == QLatin1String("de") ? QStringLiteral("privacy_policy.json")
                                           : QStringLiteral("privacy_policy_en.json");
}

std::optional<PrivacyPolicy> PrivacyPolicy::parse(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();

    PrivacyPolicy policy;
    policy.updated = textForm(root.value(QLatin1String("updatedLabel")));
    // toString() yields an empty string for a missing or non-text value, so a bad field does not
    // fail the whole document.
    policy.summary = root.value(QLatin1String("summary")).toString();
    const QJsonValue note = root.value(QLatin1String("note"));
    // An empty text still counts as a note, and hasNote() is then true; a missing or non-text one
    // leaves the optional unset.
    if (note.isString()) policy.note = note.toString();
    policy.websiteUrl = root.value(QLatin1String("websiteUrl")).toString();
    for (const QJsonValue& entry : listOf(root.value(QLatin1String("sections")))) {
        if (!entry.isObject()) continue;
        const QJsonObject object = entry.toObject();
        PolicySection section;
        section.title = object.value(QLatin1String("title")).toString();
        for (const QJsonValue& paragraph : listOf(object.value(QLatin1String("paragraphs"))))
            if (paragraph.isString()) section.paragraphs.append(paragraph.toString());
        for (const QJsonValue& link : listOf(object.value(QLatin1String("links")))) {
            // A link that is no object turns into an empty object here, has no label and is
            // skipped by the check below.
            const QJsonObject linkObject = link.toObject();
            const QJsonValue label = linkObject.value(QLatin1String("label"));
            if (!label.isString() || label.toString().isEmpty()) continue;
            // The label alone decides whether a link is kept; without a text under "url" its
            // address stays empty.
            section.links.append({label.toString(), linkObject.value(QLatin1String("url")).toString()});
        }
        policy.sections.append(section);
    }
    return policy;
}

PrivacyModel::PrivacyModel(QObject* parent) : QObject(parent) {
    // The labels from texts() follow a language change at once, while the loaded policy stays
    // until reload().
    connect(Language::instance(), &Language::changed, this, &PrivacyModel::textsChanged);
    reload();
}

// Does not load by itself. finish() reads m_folder when it runs, so a folder set before the event
// loop's next pass still applies to the load begun in the constructor; later changes need a
// reload().
void PrivacyModel::setFolder(const QString& folder) {
    if (m_folder == folder) return;
    m_folder = folder;
    emit folderChanged();
}

void PrivacyModel::reload() {
    // Two calls in a row queue finish(1) and finish(2); by then the counter is 2, so the first
    // returns without touching anything.
    const int generation = ++m_generation;
    m_status = Status::Loading;
    // Cleared before changed() is emitted, so that bindings see no old text beside the Loading
    // status.
    m_policy.reset();
    emit changed();
    // The page shows its progress first; the read completes on the next pass.
    QPointer<PrivacyModel> self(this);
    QTimer::singleShot(0, this, [self, generation] {
        if (self) self->finish(generation);
    });
}

void PrivacyModel::finish(int generation) {
    if (generation != m_generation) return;
    // The language is the one current at this load; a later change does not reload.
    m_fileName = PrivacyPolicy::fileName(currentLocalizations().localeName());
    QFile file(m_folder + QLatin1Char('/') + m_fileName);
    std::optional<PrivacyPolicy> policy;
    // A file that cannot be opened and one that cannot be parsed both leave the optional empty and
    // end as Failed. m_fileName is already set, so it names the file tried in either case.
    if (file.open(QIODevice::ReadOnly)) policy = PrivacyPolicy::parse(file.readAll());
    m_policy = policy;
    m_status = policy ? Status::Loaded : Status::Failed;
    emit changed();
}

QString PrivacyModel::updatedText() const {
    if (!m_policy || m_policy->updated.isEmpty()) return {};
    return pick(QStringLiteral("Last updated: "), QStringLiteral("Stand: ")) + m_policy->updated;
}

QVariantList PrivacyModel::sections() const {
    QVariantList list;
    if (!m_policy) return list;
    for (const PolicySection& section : m_policy->sections) {
        QVariantList links;
        for (const PolicyLink& link : section.links)
            links.append(QVariantMap{{QStringLiteral("label"), link.label}, {QStringLiteral("url"), link.url}});
        list.append(QVariantMap{{QStringLiteral("title"), section.title},
                                {QStringLiteral("paragraphs"), section.paragraphs},
                                {QStringLiteral("links"), links}});
    }
    return list;
}

QVariantMap PrivacyModel::texts() const {
    // Builds both strings from UTF-8 for the umlauts and picks one at each read, so the map has
    // the language current at that moment.
    const auto t = [](const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); };
    return {
        {QStringLiteral("title"), t("Privacy", "Datenschutz")},
        {QStringLiteral("failed"), t("The privacy policy could not be loaded.",
                                     "Die Datenschutzerklärung konnte nicht geladen werden.")},
        {QStringLiteral("reload"), t("Reload", "Erneut laden")},
        {QStringLiteral("viewOnline"), t("View online", "Online ansehen")},
    };
}
