/*
 * Searches for a place while the user types and hands the chosen one to a waiting coroutine. A new
 * text is looked up in the local stations at once and, after a pause, through the remote api;
 * rebuild turns both results, or the stored places while the text is blank, into keyed rows. QML
 * passes a row's index back to choose it. A generation counter ties a remote answer to the text it
 * was asked for, and m_done, set before the answer goes out, lets a model answer only once. The
 * entry point waits on an object owned by the model, so destroying the model also ends the wait.
 */
#include "screens/route/place_search.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "api/efa_api.h"
#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "services/favorites_store.h"
#include "utils/completion.h"
#include "utils/time_source.h"
#include "widgets/snack_host.h"

namespace {

// A row of the list: its values, and their kind for the delegate to choose its form by.
KeyedRow keyedRow(const QString& key, const QVariantMap& values) {
    return {key, values.value(QStringLiteral("kind")).toString(), values, {}};
}

// Type, id and name together tell places apart; a place without an id gets the word null, so type
// value 2 and the name Foo give the prefix followed by 2-null-Foo. Equal places give equal keys,
// which the callers have to make unique.
QString placeKey(const QString& prefix, const Place& place) {
    return prefix + QString::number(int(place.type())) + QLatin1Char('-') + place.id().value_or(QStringLiteral("null")) +
           QLatin1Char('-') + place.name();
}

// Both flags are written even when false, so a delegate finds the same fields in any header row.
QVariantMap header(const QString& title, bool clear = false, bool spinner = false) {
    return {{QStringLiteral("kind"), QStringLiteral("header")},
            {QStringLiteral("title"), title},
            {QStringLiteral("clear"), clear},
            {QStringLiteral("spinner"), spinner}};
}

QVariantMap empty(const QString& icon, const QString& title, const QString& subtitle) {
    return {{QStringLiteral("kind"), QStringLiteral("empty")},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle}};
}

QVariantMap placeRow(const QString& kind, const Place& place) {
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("place"), QVariant::fromValue(place)}};
}

}  // namespace

PlaceSearchModel::PlaceSearchModel(QObject* parent) : QObject(parent), m_rows(new KeyedRows(this)) {
    // Titles are picked in the current language while the rows are built, so a change of language
    // needs new rows as well as the signal.
    connect(Language::instance(), &Language::changed, this, [this] {
        rebuild();
        emit changed();
    });
}

PlaceSearchModel::~PlaceSearchModel() {
    // A picker torn down without a choice still answers its caller: nothing.
    if (!m_done) {
        // Set before the signal, so a slot that calls cancel or submit in response finds the model
        // done and cannot cause a second answer.
        m_done = true;
        // The destructor's body runs before QObject deletes the children, so an answer object
        // parented to this model still receives the signal.
        emit finished(false, Place());
    }
}

// The old store is disconnected first, so only the present one causes rebuilds. The store is also
// kept in a guarded pointer that turns null with it, while efa stays a plain pointer and has to
// outlive the searches started here.
void PlaceSearchModel::setServices(const Services& services) {
    m_services = services;
    m_hasServices = true;
    if (m_storeConnection) disconnect(m_storeConnection);
    m_favorites = services.favorites;
    if (m_favorites) m_storeConnection = connect(m_favorites, &FavoritesStore::changed, this, &PlaceSearchModel::rebuild);
    rebuild();
}

// Services set beforehand win over those of the scope. Without a scope an empty set is stored,
// which also counts as set, so later calls do not look again.
void PlaceSearchModel::ensureServices() {
    if (m_hasServices) return;
    Services s;
    if (AppScope* scope = AppScope::current()) {
        s.repository = scope->repository();
        s.efa = scope->efa();
        s.favorites = scope->favorites();
    }
    setServices(s);
}

void PlaceSearchModel::setTitle(const QString& title) {
    if (m_title == title) return;
    m_title = title;
    emit changed();
}

void PlaceSearchModel::setAllowCurrent(bool on) {
    if (m_allowCurrent == on) return;
    m_allowCurrent = on;
    rebuild();
    emit changed();
}

