#include "api/realtime_parse.h"

#include <QJsonArray>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "api/api_exception.h"
#include "api/http.h"
#include "models/line.h"
#include "utils/format.h"
#include "utils/json_read.h"

namespace RealtimeParse {

namespace {

bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// The operator sends some texts as numbers or booleans; lists and objects count as absent.
std::optional<QString> textForm(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15) return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return std::nullopt;
    }
}

bool isTrue(const QJsonValue& v) { return v.isBool() && v.toBool(); }

// The departure's own value when it has one, else the line's.
QJsonValue either(const QJsonObject& vehicle, const QJsonObject& line, QStringView key) {
    const QJsonValue own = vehicle.value(key);
    return absent(own) ? line.value(key) : own;
}

QDateTime timeOf(const QJsonValue& v) {
    return v.isString() ? parseIsoTime(v.toString()) : QDateTime();
}

std::optional<int> stationId(const QJsonValue& v) {
    if (v.isDouble()) return JsonRead::integer(v);
    if (v.isString()) {
        bool ok = false;
        const int id = v.toString().trimmed().toInt(&ok);
        if (ok) return id;
    }
    return std::nullopt;
}

// "richtungsId" 1, 2, … as a zero-based direction index.
std::optional<int> directionIndex(const QJsonValue& v) {
    const std::optional<QString> text = textForm(v);
    if (!text) return std::nullopt;
    bool ok = false;
    const int id = text->toInt(&ok);
    if (!ok || id <= 0) return std::nullopt;
    return id - 1;
}

struct StationParts {
    QSet<int> stops;
    QList<std::shared_ptr<LineDepartures>> lines;
    QHash<QString, qsizetype> byKey;
};

void readLine(const QJsonObject& line, StationParts& station, const QDateTime& now) {
    using namespace JsonRead;
    const QString name = textForm(line.value(u"name")).value_or(QString()).trimmed();
    const std::optional<QString> type = optionalText(line, u"type");
    const QString towards = _cleanTowards(textForm(line.value(u"towards")).value_or(QString()));
    const QString direction = textForm(line.value(u"direction")).value_or(QString());
    const std::optional<QString> platform = textForm(line.value(u"platform"));

    // Platforms of one station list the same line separately; they share one entry.
    const QString key = name + QLatin1Char('|') + direction + QLatin1Char('|') + towards;
    std::shared_ptr<LineDepartures> entry;
    if (const auto it = station.byKey.constFind(key); it != station.byKey.constEnd()) {
        entry = station.lines.at(*it);
    } else {
        entry = std::make_shared<LineDepartures>();
        entry->line = name;
        entry->towards = towards;
        entry->direction = direction;
        entry->kind = Lines::kindFromRealtime(type, name);
        entry->platform = platform.value_or(QString());
        entry->barrierFree = isTrue(line.value(u"barrierFree"));
        station.byKey.insert(key, station.lines.size());
        station.lines.append(entry);
    }

    const QList<QJsonObject> departures = asList(line.value(u"departures"), QStringLiteral("departure"));
    entry->departures.reserve(entry->departures.size() + departures.size());
    for (const QJsonObject& json : departures) {
        const QJsonObject time = optionalObject(json, u"departureTime");
        const QJsonObject vehicle = optionalObject(json, u"vehicle");
        Departure d;
        d.line = entry->line;
        d.kind = entry->kind;
        d.planned = timeOf(time.value(u"timePlanned"));
        d.real = timeOf(time.value(u"timeReal"));
        d.plannedKnown = d.planned.isValid();
        if (!d.planned.isValid() && !d.real.isValid()) {
            const std::optional<int> countdown = integer(time.value(u"countdown"));
            if (!countdown) continue;
            d.planned = now.addSecs(qint64(*countdown) * 60);
        }
        if (!d.planned.isValid()) d.planned = d.real;

        const QJsonValue ownTowards = vehicle.value(u"towards");
        d.towards = absent(ownTowards) ? towards : _cleanTowards(textForm(ownTowards).value_or(QString()));
        const QJsonValue ownPlatform = vehicle.value(u"platform");
        d.platform = (absent(ownPlatform) ? platform : textForm(ownPlatform)).value_or(QString());
        d.barrierFree = isTrue(either(vehicle, line, u"barrierFree"));
        d.realtime = d.real.isValid() && isTrue(either(vehicle, line, u"realtimeSupported"));
        d.atStop = isTrue(vehicle.value(u"onStop"));
        d.direction = directionIndex(either(vehicle, line, u"richtungsId"));
        d.fetchedAt = now;
        entry->departures.append(std::move(d));
    }
}

