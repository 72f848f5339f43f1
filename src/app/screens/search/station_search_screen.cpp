/*
 * Turns what is typed, the search history, the favourites and the current position into one list
 * of keyed rows. A new text goes through search(), which refreshes the station results, and then
 * rebuild(), which gathers the inputs, has StationSearch::rows() build the list and passes it to
 * the row model. Changes of the store, location, language or picker mode go straight to rebuild(),
 * since they leave the results alone. Until setServices() has supplied a repository, rebuild()
 * returns early and the list stays empty. Picks run the other way: they are recorded in the store
 * first and then signalled or navigated to.
 */
#include "screens/search/station_search_screen.h"

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "services/location_service.h"
#include "utils/format.h"
#include "widgets/navigator.h"
#include "widgets/snack_host.h"

#include <array>
#include <map>

namespace {

// Inside StationSearchModel the name `pick` means the member that takes a Station, so its methods
// reach the free translation function through this helper.
QString t(const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); }

// A map from entries given in key order: each insert lands at the end without a search.
QVariantMap inOrder(std::initializer_list<std::pair<QString, QVariant>> entries) {
    // The hint is only about speed: entries out of order would still be sorted, at the cost of a
    // search. A repeated key keeps its first value. The std::map is moved into the QVariantMap, so
    // the nodes are not copied.
    std::map<QString, QVariant> map;
    for (const auto& [key, value] : entries) map.emplace_hint(map.end(), key, value);
    return QVariantMap(std::move(map));
}

KeyedRow header(const QString& key, const QString& title, const QString& action = {}) {
    return {key, QStringLiteral("header"), inOrder({{QStringLiteral("action"), action}, {QStringLiteral("title"), title}})};
}

// The shown row of `key` when it is of `kind`; `near`: where it likely is.
const QVariantMap* shownValues(const KeyedRows* shown, const QString& key, const QString& kind, int near) {
    // The result points into the shown row, so it must be used before those rows are updated.
    const KeyedRow* row = shown ? shown->find(key, near) : nullptr;
    return row && row->kind == kind ? &row->values : nullptr;
}

// The values of `map`, whose keys are `keys` in order; empty when they are not.
template <qsizetype N>
std::array<const QVariant*, N> valuesOf(const QVariantMap& map, const std::array<QStringView, N>& keys) {
    // A mismatch in size or in one key gives an array of null pointers, so callers need to test
    // only the first element. The pointers refer into `map`, which has to outlive them.
    std::array<const QVariant*, N> out{};
    if (map.size() != N) return {};
    auto it = map.constBegin();
    for (qsizetype i = 0; i < N; ++i, ++it) {
        // QVariantMap iterates in sorted key order, so `keys` must be sorted too; one key out of
        // place makes the comparison fail for every map.
        if (it.key() != keys[i]) return {};
        out[i] = &it.value();
    }
    return out;
}

// The decimal digits of `n` at the end of `buffer`.
QStringView digitsOf(int n, std::array<char16_t, 12>& buffer) {
    // Filled from the back, because the digits come out lowest first: -40 writes '0', '4', then
    // '-'. Twelve places are enough for the longest int, "-2147483648" with 11. The view points
    // into `buffer` and is valid only as long as that is.
    qsizetype at = buffer.size();
    // Negating as unsigned keeps the smallest int well defined; `-n` would overflow there.
    unsigned v = n < 0 ? 0u - unsigned(n) : unsigned(n);
    // The body runs at least once, so 0 yields "0" and not an empty view.
    do {
        buffer[--at] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (n < 0) buffer[--at] = u'-';
    return QStringView(buffer.data() + at, buffer.size() - at);
}

// `prefix` and the number, in one allocation.
QString numbered(QStringView prefix, int n) {
    std::array<char16_t, 12> buffer;
    const QStringView digits = digitsOf(n, buffer);
    QString out;
    out.reserve(prefix.size() + digits.size());
    out.append(prefix);
    out.append(digits);
    return out;
}

// Whether `key` is `prefix` followed by the number.
bool isNumbered(const QString& key, QStringView prefix, int n) {
    std::array<char16_t, 12> buffer;
    const QStringView digits = digitsOf(n, buffer);
    // Compares without building a string. For "station-12" the prefix has 8 characters and the
    // number 2, which matches the size of 10. The size test comes first and also keeps sliced()
    // within the key.
    return key.size() == prefix.size() + digits.size() && QStringView(key).startsWith(prefix) &&
           QStringView(key).sliced(prefix.size()) == digits;
}

bool sameStation(const QVariant& value, const Station& s) {
    // The exact type test is what makes the cast below valid. A Station field that the rows come
    // to show must join the comparison, or a changed station would keep its old tile.
    if (value.metaType() != QMetaType::fromType<Station>()) return false;
    const Station& o = *static_cast<const Station*>(value.constData());
    return o.diva == s.diva && o.name == s.name && o.lat == s.lat && o.lon == s.lon && o.lines == s.lines;
}

}  // namespace

