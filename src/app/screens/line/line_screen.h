#pragma once
// One line along one of its directions: its state of service, the direction card, three
// figures, the live-info line and either the stops with the estimated vehicles or a map of
// them. The view-model owns the screen's 10 s feed over every stop of the line and
// recomputes once per change (feed, clock tick, store, toggle, language); that recompute
// also asks the clock once for the next moment a stop counts as "arriving". Scrolling
// recomputes nothing.

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "api/realtime_parse.h"
#include "app_export.h"
#include "widgets/keyed_list_model.h"
#include "widgets/keyed_rows.h"
#include "models/disruption.h"
#include "models/line_route.h"
#include "models/station.h"
#include "services/line_live.h"
#include "utils/geo.h"

class Clock;
class DepartureService;
class DisruptionStore;
class FavoritesStore;
class MonitorFeed;
class StationRepository;

// The screen's rules, free of any object, so that they can be tested alone.
class KOLVANE_APP_EXPORT LineScreen {
public:
    LineScreen() = delete;
    static constexpr int kInterval = 10'000;
    static constexpr double kRowHeight = 64;
    // The compact bar fades in over this many pixels before the card passes under the bar.
    static constexpr double kCompactFade = 48;

    // The direction a line opens on: the one of `towards` (the first without it, or when
    // none matches); -1 when there is nothing to show (no route, or a route without
    // directions).
    static int openDirection(const LineRoute* route, const QString& towards);
    // `direction` clamped into the route's directions (0 for a route without any).
    static int clampDirection(const LineRoute& route, int direction);
    // Every stop id of every direction once, in first-seen order.
    static QList<int> feedStations(const LineRoute& route);
    // S-Bahn and trains: timetable data only.
    static bool isRail(const QString& line);

    struct Status {
        QColor color;
        QString text;
        bool pulse = false;  // the dot pulses while a major disruption is on
    };
    static Status status(int majors, bool rail);
    static QString noticesLabel(int count);
    // The live-info line; `updatedAt` invalid before the feed's first success.
    static QString liveText(const QDateTime& updatedAt, bool rail, int vehicles);
    static QString fromName(const LineRoute& route, int direction, const StationRepository* repo);
    // Whether a lift outage of `line` concerns the stop's station. A blank station text
    // names no station (every name begins with the empty text).
    static bool elevatorOut(const StationRepository* repo, const QString& line, int stopId,
                            const QList<Disruption>& elevators);
    // The station's lines without `line`, in the station's order.
    static QStringList otherLines(const Station* station, const QString& line);
    // A stop drawn large: an interchange to the metro, or the first or last stop.
    static bool majorNode(const Station* station, const QString& line, int index, int count);
    // A stop that counts among the "U/S hubs".
    static bool hub(const Station* station, const QString& line);
    // The compact bar's visibility from how far the card's bottom edge lies below the app
    // bar's bottom edge: 0 hidden .. 1 shown.
    Q_INVOKABLE static double compactVisibility(double belowBar);
    // A row's vehicle: the top of its box relative to the row's top; fraction 1 centres it
    // on the row's node, 0 on the previous row's node.
    static double vehicleTop(double fraction, double size, double rowHeight = kRowHeight);
    static double vehicleSize(bool hasRun) { return hasRun ? 35 : 28; }
    static double mapVehicleSize(bool hasRun) { return hasRun ? 37.5 : 30; }
    // The run's emoji; empty without a run.
    static QString emojiOf(const VehiclePosition& vehicle);
    // Where a vehicle lies on the map, between the known positions of stop index - 1 and
    // index; none when stop index has no known position.
    static std::optional<LatLon> mapPoint(const QList<std::optional<LatLon>>& stops, const VehiclePosition& vehicle);
    // The moment the live state next has to change by itself: the earliest "arriving".
    static std::optional<QDateTime> nextArrival(const LineLiveState& live, const QDateTime& now);
};

// QML face of the screen's pure rules.
class KOLVANE_APP_EXPORT LineScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static double compactVisibility(double belowBar) { return LineScreen::compactVisibility(belowBar); }
};

// Rows keyed by a text, each carrying one map, updated in place: a row whose key stays
// keeps its delegate (and the running move of a vehicle).
class KOLVANE_APP_EXPORT LineKeyedList : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from the line screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, ValueRole, LiveRole };
    // `value` holds what stays while the row is shown, `live` what changes with the boards;
    // a value shared with the previous update costs no comparison.
    struct Row {
        QString key;
        QVariantMap value;
        QVariantMap live;
    };
    using KeyedListModel::KeyedListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }
    Q_INVOKABLE QVariantMap at(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row).value : QVariantMap(); }
    // Removes, inserts, moves and changes rows so that each key keeps its row; unchanged
    // rows emit nothing. Any list is shown as handed; keys should be unique for rows to keep
    // their delegates.
    void update(const QList<Row>& rows);

