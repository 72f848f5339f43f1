#pragma once
// The stations around a point on the base map: the markers, the user's own position, and a
// small sheet with a station's next departures. The map keeps the stations of one load
// centre and loads again once the camera rests more than 400 m away from it.

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app_export.h"
#include "models/departure.h"
#include "models/line.h"
#include "models/station.h"
#include "utils/geo.h"
#include "widgets/map/map_view.h"

class StationRepository;

// The map's rules, free of the view.
class KOLVANE_APP_EXPORT NearbyMap {
public:
    NearbyMap() = delete;
    static constexpr int kLimit = 60;
    static constexpr double kMaxDistance = 1800;
    static constexpr int kReloadMetres = 400;  // a camera resting this far away still keeps the stations
    static constexpr double kInitialZoom = 15.5;
    static constexpr double kLocateZoom = 16;
    static constexpr double kMinZoom = 10;
    static constexpr double kMaxZoom = 19;
    static constexpr int kSheetGroups = 4;
    static constexpr int kSheetBadges = 14;

    static QList<NearbyStation> loadAround(const StationRepository& repository, const LatLon& centre);
    // Whole metres, on the ellipsoid.
    static int metresBetween(const LatLon& a, const LatLon& b);
    static bool needsReload(const LatLon& camera, const LatLon& centre) {
        return !(metresBetween(camera, centre) <= kReloadMetres);
    }

    // A station marker: metro stations are filled with their first line's colour, every other
    // station is a white disc ringed in it. A station without lines is ringed in the colours
    // of the kind "other".
    struct Marker {
        LineKind kind = LineKind::other;
        bool filled = false;
        QColor fill;
        QColor border;
        QColor icon;
    };
    static Marker marker(const QStringList& lines);

    // The first line groups by time of the station's board; none without a board.
    static QList<LineDeparturesPtr> sheetGroups(const StationMonitor* board);
};

// QML view-model of one NearbyMap. `map` is its map view: the model sets the camera up,
// follows its events and moves it for the locate button and the first fix.
class KOLVANE_APP_EXPORT NearbyMapModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(double lat READ lat WRITE setLat NOTIFY inputChanged)
    Q_PROPERTY(double lon READ lon WRITE setLon NOTIFY inputChanged)
    Q_PROPERTY(bool located READ located WRITE setLocated NOTIFY inputChanged)
    // Station id → StationMonitorView: the boards the caller already has.
    Q_PROPERTY(QVariantMap monitors READ monitors WRITE setMonitors NOTIFY inputChanged)
    Q_PROPERTY(MapView* map READ map WRITE setMap NOTIFY inputChanged)

    // One map per marker: station, diva, lat, lon, filled, fill, border, icon, kind.
    Q_PROPERTY(QVariantList stations READ stationRows NOTIFY stationsChanged)
    Q_PROPERTY(double centerLat READ centerLat NOTIFY stationsChanged)
    Q_PROPERTY(double centerLon READ centerLon NOTIFY stationsChanged)
    Q_PROPERTY(bool userMoved READ userMoved NOTIFY userMovedChanged)
    Q_PROPERTY(QString allDeparturesText READ allDeparturesText NOTIFY languageChanged)
    Q_PROPERTY(QString locateText READ locateText NOTIFY languageChanged)
public:
    explicit NearbyMapModel(QObject* parent = nullptr);
    ~NearbyMapModel() override;

    // Tests hand in their own; QML takes the application's at completion.
    void setRepository(std::shared_ptr<const StationRepository> repository);

    void classBegin() override {}
    // The creation of the map: the stations around (lat, lon) and the camera on them.
    void componentComplete() override;

    double lat() const { return m_lat; }
    void setLat(double lat);
    double lon() const { return m_lon; }
    void setLon(double lon);
    bool located() const { return m_located; }
    void setLocated(bool located);
    QVariantMap monitors() const { return m_monitorValues; }
    void setMonitors(const QVariantMap& monitors);
    MapView* map() const { return m_map; }
    void setMap(MapView* map);

    const QList<NearbyStation>& stations() const { return m_stations; }
    QVariantList stationRows() const;
    LatLon center() const { return m_center; }
    double centerLat() const { return m_center.lat; }
    double centerLon() const { return m_center.lon; }
    bool userMoved() const { return m_userMoved; }
    static QString allDeparturesText();
    static QString locateText();

    // The locate button: the camera to (lat, lon) at zoom 16, not a move of the user's.
    Q_INVOKABLE void locate();
    // What the station sheet shows, from the boards the map has now: station, name, lines,
    // groups (LineDeparturesView handles) and hasBoard.
    Q_INVOKABLE QVariantMap sheet(const Station& station) const;
    // The sheet's "All departures", once the sheet is closed.
    Q_INVOKABLE void openStation(const Station& station) const;

signals:
    void inputChanged();
    void stationsChanged();
    void userMovedChanged();
    void languageChanged();

private:
    void loadAround(const LatLon& centre);
    void onCameraMoved(int source);
    void onMoveEnded(int source);
    void recentre();
    LatLon cameraCentre() const;

    std::shared_ptr<const StationRepository> m_repository;
    QPointer<MapView> m_map;
    QMetaObject::Connection m_moved, m_ended;
    double m_lat = 0, m_lon = 0;
    bool m_located = false;
    QVariantMap m_monitorValues;
    QHash<int, StationMonitorPtr> m_monitors;
    bool m_complete = false;

    QList<NearbyStation> m_stations;
    LatLon m_center;
    bool m_userMoved = false;
    bool m_recentrePending = false;
};