// ---- route

StationSearchScreen::Route StationSearchScreen::route(const QJSValue& onPick, const QString& title) {
    // Anything that is not callable, undefined included, becomes null, so the page has a single
    // value to test for "no callback".
    return {QUrl(QStringLiteral("qrc:/qt/qml/Kolvane/screens/search/StationSearchScreen.qml")),
            {{QStringLiteral("onPick"), QVariant::fromValue(onPick.isCallable() ? onPick : QJSValue(QJSValue::NullValue))},
             {QStringLiteral("title"), title}}};
}

QVariantMap StationSearchScreens::route(const QJSValue& onPick, const QString& title) const {
    const StationSearchScreen::Route r = StationSearchScreen::route(onPick, title);
    return {{QStringLiteral("page"), r.page}, {QStringLiteral("properties"), r.properties}};
}

// ---- rows

QString StationSearch::historyKey(const SearchEntry& entry) {
    // rows() and removeHistory() both use this key, which is how a tile's key leads back to its
    // entry; the two must keep sharing it.
    return QStringLiteral("history-") + (entry.isStation() ? QString::number(entry.divaValue()) : entry.lineValue());
}

QList<SearchEntry> StationSearch::shownHistory(const StationRepository& repository, const QList<SearchEntry>& history,
                                               bool withLines) {
    QList<SearchEntry> out;
    for (const SearchEntry& e : history) {
        // Keeps the order of the history. Stations depend only on the repository, lines on
        // `withLines` as well. rows() relies on this filter when it dereferences a history
        // station.
        if (e.isStation() ? repository.byDiva(e.divaValue()) != nullptr
                          : withLines && repository.route(e.lineValue()) != nullptr)
            out.append(e);
    }
    return out;
}

