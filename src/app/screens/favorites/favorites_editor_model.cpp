/*
 * Backs the favourites editor: lists the favourite stations the repository knows, and turns drags,
 * removals and additions into calls on the favourites store. Edits do not touch the rows
 * themselves; the store's changed signal is passed on as the model's own changed(), whose first
 * listener rebuilds them. Removal goes through removeFavoriteStation(), which adds the undo snack.
 */
#include "screens/favorites/favorites_editor_model.h"

#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "screens/favorites/favorites_scope.h"
#include "screens/favorites/favorites_tab_model.h"
#include "services/favorites_store.h"
#include "widgets/snack_host.h"

// The index the store returns is kept for the undo; a negative one ends the call without a snack.
void removeFavoriteStation(FavoritesStore* store, const Station& station) {
    if (!store) return;
    const int index = store->removeFavorite(station.diva);
    if (index < 0) return;
    // The undo may run long after this call, so it holds a guarded pointer and does nothing once
    // the store is gone.
    QPointer<FavoritesStore> guard(store);
    // Copied because `station` is a reference that need not outlive this call, while the undo
    // does.
    const int diva = station.diva;
    showUndoSnack(station.name + pick(QStringLiteral(" removed"), QStringLiteral(" entfernt")), [guard, diva, index] {
        if (guard) guard->addFavorite(diva, index);
    });
}

// With stored {10, 99, 20, 30} and 99 unknown to the repository, shown is {10, 20, 30}. Moving row
// 0 to row 1 gives {0, 2}: taking 10 out and inserting it at 2 leaves {99, 20, 10, 30}, shown as
// 20, 10, 30.
std::pair<int, int> FavoritesEditor::storedMove(const QList<int>& stored, const QList<int>& shown, int from, int to) {
    if (from < 0 || from >= shown.size() || to < 0 || to >= shown.size() || from == to) return {-1, -1};
    const int storedFrom = int(stored.indexOf(shown.at(from)));
    const int storedTo = int(stored.indexOf(shown.at(to)));
    if (storedFrom < 0 || storedTo < 0) return {-1, -1};
    // Taking the row out and inserting it at the target's stored index puts it after the
    // target when moving down and before it when moving up, as in the shown list.
    return {storedFrom, storedTo};
}

FavoritesEditorModel::FavoritesEditorModel(QObject* parent) : QObject(parent), m_rows(new KeyedRows(this)) {
    // Connected first: the rows are up to date before anything else hears of the change.
    connect(this, &FavoritesEditorModel::changed, this,
            [this] { m_rows->setSource(stationRows(), QStringLiteral("diva")); });
    // Signal to signal: the remove tooltips are translated, so a language change must rebuild the
    // rows too.
    connect(Language::instance(), &Language::changed, this, &FavoritesEditorModel::changed);
}

// May be called again: the old store is disconnected first, so its changes no longer reach this
// model. The closing changed() refills the rows, with none when a service is null.
void FavoritesEditorModel::setServices(FavoritesStore* store, std::shared_ptr<const StationRepository> repository) {
    if (m_store) disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    m_repository = std::move(repository);
    if (m_store) connect(m_store, &FavoritesStore::changed, this, &FavoritesEditorModel::changed);
    emit servicesChanged();
    emit changed();
}

// A store set before completion is kept; otherwise the services come from the application.
void FavoritesEditorModel::componentComplete() {
    if (m_store) return;
    const FavoritesScope scope = FavoritesScope::fromApp();
    setServices(scope.favorites, scope.repository);
}

QObject* FavoritesEditorModel::favoritesObject() const { return m_store.data(); }

// The one source for rows, count and move(), so their indices agree. It is worked out anew at
// every call.
QList<Station> FavoritesEditorModel::stations() const {
    if (!m_store || !m_repository) return {};
    return FavoritesTab::shownStations(m_store->favorites(), *m_repository);
}

QVariantList FavoritesEditorModel::stationRows() const {
    QVariantList out;
    for (const Station& s : stations()) {
        out.append(QVariantMap{
            {QStringLiteral("station"), QVariant::fromValue(s)},
            {QStringLiteral("diva"), s.diva},
            {QStringLiteral("name"), s.name},
            {QStringLiteral("lines"), s.lines},
            {QStringLiteral("removeTooltip"),
             isEnglish() ? QStringLiteral("Remove ") + s.name : s.name + QStringLiteral(" entfernen")},
        });
    }
    return out;
}

QString FavoritesEditorModel::linesHint() const {
    if (!m_store || m_store->pinnedLines().isEmpty()) return {};
    return pick(QStringLiteral("Hold and drag to reorder"), QStringLiteral("Halten und ziehen zum Sortieren"));
}

// With fewer than two shown stations there is nothing to reorder.
QString FavoritesEditorModel::stationsHint() const {
    if (count() < 2) return {};
    return pick(QStringLiteral("Drag the handle to reorder"), QStringLiteral("Am Griff ziehen zum Sortieren"));
}

QVariantMap FavoritesEditorModel::texts() {
    return {
        {QStringLiteral("title"), pick(QStringLiteral("Edit favorites"), QStringLiteral("Favoriten bearbeiten"))},
        {QStringLiteral("done"), pick(QStringLiteral("Done"), QStringLiteral("Fertig"))},
        {QStringLiteral("myLines"), pick(QStringLiteral("My lines"), QStringLiteral("Meine Linien"))},
        {QStringLiteral("myStations"), pick(QStringLiteral("My stations"), QStringLiteral("Meine Stationen"))},
        {QStringLiteral("noStations"), pick(QStringLiteral("No stations saved yet."), QStringLiteral("Noch keine Station gemerkt."))},
        {QStringLiteral("addStation"), pick(QStringLiteral("Add station"), QStringLiteral("Station hinzufügen"))},
        {QStringLiteral("addFavorite"), pick(QStringLiteral("Add favorite"), QStringLiteral("Favorit hinzufügen"))},
    };
}

// Both indices are positions in the shown list, which is rebuilt here to translate them into the
// store's.
void FavoritesEditorModel::move(int from, int to) {
    if (!m_store) return;
    QList<int> shown;
    for (const Station& s : stations()) shown.append(s.diva);
    const auto [storedFrom, storedTo] = FavoritesEditor::storedMove(m_store->favorites(), shown, from, to);
    if (storedFrom < 0) return;
    m_store->reorderFavorites(storedFrom, storedTo);
}

// The repository supplies the station because the snack shows its name; an id it does not know is
// ignored.
void FavoritesEditorModel::remove(int diva) {
    if (!m_store || !m_repository) return;
    if (const Station* s = m_repository->byDiva(diva)) removeFavoriteStation(m_store, *s);
}

void FavoritesEditorModel::add(int diva) {
    if (m_store) m_store->addFavorite(diva);
}
