#pragma once
// The shipped privacy policy: one JSON document per language, read defensively. A file
// that is missing, not JSON or not an object fails; inside, parts that cannot be read
// (a section that is no object, a paragraph that is no text, a link without label) are
// left out. PrivacyScreen.qml shows it through PrivacyModel.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app_export.h"

struct KOLVANE_APP_EXPORT PolicyLink {
    QString label;
    QString url;
};

struct KOLVANE_APP_EXPORT PolicySection {
    QString title;
    QStringList paragraphs;
    QList<PolicyLink> links;
};

struct KOLVANE_APP_EXPORT PrivacyPolicy {
    // The text form of "updatedLabel"; empty when it has none.
    QString updated;
    QString summary;
    std::optional<QString> note;
    QString websiteUrl;
    QList<PolicySection> sections;

    static constexpr const char* kFolder = ":/assets/legal";
    static QString routeName() { return QStringLiteral("/datenschutz"); }
    // "privacy_policy.json" for German, "privacy_policy_en.json" for any other language.
    static QString fileName(const QString& language);
    static std::optional<PrivacyPolicy> parse(const QByteArray& json);
};

class KOLVANE_APP_EXPORT PrivacyModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    // Where the policy files are; the application's resources unless set (tests).
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    // "Last updated: …", empty when the document has no date.
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(QString websiteUrl READ websiteUrl NOTIFY changed)
    // Maps of title, paragraphs (texts) and links (maps of label and url).
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // The file of the latest load ("privacy_policy.json" or "privacy_policy_en.json").
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
public:
    enum class Status { Loading, Failed, Loaded };
    Q_ENUM(Status)

    // Starts the first load at once; it completes on the next pass of the event loop.
    explicit PrivacyModel(QObject* parent = nullptr);

    Status status() const { return m_status; }
    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);
    QString heading() const { return QStringLiteral("Kolvane"); }
    QString updatedText() const;
    QString summary() const { return m_policy ? m_policy->summary : QString(); }
    bool hasNote() const { return m_policy && m_policy->note.has_value(); }
    QString note() const { return hasNote() ? *m_policy->note : QString(); }
    QString websiteUrl() const { return m_policy ? m_policy->websiteUrl : QString(); }
    QVariantList sections() const;
    QString fileName() const { return m_fileName; }
    QVariantMap texts() const;

    // Loads again in the language current now; the page shows loading until it completes.
    Q_INVOKABLE void reload();

signals:
    void changed();
    void folderChanged();
    void textsChanged();

private:
    void finish(int generation);

    Status m_status = Status::Loading;
    QString m_folder = QString::fromLatin1(PrivacyPolicy::kFolder);
    QString m_fileName;
    std::optional<PrivacyPolicy> m_policy;
    int m_generation = 0;
};
