/*
 * Holds the user's lists in memory, fills them once in the constructor and writes a list back
 * whole whenever a method edits it. An edit follows one path: change the member, call its save
 * method, which stores the text and then emits changed(), so listeners find memory and storage in
 * step. Edits that are refused, such as adding a favourite twice or moving from an invalid
 * position, return before saving and stay silent. Stored entries are checked as they are read, and
 * a bad one is dropped without losing its neighbours. Home and work are stored under the word of
 * the language they were set in and renamed when read.
 */
#include "services/favorites_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "models/station.h"
#include "services/preference_store.h"
#include "services/widget_sync.h"
#include "utils/json_read.h"
#include "utils/read_error.h"

namespace {

const QString kFavorites = QStringLiteral("favorites");
const QString kPinnedLines = QStringLiteral("pinned_lines");
const QString kWidgetPins = QStringLiteral("widget_pins");
const QString kRecentPlaces = QStringLiteral("recent_places");
const QString kSearchHistory = QStringLiteral("search_history");
const QString kHomePlace = QStringLiteral("home_place");
const QString kWorkPlace = QStringLiteral("work_place");

const QString kHomeEn = QStringLiteral("Home"), kHomeDe = QStringLiteral("Zuhause");
const QString kWorkEn = QStringLiteral("Work"), kWorkDe = QStringLiteral("Arbeit");

// A list stored as JSON text; anything unreadable is an empty list.
QJsonArray readList(const PreferenceStore* prefs, const QString& key) {
    const std::optional<QString> text = prefs->getString(key);
    if (!text) return {};
    // Text that does not parse gives a null document, for which isArray() is false, so broken
    // storage ends up in the same branch as a stored object.
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

QString arrayText(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The target counts positions after the item has been taken out: in A B C D, moving 0 to 2 first
// leaves B C D and then gives B C A D. A target past the end appends; a negative one goes to the
// front.
template <typename T>
void moveItem(QList<T>& list, int from, int to) {
    if (from < 0 || from >= list.size()) return;
    T item = list.takeAt(from);
    list.insert(qBound(0, to, int(list.size())), item);
}

// Puts an entry back at a remembered index, or at the end without one. The index is clamped, since
// the list may have shrunk in the meantime; a negative one lands at the front.
template <typename T>
void insertAt(QList<T>& list, const T& item, std::optional<int> at) {
    if (at) list.insert(qBound(0, *at, int(list.size())), item);
    else list.append(item);
}

// Entries added since the clear stay in front; the cleared ones follow, minus duplicates.
template <typename T>
QList<T> restoredBehind(const QList<T>& current, const QList<T>& cleared, int cap) {
    // The cap only stops the appending; the current entries are all kept. With a cap of 10 and 2
    // entries added since, at most 8 of the cleared ones return, taken from their front.
    QList<T> out = current;
    for (const T& item : cleared) {
        if (out.size() >= cap) break;
        if (!out.contains(item)) out.append(item);
    }
    return out;
}

}  // namespace

// --- WidgetPin ---------------------------------------------------------------

QString WidgetPin::id() const {
    // The id is the pin's identity in addPin() and removePin(): diva 123 with the lines U1 and 13A
    // gives "123-U1_13A", without lines just "123". One station can therefore have several pins,
    // and the order of the lines counts while the name does not.
    if (m_lines.isEmpty()) return QString::number(m_diva);
    return QString::number(m_diva) + QLatin1Char('-') + m_lines.join(QLatin1Char('_'));
}

QString WidgetPin::label() const {
    if (m_lines.isEmpty()) return m_name;
    return m_name + QStringLiteral(" · ") + m_lines.join(QStringLiteral(", "));
}

// The id is written along, but fromJson() ignores it and derives it again from diva and lines.
QJsonObject WidgetPin::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id()},
                       {QStringLiteral("diva"), m_diva},
                       {QStringLiteral("name"), m_name},
                       {QStringLiteral("lines"), QJsonArray::fromStringList(m_lines)}};
}

