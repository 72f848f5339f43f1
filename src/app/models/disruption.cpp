/*
 * Turns the operator's JSON notices into Disruption values and then filters and ranks them. The
 * two parsers read different shapes of notice but share the tolerant list and date helpers, so a
 * malformed field becomes an empty or default value. Urgency is not sent by the source: it is
 * derived from German key words in the title and description, and compare puts it ahead of the
 * user's own lines and the start time.
 */
#include "models/disruption.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

#include "l10n/l10n.h"
#include "utils/json_read.h"
#include "utils/format.h"
#include "utils/time_source.h"

namespace DisruptionKinds {

// The results are private-use code points, which show as symbols only in a font that defines them.
QString icon(DisruptionKind kind) {
    switch (kind) {
    case DisruptionKind::major: return QStringLiteral("\ue000");            // error
    case DisruptionKind::minor: return QStringLiteral("\ue002");            // warning
    case DisruptionKind::elevator: return QStringLiteral("\uf1a0");         // elevator
    case DisruptionKind::elevatorPlanned: return QStringLiteral("\uea3c");  // construction
    case DisruptionKind::news: break;
    }
    return QStringLiteral("\ue88e");  // info
}

}  // namespace DisruptionKinds

namespace {

// Text form of a list element, as the operator's lines may come as numbers.
QString textForm(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers print without fraction or exponent, so 13.0 becomes "13". The bound stays
        // below 2^53, up to which a double holds every integer exactly, and keeps the cast in
        // range.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15) return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("null");
}

// Anything but an array gives an empty list. Duplicates are dropped after conversion, so 13 and
// "13" count once, and the first occurrence sets the order.
QStringList stringList(const QJsonValue& value) {
    QStringList out;
    if (!value.isArray()) return out;
    for (const QJsonValue& v : value.toArray()) {
        const QString text = textForm(v);
        if (!out.contains(text)) out.append(text);
    }
    return out;
}

QList<int> intList(const QJsonValue& value) {
    QList<int> out;
    if (!value.isArray()) return out;
    for (const QJsonValue& v : value.toArray()) {
        if (const auto i = JsonRead::integer(v)) {
            out.append(*i);
        } else {
            bool ok = false;
            const int parsed = textForm(v).toInt(&ok);
            // An unreadable element becomes 0 instead of being skipped, and duplicates stay, so
            // the result is as long as the source array: ["5", 5, "x"] gives 5, 5, 0.
            out.append(ok ? parsed : 0);
        }
    }
    return out;
}

// A missing or unreadable time becomes an invalid date, which isActiveAt takes as an open bound.
QDateTime date(const QJsonValue& value) {
    return value.isString() ? parseIsoTime(value.toString()) : QDateTime();
}

// The wording is chosen while a notice is parsed and becomes part of its stored title.
QString elevatorPrefix() { return pick(QStringLiteral("Elevator "), QStringLiteral("Aufzug ")); }

// Entries must be lower case, because urgency() lowers the text before searching. They match
// inside longer words, so "falschpark" also finds "Falschparker".
const QStringList& incidentWords() {
    static const QStringList words = {
        "polizei", "falschpark", "parkendes", "parkender", "unfall", "rettung", "notarzt", "feuerwehr",
        "fahrzeugschaden", "schadhaft", "gebrechen", "signalstörung", "weichenstörung", "stellwerk",
        "stromausfall", "stromstörung", "oberleitungsschaden", "erkrankt", "person im gleis",
        "personen im gleis", "verkehrsbehinderung", "verkehrsstau", "demonstration", "kundgebung",
        "unwetter", "sturm", "technische störung", "betriebsstörung", "gegenstand",
    };
    return words;
}

const QStringList& worksWords() {
    static const QStringList words = {
        "gleisarbeit", "bauarbeit", "baustelle", "baumaßnahme", "bauphase", "umbau", "sanierung",
        "instandhaltung", "instandsetzung", "wartungsarbeit", "kanalarbeit", "straßenarbeit",
        "strassenarbeit", "leitungsarbeit", "gleisbau", "modernisierung", "erneuerung",
    };
    return words;
}

bool containsAny(const QString& text, const QStringList& words) {
    for (const QString& w : words)
        if (text.contains(w)) return true;
    return false;
}

}  // namespace

