#pragma once
// What else can be reached on foot from a station: the lines that do not stop here but at
// a station within 700 m (each at its nearest such station), and the three nearest other
// stations with a live feed of their own. Computed once when the block starts.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app_export.h"
#include "models/station.h"

class DepartureService;
class MonitorFeed;
class StationRepository;

class KOLVANE_APP_EXPORT NearbyOptions {
public:
    NearbyOptions() = delete;
    static constexpr double kWalkMetres = 700;
    static constexpr int kCards = 3;

    struct OtherLine {
        QString line;
        NearbyStation station;
    };
    struct Group {
        NearbyStation station;
        QStringList lines;
    };
    struct Result {
        QList<NearbyStation> around;
        QList<OtherLine> otherLines;  // by kind order, then distance
    };
    static Result compute(const Station& station, const StationRepository& repository);
    // One group per station in distance order, its lines in the given order.
    static QList<Group> byStation(const QList<OtherLine>& lines);
    // "+ 1 night line", "+ 3 night lines"; empty for none.
    static QString nightText(qsizetype count);
    static bool isNight(const QString& line);
    static QString walkText(const NearbyStation& station);
};

class KOLVANE_APP_EXPORT NearbyOptionsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Station station READ station WRITE setStation NOTIFY servicesChanged)
    // Whether no page covers the block (the feed's `visible`).
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(MonitorFeed* feed READ feed NOTIFY servicesChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY servicesChanged)
    // Maps of station, name, walkText, lines.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY servicesChanged)
    Q_PROPERTY(QString nightText READ nightTextValue NOTIFY servicesChanged)
    // Maps of station, diva, distance, walkMinutes.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY servicesChanged)
    Q_PROPERTY(QString linesTitle READ linesTitle NOTIFY servicesChanged)
    Q_PROPERTY(QString stationsTitle READ stationsTitle NOTIFY servicesChanged)
public:
    explicit NearbyOptionsModel(QObject* parent = nullptr);
    ~NearbyOptionsModel() override;

    // Once, with the services; QML gets them from the application scope.
    void start(const Station& station, std::shared_ptr<const StationRepository> repository, DepartureService* departures);

    void classBegin() override {}
    void componentComplete() override;

    Station station() const { return m_station; }
    void setStation(const Station& station);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    MonitorFeed* feed() const { return m_feed; }
    bool empty() const { return m_result.around.isEmpty(); }
    const NearbyOptions::Result& result() const { return m_result; }
    QVariantList groups() const;
    QString nightTextValue() const;
    QVariantList cards() const;
    static QString linesTitle();
    static QString stationsTitle();

signals:
    void servicesChanged();
    void shownChanged();

private:
    Station m_station;
    bool m_started = false;
    bool m_complete = false;
    bool m_shown = true;
    NearbyOptions::Result m_result;
    MonitorFeed* m_feed = nullptr;
};
