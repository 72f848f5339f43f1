/*
 * Presents the favourites and settings stores to the settings page and writes the user's choices
 * back to them. Getters read the stores at the moment of the call and fall back to fixed values
 * when a store is missing; setters do nothing in that case. The pins are the exception: they are
 * mirrored into a KeyedRows object that lives as long as the model and is refilled on each changed
 * signal. A choice therefore travels from a setter to the store, and the store's changed signal
 * brings the new state back to the page.
 */
#include "screens/settings/settings_model.h"

#include <QLocale>

#include "app_scope.h"
#include "l10n/l10n.h"
#include "widgets/snack_host.h"

SettingsModel::SettingsModel(QObject* parent) : QObject(parent) {
    if (AppScope* scope = AppScope::current()) {
        m_favorites = scope->favorites();
        m_settings = scope->settings();
    }
    // The stores must be set before this, because watch() connects just the ones that are there at
    // that moment.
    watch();
}

SettingsModel::SettingsModel(FavoritesStore* favorites, SettingsStore* settings, QObject* parent)
    : QObject(parent), m_favorites(favorites), m_settings(settings) {
    watch();
}

void SettingsModel::watch() {
    // Child of the model, so it is deleted with it. The pins property is CONSTANT, so this object
    // must not be swapped later; updates go into its rows.
    m_pins = new KeyedRows(this);
    // Connected first: the rows are up to date before anything else hears of the change.
    connect(this, &SettingsModel::changed, this, [this] { m_pins->setSource(pins(), QStringLiteral("key")); });
    // Nothing has emitted changed yet, so the rows are filled once by hand.
    m_pins->setSource(pins(), QStringLiteral("key"));
    if (m_favorites) connect(m_favorites, &FavoritesStore::changed, this, &SettingsModel::changed);
    if (m_settings) connect(m_settings, &SettingsStore::changed, this, &SettingsModel::changed);
    connect(Language::instance(), &Language::changed, this, &SettingsModel::changed);
}

QVariantList SettingsModel::pins() const {
    QVariantList list;
    if (!m_favorites) return list;
    for (const WidgetPin& pin : m_favorites->pins()) {
        list.append(QVariantMap{
            {QStringLiteral("key"), pin.id()},
            {QStringLiteral("name"), pin.name()},
            {QStringLiteral("lines"), pin.lines()},
            {QStringLiteral("allLines"), pin.lines().isEmpty()},
        });
    }
    return list;
}

bool SettingsModel::hasPins() const {
    return m_favorites && !m_favorites->pins().isEmpty();
}

bool SettingsModel::liveActivity() const {
    return m_settings ? m_settings->liveActivity() : true;
}

QString SettingsModel::themeMode() const {
    return SettingsStore::themeModeName(m_settings ? m_settings->themeMode() : SettingsStore::ThemeMode::Light);
}

QString SettingsModel::language() const {
    return m_settings ? canonicalLanguage(m_settings->languageCode()) : QString();
}

int SettingsModel::historyCount() const {
    if (!m_favorites) return 0;
    // Both lists count, because clearHistory() empties both: 4 searches and 2 places give 6.
    return int(m_favorites->searchHistory().size() + m_favorites->recentPlaces().size());
}

QString SettingsModel::historyText(int count) {
    if (count <= 0) return pick(QStringLiteral("No search history saved"), QStringLiteral("Kein Suchverlauf gespeichert"));
    // German and English share the plural rule: one form for exactly 1.
    if (count == 1) return pick(QStringLiteral("1 entry saved"), QStringLiteral("1 Eintrag gespeichert"));
    return QString::number(count) + pick(QStringLiteral(" entries saved"), QStringLiteral(" Einträge gespeichert"));
}

// Cuts a code down to its language part: " de_AT " is trimmed, parsed as German for Austria and
// returned as "de". Script and territory are lost on the way.
QString SettingsModel::canonicalLanguage(const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) return {};
    const QLocale locale(trimmed);
    // QLocale falls back to the C locale for a code it does not know; the input is then kept in
    // lower case instead of being replaced by the C locale's name.
    if (locale.language() == QLocale::C) return trimmed.toLower();
    return QLocale::languageToCode(locale.language());
}

QString SettingsModel::independenceNote() {
    return pick(QStringLiteral("Kolvane is an independent app by Brelmar GmbH. It does not represent any government or "
                               "government entity and is not authorized to provide government services. It is not an "
                               "official app of the City of Vienna, Wiener Linien or ÖBB."),
                QStringLiteral("Kolvane ist eine unabhängige App der Brelmar GmbH. Die App vertritt keine Regierung oder "
                               "staatliche Stelle und ist nicht zur Erbringung staatlicher Dienstleistungen autorisiert. "
                               "Keine offizielle App der Stadt Wien, der Wiener Linien oder der ÖBB."));
}