Disruption Disruption::fromTrafficInfo(const QJsonObject& json) {
    using namespace JsonRead;
    Disruption d;
    const std::optional<int> category = optionalInt(json, u"refTrafficInfoCategoryId");
    // A missing or unknown category counts as minor.
    d.kind = category == 1 ? DisruptionKind::elevator : category == 2 ? DisruptionKind::major : DisruptionKind::minor;
    const QJsonObject attributes = optionalObject(json, u"attributes");
    const QJsonObject time = optionalObject(json, u"time");
    d.title = optionalText(json, u"title").value_or(QString()).trimmed();
    d.description = optionalText(json, u"description").value_or(QString()).trimmed();
    d.station = optionalText(attributes, u"station");
    // The operator sends a notice's state ("active", "resolved") at the top level.
    d.status = optionalText(attributes, u"status");
    // The state inside the attributes wins; the top level is asked only when they have none.
    if (!d.status) d.status = optionalText(json, u"status");

    if (d.kind == DisruptionKind::elevator) {
        const QString reason = optionalText(attributes, u"reason").value_or(QString()).trimmed();
        if (!reason.isEmpty()) d.description += QLatin1Char('\n') + reason;
        // The station replaces the title; the title stays only when no station is given.
        d.title = elevatorPrefix() + d.station.value_or(d.title);
    } else if (d.kind == DisruptionKind::minor && d.title.contains(QLatin1Char('\n'))) {
        // Only the first line of a multi-line title is kept.
        d.title = d.title.section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    // Compared after the title has its final form, so the same text is not held twice.
    if (d.description == d.title) d.description.clear();

    // The fallback is the finished title, for elevators with the prefix.
    d.name = optionalText(json, u"name").value_or(d.title);
    d.lines = stringList(json.value(u"relatedLines"));
    d.stops = intList(json.value(u"relatedStops"));
    d.start = date(time.value(u"start"));
    d.end = date(time.value(u"end"));
    return d;
}

Disruption Disruption::fromNews(const QJsonObject& json) {
    using namespace JsonRead;
    Disruption d;
    const QJsonObject attributes = optionalObject(json, u"attributes");
    const QJsonObject time = optionalObject(json, u"time");
    // An optional without a value never equals -1, so a notice without a readable category is
    // news.
    const bool planned = JsonRead::integer(json.value(u"refPoiCategoryId")) == -1;
    d.kind = planned ? DisruptionKind::elevatorPlanned : DisruptionKind::news;
    d.description = stripHtml(optionalText(json, u"description").value_or(QString()));
    d.title = optionalText(json, u"title").value_or(QString()).trimmed();
    d.station = optionalText(attributes, u"station");
    d.status = optionalText(attributes, u"status");
    // Taken before the prefix is added below, so here the fallback name is the bare title, unlike
    // in fromTrafficInfo.
    d.name = optionalText(json, u"name").value_or(d.title);

    if (planned) {
        if (d.status && !d.status->isEmpty()) d.description += QLatin1Char('\n') + *d.status;
        d.title = elevatorPrefix() + d.title;
    }

    d.lines = stringList(json.value(u"relatedLines"));
    // An empty list at the top level counts like a missing one and gives way to the attributes.
    if (d.lines.isEmpty()) d.lines = stringList(attributes.value(u"relatedLines"));
    const QJsonValue related = json.value(u"relatedStops");
    // Stops differ from lines here: an empty array at the top level is accepted as the answer, and
    // only a missing or null value falls back to the attributes.
    d.stops = intList(related.isUndefined() || related.isNull() ? attributes.value(u"rbls") : related);
    // "start" is when the item was published; a measure announced ahead begins at "validFrom".
    d.start = date(time.value(u"validFrom"));
    if (!d.start.isValid()) d.start = date(time.value(u"start"));
    d.end = date(time.value(u"end"));
    return d;
}

bool Disruption::affectsAny(const QSet<QString>& lineNames) const {
    for (const QString& line : lines)
        if (lineNames.contains(line)) return true;
    return false;
}

bool Disruption::affectsAny(const QStringList& lineNames) const {
    for (const QString& line : lines)
        if (lineNames.contains(line)) return true;
    return false;
}

bool Disruption::isActive() const {
    return isActiveAt(timeSource().now());
}

// Both bounds are inclusive, and a notice with neither is active at any time.
bool Disruption::isActiveAt(const QDateTime& now) const {
    if (start.isValid() && start > now) return false;
    if (end.isValid() && end < now) return false;
    return true;
}

int Disruption::urgency() const {
    // The title is judged completely before the description, and incidents before works.
    // "Bauarbeiten nach Unfall" gives 0, but the title "Gleisbau" gives 2 even if the description
    // mentions an "Unfall". Text without any key word ranks between them with 1.
    for (const QString* text : {&title, &description}) {
        const QString lower = text->toLower();
        if (containsAny(lower, incidentWords())) return 0;
        if (containsAny(lower, worksWords())) return 2;
    }
    return 1;
}

// Negative puts `a` first. Lower urgency values lead, then notices that touch a line in `mine`; an
// empty set skips that step.
int Disruption::compare(const Disruption& a, const Disruption& b, const QSet<QString>& mine) {
    const int ua = a.urgency();
    const int ub = b.urgency();
    if (ua != ub) return ua < ub ? -1 : 1;
    if (!mine.isEmpty()) {
        const bool ma = a.affectsAny(mine);
        const bool mb = b.affectsAny(mine);
        if (ma != mb) return ma ? -1 : 1;
    }
    // A missing start counts as the epoch, and as later starts come first, undated notices go
    // behind those dated after 1970.
    const qint64 sa = a.start.isValid() ? a.start.toMSecsSinceEpoch() : 0;
    const qint64 sb = b.start.isValid() ? b.start.toMSecsSinceEpoch() : 0;
    if (sa != sb) return sa > sb ? -1 : 1;
    // Equal notices are left undecided, so only a stable sort keeps their incoming order.
    return 0;
}