void PlaceSearchModel::setAllowSaved(bool on) {
    if (m_allowSaved == on) return;
    m_allowSaved = on;
    rebuild();
    emit changed();
}

void PlaceSearchModel::setText(const QString& text) {
    // Comes before the check for an unchanged text: setting the empty text on a new model still
    // fetches the services and thereby builds the first rows.
    ensureServices();
    if (m_done || text == m_text) return;
    m_text = text;
    // Every change voids the search still running: its answer is for another text.
    ++m_generation;
    // Local hits are replaced at once, while the remote ones belong to the old text and are
    // dropped until a new answer comes.
    m_local = m_services.repository ? m_services.repository->search(text, kLocalLimit) : QList<Station>();
    m_remote.clear();
    if (m_debounce) m_debounce->stop();
    // The trimmed length decides: "ab " counts two and starts no remote search, "abc" counts three
    // and starts the timer anew, so the search runs only after 350 ms without a change.
    if (text.trimmed().size() > 2) {
        // True from the start of the pause, not only from the request, so the spinner shows and
        // "Nothing found" is held back meanwhile.
        m_loading = true;
        if (!m_debounce) {
            m_debounce = timeSource().createTimer(this);
            // The timer is made and connected once; it reads m_text when it fires, so one
            // connection serves later texts too.
            connect(m_debounce, &Timer::timeout, this, [this] { (void)searchRemote(m_text); });
        }
        m_debounce->start(kDebounceMs);
    } else {
        m_loading = false;
    }
    rebuild();
    emit changed();
}

// The text is taken by value, since a reference could dangle once the coroutine is suspended. The
// caller drops the task, so errors are caught inside and results reach the outside only through
// the members and the changed signal.
QCoro::Task<> PlaceSearchModel::searchRemote(QString text) {
    EfaApi* efa = m_services.efa;
    const int generation = m_generation;
    QPointer<PlaceSearchModel> self(this);
    // Counted before the api is looked at, so a model without one still counts the attempt.
    ++m_searches;
    QList<Place> answer;
    bool ok = false;
    if (efa) {
        try {
            // Awaited from a named task: g++ 12 mis-builds temporaries inside a co_await expression.
            QCoro::Task<QList<Place>> finding = efa->findPlaces(text);
            answer = co_await std::move(finding);
            ok = true;
        } catch (...) {
            // A failed search shows nothing: the local hits stay.
        }
    }
    // The guarded pointer is tested first, because the other two conditions read members of a
    // model that may be gone. An outdated answer also leaves m_loading alone, which by now belongs
    // to the newer text.
    if (!self || m_done || m_generation != generation) co_return;
    if (ok) {
        // Stops already listed locally are left out by their diva: with local hits 101 and 102, a
        // remote stop 102 is dropped, while a remote stop 103, a stop without a diva and an
        // address are kept.
        QSet<int> local;
        for (const Station& s : m_local) local.insert(s.diva);
        for (const Place& p : answer) {
            const std::optional<int> diva = p.diva();
            if (p.type() != PlaceType::stop || !diva || !local.contains(*diva)) m_remote.append(p);
        }
    }
    // Reached after a failure and without an api as well, so the spinner ends in those cases too.
    m_loading = false;
    rebuild();
    emit changed();
}

bool PlaceSearchModel::lookingForAddress() const {
    return EfaApi::parseAddress(m_text).has_value();
}

QVariantMap PlaceSearchModel::stationRow(const Station& station, const QString& icon) const {
    return {{QStringLiteral("kind"), QStringLiteral("station")},
            {QStringLiteral("station"), QVariant::fromValue(station)},
            {QStringLiteral("icon"), icon}};
}

// The name is the same in both languages; the translated text is the title that rebuild puts into
// the row.
Place PlaceSearchModel::currentLocation() {
    return Place(PlaceType::currentLocation, QStringLiteral("Mein Standort"));
}