std::optional<WidgetPin> WidgetPin::fromJson(const QJsonValue& json) {
    // A value that is not an object becomes an empty one here, so the checks on the fields reject
    // it too.
    const QJsonObject object = json.toObject();
    const std::optional<int> diva = JsonRead::integer(object.value(QStringLiteral("diva")));
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!diva || !name.isString()) return std::nullopt;
    QStringList lines;
    const QJsonValue linesValue = object.value(QStringLiteral("lines"));
    // Missing or null lines mean a pin for the whole station. Lines of a wrong type reject the pin
    // altogether, as dropping them would silently widen it to the whole station.
    if (!linesValue.isUndefined() && !linesValue.isNull()) {
        if (!linesValue.isArray()) return std::nullopt;
        for (const QJsonValue& line : linesValue.toArray()) {
            if (!line.isString()) return std::nullopt;
            lines.append(line.toString());
        }
    }
    return WidgetPin(*diva, name.toString(), lines);
}

// --- SearchEntry -------------------------------------------------------------

QJsonObject SearchEntry::toJson() const {
    // The key tells the kind of entry, "d" for a station and "l" for a line; fromJson() tries them
    // in the same order.
    if (m_diva) return QJsonObject{{QStringLiteral("d"), *m_diva}};
    return QJsonObject{{QStringLiteral("l"), m_line.value_or(QString())}};
}

std::optional<SearchEntry> SearchEntry::fromJson(const QJsonValue& json) {
    const QJsonObject object = json.toObject();
    if (const auto diva = JsonRead::integer(object.value(QStringLiteral("d")))) return station(*diva);
    const QJsonValue line = object.value(QStringLiteral("l"));
    if (line.isString()) return ofLine(line.toString());
    return std::nullopt;
}

// A line entry and the station 0 both give 0 as divaValue(), so isStation() is hashed as well to
// tell them apart. Entries that compare equal hash equally, because all inputs come from the two
// compared fields.
size_t qHash(const SearchEntry& entry, size_t seed) {
    return qHashMulti(seed, entry.divaValue(), entry.isStation(), entry.lineValue());
}

// --- FavoritesStore ----------------------------------------------------------

FavoritesStore::FavoritesStore(PreferenceStore* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences) {
    for (const QJsonValue& item : readList(m_preferences, kFavorites)) {
        // The first occurrence of a station wins. Later code relies on this: removeOne() and
        // indexOf() handle a single occurrence only.
        if (const auto diva = JsonRead::integer(item.toObject().value(QStringLiteral("diva"))))
            if (!m_favorites.contains(*diva)) m_favorites.append(*diva);
    }
    // The pinned lines are stored as a string list, not as JSON text like the other collections.
    m_lines = m_preferences->getStringList(kPinnedLines).value_or(QStringList());
    for (const QJsonValue& item : readList(m_preferences, kWidgetPins)) {
        if (const auto pin = WidgetPin::fromJson(item)) m_pins.append(*pin);
    }
    for (const QJsonValue& item : readList(m_preferences, kSearchHistory)) {
        if (const auto entry = SearchEntry::fromJson(item)) m_searches.append(*entry);
    }
    static const QRegularExpression digit(QStringLiteral("\\d"));
    for (const QJsonValue& item : readList(m_preferences, kRecentPlaces)) {
        // The try block sits inside the loop so that one unreadable place costs only itself.
        try {
            Place place = Place::fromJson(item);
            // Older entries named an address by its street only; the planner id knows more.
            if (place.type() == PlaceType::address && !place.storedName().contains(digit)) {
                // A name with a digit is taken to have its house number already. The completed
                // name lives in memory only, until the next saveRecentPlaces() writes it; when the
                // id yields no address the place stays as stored.
                if (const auto street = Place::addressFromEfaId(place.id())) {
                    place = Place(place.type(), *street, place.subtitle(), place.id(), place.lat(), place.lon());
                }
            }
            m_recentPlaces.append(place);
        } catch (const ReadError&) {
            // An unreadable entry is dropped.
        }
    }
    m_home = readPlace(kHomePlace);
    m_work = readPlace(kWorkPlace);

    // Home and work are named in the current language.
    connect(Language::instance(), &Language::changed, this, &FavoritesStore::changed);
}