signals:
    void countChanged();

private:
    void changeRow(int i, const Row& row);
    QList<Row> m_rows;
};

class KOLVANE_APP_EXPORT LineScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString line READ line WRITE setLine NOTIFY startedChanged)
    // The initial direction, clamped once the screen starts.
    Q_PROPERTY(int direction READ direction WRITE setDirection NOTIFY startedChanged)
    Q_PROPERTY(int highlightDiva READ highlightDiva WRITE setHighlightDiva NOTIFY startedChanged)
    // Whether no page covers the screen (the feed's `visible`).
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(MonitorFeed* feed READ feed NOTIFY startedChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)

    Q_PROPERTY(int dir READ dir NOTIFY changed)
    Q_PROPERTY(int turns READ turns NOTIFY changed)
    Q_PROPERTY(bool showMap READ showMap NOTIFY changed)
    Q_PROPERTY(bool noticesOpen READ noticesOpen NOTIFY changed)
    Q_PROPERTY(bool canSwap READ canSwap NOTIFY startedChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    Q_PROPERTY(int kind READ kind NOTIFY startedChanged)
    Q_PROPERTY(QColor lineColor READ lineColor NOTIFY startedChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY startedChanged)
    Q_PROPERTY(bool rail READ rail NOTIFY startedChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusPulse READ statusPulse NOTIFY changed)
    // Disruption gadgets keyed by name: an opened card stays open over a recompute.
    Q_PROPERTY(KeyedRows* majors READ majorRows CONSTANT)
    Q_PROPERTY(KeyedRows* notices READ noticeRows CONSTANT)
    Q_PROPERTY(QString noticesLabel READ noticesLabel NOTIFY changed)
    Q_PROPERTY(QString fromText READ fromText NOTIFY changed)
    Q_PROPERTY(QString towardsText READ towardsText NOTIFY changed)
    // {key, value, label} × 3
    Q_PROPERTY(KeyedRows* stats READ statRows CONSTANT)
    Q_PROPERTY(QString liveText READ liveText NOTIFY changed)
    Q_PROPERTY(bool liveSpinner READ liveSpinner NOTIFY changed)
    Q_PROPERTY(bool liveError READ liveError NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // One row per stop of the current direction, keyed by its index.
    Q_PROPERTY(LineKeyedList* stops READ stops CONSTANT)
    // The list's vehicles, keyed by their run: each value holds the box in list coordinates.
    Q_PROPERTY(LineKeyedList* vehicles READ vehicles CONSTANT)
    // The map: stop markers, the polyline entries, the points to fit, vehicles by run.
    Q_PROPERTY(QVariantList mapStops READ mapStops NOTIFY changed)
    Q_PROPERTY(QVariantList mapLines READ mapLines NOTIFY changed)
    Q_PROPERTY(QVariantList mapPoints READ mapPoints NOTIFY changed)
    Q_PROPERTY(bool hasMapData READ hasMapData NOTIFY changed)
    Q_PROPERTY(KeyedRows* mapVehicles READ mapVehicles CONSTANT)
public:
    struct Services {
        DepartureService* departures = nullptr;
        FavoritesStore* favorites = nullptr;
        DisruptionStore* disruptions = nullptr;
        Clock* clock = nullptr;
        std::shared_ptr<const StationRepository> repository;
    };

    explicit LineScreenModel(QObject* parent = nullptr);
    ~LineScreenModel() override;

    // Once; false (and nothing started) when the repository holds no route with a
    // direction for the line.
    bool start(const QString& line, int direction, std::optional<int> highlightDiva, const Services& services);

    void classBegin() override {}
    void componentComplete() override;

    QString line() const { return m_line; }
    void setLine(const QString& line);
    int direction() const { return m_initialDirection; }
    void setDirection(int direction);
    int highlightDiva() const { return m_highlight.value_or(0); }
    void setHighlightDiva(int diva);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    MonitorFeed* feed() const { return m_feed; }
    bool started() const { return m_started; }

    int dir() const { return m_dir; }
    int turns() const { return m_turns; }
    bool showMap() const { return m_showMap; }
    bool noticesOpen() const { return m_noticesOpen; }
    bool canSwap() const { return m_route.directions.size() >= 2; }
    bool pinned() const;
    int kind() const { return int(m_kind); }
    QColor lineColor() const { return m_color; }
    QColor textColor() const { return m_textColor; }
    bool rail() const { return m_rail; }
    QVariantMap texts() const;
    QColor statusColor() const { return m_status.color; }
    QString statusText() const { return m_status.text; }
    bool statusPulse() const { return m_status.pulse; }
    QVariantList majors() const;
    QVariantList notices() const;
    KeyedRows* majorRows() const { return m_majorRows; }
    KeyedRows* noticeRows() const { return m_noticeRows; }
    QString noticesLabel() const { return LineScreen::noticesLabel(int(m_notices.size())); }
    QString fromText() const { return m_from; }
    QString towardsText() const;
    QVariantList stats() const { return m_stats; }
    KeyedRows* statRows() const { return m_statRows; }
    QString liveText() const { return m_liveText; }
    bool liveSpinner() const;
    bool liveError() const;
    bool loading() const;
    LineKeyedList* stops() const { return m_stops; }
    LineKeyedList* vehicles() const { return m_vehicles; }
    QVariantList mapStops() const { return m_mapStops; }
    QVariantList mapLines() const { return m_mapLines; }
    QVariantList mapPoints() const { return m_mapPoints; }
    bool hasMapData() const { return m_mapPoints.size() >= 2; }
    KeyedRows* mapVehicles() const { return m_mapVehicles; }

    const LineRoute& route() const { return m_route; }
    const LineLiveState& live() const { return m_live; }
    const QDateTime& now() const { return m_now; }
    // How many times everything was recomputed (diagnostics and tests).
    int recomputes() const { return m_recomputes; }
    // Boards to use instead of the feed's, for a screen without a feed (benchmarks).
    void setBoards(const StationBoards& boards);
    // One full recompute, as a change would do (benchmarks).
    void recomputeNow() { recompute(); }

    Q_INVOKABLE void swap();
    Q_INVOKABLE void toggleMap();
    Q_INVOKABLE void toggleNotices();
    Q_INVOKABLE void togglePin();
    // Pull to refresh and the refresh key.
    Q_INVOKABLE void refresh();
    // Taps: a stop row, its next-arrival cell, one of its other lines, a vehicle (by key)
    // and a stop marker of the map (by stop index).
    Q_INVOKABLE void openStop(int row) const;
    Q_INVOKABLE void openArrival(int row) const;
    Q_INVOKABLE void openOtherLine(int row, const QString& line) const;
    Q_INVOKABLE void openVehicle(const QString& key) const;

signals:
    void startedChanged();
    void shownChanged();
    void changed();

private:
    void recompute();
    void rebuildDirection();
    const Station* stationAt(int index) const;
    // The row keys of the live state's vehicles: each one's run (a run listed twice gets a
    // second key), else the key RunlessKeys keeps for it.
    void keyVehicles();
    void openDeparture(int stopIndex, const Departure& departure) const;

    QString m_line;
    int m_initialDirection = 0;
    std::optional<int> m_highlight;
    Services m_services;
    bool m_started = false;
    bool m_complete = false;
    bool m_shown = true;
    LineRoute m_route;
    int m_dir = 0;
    int m_turns = 0;
    bool m_showMap = false;
    bool m_noticesOpen = false;
    LineKind m_kind = LineKind::other;
    QColor m_color;
    QColor m_textColor;
    bool m_rail = false;
    MonitorFeed* m_feed = nullptr;
    std::optional<StationBoards> m_boards;
    LineKeyedList* m_stops = nullptr;
    LineKeyedList* m_vehicles = nullptr;
    KeyedRows* m_mapVehicles = nullptr;
    KeyedRows* m_majorRows = nullptr;
    KeyedRows* m_noticeRows = nullptr;
    KeyedRows* m_statRows = nullptr;

    // Derived once per recompute.
    QDateTime m_now;
    LineLiveState m_live;
    QStringList m_vehicleKeys;  // one per vehicle of m_live
    QList<Disruption> m_majors;
    QList<Disruption> m_notices;
    LineScreen::Status m_status;
    QString m_from;
    QVariantList m_stats;
    QString m_liveText;
    // Per direction, rebuilt on a swap.
    QList<const Station*> m_stations;
    QList<QVariantMap> m_rowValues;  // the rows' lasting values
    QStringList m_rowKeys;
    QHash<TripId, QString> m_runKeys;
    RunlessKeys m_runless;
    int m_hubs = 0;
    QList<std::optional<LatLon>> m_positions;
    QVariantList m_mapStops;
    QVariantList m_mapLines;
    QVariantList m_mapPoints;
    int m_recomputes = 0;
    QList<QMetaObject::Connection> m_connections;
};
