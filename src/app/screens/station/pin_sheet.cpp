/*
 * Saves a station with a chosen set of lines as a widget pin and confirms it with a snack.
 * PinSheet contains static helpers for labels, filtering and saving; PinSheetModel adds the
 * station, the selection and the store, and saves and filters through those helpers. The model
 * emits changed when the station or selection changes and passes on changes of the store and of
 * the language. Rows of existing pins are rebuilt from the store on each read, so an index is
 * valid just for the store's present state.
 */
#include "screens/station/pin_sheet.h"

#include "app_scope.h"
#include "l10n/l10n.h"
#include "widgets/snack_host.h"

QStringList PinSheet::chips(const Station& station) {
    QStringList lines = station.lines;
    // The station's own order is kept and the first occurrence stays: U1, 2A, U1 becomes U1, 2A.
    lines.removeDuplicates();
    return lines;
}

WidgetPin PinSheet::pinOf(const Station& station, const QStringList& chosen) {
    return WidgetPin(station.diva, station.name, chosen);
}

QString PinSheet::saveLabel(qsizetype chosen) {
    // An empty selection means all lines, so 0 gets its own label instead of a count.
    if (chosen == 0) return pick(QStringLiteral("Save all lines"), QStringLiteral("Alle Linien hinterlegen"));
    if (isEnglish()) return chosen == 1 ? QStringLiteral("Save 1 line") : QStringLiteral("Save %1 lines").arg(chosen);
    return QStringLiteral("%1 Linie(n) hinterlegen").arg(chosen);
}

QString PinSheet::snackText(const WidgetPin& pin) {
    if (isEnglish()) return QStringLiteral("“") + pin.label() + QStringLiteral("” saved for widgets");
    return QStringLiteral("„") + pin.label() + QStringLiteral("“ für Widgets hinterlegt");
}

QString PinSheet::rowText(const WidgetPin& pin) {
    if (pin.lines().isEmpty()) return pick(QStringLiteral("All lines"), QStringLiteral("Alle Linien"));
    return pin.lines().join(QStringLiteral(", "));
}

// Keeps the order of the input, so an index into the result means the same row in existing() and
// removeExisting().
QList<WidgetPin> PinSheet::pinsOf(const QList<WidgetPin>& pins, int diva) {
    QList<WidgetPin> out;
    for (const WidgetPin& p : pins)
        if (p.diva() == diva) out.append(p);
    return out;
}

void PinSheet::save(FavoritesStore* store, const WidgetPin& pin) {
    // A diva of 0 or less is treated as no station: nothing is stored and no snack appears.
    if (!store || pin.diva() <= 0) return;
    store->addPin(pin);
    showSnack(snackText(pin));
}

// ---- model

PinSheetModel::PinSheetModel(QObject* parent) : QObject(parent) {
    if (AppScope* scope = AppScope::current()) m_favorites = scope->favorites();
    watch();
}

PinSheetModel::PinSheetModel(FavoritesStore* favorites, QObject* parent) : QObject(parent), m_favorites(favorites) {
    watch();
}

// Runs at the end of both constructors, since m_favorites must be set before its signal can be
// connected.
void PinSheetModel::watch() {
    if (m_favorites) connect(m_favorites, &FavoritesStore::changed, this, &PinSheetModel::changed);
    connect(Language::instance(), &Language::changed, this, &PinSheetModel::changed);
}

void PinSheetModel::setStation(const Station& station) {
    m_station = station;
    // Lines chosen for the previous station may not exist at the new one.
    m_selected.clear();
    emit changed();
}

QVariantList PinSheetModel::existing() const {
    QVariantList out;
    if (!m_favorites) return out;
    for (const WidgetPin& pin : PinSheet::pinsOf(m_favorites->pins(), m_station.diva))
        out.append(QVariantMap{{QStringLiteral("key"), pin.id()}, {QStringLiteral("text"), PinSheet::rowText(pin)}});
    return out;
}

QVariantMap PinSheetModel::texts() const {
    const QString name = m_station.name;
    return {
        {QStringLiteral("title"), pick(QStringLiteral("Save for widget"), QStringLiteral("Für Widget hinterlegen"))},
        {QStringLiteral("hint"), pick(QStringLiteral("Choose lines for %1 – or none to show all departures."),
                                      QStringLiteral("Wähle Linien für %1 – oder keine, um alle Abfahrten zu zeigen."))
                                     .arg(name)},
        {QStringLiteral("existing"), pick(QStringLiteral("Already saved"), QStringLiteral("Bereits hinterlegt"))},
        {QStringLiteral("remove"), pick(QStringLiteral("Delete"), QStringLiteral("Löschen"))},
    };
}

void PinSheetModel::toggle(const QString& line) {
    if (!lines().contains(line)) return;
    // New choices go to the end, so m_selected holds the lines in the order they were chosen: 2A,
    // then U1 gives 2A, U1. Dropping 2A and choosing it again gives U1, 2A.
    if (!m_selected.removeOne(line)) m_selected.append(line);
    emit changed();
}

void PinSheetModel::save() {
    PinSheet::save(m_favorites, PinSheet::pinOf(m_station, m_selected));
}

void PinSheetModel::removeExisting(int index) {
    if (!m_favorites) return;
    const QList<WidgetPin> pins = PinSheet::pinsOf(m_favorites->pins(), m_station.diva);
    if (index < 0 || index >= pins.size()) return;
    m_favorites->removePin(pins.at(index));
}

WidgetHowToModel::WidgetHowToModel(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &WidgetHowToModel::changed);
}

QString WidgetHowToModel::body() {
    return pick(QStringLiteral("Widgets are available on iPhone and Android. There you can search for any station; your "
                               "favorites and the stations saved for widgets are suggested."),
                QStringLiteral("Widgets gibt es auf iPhone und Android. Dort kannst du jede Station suchen; deine Favoriten "
                               "und hinterlegten Stationen werden vorgeschlagen."));
}