// An unset key, text that is no JSON object and a place that cannot be read all give no place.
// Reading can also write: an address with an outdated subtitle is completed and stored again.
std::optional<Place> FavoritesStore::readPlace(const QString& key) {
    const std::optional<QString> text = m_preferences->getString(key);
    if (!text) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject()) return std::nullopt;
    Place place;
    try {
        place = Place::fromJson(doc.object());
    } catch (const ReadError&) {
        return std::nullopt;
    }
    if (place.type() == PlaceType::address) {
        const auto street = Place::addressFromEfaId(place.id());
        const auto full = Place::addressFromEfaId(place.id(), true);
        // Both forms must come out of the id before anything is replaced. A subtitle that already
        // begins with the street is kept as it is.
        if (street && full && !(place.subtitle() && place.subtitle()->startsWith(*street))) {
            place = Place(place.type(), place.storedName(), *full, place.id(), place.lat(), place.lon());
            // No changed() here: this runs from the constructor, before anyone can be connected.
            m_preferences->setString(key, QString::fromUtf8(place.toJsonBytes()));
        }
    }
    return place;
}

// Favourite stations.

void FavoritesStore::toggleFavorite(const Station& station) {
    toggleFavorite(station.diva);
}

void FavoritesStore::toggleFavorite(int diva) {
    // removeOne() reports whether the station was there, so no separate lookup is needed. Toggling
    // off and on again moves a favourite to the end; addFavorite() with the index from
    // removeFavorite() keeps its place.
    if (!m_favorites.removeOne(diva)) m_favorites.append(diva);
    saveFavorites();
}

void FavoritesStore::addFavorite(int diva, std::optional<int> at) {
    if (m_favorites.contains(diva)) return;
    insertAt(m_favorites, diva, at);
    saveFavorites();
}

int FavoritesStore::removeFavorite(int diva) {
    const int index = int(m_favorites.indexOf(diva));
    // -1 means there was nothing to remove, and then nothing is saved or signalled.
    if (index < 0) return -1;
    m_favorites.removeAt(index);
    saveFavorites();
    return index;
}

void FavoritesStore::reorderFavorites(int from, int to) {
    // moveItem() has the same check, but would return without telling; testing here avoids a save
    // and a signal for a move that did not happen.
    if (from < 0 || from >= m_favorites.size()) return;
    moveItem(m_favorites, from, to);
    saveFavorites();
}

void FavoritesStore::saveFavorites() {
    QJsonArray array;
    // One object per station, because the constructor looks for "diva" inside an object. as_const
    // keeps the loop from detaching the list.
    for (int diva : std::as_const(m_favorites)) array.append(QJsonObject{{QStringLiteral("diva"), diva}});
    m_preferences->setString(kFavorites, arrayText(array));
    emit changed();
}

// Pinned lines.

void FavoritesStore::pinLine(const QString& line, std::optional<int> at) {
    // Pinning a line twice keeps its old position, even when another one is given.
    if (m_lines.contains(line)) return;
    insertAt(m_lines, line, at);
    saveLines();
}

int FavoritesStore::unpinLine(const QString& line) {
    const int index = int(m_lines.indexOf(line));
    if (index < 0) return -1;
    m_lines.removeAt(index);
    saveLines();
    return index;
}

void FavoritesStore::reorderLines(int from, int to) {
    if (from < 0 || from >= m_lines.size()) return;
    moveItem(m_lines, from, to);
    saveLines();
}

void FavoritesStore::saveLines() {
    // Must stay a string list, to match the getStringList() in the constructor.
    m_preferences->setStringList(kPinnedLines, m_lines);
    emit changed();
}

