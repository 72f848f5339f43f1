/*
 * Composes the wording of the about dialog and the licence page anew on each read, in the language
 * current at that moment. The models store only what does not depend on the language: the
 * repository in one, the reflowed licence texts in the other. On a language switch both emit
 * changed, and QML then reads the translated properties again. The legal text gets its dates from
 * the station repository and copes with having none.
 */
#include "screens/settings/about_text.h"

#include "app_scope.h"
#include "data/station_repository.h"
#include "data/train_timetable.h"
#include "l10n/l10n.h"
#include "screens/settings/settings_model.h"
#include "utils/format.h"
#include "utils/licenses.h"

namespace {
QString t(const char* en, const char* de) {
    return pick(QString::fromUtf8(en), QString::fromUtf8(de));
}
}  // namespace

QList<AboutSource> AboutText::sources() {
    // Only the labels are translated; both languages share one link. The base map's name comes
    // from the same function as in the legal text, so the two agree.
    return {
        {t("Wiener Linien: documentation of live departures, disruptions and lift outages",
           "Wiener Linien: Dokumentation der Live-Abfahrten, Störungen und Aufzugsausfälle"),
         QStringLiteral("https://www.wienerlinien.at/ogd_realtime/doku/ogd/wienerlinien-echtzeitdaten-dokumentation.pdf")},
        {t("Wiener Linien / City of Vienna: routing and timetable interface (EFA)",
           "Wiener Linien / Stadt Wien: Routing- und Fahrplan-Schnittstelle (EFA)"),
         QStringLiteral("https://data.wien.gv.at/pdf/wienerlinien-routing-schnittstelle.pdf")},
        {t("City of Vienna / Wiener Linien: GTFS stops and timetable",
           "Stadt Wien / Wiener Linien: GTFS-Haltestellen und Fahrplan"),
         QStringLiteral("https://www.data.gv.at/katalog/dataset/wiener-linien-fahrplandaten-gtfs-wien")},
        {t("Wiener Linien: download GTFS timetable data directly (ZIP)",
           "Wiener Linien: GTFS-Fahrplandaten direkt herunterladen (ZIP)"),
         QStringLiteral("https://www.wienerlinien.at/ogd_realtime/doku/ogd/gtfs/gtfs.zip")},
        {t("ÖBB: scheduled GTFS timetable for Austria", "ÖBB: GTFS-Sollfahrplan für Österreich"),
         QStringLiteral("https://data.oebb.at/de/datensaetze~soll-fahrplan-gtfs~")},
        {baseMapName() + t(": official base map of Austria", ": Verwaltungsgrundkarte Österreichs"),
         QStringLiteral("https://basemap.at/")},
    };
}

QString AboutText::legalText(const QString& generated, const std::optional<QDate>& railLastDay) {
    // Holds a line break of its own after the licence, so this part fills two lines of the result.
    const QString data = t("Data: Wiener Linien / City of Vienna – ", "Daten: Wiener Linien / Stadt Wien – ") +
                         cityPortalHost() + QStringLiteral(", CC BY 4.0.\n") +
                         t("Timetable data (GTFS) from ", "Fahrplandaten (GTFS) vom ") + generated +
                         t(", real-time data via the Wiener Linien open-data interfaces.",
                           ", Echtzeit über die OGD-Schnittstellen der Wiener Linien.");
    // Left without a full stop, because either the last valid day or just the stop follows.
    QString trains = t("Trains: ÖBB-Personenverkehr AG – GTFS timetable (", "Züge: ÖBB-Personenverkehr AG – GTFS Fahrplan (") +
                     railPortalHost() +
                     t("), CC BY 4.0; timetable times without real-time data, trimmed to Vienna and its surroundings for the app",
                       "), CC BY 4.0; Fahrplanzeiten ohne Echtzeit, für die App auf Wien und Umland gekürzt");
    // An optional can also hold an invalid date, so both are tested. With a day the sentence ends
    // in ", valid until", the date and a stop; without one the stop comes right after "for the
    // app".
    if (railLastDay && railLastDay->isValid())
        trains += t(", valid until ", ", gültig bis ") + hmDate(railLastDay->startOfDay()) + QLatin1Char('.');
    else
        trains += QLatin1Char('.');
    const QString baseMap = t("Base map: ", "Grundkarte: ") + baseMapName() + QStringLiteral(", CC BY 4.0.");
    // The emoji part ends with a line break of its own, so an empty line follows it.
    const QString emoji = t("Emoji images: ", "Emoji-Bilder: ") + emojiFont() + QStringLiteral(", Apache 2.0 / SIL OFL 1.1.\n");
    // The order is fixed: data, trains, base map, emoji, note. Each part starts a new line, and
    // only the note is set apart by an empty one.
    return QStringList{data, trains, baseMap, emoji, SettingsModel::independenceNote()}.join(QLatin1Char('\n'));
}