QList<KeyedRow> StationSearch::rows(const StationRepository& repository, const Input& input) {
    QList<KeyedRow> out;
    QHash<QString, int> taken;
    // For rows whose key needs the table of taken keys. Station rows do not come this way; they
    // number their repeats themselves.
    const auto add = [&out, &taken](KeyedRow row) {
        row.key = KeyedRows::uniqueKey(row.key, taken);
        out.append(std::move(row));
    };
    const QString stationKind = QStringLiteral("station");
    // Station keys are the prefix and the number, "#2", "#3" … on repeats of one station (no
    // other key has a '#', so they are unique without the string table). On a keystroke that
    // keeps the results the shown row in the same place has the same key: its string is reused.
    QHash<int, int> repeats;
    // `number` is the place within the section, not within the whole list. Counting repeats by
    // diva alone is enough, because one call lists either favourites or results, never both.
    const auto addStation = [&](QStringView prefix, const Station& s, int number) {
        QString far;
        if (input.fix) far = distance(s.distanceTo(input.fix->lat, input.fix->lon));
        const int at = int(out.size());
        const int repeat = ++repeats[s.diva];
        // First guess: the row now on screen at the index this one will get. The bounds test
        // covers a new list that is longer than the shown one.
        const KeyedRow* shown = input.shown && at < input.shown->count() ? &input.shown->rows().at(at) : nullptr;
        KeyedRow row;
        row.kind = stationKind;
        // Only a first occurrence can match, since isNumbered() knows no "#2" ending.
        if (repeat == 1 && shown && isNumbered(shown->key, prefix, s.diva)) {
            row.key = shown->key;
        } else {
            row.key = numbered(prefix, s.diva);
            if (repeat > 1) row.key = KeyedRows::repeatKey(row.key, repeat);
            // The station was not at the same place, so it is looked up by key, with the new index
            // as the hint. This finds a tile that only moved, say from row 5 to row 2.
            shown = input.shown ? input.shown->find(row.key, at) : nullptr;
        }
        const QVariantMap* old = shown && shown->kind == stationKind ? &shown->values : nullptr;
        const auto v = old ? valuesOf<6>(*old, {u"distance", u"diva", u"lines", u"name", u"number", u"station"})
                           : std::array<const QVariant*, 6>{};
        // v[0] is null when there is no old row or its keys differ, so it must be tested before
        // the others are dereferenced. The distance is compared as shown text: a move too small to
        // alter it keeps the values. diva, name and lines need no test of their own, as
        // sameStation() covers them. A station that moves from third to first changes its number
        // from 2 to 0 and gets new values under the same key.
        if (v[0] && v[4]->toInt() == number && v[0]->toString() == far && sameStation(*v[5], s))
            row.values = *old;
        else
            row.values = inOrder({{QStringLiteral("distance"), far},
                                  {QStringLiteral("diva"), s.diva},
                                  {QStringLiteral("lines"), s.lines},
                                  {QStringLiteral("name"), s.name},
                                  {QStringLiteral("number"), number},
                                  {QStringLiteral("station"), QVariant::fromValue(s)}});
        out.append(std::move(row));
    };

    // Text of spaces alone counts as nothing typed; the results are then left out, whatever they
    // hold.
    if (input.text.trimmed().isEmpty()) {
        const QList<SearchEntry> history = shownHistory(repository, input.history, input.withLines);
        if (!history.isEmpty()) {
            add(header(QStringLiteral("header-recent"), t("Recent searches", "Zuletzt gesucht"),
                       t("Clear history", "Verlauf löschen")));
            int number = 0;
            for (const SearchEntry& e : history) {
                QVariantMap v{{QStringLiteral("isStation"), e.isStation()}, {QStringLiteral("number"), number++}};
                if (e.isStation()) {
                    // Not null: shownHistory() has passed over stations the repository does not
                    // know.
                    const Station* s = repository.byDiva(e.divaValue());
                    v.insert(QStringLiteral("station"), QVariant::fromValue(*s));
                    v.insert(QStringLiteral("diva"), s->diva);
                    v.insert(QStringLiteral("name"), s->name);
                    v.insert(QStringLiteral("lines"), s->lines);
                } else {
                    v.insert(QStringLiteral("line"), e.lineValue());
                    v.insert(QStringLiteral("terminals"), repository.terminals(e.lineValue()));
                }
                add({historyKey(e), QStringLiteral("history"), v});
            }
        }
        // Resolved before the header is added, so favourites that are all unknown do not leave a
        // header without tiles.
        QList<const Station*> favorites;
        for (int diva : input.favorites)
            if (const Station* s = repository.byDiva(diva)) favorites.append(s);
        if (!favorites.isEmpty()) {
            add(header(QStringLiteral("header-favorites"), t("Favorites", "Favoriten")));
            int number = 0;
            for (const Station* s : favorites)
                addStation(u"favorite-", *s, number++);
        }
        // With neither history nor favourites the list is empty, and the model's empty state
        // shows.
        return out;
    }

    const QStringList lines = input.withLines ? repository.searchLines(input.text) : QStringList();
    // The 2 is for the headers of lines and stations.
    out.reserve(lines.size() + input.results.size() + 2);
    taken.reserve(out.capacity());
    if (!lines.isEmpty()) {
        add(header(QStringLiteral("header-lines"), t("Lines", "Linien")));
        const QString lineKind = QStringLiteral("line");
        int number = 0;
        for (const QString& line : lines) {
            // The key is made here and not by add(), because the lookup below needs it in its
            // final form. Sending the row through add() as well would register the key twice and
            // change it.
            KeyedRow row{KeyedRows::uniqueKey(QStringLiteral("line-") + line, taken), lineKind, {}};
            // The terminals come from the repository alone.
            const QVariantMap* old = shownValues(input.shown, row.key, lineKind, int(out.size()));
            const auto v = old ? valuesOf<3>(*old, {u"line", u"number", u"terminals"}) : std::array<const QVariant*, 3>{};
            if (v[0] && v[1]->toInt() == number && v[0]->toString() == line)
                row.values = *old;
            else
                row.values = inOrder({{QStringLiteral("line"), line},
                                      {QStringLiteral("number"), number},
                                      {QStringLiteral("terminals"), repository.terminals(line)}});
            out.append(std::move(row));
            ++number;
        }
        // Stations get a header only to part them from lines above. Two lines and three stations
        // make 7 rows; three stations alone make 3.
        if (!input.results.isEmpty()) add(header(QStringLiteral("header-stations"), t("Stations", "Stationen")));
    }
    int number = 0;
    // Numbering starts again at 0 here, however many lines came before.
    for (const Station& s : input.results) addStation(u"station-", s, number++);
    return out;
}