// Widget pins.

bool FavoritesStore::hasPin(int diva) const {
    // Asks about the station, whatever lines its pins are limited to; this is wider than the id
    // comparison in addPin().
    return std::any_of(m_pins.cbegin(), m_pins.cend(), [diva](const WidgetPin& p) { return p.diva() == diva; });
}

void FavoritesStore::addPin(const WidgetPin& pin) {
    const QString id = pin.id();
    // Adding a pin with a known id replaces the old one and moves it to the end, so a changed
    // station name is taken over.
    m_pins.removeIf([&id](const WidgetPin& p) { return p.id() == id; });
    m_pins.append(pin);
    savePins();
}

void FavoritesStore::removePin(const WidgetPin& pin) {
    const QString id = pin.id();
    // Matched by id, so the name of the given pin need not agree with the stored one.
    m_pins.removeIf([&id](const WidgetPin& p) { return p.id() == id; });
    savePins();
}

void FavoritesStore::reorderPins(int from, int to) {
    // Out-of-range positions are ignored or clamped, as for favourites.
    if (from < 0 || from >= m_pins.size()) return;
    moveItem(m_pins, from, to);
    savePins();
}

void FavoritesStore::savePins() {
    QJsonArray array;
    for (const WidgetPin& pin : std::as_const(m_pins)) array.append(pin.toJson());
    m_preferences->setString(kWidgetPins, arrayText(array));
    // The push is handed no list, so the pins are stored before it is called.
    WidgetSync::pushPins();
    emit changed();
}

// Recent places.

void FavoritesStore::addRecentPlace(const Place& place) {
    if (place.type() == PlaceType::currentLocation) return;
    // Removed before it is put in front, so a place used again moves up instead of appearing
    // twice. With 10 places stored, a new one pushes out the oldest.
    m_recentPlaces.removeOne(place);
    m_recentPlaces.prepend(place);
    // The size test is needed, as resize() would fill a shorter list up with default places.
    if (m_recentPlaces.size() > kMaxRecentPlaces) m_recentPlaces.resize(kMaxRecentPlaces);
    saveRecentPlaces();
}

void FavoritesStore::removeRecentPlace(const Place& place) {
    m_recentPlaces.removeOne(place);
    saveRecentPlaces();
}

QList<Place> FavoritesStore::clearRecentPlaces() {
    // Empties the list and returns its old content in one step; the caller can hand that to
    // restoreRecentPlaces() to undo the clearing.
    const QList<Place> old = std::exchange(m_recentPlaces, {});
    saveRecentPlaces();
    return old;
}

void FavoritesStore::restoreRecentPlaces(const QList<Place>& places) {
    m_recentPlaces = restoredBehind(m_recentPlaces, places, kMaxRecentPlaces);
    saveRecentPlaces();
}

void FavoritesStore::saveRecentPlaces() {
    m_preferences->setString(kRecentPlaces, QString::fromUtf8(Place::listToJson(m_recentPlaces)));
    emit changed();
}

// Search history.

void FavoritesStore::addSearch(const SearchEntry& entry) {
    // Works as for recent places, with the limit of 12. Equality compares both station and line,
    // so a station never displaces a line entry.
    m_searches.removeOne(entry);
    m_searches.prepend(entry);
    if (m_searches.size() > kMaxSearches) m_searches.resize(kMaxSearches);
    saveSearches();
}

void FavoritesStore::removeSearch(const SearchEntry& entry) {
    m_searches.removeOne(entry);
    saveSearches();
}

QList<SearchEntry> FavoritesStore::clearSearchHistory() {
    // The returned entries are what restoreSearchHistory() takes to undo this.
    const QList<SearchEntry> old = std::exchange(m_searches, {});
    saveSearches();
    return old;
}

void FavoritesStore::restoreSearchHistory(const QList<SearchEntry>& entries) {
    m_searches = restoredBehind(m_searches, entries, kMaxSearches);
    saveSearches();
}

