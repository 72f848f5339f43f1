#pragma once
// What the about dialog says: the version, the data sources with their links and the
// attribution text. QML uses AboutModel; the texts are pure functions for the tests.

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "app_export.h"

class StationRepository;

struct KOLVANE_APP_EXPORT AboutSource {
    QString label;
    QString url;
};

class KOLVANE_APP_EXPORT AboutText {
public:
    static QString productName() { return QStringLiteral("Kolvane"); }
    static QString version() { return QStringLiteral("1.0.3"); }
    static QString cityPortalHost() { return QStringLiteral("data.wien.gv.at"); }
    static QString railPortalHost() { return QStringLiteral("data.oebb.at"); }
    static QString baseMapName() { return QStringLiteral("basemap.at"); }
    static QString emojiFont() { return QStringLiteral("Noto Emoji (Google)"); }

    // The six official sources, in the current language.
    static QList<AboutSource> sources();
    // The legal text: data, trains, base map, emoji and the independence note. The station
    // data's generated text may be empty; without a rail timetable there is no last day.
    static QString legalText(const QString& generated, const std::optional<QDate>& railLastDay);
    // The last valid day of the repository's rail timetable, if it has one.
    static std::optional<QDate> railLastDay(const StationRepository* repository);
};

class KOLVANE_APP_EXPORT AboutModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString legalText READ legalText NOTIFY changed)
    // Maps of label and url.
    Q_PROPERTY(QVariantList sources READ sources NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    // With the station repository of the running application.
    explicit AboutModel(QObject* parent = nullptr);
    AboutModel(std::shared_ptr<const StationRepository> repository, QObject* parent = nullptr);

    QString name() const { return AboutText::productName(); }
    QString version() const { return AboutText::version(); }
    QString legalText() const;
    QVariantList sources() const;
    QVariantMap texts() const;

signals:
    void changed();

private:
    void watch();
    std::shared_ptr<const StationRepository> m_repository;
};

// The licence page's list: every registered licence, the shipped icon font's and Qt's
// included. QML uses it as `LicensesModel`.
class KOLVANE_APP_EXPORT LicensesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Maps of package and text (paragraphs joined by line breaks), in registration order.
    Q_PROPERTY(QVariantList packages READ packages CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit LicensesModel(QObject* parent = nullptr);
    QVariantList packages() const { return m_packages; }
    QVariantMap texts() const;
    // Lines of a licence file as paragraphs parted by empty lines.
    static QString reflow(const QStringList& lines);

signals:
    void changed();

private:
    QVariantList m_packages;
};
