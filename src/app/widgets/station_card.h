#pragma once
// What a station card and a place tile show.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app_export.h"
#include "widgets/keyed_rows.h"
#include "models/departure.h"
#include "models/station.h"
#include "models/trip.h"

// Pure decisions of the station card.
class KOLVANE_APP_EXPORT StationCard {
public:
    StationCard() = delete;
    struct Content {
        std::optional<QList<LineDeparturesPtr>> lines;  // none without a board
        QList<Disruption> majors, lifts;
        bool hasLines = false;
        bool placeholders = false;
        QString status;       // empty: no status text
        int headerBottom = 12;
    };
    static Content content(const StationMonitor* monitor, bool loading);
    // "Elevator out of service" for one, "3 elevators out of service" for more.
    static QString liftLabel(qsizetype count);
    // "Show all 7 directions"; empty when every group is shown.
    static QString showAllText(qsizetype groups, int rows);
    static QString walkText(std::optional<int> walkMinutes);
};

// QML view-model of one card. `favorites` is the favourites store: any object with
// `Q_INVOKABLE bool isFavorite(int)` and a `changed()` signal.
class KOLVANE_APP_EXPORT StationCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Station station READ station WRITE setStation NOTIFY inputChanged)
    // A StationMonitorView, or null / undefined while no board has arrived.
    Q_PROPERTY(QVariant monitor READ monitorValue WRITE setMonitorValue NOTIFY inputChanged)
    // Metres, or undefined.
    Q_PROPERTY(QVariant distance READ distance WRITE setDistance NOTIFY inputChanged)
    Q_PROPERTY(QVariant walkMinutes READ walkMinutes WRITE setWalkMinutes NOTIFY inputChanged)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY inputChanged)
    Q_PROPERTY(int rows READ rows WRITE setRows NOTIFY inputChanged)
    Q_PROPERTY(QObject* favorites READ favorites WRITE setFavorites NOTIFY inputChanged)

    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY changed)
    Q_PROPERTY(bool placeholders READ placeholders NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(int headerBottom READ headerBottom NOTIFY changed)
    // LineDeparturesView handles of the rows shown, keyed by line and direction.
    Q_PROPERTY(KeyedRows* groups READ groupRows CONSTANT)
    Q_PROPERTY(QString showAll READ showAll NOTIFY changed)
    Q_PROPERTY(bool hasMajor READ hasMajor NOTIFY changed)
    Q_PROPERTY(QString majorText READ majorText NOTIFY changed)
    Q_PROPERTY(QColor majorColor READ majorColor CONSTANT)
    Q_PROPERTY(QString majorIcon READ majorIcon CONSTANT)
    Q_PROPERTY(bool hasLifts READ hasLifts NOTIFY changed)
    Q_PROPERTY(QString liftText READ liftText NOTIFY changed)
    Q_PROPERTY(QColor liftColor READ liftColor CONSTANT)
    Q_PROPERTY(QString liftIcon READ liftIcon CONSTANT)
    Q_PROPERTY(bool hasDistance READ hasDistance NOTIFY changed)
    Q_PROPERTY(QString walkText READ walkText NOTIFY changed)
    Q_PROPERTY(QString distanceText READ distanceText NOTIFY changed)
public:
    explicit StationCardModel(QObject* parent = nullptr);

    Station station() const { return m_station; }
    void setStation(const Station& s);
    StationMonitorView monitor() const { return m_monitor; }
    void setMonitor(const StationMonitorView& m);
    QVariant monitorValue() const { return m_monitor.valid() ? QVariant::fromValue(m_monitor) : QVariant(); }
    void setMonitorValue(const QVariant& v);
    QVariant distance() const { return m_distance ? QVariant(*m_distance) : QVariant(); }
    void setDistance(const QVariant& v);
    QVariant walkMinutes() const { return m_walk ? QVariant(*m_walk) : QVariant(); }
    void setWalkMinutes(const QVariant& v);
    bool loading() const { return m_loading; }
    void setLoading(bool v);
    int rows() const { return m_rows; }
    void setRows(int v);
    QObject* favorites() const { return m_favorites; }
    void setFavorites(QObject* store);

    bool favorite() const { return m_favorite; }
    bool hasLines() const { return m_content.hasLines; }
    bool placeholders() const { return m_content.placeholders; }
    QString status() const { return m_content.status; }
    int headerBottom() const { return m_content.headerBottom; }
    KeyedRows* groupRows() const { return m_groups; }
    QVariantList groups() const;
    QString showAll() const;
    bool hasMajor() const { return !m_content.majors.isEmpty(); }
    QString majorText() const { return hasMajor() ? m_content.majors.constFirst().title : QString(); }
    static QColor majorColor();
    static QString majorIcon();
    bool hasLifts() const { return !m_content.lifts.isEmpty(); }
    QString liftText() const { return hasLifts() ? StationCard::liftLabel(m_content.lifts.size()) : QString(); }
    static QColor liftColor();
    static QString liftIcon();
    bool hasDistance() const { return bool(m_distance); }
    QString walkText() const { return StationCard::walkText(m_walk); }
    QString distanceText() const;

    // The card's tap: the station screen.
    Q_INVOKABLE void open() const;

signals:
    void inputChanged();
    void changed();
    void favoriteChanged();

private slots:
    void refreshFavorite();

private:
    void recompute();
    Station m_station;
    StationMonitorView m_monitor;
    std::optional<double> m_distance;
    std::optional<int> m_walk;
    bool m_loading = false;
    int m_rows = 3;
    QPointer<QObject> m_favorites;
    QMetaObject::Connection m_favoritesChanged;
    bool m_favorite = false;
    StationCard::Content m_content;
    KeyedRows* m_groups = nullptr;
};

