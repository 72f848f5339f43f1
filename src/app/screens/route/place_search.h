#pragma once
// The place picker: a search over the shipped stations at every keystroke and, after a
// pause in typing, over the journey planner's stops, addresses and places; the user's
// location, saved places, favourites and recent places while the field is empty. QML shows
// it as PlaceSearchPage; callers open it with PlaceSearchScreen::pick.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app_export.h"
#include "models/station.h"
#include "models/trip.h"
#include "widgets/keyed_rows.h"

class EfaApi;
class FavoritesStore;
class QQuickItem;
class StationRepository;
class Timer;

class KOLVANE_APP_EXPORT PlaceSearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(bool allowCurrent READ allowCurrent WRITE setAllowCurrent NOTIFY changed)
    Q_PROPERTY(bool allowSaved READ allowSaved WRITE setAllowSaved NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Rows of {kind, ...}: kind "header" (title, clear, spinner), "station" (station, icon),
    // "place" and "recent" (place), "current", "saved" (place, icon, title, subtitle) and
    // "empty" (icon, title, subtitle).
    Q_PROPERTY(KeyedRows* rows READ rows CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY finished)
public:
    static constexpr qint64 kDebounceMs = 350;
    static constexpr int kLocalLimit = 6;

    struct Services {
        std::shared_ptr<const StationRepository> repository;
        EfaApi* efa = nullptr;
        FavoritesStore* favorites = nullptr;
    };

    explicit PlaceSearchModel(QObject* parent = nullptr);
    ~PlaceSearchModel() override;

    // Those of the application's scope unless set.
    void setServices(const Services& services);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    bool allowCurrent() const { return m_allowCurrent; }
    void setAllowCurrent(bool on);
    bool allowSaved() const { return m_allowSaved; }
    void setAllowSaved(bool on);
    QString text() const { return m_text; }
    void setText(const QString& text);
    bool loading() const { return m_loading; }
    KeyedRows* rows() const { return m_rows; }
    QVariantMap texts() const;
    bool done() const { return m_done; }

    const QList<Station>& localHits() const { return m_local; }
    const QList<Place>& remoteHits() const { return m_remote; }
    // Whether the remote section leads: the text reads as an address.
    bool lookingForAddress() const;
    // Remote searches started so far.
    int remoteSearches() const { return m_searches; }

    // The row's choice (station, place, recent, current or saved); other rows do nothing.
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void removeRecent(int row);
    Q_INVOKABLE void clearRecent();
    // Enter: the first fitting hit; false when there is nothing to choose.
    Q_INVOKABLE bool submit();
    // The user left without choosing.
    Q_INVOKABLE void cancel();

    // The place "My location" gives.
    static Place currentLocation();

signals:
    void changed();
    void finished(bool chosen, const Place& place);

private:
    void ensureServices();
    QCoro::Task<> searchRemote(QString text);
    void rebuild();
    void choosePlace(const Place& place, bool record);
    QVariantMap stationRow(const Station& station, const QString& icon) const;

    Services m_services;
    bool m_hasServices = false;
    QPointer<FavoritesStore> m_favorites;
    QString m_title;
    bool m_allowCurrent = true;
    bool m_allowSaved = true;
    QString m_text;
    QList<Station> m_local;
    QList<Place> m_remote;
    bool m_loading = false;
    int m_generation = 0;
    int m_searches = 0;
    bool m_done = false;
    Timer* m_debounce = nullptr;
    KeyedRows* m_rows;
    QMetaObject::Connection m_storeConnection;
};

class KOLVANE_APP_EXPORT PlaceSearchScreen {
public:
    PlaceSearchScreen() = delete;
    // Pushes the picker on the navigator of `context`'s window; the chosen place, or none
    // when the user goes back.
    static QCoro::Task<std::optional<Place>> pick(QQuickItem* context, QString title, bool allowCurrent = true,
                                                  bool allowSaved = true);
};