std::optional<QDate> AboutText::railLastDay(const StationRepository* repository) {
    // No repository, no timetable and an invalid end all give the same answer, which legalText()
    // shows by leaving the validity out.
    if (!repository || !repository->timetable()) return std::nullopt;
    const QDateTime until = repository->timetable()->validUntil();
    if (!until.isValid()) return std::nullopt;
    return until.date();
}

AboutModel::AboutModel(QObject* parent) : QObject(parent) {
    // Without a running application the repository stays null and the texts still work. The shared
    // pointer keeps the repository alive for as long as the model needs it.
    if (AppScope* scope = AppScope::current()) m_repository = scope->repository();
    watch();
}

AboutModel::AboutModel(std::shared_ptr<const StationRepository> repository, QObject* parent)
    : QObject(parent), m_repository(std::move(repository)) {
    watch();
}

void AboutModel::watch() {
    // Both constructors call this. Signal is tied to signal, so one language switch refreshes the
    // legal text, the sources and the texts together.
    connect(Language::instance(), &Language::changed, this, &AboutModel::changed);
}

QString AboutModel::legalText() const {
    // A null repository becomes an empty text here and a null pointer for railLastDay(), which
    // accepts it.
    return AboutText::legalText(m_repository ? m_repository->generated() : QString(),
                                AboutText::railLastDay(m_repository.get()));
}

QVariantList AboutModel::sources() const {
    QVariantList list;
    // AboutSource is a plain struct whose fields QML cannot read, so each one is handed over as a
    // map.
    for (const AboutSource& source : AboutText::sources())
        list.append(QVariantMap{{QStringLiteral("label"), source.label}, {QStringLiteral("url"), source.url}});
    return list;
}

QVariantMap AboutModel::texts() const {
    return {
        {QStringLiteral("sourcesHeading"), t("Official data sources", "Offizielle Datenquellen")},
        {QStringLiteral("privacyPolicy"), t("Privacy policy", "Datenschutzerklärung")},
        {QStringLiteral("version"), t("Version ", "Version ") + AboutText::version()},
        {QStringLiteral("licenses"), t("View licenses", "Lizenzen anzeigen")},
        {QStringLiteral("close"), t("Close", "Schließen")},
    };
}

QString LicensesModel::reflow(const QStringList& lines) {
    // Licence files are wrapped at a fixed width; the page wraps to its own. Blank lines
    // part paragraphs, indented lines stay on their own.
    QStringList paragraphs;
    // Collects the wrapped lines of the paragraph being read. The lines "A", "b", "", "  c", "d"
    // become the three paragraphs "A b", "  c" and "d".
    QString current;
    const auto flush = [&] {
        // Skipping an empty paragraph lets several blank lines in a row count as one break.
        if (!current.isEmpty()) paragraphs.append(current);
        current.clear();
    };
    for (const QString& line : lines) {
        const QString text = line.trimmed();
        // Tested before the indentation, or a line of spaces alone would be kept as an indented
        // one.
        if (text.isEmpty()) {
            flush();
        } else if (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) {
            // The open paragraph goes out first, so the order of the file is kept. The line itself
            // is added untrimmed to preserve its indentation.
            flush();
            paragraphs.append(line);
        } else {
            current = current.isEmpty() ? text : current + QLatin1Char(' ') + text;
        }
    }
    // Text that does not end in a blank line still has its last paragraph open; without this it
    // would be lost.
    flush();
    return paragraphs.join(QStringLiteral("\n\n"));
}

LicensesModel::LicensesModel(QObject* parent) : QObject(parent) {
    // Must come before collect(), or the bundled licences would be missing from a list that is
    // filled only here.
    LicenseRegistry::registerBundled();
    for (const LicenseEntry& entry : LicenseRegistry::collect()) {
        m_packages.append(QVariantMap{{QStringLiteral("package"), entry.package},
                                      {QStringLiteral("text"), reflow(entry.paragraphs)}});
    }
    // Licence texts are not translated, so a language switch refreshes only texts() and the
    // packages can stay constant.
    connect(Language::instance(), &Language::changed, this, &LicensesModel::changed);
}

QVariantMap LicensesModel::texts() const {
    return {
        {QStringLiteral("title"), t("Licenses", "Lizenzen")},
        {QStringLiteral("version"), t("Version ", "Version ") + AboutText::version()},
        {QStringLiteral("poweredBy"), t("Made with Qt", "Erstellt mit Qt")},
    };
}
