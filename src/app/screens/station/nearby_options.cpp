/*
 * Works out which lines and stations lie within walking distance of a station and keeps a
 * departure feed for the first few of those stations. NearbyOptions holds the calculations;
 * NearbyOptionsModel runs the search a single time in start() and derives groups, cards and the
 * night-line count from the stored result. From QML, start() is reached through
 * componentComplete() or setStation(), whichever comes last, once a station with a positive diva
 * is known. Later language changes reuse the result and just make the texts be read again.
 */
#include "screens/station/nearby_options.h"

#include <QSet>
#include <algorithm>

#include "app_scope.h"
#include "data/station_repository.h"
#include "l10n/l10n.h"
#include "models/line.h"
#include "services/monitor_feed.h"
#include "utils/format.h"

NearbyOptions::Result NearbyOptions::compute(const Station& station, const StationRepository& repository) {
    Result out;
    // The station itself may be among the hits and is left out, as is anything beyond kWalkMetres.
    for (const NearbyStation& n : repository.nearby(20, station.lat, station.lon, kWalkMetres))
        if (n.station.diva != station.diva && n.distance <= kWalkMetres) out.around.append(n);

    const QSet<QString> here(station.lines.cbegin(), station.lines.cend());
    QSet<QString> mapped;
    // The first station that has a line claims it, so `around` has to be in distance order for a
    // line to end up at its nearest station. If U4 stops at 200 m and again at 500 m, the entry
    // keeps the 200 m station.
    for (const NearbyStation& n : std::as_const(out.around))
        for (const QString& line : n.station.lines)
            if (!here.contains(line) && !mapped.contains(line)) {
                mapped.insert(line);
                out.otherLines.append({line, n});
            }
    // Kind comes before distance; stable sorting keeps equal pairs in the order they were found.
    std::stable_sort(out.otherLines.begin(), out.otherLines.end(), [](const OtherLine& a, const OtherLine& b) {
        const int ka = order(Lines::guessKind(a.line)), kb = order(Lines::guessKind(b.line));
        if (ka != kb) return ka < kb;
        return a.station.distance < b.station.distance;
    });
    return out;
}

QList<NearbyOptions::Group> NearbyOptions::byStation(const QList<OtherLine>& lines) {
    QList<Group> out;
    for (const OtherLine& l : lines) {
        auto it = std::find_if(out.begin(), out.end(), [&](const Group& g) { return g.station.station.diva == l.station.station.diva; });
        if (it == out.end())
            out.append({l.station, {l.line}});
        else
            it->lines.append(l.line);
    }
    // The input is ordered by kind first, so a station at 600 m can open a group ahead of one at
    // 200 m; this puts the 200 m group back in front.
    std::stable_sort(out.begin(), out.end(), [](const Group& a, const Group& b) { return a.station.distance < b.station.distance; });
    return out;
}

QString NearbyOptions::nightText(qsizetype count) {
    if (count <= 0) return {};
    if (count == 1) return pick(QStringLiteral("+ 1 night line"), QStringLiteral("+ 1 Nachtlinie"));
    return pick(QStringLiteral("+ %1 night lines"), QStringLiteral("+ %1 Nachtlinien")).arg(count);
}

bool NearbyOptions::isNight(const QString& line) { return Lines::guessKind(line) == LineKind::night; }

QString NearbyOptions::walkText(const NearbyStation& station) {
    return QString::number(station.walkMinutes()) + QStringLiteral(" min · ") + distance(station.distance);
}

// ---- model

NearbyOptionsModel::NearbyOptionsModel(QObject* parent) : QObject(parent) {
    connect(Language::instance(), &Language::changed, this, &NearbyOptionsModel::servicesChanged);
}

NearbyOptionsModel::~NearbyOptionsModel() {
    // The feed is a child object that QObject's destructor deletes afterwards; dispose() runs
    // while it still exists.
    if (m_feed) m_feed->dispose();
}

void NearbyOptionsModel::start(const Station& station, std::shared_ptr<const StationRepository> repository,
                               DepartureService* departures) {
    if (m_started) return;  // computed once
    // Set even when a service is null, so a start without a repository leaves the block empty for
    // good.
    m_started = true;
    m_station = station;
    if (repository) m_result = NearbyOptions::compute(station, *repository);
    if (departures) {
        m_feed = new MonitorFeed(departures, MonitorFeed::kDefaultInterval, this);
        // Visibility goes in before the stations, so the feed of a covered block already knows it
        // is hidden when it receives them.
        m_feed->setVisible(m_shown);
        QList<int> ids;
        // The same first kCards stations as in cards(), so each card has its station in the feed.
        for (const NearbyStation& n : m_result.around.mid(0, NearbyOptions::kCards)) ids.append(n.station.diva);
        m_feed->setStations(ids);
    }
    emit servicesChanged();
}

void NearbyOptionsModel::setStation(const Station& station) {
    if (m_started) return;
    m_station = station;
    // The station arrived after the component was complete, so the start that componentComplete()
    // had to skip is tried again.
    if (m_complete) componentComplete();
}

void NearbyOptionsModel::componentComplete() {
    m_complete = true;
    if (m_started || m_station.diva <= 0) return;
    AppScope* scope = AppScope::current();
    if (!scope) return;
    start(m_station, scope->repository(), scope->departures());
}

void NearbyOptionsModel::setShown(bool shown) {
    if (m_shown == shown) return;
    m_shown = shown;
    if (m_feed) m_feed->setVisible(shown);
    emit shownChanged();
}

QVariantList NearbyOptionsModel::groups() const {
    // Night lines are left out here and appear as a mere count through nightTextValue().
    QList<NearbyOptions::OtherLine> day;
    for (const auto& l : m_result.otherLines)
        if (!NearbyOptions::isNight(l.line)) day.append(l);
    QVariantList out;
    for (const NearbyOptions::Group& g : NearbyOptions::byStation(day))
        out.append(QVariantMap{{QStringLiteral("station"), QVariant::fromValue(g.station.station)},
                               {QStringLiteral("diva"), g.station.station.diva},
                               {QStringLiteral("name"), g.station.station.name},
                               {QStringLiteral("walkText"), NearbyOptions::walkText(g.station)},
                               {QStringLiteral("lines"), g.lines}});
    return out;
}

QString NearbyOptionsModel::nightTextValue() const {
    const auto nights = std::count_if(m_result.otherLines.cbegin(), m_result.otherLines.cend(),
                                      [](const auto& l) { return NearbyOptions::isNight(l.line); });
    return NearbyOptions::nightText(nights);
}

QVariantList NearbyOptionsModel::cards() const {
    QVariantList out;
    for (const NearbyStation& n : m_result.around.mid(0, NearbyOptions::kCards))
        out.append(QVariantMap{{QStringLiteral("station"), QVariant::fromValue(n.station)},
                               {QStringLiteral("diva"), n.station.diva},
                               {QStringLiteral("distance"), n.distance},
                               {QStringLiteral("walkMinutes"), n.walkMinutes()}});
    return out;
}

QString NearbyOptionsModel::linesTitle() {
    return pick(QStringLiteral("More lines within walking distance"), QStringLiteral("Weitere Linien in Gehweite"));
}

QString NearbyOptionsModel::stationsTitle() {
    return pick(QStringLiteral("Stations nearby"), QStringLiteral("Stationen in der Nähe"));
}
