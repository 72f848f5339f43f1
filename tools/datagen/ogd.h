#pragma once
// The city operator's open-data network: stations, stop points, lines, route
// patterns and segment lengths, and the station data file built from them.

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct OgdStation {
    int diva = 0;
    QString name;
    double lat = 0;
    double lon = 0;
};

struct OgdLine {
    QString id;
    QString name;
    QString means;  // e.g. ptMetro, ptTram, ptBusCity
};

struct OgdPattern {
    QString lineId;
    int patternId = 0;
    int direction = 0;      // as in the file: 1 or 2
    QStringList stopIds;    // in travel order
};

// One direction of a line in station ids, with the distance travelled up to each station.
struct OgdDirection {
    QString line;
    QString kind;
    bool onDemand = false;  // runs only when called, no fixed timetable
    int direction = 0;  // zero-based: the file's direction minus 1
    QList<int> stations;
    QList<double> metres;
};

class OgdNetwork {
public:
    QList<OgdStation> stations;  // file order, only those with a usable position
    QHash<int, qsizetype> stationIndex;
    QHash<QString, int> stopDiva;
    QHash<QString, QPair<double, double>> stopPosition;
    QHash<QString, OgdLine> lines;  // by line id
    QList<OgdPattern> patterns;
    QHash<QString, int> segmentMetres;  // "from|to" stop ids
    QString versionDate;                // yyyy-MM-dd of the export, when known
    bool stationColumnsSwapped = false;

    // Reads the CSV files of one export folder.
    static std::optional<OgdNetwork> read(const QString& folder, QString* error);

    // Kind word of a line, from its means of transport; empty for S-Bahn lines,
    // which the rail data carries.
    static QString kindOf(const OgdLine& line);
    static QPair<QString, QString> coloursOf(const QString& name, const QString& kind);

    // The longest pattern of each line direction, in line order then direction.
    QList<OgdDirection> mainDirections() const;

    // The station data file.
    QJsonObject stationsJson(const QDate& today) const;

private:
    double segmentLength(const QString& from, const QString& to) const;
};

// Whether a CSV's latitude and longitude columns hold each other's values: decided by
// which reading puts the majority of rows into the Vienna region (lat 46-50, lon 13-18).
bool coordinatesSwapped(const QList<QPair<double, double>>& latLon);