// Builds the whole list from the present state and hands it over in one update, where the keys
// tell which rows stayed. A text of blanks only counts as empty and leads to the stored places.
void PlaceSearchModel::rebuild() {
    QList<KeyedRow> rows;
    auto add = [&rows](const QString& key, const QVariantMap& value) { rows.append(keyedRow(key, value)); };
    if (!m_text.trimmed().isEmpty()) {
        QList<KeyedRow> stations;
        if (!m_local.isEmpty()) {
            stations.append(keyedRow(QStringLiteral("head-stations"), header(pick(QStringLiteral("Stations"), QStringLiteral("Stationen")))));
            for (const Station& s : m_local)
                stations.append(keyedRow(QStringLiteral("station-") + QString::number(s.diva),
                                         stationRow(s, QStringLiteral("directions_transit_rounded"))));
        }
        QList<KeyedRow> remote;
        // The header appears while loading even without hits, because it carries the spinner.
        if (!m_remote.isEmpty() || m_loading) {
            remote.append(keyedRow(QStringLiteral("head-remote"),
                                   header(pick(QStringLiteral("More places & addresses"), QStringLiteral("Weitere Orte & Adressen")),
                                          false, m_loading)));
            QSet<QString> seen;
            for (const Place& p : m_remote) {
                // Equal places get plus signs until the key is free: three of them end in nothing,
                // "+" and "++".
                QString key = placeKey(QStringLiteral("remote-"), p);
                while (seen.contains(key)) key += QLatin1Char('+');
                seen.insert(key);
                remote.append(keyedRow(key, placeRow(QStringLiteral("place"), p)));
            }
        }
        // For a text that reads as an address the remote section leads; submit prefers the same
        // section.
        if (lookingForAddress()) rows << remote << stations;
        else rows << stations << remote;
        if (m_local.isEmpty() && m_remote.isEmpty() && !m_loading)
            add(QStringLiteral("empty-none"), empty(QStringLiteral("search_off_rounded"),
                                                    pick(QStringLiteral("Nothing found"), QStringLiteral("Nichts gefunden")),
                                                    QString()));
        m_rows->update(rows);
        return;
    }

    if (m_allowCurrent) {
        QVariantMap row = placeRow(QStringLiteral("current"), currentLocation());
        row.insert(QStringLiteral("icon"), QStringLiteral("my_location_rounded"));
        row.insert(QStringLiteral("title"), pick(QStringLiteral("My location"), QStringLiteral("Mein Standort")));
        row.insert(QStringLiteral("subtitle"), QStringLiteral("GPS"));
        add(QStringLiteral("current"), row);
    }
    FavoritesStore* store = m_favorites;
    if (m_allowSaved && store) {
        const std::pair<std::optional<Place>, QString> saved[] = {{store->home(), QStringLiteral("home_rounded")},
                                                                  {store->work(), QStringLiteral("work_rounded")}};
        // Counts skipped entries too, so the work row keeps the key "work" when no home is set.
        int n = 0;
        for (const auto& [place, icon] : saved) {
            ++n;
            if (!place) continue;
            QVariantMap row = placeRow(QStringLiteral("saved"), *place);
            row.insert(QStringLiteral("icon"), icon);
            row.insert(QStringLiteral("title"), place->name());
            row.insert(QStringLiteral("subtitle"), place->subtitleText());
            add(n == 1 ? QStringLiteral("home") : QStringLiteral("work"), row);
        }
    }
    // Favourites and recent places do not depend on m_allowSaved, which governs only home and
    // work. A favourite that the repository does not know is skipped.
    if (store && m_services.repository) {
        QList<KeyedRow> favourites;
        for (int diva : store->favorites())
            if (const Station* s = m_services.repository->byDiva(diva))
                favourites.append(keyedRow(QStringLiteral("favorite-") + QString::number(diva),
                                           stationRow(*s, QStringLiteral("star_rounded"))));
        // The header waits until a station was found, so it does not stand above an empty section.
        if (!favourites.isEmpty()) {
            add(QStringLiteral("head-favorites"), header(pick(QStringLiteral("Favorites"), QStringLiteral("Favoriten"))));
            rows << favourites;
        }
    }
    const QList<Place> recent = store ? store->recentPlaces() : QList<Place>();
    if (!recent.isEmpty()) {
        add(QStringLiteral("head-recent"), header(pick(QStringLiteral("Recent searches"), QStringLiteral("Zuletzt gesucht")), true));
        QSet<QString> seen;
        for (const Place& p : recent) {
            QString key = placeKey(QStringLiteral("recent-"), p);
            while (seen.contains(key)) key += QLatin1Char('+');
            seen.insert(key);
            add(key, placeRow(QStringLiteral("recent"), p));
        }
    }
    // Favourites and recent places bring a header and at least one entry, so fewer than two rows
    // means at most one current or saved row. "My location" alone gives 1 and the hint follows it;
    // with home added it is 2 and the hint is left out.
    if (rows.size() < 2)
        add(QStringLiteral("empty-hint"),
            empty(QStringLiteral("place_rounded"),
                  pick(QStringLiteral("Enter a station or address"), QStringLiteral("Station oder Adresse eingeben")),
                  pick(QStringLiteral("e.g. “Westbahnhof” or “Mariahilfer Straße 10”"),
                       QStringLiteral("z. B. „Westbahnhof“ oder „Mariahilfer Straße 10“"))));
    m_rows->update(rows);
}

