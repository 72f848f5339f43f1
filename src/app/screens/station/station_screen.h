#pragma once
// The board of one station: header, notices, the live board of direction cards fed by the
// screen's own 10 s feed, and the timetable. The view-model decides and computes; its QML
// lays out. The cards are recomputed once per change (feed, clock tick, filter, language),
// which also asks the clock once for the next moment a card has to change.

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "widgets/keyed_list_model.h"
#include "widgets/keyed_rows.h"
#include "models/station.h"
#include "screens/station/station_board.h"

class Clock;
class DepartureService;
class DisruptionStore;
class EfaApi;
class FavoritesStore;
class LocationService;
class MonitorFeed;
class PlannerController;
class QQuickItem;
class ShellController;
class StationRepository;
class StationSchedule;

// How a station's page is opened: the page and what it is given.
class KOLVANE_APP_EXPORT StationScreen {
public:
    StationScreen() = delete;
    struct Route {
        QUrl page;
        QVariantMap properties;
    };
    static Route route(const Station& station);
};

// QML face of StationScreen::route.
class KOLVANE_APP_EXPORT StationScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {page, properties}
    Q_INVOKABLE QVariantMap route(const Station& station) const;
};

// The direction cards of the live board, one row per card, keyed by line and towards.
class KOLVANE_APP_EXPORT DirectionCardList : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from the station screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, CardRole };
    using KeyedListModel::KeyedListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_cards.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_cards.size()); }
    const QList<StationBoard::DirectionCard>& cards() const { return m_cards; }
    // Moves, inserts, removes and changes rows so that each key keeps its row.
    void update(const QList<StationBoard::DirectionCard>& cards);

signals:
    void countChanged();

private:
    QList<StationBoard::DirectionCard> m_cards;
};

class KOLVANE_APP_EXPORT StationScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Station station READ station WRITE setStation NOTIFY stationChanged)
    // Whether no page covers the screen (the feed's `visible`).
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(MonitorFeed* feed READ feed NOTIFY stationChanged)
    // 0 live, 1 timetable.
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY headerChanged)
    Q_PROPERTY(bool favorite READ favorite NOTIFY headerChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY headerChanged)
    // "5 min · 350 m" with a live fix, else empty.
    Q_PROPERTY(QString walkText READ walkText NOTIFY headerChanged)
    // Disruption gadgets, resolved and sorted, keyed by name: an opened card stays open.
    Q_PROPERTY(KeyedRows* notices READ noticeRows CONSTANT)
    // The board's notes of lines listed without a time (a terminus's "Alle Züge Gleis 1"):
    // maps of key, line, kind and text, shown with the notices.
    Q_PROPERTY(KeyedRows* boardNotes READ boardNoteRows CONSTANT)
    // "loading", "error", "empty" or "cards".
    Q_PROPERTY(QString liveState READ liveState NOTIFY boardChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY boardChanged)
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY boardChanged)
    // Maps of key, label, selected, keyed by key; empty when the board needs no filter.
    Q_PROPERTY(KeyedRows* filters READ filterRows CONSTANT)
    Q_PROPERTY(DirectionCardList* cards READ cards CONSTANT)
    // Timetable.
    Q_PROPERTY(QString scheduleButton READ scheduleButton NOTIFY scheduleChanged)
    // "loading", "error", "empty" or "rows".
    Q_PROPERTY(QString scheduleState READ scheduleState NOTIFY scheduleChanged)
    Q_PROPERTY(QString scheduleError READ scheduleError NOTIFY scheduleChanged)
    Q_PROPERTY(bool scheduleLoading READ scheduleLoading NOTIFY scheduleChanged)
    // The timetable's rows, keyed by their run.
    Q_PROPERTY(KeyedRows* scheduleRows READ scheduleRowList CONSTANT)
