/*
 * Works out the wording, colours and line lists for showing a disruption, either as a card or as a
 * smaller tile. Static functions derive each piece from the disruption itself, and the two models
 * cache the sorted lines and the time text. Setting a new disruption or switching the language
 * rebuilds that cache, while a theme change only signals, as the tints are computed on request.
 * Time texts depend on the current moment, so handing a model the same disruption again refreshes
 * just that text.
 */
#include "widgets/disruption_card.h"

#include <QRegularExpression>

#include "l10n/l10n.h"
#include "models/line.h"
#include "theme.h"
#include "utils/format.h"
#include "utils/time_source.h"
#include "widgets/navigator.h"

QColor disruptionKindColor(DisruptionKind kind) {
    switch (kind) {
    case DisruptionKind::major: return QColor::fromRgba(0xFFC62828);
    case DisruptionKind::minor: return QColor::fromRgba(0xFFB45309);
    case DisruptionKind::elevator: return QColor::fromRgba(0xFF5B36D6);
    case DisruptionKind::elevatorPlanned: return QColor::fromRgba(0xFF5B6B88);
    case DisruptionKind::news: return QColor::fromRgba(0xFF1D6FE0);
    }
    // Reached only by a value outside the enumerators; it gets the same colour as elevatorPlanned.
    return QColor::fromRgba(0xFF5B6B88);
}

// The first matching rule wins. A start in the future gives "from"; a running major or minor
// disruption gives "since", even if its end is known; the other kinds give "until" when the end is
// near enough. What remains falls back to "since", or to no text without a start.
std::optional<QString> disruptionTimeText(const Disruption& d, const QDateTime& now) {
    const QDate today = now.toLocalTime().date();
    // Compares local dates: a time today is written as the time alone, any other gets the relative
    // day in front.
    auto at = [&](const QDateTime& t) {
        if (t.toLocalTime().date() == today) return hm(t);
        return relativeDay(t, now) + QLatin1Char(' ') + hm(t);
    };
    auto since = [&] { return pick(QStringLiteral("since "), QStringLiteral("seit ")) + at(d.start); };
    const bool hasStart = d.start.isValid();
    if (hasStart && d.start > now) return pick(QStringLiteral("from "), QStringLiteral("ab ")) + at(d.start);
    if (hasStart && (d.kind == DisruptionKind::major || d.kind == DisruptionKind::minor)) return since();
    // Whole days by integer division: an end 59 days and 23 hours away still gives "until", one 60
    // days away counts as open-ended.
    if (!d.end.isValid() || now.msecsTo(d.end) / 86400000 > 59) {
        if (hasStart) return since();
        return std::nullopt;
    }
    return pick(QStringLiteral("until "), QStringLiteral("bis ")) + at(d.end);
}

std::optional<QString> disruptionTimeText(const Disruption& d) {
    return disruptionTimeText(d, timeSource().now());
}

// ---- DisruptionCard

QColor DisruptionCard::accent(const Disruption& d) {
    const bool works = d.kind == DisruptionKind::major || d.kind == DisruptionKind::minor;
    // Urgency 2 recolours only major and minor here; an elevator notice keeps the colour of its
    // kind. DisruptionTile::accent applies the amber to every kind.
    if (works && d.urgency() == 2) return QColor::fromRgba(kPlannedAmber);
    return disruptionKindColor(d.kind);
}

QString DisruptionCard::category(const Disruption& d) {
    // Urgency 0 makes a difference only for major; a minor disruption with 0 or 1 is a plain
    // notice, and the elevator kinds ignore urgency.
    const int urgency = d.urgency();
    switch (d.kind) {
    case DisruptionKind::major:
        if (urgency == 2) return pick(QStringLiteral("PLANNED WORK"), QStringLiteral("GEPLANTE ARBEITEN"));
        if (urgency == 0) return pick(QStringLiteral("DISRUPTION · ACUTE"), QStringLiteral("STÖRUNG · AKUT"));
        return pick(QStringLiteral("DISRUPTION"), QStringLiteral("STÖRUNG"));
    case DisruptionKind::minor:
        if (urgency == 2) return pick(QStringLiteral("PLANNED WORK"), QStringLiteral("GEPLANTE ARBEITEN"));
        return pick(QStringLiteral("NOTICE"), QStringLiteral("HINWEIS"));
    case DisruptionKind::elevator:
        return pick(QStringLiteral("ELEVATOR OUT OF SERVICE"), QStringLiteral("AUFZUG AUSSER BETRIEB"));
    case DisruptionKind::elevatorPlanned:
        return pick(QStringLiteral("ELEVATOR · PLANNED"), QStringLiteral("AUFZUG · GEPLANT"));
    case DisruptionKind::news: break;
    }
    return QStringLiteral("INFO");
}