QVariantMap PlaceSearchModel::texts() const {
    return {{QStringLiteral("clearHistory"), pick(QStringLiteral("Clear history"), QStringLiteral("Verlauf löschen"))},
            {QStringLiteral("removeRecent"), pick(QStringLiteral("Remove from history"), QStringLiteral("Aus Verlauf entfernen"))},
            {QStringLiteral("back"), pick(QStringLiteral("Back"), QStringLiteral("Zurück"))}};
}

// The common end of every choice. Stopping the timer and raising the generation keep a waiting or
// running search from changing the rows after the answer.
void PlaceSearchModel::choosePlace(const Place& place, bool record) {
    if (m_done) return;
    if (record && m_favorites) m_favorites->addRecentPlace(place);
    m_done = true;
    if (m_debounce) m_debounce->stop();
    ++m_generation;
    emit finished(true, place);
}

void PlaceSearchModel::choose(int row) {
    // A row out of range gives an empty map, whose kind matches no branch. The map is a copy, so
    // it stays valid if recording the place makes the store trigger a rebuild.
    const QVariantMap value = row >= 0 && row < m_rows->count() ? m_rows->rows().at(row).values : QVariantMap();
    const QString kind = value.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("station")) {
        const Station s = value.value(QStringLiteral("station")).value<Station>();
        choosePlace(Place::station(s.diva, s.name, s.lat, s.lon), true);
    } else if (kind == QLatin1String("place") || kind == QLatin1String("recent")) {
        choosePlace(value.value(QStringLiteral("place")).value<Place>(), true);
    } else if (kind == QLatin1String("current") || kind == QLatin1String("saved")) {
        // The location and the saved places have rows of their own and are not recorded among the
        // recent ones.
        choosePlace(value.value(QStringLiteral("place")).value<Place>(), false);
    }
}

void PlaceSearchModel::removeRecent(int row) {
    const QVariantMap value = row >= 0 && row < m_rows->count() ? m_rows->rows().at(row).values : QVariantMap();
    // The index counts rows of all kinds, so the kind is checked before anything is removed. The
    // rows themselves change only with the store's signal.
    if (value.value(QStringLiteral("kind")).toString() != QLatin1String("recent") || !m_favorites) return;
    m_favorites->removeRecentPlace(value.value(QStringLiteral("place")).value<Place>());
}

void PlaceSearchModel::clearRecent() {
    if (!m_favorites) return;
    const QList<Place> old = m_favorites->clearRecentPlaces();
    // The message outlives the picker: its undo holds only the store, guarded, and the list.
    QPointer<FavoritesStore> store = m_favorites;
    SnackHost::instance()->dismiss();
    showUndoSnack(pick(QStringLiteral("Search history cleared"), QStringLiteral("Suchverlauf gelöscht")),
                  [store, old] {
                      if (store) store->restoreRecentPlaces(old);
                  });
}