QVariantMap SettingsModel::texts() const {
    const auto t = [](const char* en, const char* de) { return pick(QString::fromUtf8(en), QString::fromUtf8(de)); };
    return {
        {QStringLiteral("title"), t("Settings", "Einstellungen")},
        {QStringLiteral("widgets"), QStringLiteral("Widgets")},
        {QStringLiteral("add"), t("Add", "Hinzufügen")},
        {QStringLiteral("searchTitle"), t("Station for widget", "Station für Widget")},
        {QStringLiteral("allLines"), t("All lines", "Alle Linien")},
        {QStringLiteral("removePin"), t("Remove from widgets", "Aus den Widgets entfernen")},
        {QStringLiteral("pinsBanner"), t("Optional: save stations with a line filter, e.g. only “U1 Schwedenplatz”.",
                                         "Optional: Hinterlege Stationen mit Linienfilter, z. B. nur „U1 Schwedenplatz“.")},
        {QStringLiteral("onTheGo"), t("On the go", "Unterwegs")},
        {QStringLiteral("liveActivity"), t("Live Activity", "Live-Aktivität")},
        {QStringLiteral("liveActivityText"),
         t("When you choose your exit on a ride, the lock screen shows when to get off – with a reminder shortly before.",
           "Wählst du bei einer Fahrt deinen Ausstieg, zeigt der Sperrbildschirm, wann du raus musst – mit Erinnerung "
           "kurz vorher.")},
        {QStringLiteral("appearance"), t("Appearance", "Darstellung")},
        {QStringLiteral("light"), t("Light", "Hell")},
        {QStringLiteral("dark"), t("Dark", "Dunkel")},
        {QStringLiteral("system"), QStringLiteral("System")},
        {QStringLiteral("language"), t("Language", "Sprache")},
        {QStringLiteral("device"), t("Device", "Wie das Gerät")},
        {QStringLiteral("german"), QStringLiteral("Österreichisch")},
        {QStringLiteral("english"), QStringLiteral("English")},
        {QStringLiteral("data"), t("Data & legal", "Daten & Rechtliches")},
        {QStringLiteral("clearHistory"), t("Clear search history", "Suchverlauf löschen")},
        {QStringLiteral("delete"), t("Delete", "Löschen")},
        {QStringLiteral("privacy"), t("Privacy", "Datenschutz")},
        {QStringLiteral("about"), t("About Kolvane", "Über Kolvane")},
        {QStringLiteral("aboutSubtitle"), t("Version 1.0.3 · Data sources", "Version 1.0.3 · Datenquellen")},
        {QStringLiteral("note"), independenceNote()},
    };
}

void SettingsModel::removePin(int index) {
    if (!m_favorites) return;
    // One copy of the list serves both the range check and the removal; its order is the one
    // pins() shows.
    const QList<WidgetPin> pins = m_favorites->pins();
    if (index < 0 || index >= pins.size()) return;
    m_favorites->removePin(pins.at(index));
}

void SettingsModel::movePin(int from, int to) {
    if (m_favorites && from != to) m_favorites->reorderPins(from, to);
}

void SettingsModel::setLiveActivity(bool on) {
    // Writes just on a real change, so a switch that reports its own state back causes no further
    // store update.
    if (m_settings && m_settings->liveActivity() != on) m_settings->setLiveActivity(on);
}

void SettingsModel::setThemeMode(const QString& mode) {
    if (!m_settings) return;
    // The name is matched against themeModeName() of each mode, the same function themeMode()
    // reads with, so both directions share one spelling. A name that matches none leaves the
    // setting as it is.
    for (SettingsStore::ThemeMode m : {SettingsStore::ThemeMode::Light, SettingsStore::ThemeMode::Dark,
                                       SettingsStore::ThemeMode::System}) {
        if (SettingsStore::themeModeName(m) == mode) {
            if (m_settings->themeMode() != m) m_settings->setThemeMode(m);
            return;
        }
    }
}

void SettingsModel::chooseLanguage(const QString& code) {
    if (!m_settings) return;
    const QString canonical = canonicalLanguage(code);
    // A blank code has become empty by now and is stored as nullopt, which stands for following
    // the device's language.
    m_settings->setLanguage(canonical.isEmpty() ? std::nullopt : std::optional<QString>(canonical));
}

void SettingsModel::clearHistory() {
    // With nothing to clear there is no snack either, so no undo is offered for an empty history.
    if (!m_favorites || historyCount() == 0) return;
    // The clear calls hand back what they removed; these copies are what undo puts back.
    const QList<SearchEntry> entries = m_favorites->clearSearchHistory();
    const QList<Place> places = m_favorites->clearRecentPlaces();
    // The undo callback may run after the settings page is gone, so it captures this guarded store
    // pointer and the entries by value, not the model. QPointer turns null when the store is
    // deleted, and undo then does nothing.
    QPointer<FavoritesStore> store = m_favorites;
    showUndoSnack(pick(QStringLiteral("Search history cleared"), QStringLiteral("Suchverlauf gelöscht")),
                  [store, entries, places] {
                      if (!store) return;
                      store->restoreSearchHistory(entries);
                      store->restoreRecentPlaces(places);
                  });
}