bool concerns(const Disruption& d, const QSet<int>& stops, const QSet<QString>& lineNames) {
    for (int stop : d.stops)
        if (stops.contains(stop)) return true;
    return d.kind == DisruptionKind::major && d.affectsAny(lineNames);
}

}  // namespace

QList<std::pair<int, StationMonitorPtr>> monitors(const QJsonObject& answer, const QList<int>& ids,
                                                  const QDateTime& now) {
    using namespace JsonRead;
    const QJsonObject data = optionalObject(answer, u"data");

    QList<Disruption> notices;
    for (const QJsonObject& json : asList(data.value(u"trafficInfos"))) notices.append(Disruption::fromTrafficInfo(json));

    QHash<int, StationParts> stations;
    for (const QJsonObject& monitor : asList(data.value(u"monitors"))) {
        const QJsonObject properties = optionalObject(optionalObject(monitor, u"locationStop"), u"properties");
        const std::optional<int> id = stationId(properties.value(u"name"));
        if (!id) continue;
        StationParts& station = stations[*id];
        const QJsonValue attributes = properties.value(u"attributes");
        if (attributes.isObject()) {
            if (const auto rbl = integer(attributes.toObject().value(u"rbl"))) station.stops.insert(*rbl);
        }
        for (const QJsonObject& line : asList(monitor.value(u"lines"))) readLine(line, station, now);
    }

    QList<std::pair<int, StationMonitorPtr>> out;
    out.reserve(ids.size());
    QSet<int> seen;
    for (int id : ids) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        auto board = std::make_shared<StationMonitor>();
        board->fetchedAt = now;
        const auto it = stations.find(id);
        if (it != stations.end()) {
            QSet<QString> names;
            for (const auto& line : std::as_const(it->lines)) {
                std::stable_sort(line->departures.begin(), line->departures.end(),
                                 [](const Departure& a, const Departure& b) { return a.shown() < b.shown(); });
                names.insert(line->line);
                board->lines.append(line);
            }
            for (const Disruption& d : std::as_const(notices))
                if (concerns(d, it->stops, names)) board->disruptions.append(d);
        }
        out.append({id, std::move(board)});
    }
    return out;
}

QList<Disruption> trafficInfos(const QJsonObject& answer) {
    const QJsonObject data = JsonRead::optionalObject(answer, u"data");
    QList<Disruption> out;
    for (const QJsonObject& json : asList(data.value(u"trafficInfos"))) out.append(Disruption::fromTrafficInfo(json));
    return out;
}

QList<Disruption> news(const QJsonObject& answer) {
    const QJsonObject data = JsonRead::optionalObject(answer, u"data");
    QList<Disruption> out;
    for (const QJsonObject& json : asList(data.value(u"pois"))) out.append(Disruption::fromNews(json));
    return out;
}

QString _cleanTowards(const QString& text) {
    const QString simple = text.simplified();
    if (simple.size() <= 3 || simple != simple.toUpper()) return simple;

    QString out = simple.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c == QLatin1Char(' ')) {
            wordStart = true;
            continue;
        }
        if (wordStart) out[i] = c.toUpper();
        wordStart = false;
    }

    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 1; i < out.size(); ++i) {
        const QChar before = out.at(i - 1);
        if ((before == QLatin1Char('-') || before == QLatin1Char('/') || before == QLatin1Char('('))
            && isWordChar(out.at(i)))
            out[i] = out.at(i).toUpper();
    }
    // "U" marks a metro interchange and stays a capital.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i) != QLatin1Char('u')) continue;
        const bool alone = (i == 0 || !isWordChar(out.at(i - 1))) && (i + 1 == out.size() || !isWordChar(out.at(i + 1)));
        if (alone) out[i] = QLatin1Char('U');
    }
    return out;
}

}  // namespace RealtimeParse