// Takes the first hit in the order the sections are shown. An address text takes the first remote
// hit, but while none has arrived the first local station is chosen instead.
bool PlaceSearchModel::submit() {
    if (m_done) return false;
    if (!m_remote.isEmpty() && lookingForAddress()) {
        choosePlace(m_remote.constFirst(), true);
        return true;
    }
    if (!m_local.isEmpty()) {
        const Station& s = m_local.constFirst();
        choosePlace(Place::station(s.diva, s.name, s.lat, s.lon), true);
        return true;
    }
    if (!m_remote.isEmpty()) {
        choosePlace(m_remote.constFirst(), true);
        return true;
    }
    return false;
}

// Ends the picker as choosePlace does, but without a place; the empty Place only fills the
// argument, and the flag tells the receiver to ignore it.
void PlaceSearchModel::cancel() {
    if (m_done) return;
    m_done = true;
    if (m_debounce) m_debounce->stop();
    ++m_generation;
    emit finished(false, Place());
}

// ---- the entry point

namespace {

// The picker's answer, owned by its model, never by the waiting caller. It is taken as it is
// given and handed to the caller on the next turn of the event loop, so the caller never
// resumes inside the model's own call; a model that goes before that turn (back or Escape
// pop the page right after it answered, the window closes, the application quits) hands the
// answer over as it goes, "nothing" when it gave none. An answer queued to the model, as
// QCoro's signal awaiter queues it, would die with the model and leave its caller waiting.
class PickAnswer : public QObject {
public:
    using QObject::QObject;
    Completion<std::optional<Place>> given;
};

// Walks the visual tree depth first, starting with the item itself, and returns the first one
// named navigator, or null.
QQuickItem* findNavigator(QQuickItem* item) {
    if (!item) return nullptr;
    if (item->objectName() == QLatin1String("navigator")) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findNavigator(child)) return found;
    return nullptr;
}

}  // namespace

QCoro::Task<std::optional<Place>> PlaceSearchScreen::pick(QQuickItem* context, QString title, bool allowCurrent,
                                                          bool allowSaved) {
    // Owned by the model as its child, so it is not deleted here and may be gone once the wait is
    // over.
    PickAnswer* answer = nullptr;
    {
        // Script values live no longer than this block: the engine may be gone by the time
        // the answer comes.
        QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
        QQuickWindow* window = context ? context->window() : nullptr;
        QQuickItem* navigator = window ? findNavigator(window->contentItem()) : nullptr;
        // Without an engine or a navigator no page can be pushed, and the caller gets the same
        // result as when the user leaves.
        if (!engine || !navigator) co_return std::nullopt;
        QJSValue stack = engine->toScriptValue(navigator);
        QJSValue properties = engine->newObject();
        properties.setProperty(QStringLiteral("title"), title);
        properties.setProperty(QStringLiteral("allowCurrent"), allowCurrent);
        properties.setProperty(QStringLiteral("allowSaved"), allowSaved);
        // Calls the navigator's own push with the navigator as "this" and the properties as
        // initial values. A script error gives a value without a QObject, which ends in the check
        // for a missing model below.
        const QJSValue page =
            stack.property(QStringLiteral("push"))
                .callWithInstance(stack, {QJSValue(QStringLiteral("qrc:/qt/qml/Kolvane/screens/route/PlaceSearchPage.qml")),
                                          properties});
        QObject* pageObject = page.toQObject();
        auto* model = pageObject ? pageObject->property("model").value<PlaceSearchModel*>() : nullptr;
        if (!model) {
            qWarning() << "PlaceSearchPage: no page";
            co_return std::nullopt;
        }
        // The model answers before it goes, from its destructor at the latest.
        answer = new PickAnswer(model);
        // The answer is the context object, so the connection goes when it does. Resuming on the
        // next turn lets the model finish its own call first.
        QObject::connect(model, &PlaceSearchModel::finished, answer, [answer](bool chosen, const Place& place) {
            answer->given.complete(chosen ? std::optional<Place>(place) : std::nullopt, Resume::nextTurn);
        });
        // A model that was done before the connection was made has sent its signal unheard, so the
        // wait is ended here with no place.
        if (model->done()) answer->given.complete(std::optional<Place>(), Resume::nextTurn);
    }
    std::optional<Place> place;
    // An abandoned completion leaves the place empty, which callers read as no choice.
    try {
        place = co_await answer->given;
    } catch (const CompletionAbandoned&) {
    }
    co_return place;
}