// QML view-model of one place row. The caller hands in the station of a stop place (from
// the station repository) and the live position fix, when there is one.
class KOLVANE_APP_EXPORT PlaceTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Place place READ place WRITE setPlace NOTIFY changed)
    // A Station, or null / undefined; without one a stop place's station is looked up
    // among the application's stations.
    Q_PROPERTY(QVariant station READ station WRITE setStation NOTIFY changed)
    // Only a live fix counts: not a last known position, the home place or the centre.
    Q_PROPERTY(bool hasFix READ hasFix WRITE setHasFix NOTIFY changed)
    Q_PROPERTY(double fixLat READ fixLat WRITE setFixLat NOTIFY changed)
    Q_PROPERTY(double fixLon READ fixLon WRITE setFixLon NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString distanceText READ distanceText NOTIFY changed)
public:
    explicit PlaceTileModel(QObject* parent = nullptr);

    Place place() const { return m_place; }
    void setPlace(const Place& p);
    QVariant station() const { return m_station ? QVariant::fromValue(*m_station) : QVariant(); }
    void setStation(const QVariant& v);
    bool hasFix() const { return m_hasFix; }
    void setHasFix(bool v);
    double fixLat() const { return m_fixLat; }
    void setFixLat(double v);
    double fixLon() const { return m_fixLon; }
    void setFixLon(double v);

    // Icon name of the place type.
    static QString iconOf(PlaceType type);
    QString icon() const { return iconOf(m_place.type()); }
    QString title() const;
    // The station's lines, when there is a station with lines.
    QStringList lines() const;
    // The place's own second line when no lines are shown.
    QString subtitle() const;
    // Metres from the live fix; none without a fix or a position.
    std::optional<double> distanceMetres() const;
    QString distanceText() const;

signals:
    void changed();

private:
    // The given station, else the one looked up for a stop place.
    const Station* known() const;
    Place m_place;
    std::optional<Station> m_station;
    std::optional<Station> m_lookedUp;
    bool m_hasFix = false;
    double m_fixLat = 0, m_fixLon = 0;
};
