/*
 * Holds a station and the user's selection of its lines, and turns both into a widget pin in the
 * favourites store on save. Pins are not cached: the station's list is filtered from the store on
 * each call, so an index is good for removeExisting() just as long as the store stays the same.
 * Changes of the store and of the language are passed on as the model's own changed signal, which
 * makes bound QML read everything again. A second small model supplies the widget hint, whose text
 * depends on the language and a compact flag.
 */
#include "screens/settings/pin_sheet.h"

#include "app_scope.h"
#include "l10n/l10n.h"
#include "models/line.h"

PinSheetModel::PinSheetModel(QObject* parent) : QObject(parent) {
    // Without a running scope the store stays null; the sheet then shows no pins and ignores save
    // and remove.
    if (AppScope* scope = AppScope::current()) m_favorites = scope->favorites();
    if (m_favorites) connect(m_favorites, &FavoritesStore::changed, this, &PinSheetModel::changed);
    connect(Language::instance(), &Language::changed, this, &PinSheetModel::changed);
}

PinSheetModel::PinSheetModel(FavoritesStore* favorites, QObject* parent) : QObject(parent), m_favorites(favorites) {
    if (m_favorites) connect(m_favorites, &FavoritesStore::changed, this, &PinSheetModel::changed);
    connect(Language::instance(), &Language::changed, this, &PinSheetModel::changed);
}

void PinSheetModel::setStation(const Station& station) {
    m_station = station;
    // The selection belongs to the old station's lines, so it goes with every assignment, even
    // when the same station is set again.
    m_selected.clear();
    emit changed();
}

QStringList PinSheetModel::lines() const {
    QStringList lines = m_station.lines;
    lines.removeDuplicates();
    Lines::sort(lines);
    return lines;
}

QList<WidgetPin> PinSheetModel::pinsOfStation() const {
    QList<WidgetPin> pins;
    if (!m_favorites) return pins;
    // Store order is kept, which lets existing() and removeExisting() count the same rows.
    for (const WidgetPin& pin : m_favorites->pins())
        if (pin.diva() == m_station.diva) pins.append(pin);
    return pins;
}

QVariantList PinSheetModel::existing() const {
    QVariantList list;
    for (const WidgetPin& pin : pinsOfStation()) {
        const QString lines = pin.lines().isEmpty() ? pick(QStringLiteral("All lines"), QStringLiteral("Alle Linien"))
                                                    : pin.lines().join(QStringLiteral(", "));
        list.append(QVariantMap{{QStringLiteral("key"), pin.id()}, {QStringLiteral("label"), lines}});
    }
    return list;
}

QString PinSheetModel::summary() const {
    if (m_selected.isEmpty()) return pick(QStringLiteral("All lines"), QStringLiteral("Alle Linien"));
    return m_selected.join(QStringLiteral(", "));
}

QVariantMap PinSheetModel::texts() const {
    const auto t = [](const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); };
    return {
        {QStringLiteral("title"), t("Save for widgets", "Für Widgets merken")},
        {QStringLiteral("hint"), t("Choose lines, or none for all lines.", "Wähle Linien, oder keine für alle Linien.")},
        {QStringLiteral("save"), t("Save", "Speichern")},
        {QStringLiteral("existing"), t("Already on the widgets", "Schon in den Widgets")},
        {QStringLiteral("remove"), t("Remove from widgets", "Aus den Widgets entfernen")},
    };
}

void PinSheetModel::toggle(const QString& line) {
    // A line the station does not have is dropped here, so m_selected stays a subset of lines().
    if (!lines().contains(line)) return;
    // removeOne() returns false when the line was not chosen, and it is then added: with U1
    // chosen, toggling U4 gives U1, U4, and toggling U1 after that leaves U4.
    if (!m_selected.removeOne(line)) m_selected.append(line);
    Lines::sort(m_selected);
    emit changed();
}

void PinSheetModel::save() {
    if (!m_favorites || m_station.diva <= 0) return;
    m_favorites->addPin(WidgetPin(m_station.diva, m_station.name, m_selected));
}

void PinSheetModel::removeExisting(int index) {
    const QList<WidgetPin> pins = pinsOfStation();
    if (!m_favorites || index < 0 || index >= pins.size()) return;
    m_favorites->removePin(pins.at(index));
}

WidgetHowToModel::WidgetHowToModel(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &WidgetHowToModel::changed);
}

void WidgetHowToModel::setCompact(bool compact) {
    // An unchanged value ends here, so bindings are not evaluated again for nothing.
    if (m_compact == compact) return;
    m_compact = compact;
    emit changed();
}

QString WidgetHowToModel::title() const {
    return pick(QStringLiteral("Widgets on your phone"), QStringLiteral("Widgets am Handy"));
}

QString WidgetHowToModel::body() const {
    if (m_compact)
        return pick(QStringLiteral("Your phone’s home-screen widgets show your favourites and the stations saved here."),
                    QStringLiteral("Die Widgets am Handy-Startbildschirm zeigen deine Favoriten und die hier gespeicherten Stationen."));
    return pick(QStringLiteral("On a phone, add the Kolvane widget to the home screen: hold the home screen, choose "
                               "“Widgets” and pick Kolvane. The widget suggests your favourites and the stations saved "
                               "here. This computer has no home-screen widgets."),
                QStringLiteral("Am Handy fügst du das Kolvane-Widget am Startbildschirm hinzu: Startbildschirm gedrückt "
                               "halten, „Widgets“ wählen und Kolvane aussuchen. Das Widget schlägt deine Favoriten und die "
                               "hier gespeicherten Stationen vor. Dieser Computer hat keine Startbildschirm-Widgets."));
}
