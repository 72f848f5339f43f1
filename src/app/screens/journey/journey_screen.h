#pragma once
// The ride screen's view-model: holds the ride's tracker (shared through the ride
// controller, given back exactly once), the exit's connections feed and the line feed that
// places the other vehicles, and recomputes rows, status card and map at one time base
// whenever one of them, the clock or the location changes. Side effects (clock wake-ups,
// the get-off-soon haptic) happen once per recompute.

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "widgets/keyed_rows.h"
#include "screens/journey/journey_view.h"
#include "services/journey_tracker.h"
#include "services/live_ride_controller.h"

class Clock;
class DepartureService;
class EfaApi;
class LocationService;
class MonitorFeed;
class RealtimeApi;
class StationRepository;

class KOLVANE_APP_EXPORT JourneyScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Inputs, read once at completion.
    Q_PROPERTY(int boardDiva MEMBER m_boardDiva NOTIFY inputChanged)
    Q_PROPERTY(QString line MEMBER m_lineName NOTIFY inputChanged)
    Q_PROPERTY(QDateTime planned MEMBER m_planned NOTIFY inputChanged)
    Q_PROPERTY(QString towards MEMBER m_towards NOTIFY inputChanged)
    // real, destinationDiva, then, fallback
    Q_PROPERTY(QVariantMap options MEMBER m_options NOTIFY inputChanged)
    // No page covers the screen: the feeds poll.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool showMap READ showMap WRITE setShowMap NOTIFY changed)

    // "loading", "error" or "shown".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(int kind READ kind NOTIFY changed)
    Q_PROPERTY(QColor lineColor READ lineColor NOTIFY changed)
    Q_PROPERTY(bool hasJourney READ hasJourney NOTIFY changed)
    Q_PROPERTY(QVariantMap card READ cardValue NOTIFY changed)
    // Rows keyed by their stop's station, dots by run; `row` holds the values.
    Q_PROPERTY(KeyedRows* rows READ rowList CONSTANT)
    Q_PROPERTY(KeyedRows* dots READ dotList CONSTANT)
    // Where the last shown row ends within the list: the first scroll waits for it.
    Q_PROPERTY(double rowsBottom READ rowsBottom NOTIFY changed)
    // Centre of the ridden vehicle's dot within the list; undefined when not on a shown row.
    Q_PROPERTY(QVariant riddenY READ riddenY NOTIFY changed)
    Q_PROPERTY(int firstShown READ firstShown NOTIFY changed)
    Q_PROPERTY(QString foldTitle READ foldTitle NOTIFY changed)
    Q_PROPERTY(QString foldSubtitle READ foldSubtitle NOTIFY changed)
    Q_PROPERTY(double foldHeight READ foldHeight CONSTANT)
    Q_PROPERTY(bool legendVisible READ legendVisible NOTIFY changed)
    Q_PROPERTY(QString legendText READ legendText NOTIFY changed)
    Q_PROPERTY(bool showActions READ showActions NOTIFY changed)
    Q_PROPERTY(bool hasExit READ hasExit NOTIFY changed)
    Q_PROPERTY(QVariant exitDiva READ exitDivaValue NOTIFY changed)
    Q_PROPERTY(QString connectionsTitle READ connectionsTitle NOTIFY changed)
    Q_PROPERTY(bool connectionsLoading READ connectionsLoading NOTIFY connectionsChanged)
    // Keyed by line and direction; `modelData` is the group.
    Q_PROPERTY(KeyedRows* connections READ connectionRows CONSTANT)
    Q_PROPERTY(QVariantMap map READ mapValue NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(MonitorFeed* lineFeed READ lineFeed CONSTANT)
    Q_PROPERTY(MonitorFeed* exitFeed READ exitFeed CONSTANT)
public:
    struct Inputs {
        int boardDiva = 0;
        QString line;
        QDateTime planned;
        QString towards;
        QDateTime real;
        std::optional<int> destinationDiva;
        std::optional<QString> then;
        std::optional<Journey> fallback;
    };
    struct Services {
        LiveRideController* rides = nullptr;
        EfaApi* efa = nullptr;
        RealtimeApi* realtime = nullptr;
        DepartureService* departures = nullptr;
        Clock* clock = nullptr;
        LocationService* location = nullptr;
        std::shared_ptr<const StationRepository> repository;
    };
    static constexpr int kLineInterval = 10'000;

    explicit JourneyScreenModel(QObject* parent = nullptr);
    ~JourneyScreenModel() override;

    // Once: what the screen was opened with and the services.
    void start(const Inputs& inputs, const Services& services);
    static Inputs inputsOf(int boardDiva, const QString& line, const QDateTime& planned, const QString& towards,
                           const QVariantMap& options);

    void classBegin() override {}
    void componentComplete() override;

    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool showMap() const { return m_showMap; }
    void setShowMap(bool on);

    JourneyTracker* tracker() const { return m_tracker; }
    MonitorFeed* lineFeed() const { return m_line; }
    MonitorFeed* exitFeed() const { return m_exitFeed; }
    const RideKey& key() const { return m_key; }

    QString state() const;
    QString errorText() const;
    QString title() const;
    QString subtitle() const;
    int kind() const;
    QColor lineColor() const;
    bool hasJourney() const;
    const JourneyView::Card& card() const { return m_card; }
    QVariantMap cardValue() const { return m_card.toMap(); }
    const JourneyView::Rows& shownRows() const { return m_rows; }
    KeyedRows* rowList() const { return m_rowList; }
    KeyedRows* dotList() const { return m_dotList; }
    double rowsBottom() const { return m_rows.rows.isEmpty() ? 0 : m_rows.rows.constLast().top + m_rows.rows.constLast().height; }
    QVariant riddenY() const { return m_rows.riddenY ? QVariant(*m_rows.riddenY) : QVariant(); }
    int firstShown() const { return m_rows.first; }
    QString foldTitle() const;
    QString foldSubtitle() const;
    double foldHeight() const { return JourneyView::kFoldHeight; }
    bool legendVisible() const;
    QString legendText() const;
    std::optional<int> legendCount() const;
    bool showActions() const;
    bool hasExit() const;
    QVariant exitDivaValue() const { return m_exitDiva ? QVariant(*m_exitDiva) : QVariant(); }
    QString connectionsTitle() const;
    bool connectionsLoading() const;
    QList<LineDeparturesPtr> connections() const;
    KeyedRows* connectionRows() const { return m_connectionRows; }
    const JourneyView::MapPicture& mapPicture() const { return m_map; }
    QVariantMap mapValue() const { return m_map.toMap(); }
    QVariantMap texts() const;
    bool refreshing() const { return m_refreshing; }
    // The time base of the latest recompute.
    QDateTime now() const { return m_now; }
    const QList<OtherVehicle>& others() const { return m_others; }
    JourneyPhase phase() const { return m_phase; }
    JourneyPosition position() const { return m_position; }
    bool getOffSoon() const { return m_card.getOffSoon; }
    int recomputes() const { return m_recomputes; }

    // A row's tap: a stop up to the boarding stop opens its station, a later one becomes the
    // exit (the exit itself is removed again).
    Q_INVOKABLE void tapRow(int index);
    Q_INVOKABLE void openStation(int index);
    Q_INVOKABLE void unfold();
    // "Change destination": scrolls the exit into view and says how to choose.
    Q_INVOKABLE void changeExit();
    // "End ride": no exit, and the page closes.
    Q_INVOKABLE void endRide();
    Q_INVOKABLE void retry();
    // Pull to refresh and the refresh key: the tracker and the line feed together.
    Q_INVOKABLE void refresh();
    QCoro::Task<> pull();
    Q_INVOKABLE void openWholeLine() const;
    Q_INVOKABLE void openLine(const QString& line, const QVariant& diva) const;

signals:
    void inputChanged();
    void shownChanged();
    void changed();
    void connectionsChanged();
    // The list scrolls to `y` (clamped by the view), animated or at once.
    void scrollRequested(double y, bool animated);
    void closeRequested();

private:
    void onTracker();
    void recompute();
    void updateConnections();

    int m_boardDiva = 0;
    QString m_lineName;
    QDateTime m_planned;
    QString m_towards;
    QVariantMap m_options;
    Inputs m_inputs;
    Services m_services;
    RideKey m_key;
    bool m_started = false;
    bool m_complete = false;

    QPointer<LiveRideController> m_rides;
    QPointer<JourneyTracker> m_tracker;
    bool m_released = false;
    MonitorFeed* m_exitFeed = nullptr;
    MonitorFeed* m_line = nullptr;
    KeyedRows* m_rowList = nullptr;
    KeyedRows* m_dotList = nullptr;
    KeyedRows* m_connectionRows = nullptr;

    bool m_shown = true;
    bool m_showMap = false;
    bool m_showEarlier = false;
    bool m_scrolled = false;
    bool m_warned = false;
    std::optional<int> m_exitDiva;
    bool m_lineStarted = false;
    bool m_liveDeclined = false;
    bool m_refreshing = false;

    QDateTime m_now;
    JourneyPosition m_position;
    JourneyPhase m_phase = JourneyPhase::approaching;
    QList<OtherVehicle> m_others;
    RunlessKeys m_runless;
    JourneyView::Rows m_rows;
    JourneyView::Card m_card;
    JourneyView::MapPicture m_map;
    int m_recomputes = 0;
    QList<QMetaObject::Connection> m_connections;
};