QStringList DisruptionCard::sortedLines(const Disruption& d) {
    // Sorting works in place, so it runs on a copy and leaves the disruption's own order alone.
    QStringList lines = d.lines;
    Lines::sort(lines);
    return lines;
}

QString DisruptionCard::lineButtonLabel(const Disruption& d) {
    // An empty label for other kinds, or when no line is named.
    if (d.kind != DisruptionKind::major || d.lines.isEmpty()) return {};
    if (d.lines.size() == 1) {
        const QString line = d.lines.constFirst();
        return pick(QStringLiteral("View line ") + line, QStringLiteral("Linie ") + line + QStringLiteral(" ansehen"));
    }
    return pick(QStringLiteral("View lines"), QStringLiteral("Linien ansehen"));
}

QString DisruptionCard::compactBody(const Disruption& d, const std::optional<QString>& time) {
    QStringList parts;
    // For this kind compactHeading shows a fixed phrase instead of the title, so the title moves
    // into the body to avoid being lost.
    if (d.kind == DisruptionKind::elevator) parts << d.title;
    if (!d.description.isEmpty()) parts << d.description;
    if (time) parts << *time;
    return parts.join(QStringLiteral(" · "));
}

QString DisruptionCard::compactHeading(const Disruption& d) {
    if (d.kind == DisruptionKind::elevator)
        return pick(QStringLiteral("Elevator out of service"), QStringLiteral("Aufzug außer Betrieb"));
    return d.title;
}

QString DisruptionCard::showMoreLabel() {
    return pick(QStringLiteral("Show more"), QStringLiteral("Mehr anzeigen"));
}

// ---- DisruptionTile

QColor DisruptionTile::accent(const Disruption& d) {
    if (d.urgency() == 2) return QColor::fromRgba(DisruptionCard::kPlannedAmber);
    return disruptionKindColor(d.kind);
}

QString DisruptionTile::tag(const Disruption& d) {
    switch (d.urgency()) {
    case 2: return pick(QStringLiteral("PLANNED"), QStringLiteral("GEPLANT"));
    case 0: return pick(QStringLiteral("ACUTE"), QStringLiteral("AKUT"));
    default: return pick(QStringLiteral("DISRUPTION"), QStringLiteral("STÖRUNG"));
    }
}

QString DisruptionTile::header(const Disruption& d, const std::optional<QString>& time) {
    return time ? tag(d) + QStringLiteral(" · ") + *time : tag(d);
}

// Drops a leading list of lines that the disruption already names: with lines U1 and U2, "U1, U2:
// Delays" becomes "Delays". If a single part before the colon is not among the lines, the title
// stays whole, as that prefix may carry meaning.
QString DisruptionTile::shortTitle(const Disruption& d) {
    static const QRegularExpression separators(QStringLiteral("[,\\s/]+"));
    const qsizetype colon = d.title.indexOf(QLatin1Char(':'));
    // Covers a title without a colon (-1), one that starts with it, and a prefix of more than 32
    // characters.
    if (colon < 1 || colon > 32) return d.title;
    const QStringList parts = d.title.left(colon).split(separators, Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // "und" is let through as the joining word in a prefix such as "U1 und U2".
        if (part != QLatin1String("und") && !d.lines.contains(part)) return d.title;
    }
    const QString rest = d.title.mid(colon + 1).trimmed();
    // A title that ends at its colon is kept, so the tile never trades it for an empty one.
    return rest.isEmpty() ? d.title : rest;
}