// ---- model

StationSearchModel::StationSearchModel(QObject* parent) : QObject(parent), m_rows(new KeyedRows(this)) {
    // Header titles and actions are translated text inside the rows, so a new language needs new
    // rows but no new search.
    connect(Language::instance(), &Language::changed, this, [this] {
        emit textsChanged();
        rebuild();
    });
}

StationSearchModel::~StationSearchModel() {
    // QObject would cut these connections only in its own destructor, after the members here are
    // gone. Cutting them now keeps a late signal from running rebuild() on destroyed members.
    for (const QMetaObject::Connection& c : m_connections) disconnect(c);
}

void StationSearchModel::setServices(const Services& services) {
    // The first call wins, so services handed in before componentComplete() are not replaced by
    // those of the application.
    if (m_started) return;  // once
    m_started = true;
    m_services = services;
    m_store = services.favorites;
    if (m_store) m_connections << connect(m_store, &FavoritesStore::changed, this, &StationSearchModel::rebuild);
    if (services.location)
        m_connections << connect(services.location, &LocationService::changed, this, &StationSearchModel::rebuild);
    // Catches up on a text or picker mode set before there was a repository.
    search();
}

void StationSearchModel::componentComplete() {
    if (m_started) return;
    AppScope* scope = AppScope::current();
    // Without an application scope the model is not marked as started, so setServices() can still
    // be called later.
    if (!scope) return;
    setServices({scope->repository(), scope->favorites(), scope->location()});
}

void StationSearchModel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    emit textChanged();
    // Runs after textChanged, so a handler of that signal still sees the results of the previous
    // text.
    search();
}

void StationSearchModel::setPicker(bool picker) {
    if (picker == m_picker) return;
    m_picker = picker;
    emit pickerChanged();
    // No search is needed: the mode affects only lines and history, which rows() works out itself.
    rebuild();
}

void StationSearchModel::setTitle(const QString& title) {
    if (title == m_title) return;
    m_title = title;
    emit titleChanged();
    // hint() is derived from the title but notifies through textsChanged.
    emit textsChanged();
}

void StationSearchModel::setAccepting(bool accepting) {
    if (accepting == m_accepting) return;
    m_accepting = accepting;
    emit acceptingChanged();
}

QString StationSearchModel::hint() const {
    return m_title.isEmpty() ? t("Search for a station or line", "Station oder Linie suchen") : m_title;
}

