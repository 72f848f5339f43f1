#pragma once
// Everything the user keeps: favourite stations, pinned lines, widget pins, recent places,
// the search history, home and work. Each collection is persisted under its own key on
// every change, and every change notifies once.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

#include "app_export.h"
#include "models/trip.h"

class PreferenceStore;
struct Station;
class StationRepository;

// A station on a home-screen widget, optionally limited to some of its lines.
class KOLVANE_APP_EXPORT WidgetPin {
    Q_GADGET
    Q_PROPERTY(int diva READ diva CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QStringList lines READ lines CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
public:
    WidgetPin() = default;
    WidgetPin(int diva, QString name, QStringList lines = {})
        : m_diva(diva), m_name(std::move(name)), m_lines(std::move(lines)) {}

    int diva() const { return m_diva; }
    const QString& name() const { return m_name; }
    const QStringList& lines() const { return m_lines; }
    QString id() const;
    QString label() const;

    QJsonObject toJson() const;
    // Nothing when "diva" is not a whole number or "name" not a text.
    static std::optional<WidgetPin> fromJson(const QJsonValue& json);

    friend bool operator==(const WidgetPin& a, const WidgetPin& b) {
        return a.m_diva == b.m_diva && a.m_name == b.m_name && a.m_lines == b.m_lines;
    }

private:
    int m_diva = 0;
    QString m_name;
    QStringList m_lines;
};

// A station or a line the user searched for.
class KOLVANE_APP_EXPORT SearchEntry {
    Q_GADGET
    Q_PROPERTY(bool isStation READ isStation CONSTANT)
    Q_PROPERTY(int diva READ divaValue CONSTANT)
    Q_PROPERTY(QString line READ lineValue CONSTANT)
public:
    SearchEntry() = default;
    static SearchEntry station(int diva) { SearchEntry e; e.m_diva = diva; return e; }
    static SearchEntry ofLine(const QString& line) { SearchEntry e; e.m_line = line; return e; }

    std::optional<int> diva() const { return m_diva; }
    std::optional<QString> line() const { return m_line; }
    bool isStation() const { return m_diva.has_value(); }
    int divaValue() const { return m_diva.value_or(0); }
    QString lineValue() const { return m_line.value_or(QString()); }

    QJsonObject toJson() const;
    static std::optional<SearchEntry> fromJson(const QJsonValue& json);

    friend bool operator==(const SearchEntry& a, const SearchEntry& b) {
        return a.m_diva == b.m_diva && a.m_line == b.m_line;
    }

private:
    std::optional<int> m_diva;
    std::optional<QString> m_line;
};
KOLVANE_APP_EXPORT size_t qHash(const SearchEntry& entry, size_t seed = 0);

class KOLVANE_APP_EXPORT FavoritesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<int> favorites READ favorites NOTIFY changed)
    Q_PROPERTY(QStringList pinnedLines READ pinnedLines NOTIFY changed)
public:
    static constexpr int kMaxRecentPlaces = 10;
    static constexpr int kMaxSearches = 12;

    explicit FavoritesStore(PreferenceStore* preferences, QObject* parent = nullptr);

    // Favourite stations.
    QList<int> favorites() const { return m_favorites; }
    Q_INVOKABLE bool isFavorite(int diva) const { return m_favorites.contains(diva); }
    void toggleFavorite(const Station& station);
    Q_INVOKABLE void toggleFavorite(int diva);
    void addFavorite(int diva, std::optional<int> at = std::nullopt);
    Q_INVOKABLE int removeFavorite(int diva);
    Q_INVOKABLE void reorderFavorites(int from, int to);

    // Pinned lines.
    QStringList pinnedLines() const { return m_lines; }
    Q_INVOKABLE bool isLinePinned(const QString& line) const { return m_lines.contains(line); }
    void pinLine(const QString& line, std::optional<int> at = std::nullopt);
    Q_INVOKABLE int unpinLine(const QString& line);
    Q_INVOKABLE void reorderLines(int from, int to);

    // Home-screen widget pins.
    QList<WidgetPin> pins() const { return m_pins; }
    Q_INVOKABLE bool hasPin(int diva) const;
    void addPin(const WidgetPin& pin);
    void removePin(const WidgetPin& pin);
    Q_INVOKABLE void reorderPins(int from, int to);

    // Recent planner places, newest first.
    QList<Place> recentPlaces() const { return m_recentPlaces; }
    void addRecentPlace(const Place& place);
    void removeRecentPlace(const Place& place);
    QList<Place> clearRecentPlaces();
    // Puts the cleared places back behind those added since, without duplicates.
    void restoreRecentPlaces(const QList<Place>& places);

    // Station and line search history, newest first.
    QList<SearchEntry> searchHistory() const { return m_searches; }
    void addSearch(const SearchEntry& entry);
    void removeSearch(const SearchEntry& entry);
    QList<SearchEntry> clearSearchHistory();
    void restoreSearchHistory(const QList<SearchEntry>& entries);

    // Home and work, named in the current language.
    std::optional<Place> home() const;
    std::optional<Place> work() const;
    void setHome(const std::optional<Place>& place);
    void setWork(const std::optional<Place>& place);

    // The user's own lines in first-seen order: pinned lines, the widget pins' lines (all
    // lines of the station when a pin names none), the lines of the favourite stations.
    // `linesOf` gives a station's lines, or nothing for an unknown station.
    QStringList myLines(const std::function<std::optional<QStringList>(int diva)>& linesOf) const;
    QStringList myLines(const StationRepository& repository) const;

    // The subtitle a home or work place gets from the chosen place.
    static QString placeLabel(const Place& place);

signals:
    void changed();

private:
    void saveFavorites();
    void saveLines();
    void savePins();
    void saveRecentPlaces();
    void saveSearches();
    void savePlace(const QString& key, const std::optional<Place>& place);
    std::optional<Place> readPlace(const QString& key);
    std::optional<Place> named(const std::optional<Place>& place, const QString& en, const QString& de) const;
    void setNamedPlace(const QString& key, std::optional<Place>& slot, const std::optional<Place>& place,
                       const QString& en, const QString& de);

    PreferenceStore* m_preferences;
    QList<int> m_favorites;
    QStringList m_lines;
    QList<WidgetPin> m_pins;
    QList<Place> m_recentPlaces;
    QList<SearchEntry> m_searches;
    std::optional<Place> m_home;
    std::optional<Place> m_work;
};