QString DisruptionTile::firstLine(const Disruption& d) {
    return d.description.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// ---- models

namespace {
QString moreText(const QStringList& lines) {
    // Counts the lines beyond the first three: five lines give "+2", three or fewer give an empty
    // text.
    return lines.size() > 3 ? QStringLiteral("+%1").arg(lines.size() - 3) : QString();
}
QColor tinted(QColor c, qreal a) {
    c.setAlphaF(float(a));
    return c;
}
}  // namespace

DisruptionCardModel::DisruptionCardModel(QObject* parent) : QObject(parent) {
    // The cached time text contains translated words, so a language switch has to rebuild it and
    // not just signal.
    connect(Language::instance(), &Language::changed, this, &DisruptionCardModel::recompute);
    connect(Theme::instance(), &Theme::changed, this, &DisruptionCardModel::changed);
}

void DisruptionCardModel::setDisruption(const Disruption& d) {
    // A row handed the same notice again (a reload) changes nothing on screen.
    if (m_given && d == m_d) {
        // Only its time text may have moved on ("since", "until").
        const std::optional<QString> time = disruptionTimeText(m_d);
        if (time == m_time) return;
        m_time = time;
        emit changed();
        return;
    }
    // Lets the first disruption through even when it equals the default-constructed m_d, which
    // would otherwise pass for a reload and leave the cache unfilled.
    m_given = true;
    m_d = d;
    // A card that is already expanded stays so when its disruption changes; a collapsed one takes
    // the initial setting.
    if (!m_expanded) m_expanded = m_initiallyExpanded;
    recompute();
}

void DisruptionCardModel::setInitiallyExpanded(bool v) {
    if (m_initiallyExpanded == v) return;
    m_initiallyExpanded = v;
    emit changed();
}

void DisruptionCardModel::setTextCut(bool cut) {
    // Reports that arrive while the card is expanded are ignored, so the value from the collapsed
    // state is kept.
    if (expanded() || cut == m_textCut) return;
    m_textCut = cut;
    emit changed();
}

void DisruptionCardModel::toggle() {
    if (!expandable()) return;
    m_expanded = !expanded();
    emit changed();
}

void DisruptionCardModel::openFirstLine() const {
    // Takes the first line in sorted order, not in the order the disruption lists them; without
    // lines nothing opens.
    if (!m_lines.isEmpty()) Navigator::instance()->openLine(m_lines.constFirst());
}

void DisruptionCardModel::openLine(const QString& line) const {
    Navigator::instance()->openLine(line);
}

QString DisruptionCardModel::moreLines() const {
    return moreText(m_lines);
}

QColor DisruptionCardModel::compactTint() const {
    // The dark theme gets a stronger tint, 0.18 instead of 0.10 opacity.
    return tinted(accent(), Theme::instance()->dark() ? 0.18 : 0.10);
}

void DisruptionCardModel::recompute() {
    // Both cached values are replaced before the signal, so a reader never sees new lines beside
    // an old time text.
    m_lines = DisruptionCard::sortedLines(m_d);
    m_time = disruptionTimeText(m_d);
    emit changed();
}

DisruptionTileModel::DisruptionTileModel(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &DisruptionTileModel::recompute);
    connect(Theme::instance(), &Theme::changed, this, &DisruptionTileModel::changed);
}

// Follows the same reload check as the card model, but has no expansion state to carry over.
void DisruptionTileModel::setDisruption(const Disruption& d) {
    if (m_given && d == m_d) {
        // Only its time text may have moved on ("since", "until").
        const std::optional<QString> time = disruptionTimeText(m_d);
        if (time == m_time) return;
        m_time = time;
        emit changed();
        return;
    }
    m_given = true;
    m_d = d;
    recompute();
}

QColor DisruptionTileModel::boxTint() const {
    return tinted(accent(), Theme::instance()->dark() ? 0.22 : 0.12);
}

QString DisruptionTileModel::moreLines() const {
    return moreText(m_lines);
}

void DisruptionTileModel::recompute() {
    // Shares the card's sorting, so a tile and a card list the same lines in the same order.
    m_lines = DisruptionCard::sortedLines(m_d);
    m_time = disruptionTimeText(m_d);
    emit changed();
}