QVariantMap StationSearchModel::texts() {
    return {
        {QStringLiteral("clearText"), t("Clear", "Löschen")},
        {QStringLiteral("back"), t("Back", "Zurück")},
        {QStringLiteral("remove"), t("Remove from history", "Aus Verlauf entfernen")},
        {QStringLiteral("lineSubtitle"), t("Line route & live positions", "Linienverlauf & Live-Positionen")},
        {QStringLiteral("historyLine"), t("Line", "Linie")},
    };
}

QVariantMap StationSearchModel::emptyState() const {
    // The same test as in rows(), so the invitation shows when there is neither history nor
    // favourite to list, and "not found" when a typed text has no match.
    if (m_text.trimmed().isEmpty())
        return {{QStringLiteral("icon"), QStringLiteral("explore")},
                {QStringLiteral("title"), t("Where to?", "Wohin soll’s gehen?")},
                {QStringLiteral("subtitle"),
                 t("Type the name of a station, e.g. “Karlsplatz”.", "Tippe den Namen einer Station, z. B. „Karlsplatz“.")}};
    return {{QStringLiteral("icon"), QStringLiteral("search_off")},
            {QStringLiteral("title"), t("No station found", "Keine Station gefunden")},
            {QStringLiteral("subtitle"), t("Try a different spelling.", "Probier eine andere Schreibweise.")}};
}

void StationSearchModel::search() {
    m_results = m_services.repository ? m_services.repository->search(m_text) : QList<Station>();
    rebuild();
}

void StationSearchModel::rebuild() {
    // Returns before the counter and the signal, so rebuilds() counts only real builds.
    if (!m_services.repository) return;
    ++m_rebuilds;
    StationSearch::Input input;
    input.text = m_text;
    input.withLines = !m_picker;
    input.results = m_results;
    if (m_store) {
        input.favorites = m_store->favorites();
        input.history = m_store->searchHistory();
    }
    if (m_services.location) input.fix = m_services.location->position();
    // rows() reads the shown rows to reuse their keys and values; it has finished by the time
    // update() changes them.
    input.shown = m_rows;
    // Kept for removeHistory(), filtered exactly as rows() filters it.
    m_shownHistory = StationSearch::shownHistory(*m_services.repository, input.history, input.withLines);
    m_rows->update(StationSearch::rows(*m_services.repository, input));
    // Emitted after the update, because empty() reads the count of the new rows.
    emit changed();
}

bool StationSearchModel::pick(const Station& station) {
    // A station without a positive diva is refused before it can reach the history.
    if (!m_accepting || station.diva <= 0) return false;
    // Recorded before picked is emitted, as the receiver may replace the page. If the store's
    // change runs rebuild(), m_results is untouched, so the reference passed by submit() stays
    // valid.
    if (m_store) m_store->addSearch(SearchEntry::station(station.diva));
    emit picked(station);
    return true;
}

bool StationSearchModel::submit() {
    // constFirst() needs a non-empty list. The results hold stations only, so a text that matches
    // just a line submits nothing.
    if (m_results.isEmpty()) return false;
    return pick(m_results.constFirst());
}

void StationSearchModel::openLine(const QString& line) {
    if (!m_accepting || line.isEmpty()) return;
    if (m_store) m_store->addSearch(SearchEntry::ofLine(line));
    Navigator::instance()->openLine(line);
}

void StationSearchModel::clearHistory() {
    if (!m_store) return;
    const QList<SearchEntry> old = m_store->clearSearchHistory();
    // The undo may be used after this model is gone, so it captures the old entries and a guarded
    // store pointer, not `this`.
    const QPointer<FavoritesStore> guard = m_store;
    showUndoSnack(t("Search history cleared", "Suchverlauf gelöscht"), [guard, old] {
        if (guard) guard->restoreSearchHistory(old);
    });
}

void StationSearchModel::removeHistory(const QString& key) {
    if (!m_store) return;
    for (const SearchEntry& e : m_shownHistory)
        if (StationSearch::historyKey(e) == key) {
            m_store->removeSearch(e);
            // Leaves at once: the removal may have run rebuild(), which replaces the list being
            // walked. A key that matches no entry changes nothing.
            return;
        }
}