public:
    struct Services {
        DepartureService* departures = nullptr;
        FavoritesStore* favorites = nullptr;
        LocationService* location = nullptr;
        DisruptionStore* disruptions = nullptr;
        PlannerController* planner = nullptr;
        ShellController* shell = nullptr;
        Clock* clock = nullptr;
        EfaApi* efa = nullptr;
        std::shared_ptr<const StationRepository> repository;
    };
    static constexpr int kInterval = 10'000;
    enum Mode { Live = 0, Schedule = 1 };
    // The time sheet; none when dismissed.
    using Picker = std::function<QCoro::Task<std::optional<QDateTime>>(QQuickItem* context, QDateTime start)>;

    explicit StationScreenModel(QObject* parent = nullptr);
    ~StationScreenModel() override;

    // Once: the station and the services (QML: the application scope's, at completion).
    void start(const Station& station, const Services& services);
    void setPicker(Picker picker) { m_picker = std::move(picker); }

    void classBegin() override {}
    void componentComplete() override;

    Station station() const { return m_station; }
    void setStation(const Station& station);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    MonitorFeed* feed() const { return m_feed; }
    StationSchedule* schedule() const { return m_schedule; }
    int mode() const { return m_mode; }
    void setMode(int mode);

    QVariantMap texts() const;
    bool favorite() const;
    bool pinned() const;
    QString walkText() const;
    QVariantList notices() const;
    KeyedRows* noticeRows() const { return m_noticeRows; }
    QVariantList boardNotes() const;
    KeyedRows* boardNoteRows() const { return m_boardNoteRows; }
    QString liveState() const;
    QString errorText() const;
    QString updatedText() const;
    QVariantList filters() const;
    KeyedRows* filterRows() const { return m_filterRows; }
    std::optional<StationBoard::FilterValue> filter() const { return m_filter; }
    DirectionCardList* cards() const { return m_cards; }
    QString scheduleButton() const;
    QString scheduleState() const;
    QString scheduleError() const;
    bool scheduleLoading() const;
    QList<StationBoard::ScheduleRow> scheduleRows() const;
    QVariantList scheduleRowValues() const;
    KeyedRows* scheduleRowList() const { return m_scheduleRows; }
    // How many times the cards were recomputed (diagnostics and tests).
    int recomputes() const { return m_recomputes; }

    // Pull to refresh and the refresh key: the mode that is shown.
    Q_INVOKABLE void refresh();
    // The live board's retry.
    Q_INVOKABLE void retryLive();
    // An empty key selects "All".
    Q_INVOKABLE void selectFilter(const QString& key);
    Q_INVOKABLE void toggleFavorite();
    // The station becomes the destination (from the current location, searching at once) or
    // the origin. Selects the route tab and asks for the pop to the home frame.
    Q_INVOKABLE void planRoute(bool toHere);
    // The boards the station's map page starts with: {station id: the feed's board}, or
    // empty while the feed has none.
    Q_INVOKABLE QVariantMap mapBoards() const;
    Q_INVOKABLE void loadSchedule();
    Q_INVOKABLE void laterDepartures();
    Q_INVOKABLE void pickScheduleTime(QQuickItem* context);
    QCoro::Task<> pickTime(QQuickItem* context);
    // Taps on a card and on one of its chips.
    Q_INVOKABLE void openCardLine(int row) const;
    Q_INVOKABLE void openChip(int row, int chip) const;
    Q_INVOKABLE void openLine(const QString& line) const;

signals:
    void stationChanged();
    void shownChanged();
    void modeChanged();
    void headerChanged();
    void boardChanged();
    void scheduleChanged();
    // The page asks its navigator for the home frame.
    void popToHomeRequested();

private:
    void recompute();
    void syncNotices();
    void syncSchedule();

    Station m_station;
    Services m_services;
    bool m_started = false;
    bool m_complete = false;
    bool m_shown = true;
    int m_mode = Live;
    std::optional<StationBoard::FilterValue> m_filter;
    QList<StationBoard::FilterValue> m_filterValues;
    MonitorFeed* m_feed = nullptr;
    StationSchedule* m_schedule = nullptr;
    DirectionCardList* m_cards = nullptr;
    KeyedRows* m_noticeRows = nullptr;
    KeyedRows* m_boardNoteRows = nullptr;
    KeyedRows* m_filterRows = nullptr;
    KeyedRows* m_scheduleRows = nullptr;
    Picker m_picker;
    int m_recomputes = 0;
    QList<QMetaObject::Connection> m_connections;
};
