#pragma once
// The station and line search: stations by name, lines by name, the history of what was
// picked and the favourite stations while nothing is typed. Without a pick callback a
// picked station replaces the search by its board; with one the search is a picker that
// hands the station back and offers no lines. The view-model decides; its QML lays out.

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "app_export.h"
#include "models/station.h"
#include "services/favorites_store.h"
#include "utils/geo.h"
#include "widgets/keyed_rows.h"

class LocationService;
class StationRepository;

// How the search is opened: the page and what it is given. `onPick(page, station)` makes it
// a picker; `title` replaces the field's hint.
class KOLVANE_APP_EXPORT StationSearchScreen {
public:
    StationSearchScreen() = delete;
    struct Route {
        QUrl page;
        QVariantMap properties;
    };
    static Route route(const QJSValue& onPick = QJSValue(QJSValue::NullValue), const QString& title = {});
};

// QML face of StationSearchScreen::route.
class KOLVANE_APP_EXPORT StationSearchScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {page, properties}
    Q_INVOKABLE QVariantMap route(const QJSValue& onPick, const QString& title) const;
};

// The search's rows, free of services.
class KOLVANE_APP_EXPORT StationSearch {
public:
    StationSearch() = delete;
    static constexpr int kStationBadges = 10;
    static constexpr int kHistoryBadges = 8;

    struct Input {
        QString text;
        bool withLines = true;
        QList<Station> results;
        QList<int> favorites;
        QList<SearchEntry> history;
        std::optional<LatLon> fix;  // a live fix only
        // The rows on screen, built from the same repository: a station or line tile whose
        // inputs did not change keeps its values, so the update sees it unchanged at once.
        const KeyedRows* shown = nullptr;
    };
    // Kinds "header" (title, action), "station" (station, diva, name, lines, distance,
    // number), "line" (line, terminals, number) and "history" (isStation, diva, line, name,
    // lines, terminals, number); keys "history-" + id or line, as the history tiles want.
    static QList<KeyedRow> rows(const StationRepository& repository, const Input& input);
    // The history as shown: entries the repository does not know are passed over, line
    // entries also in a picker.
    static QList<SearchEntry> shownHistory(const StationRepository& repository, const QList<SearchEntry>& history,
                                           bool withLines);
    static QString historyKey(const SearchEntry& entry);
};

class KOLVANE_APP_EXPORT StationSearchModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The field's text; every change searches.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // A picker: no lines, no line history.
    Q_PROPERTY(bool picker READ picker WRITE setPicker NOTIFY pickerChanged)
    // The caller's hint; empty: the default.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // False while the page is not the one in front (it is going): picks are ignored, so a
    // second click cannot pick again.
    Q_PROPERTY(bool accepting READ accepting WRITE setAccepting NOTIFY acceptingChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY textsChanged)
    Q_PROPERTY(bool showClear READ showClear NOTIFY textChanged)
    Q_PROPERTY(KeyedRows* rows READ rows CONSTANT)
    // Whether the empty state shows instead of the list, and its icon, title and subtitle.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QVariantMap emptyState READ emptyState NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
public:
    struct Services {
        std::shared_ptr<const StationRepository> repository;
        FavoritesStore* favorites = nullptr;
        LocationService* location = nullptr;
    };

    explicit StationSearchModel(QObject* parent = nullptr);
    ~StationSearchModel() override;

    void setServices(const Services& services);
    void classBegin() override {}
    void componentComplete() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool picker() const { return m_picker; }
    void setPicker(bool picker);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    bool accepting() const { return m_accepting; }
    void setAccepting(bool accepting);
    QString hint() const;
    bool showClear() const { return !m_text.isEmpty(); }
    KeyedRows* rows() const { return m_rows; }
    bool empty() const { return m_rows->count() == 0; }
    QVariantMap emptyState() const;
    static QVariantMap texts();
    const QList<Station>& results() const { return m_results; }
    int rebuilds() const { return m_rebuilds; }

    // Records the station in the history and emits picked; nothing while not accepting.
    Q_INVOKABLE bool pick(const Station& station);
    // The first result, when there is one.
    Q_INVOKABLE bool submit();
    // Records the line and opens it.
    Q_INVOKABLE void openLine(const QString& line);
    // Empties the history with an undo.
    Q_INVOKABLE void clearHistory();
    // The history entry of a history row's key.
    Q_INVOKABLE void removeHistory(const QString& key);

signals:
    void textChanged();
    void pickerChanged();
    void titleChanged();
    void acceptingChanged();
    void textsChanged();
    void changed();
    // The page hands the station to its caller or replaces itself by the station's board.
    void picked(const Station& station);

private:
    void search();
    void rebuild();

    Services m_services;
    QPointer<FavoritesStore> m_store;
    QString m_text;
    QString m_title;
    bool m_picker = false;
    bool m_accepting = true;
    bool m_started = false;
    QList<Station> m_results;
    QList<SearchEntry> m_shownHistory;
    KeyedRows* m_rows = nullptr;
    int m_rebuilds = 0;
    QList<QMetaObject::Connection> m_connections;
};