void FavoritesStore::saveSearches() {
    QJsonArray array;
    for (const SearchEntry& entry : std::as_const(m_searches)) array.append(entry.toJson());
    m_preferences->setString(kSearchHistory, arrayText(array));
    emit changed();
}

// Home and work.

std::optional<Place> FavoritesStore::named(const std::optional<Place>& place, const QString& en,
                                           const QString& de) const {
    // Only the returned copy gets the current word; member and storage stay untouched. A place
    // stored as "Home" comes out as "Zuhause" in German without being written again.
    if (!place) return std::nullopt;
    const QString word = pick(en, de);
    if (place->storedName() == word) return place;
    return Place(place->type(), word, place->subtitle(), place->id(), place->lat(), place->lon());
}

std::optional<Place> FavoritesStore::home() const {
    return named(m_home, kHomeEn, kHomeDe);
}

std::optional<Place> FavoritesStore::work() const {
    return named(m_work, kWorkEn, kWorkDe);
}

void FavoritesStore::setHome(const std::optional<Place>& place) {
    setNamedPlace(kHomePlace, m_home, place, kHomeEn, kHomeDe);
}

void FavoritesStore::setWork(const std::optional<Place>& place) {
    setNamedPlace(kWorkPlace, m_work, place, kWorkEn, kWorkDe);
}

void FavoritesStore::setNamedPlace(const QString& key, std::optional<Place>& slot,
                                   const std::optional<Place>& place, const QString& en, const QString& de) {
    // No place means forgetting it: the key is removed, and readPlace() then finds nothing at the
    // next start.
    if (!place) {
        slot.reset();
        m_preferences->remove(key);
    } else {
        // The word for home or work takes the name's place, so the chosen place's own name has to
        // move into the subtitle, or it would be lost.
        slot = Place(place->type(), pick(en, de), placeLabel(*place), place->id(), place->lat(), place->lon());
        m_preferences->setString(key, QString::fromUtf8(slot->toJsonBytes()));
    }
    emit changed();
}

QString FavoritesStore::placeLabel(const Place& place) {
    const QString name = place.name();
    if (place.type() == PlaceType::address && place.subtitle()) {
        // For an address named "Ring 5" with the subtitle "Address · Wien" this gives "Ring 5,
        // Wien". Any other number of parts, or a blank second one, falls through to the rules
        // below.
        const QStringList parts = place.subtitle()->split(QStringLiteral(" · "));
        if (parts.size() == 2 && !parts[1].trimmed().isEmpty()) return name + QStringLiteral(", ") + parts[1].trimmed();
    }
    // A subtitle that starts with the name already contains it, so it is used alone rather than
    // repeating the name.
    if (place.subtitle() && place.subtitle()->startsWith(name)) return *place.subtitle();
    return name;
}

QStringList FavoritesStore::myLines(const std::function<std::optional<QStringList>(int)>& linesOf) const {
    // With U1 pinned, a widget pin for 13A and U1, and a favourite served by U4 and 13A, the
    // result is U1, 13A, U4.
    QStringList out;
    auto add = [&out](const QStringList& lines) {
        for (const QString& line : lines)
            if (!out.contains(line)) out.append(line);
    };
    add(m_lines);
    for (const WidgetPin& pin : m_pins) {
        // A pin with lines of its own does not ask linesOf, so it counts even when its station is
        // unknown.
        if (!pin.lines().isEmpty()) add(pin.lines());
        else if (const auto lines = linesOf(pin.diva())) add(*lines);
    }
    for (int diva : m_favorites)
        if (const auto lines = linesOf(diva)) add(*lines);
    return out;
}

QStringList FavoritesStore::myLines(const StationRepository& repository) const {
    // The repository is captured by reference, which is enough because the function is used only
    // during this call.
    return myLines([&repository](int diva) -> std::optional<QStringList> {
        const Station* station = repository.byDiva(diva);
        if (!station) return std::nullopt;
        return station->lines;
    });
}
