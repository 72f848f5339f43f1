// kolvane-datagen: builds the app's shipped data files.

#include "datagen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

// Collects the command line into one Datagen::Options value, hands it to Datagen::run and prints
// what comes back. The exit code is 0 on success, 1 when the run reports an error and 2 when a
// date or the day count can't be parsed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kolvane-datagen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes stations.json, and trains.json and trips.json from the operators' GTFS feeds (--rail-gtfs, "
        "--city-gtfs). Without either feed the two timetables are built from schematic input: invented "
        "times, test data only, written to --schematic-out."));
    parser.addHelpOption();
    // The default is a relative path, as are those of the other file and folder options that have
    // one, so it depends on the directory the tool is started from.
    const QCommandLineOption ogd(QStringLiteral("ogd"), QStringLiteral("Open-data CSV folder."),
                                 QStringLiteral("dir"), QStringLiteral("../shared/data/ogd-2025-01"));
    const QCommandLineOption railStops(QStringLiteral("rail-stops"), QStringLiteral("Rail stop list (GTFS stops)."),
                                       QStringLiteral("file"),
                                       QStringLiteral("../shared/data/rail/oebb-stops-vienna-region.txt"));
    const QCommandLineOption order(QStringLiteral("sbahn-order"), QStringLiteral("S-Bahn stop order (JSON)."),
                                   QStringLiteral("file"),
                                   QStringLiteral("../shared/data/rail/sbahn-stop-order-2023.json"));
    // The feed folders have no default: when the option is left out, Options receives an empty
    // string.
    const QCommandLineOption railGtfs(QStringLiteral("rail-gtfs"), QStringLiteral("Rail GTFS folder."),
                                      QStringLiteral("dir"));
    const QCommandLineOption cityGtfs(QStringLiteral("city-gtfs"), QStringLiteral("City GTFS folder."),
                                      QStringLiteral("dir"));
    const QCommandLineOption railSource(QStringLiteral("rail-source"),
                                        QStringLiteral("Name of the rail feed in the file's text."),
                                        QStringLiteral("text"));
    const QCommandLineOption citySource(QStringLiteral("city-source"),
                                        QStringLiteral("Name of the city feed in the file's text."),
                                        QStringLiteral("text"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Output folder of stations.json and of timetables from real feeds."),
                                 QStringLiteral("dir"), QStringLiteral("assets/data"));
    const QCommandLineOption schematicOut(QStringLiteral("schematic-out"),
                                          QStringLiteral("Output folder of the schematic timetables (test data)."),
                                          QStringLiteral("dir"), QStringLiteral("tests/data"));
    const QCommandLineOption gtfsOut(QStringLiteral("write-gtfs"),
                                     QStringLiteral("Also write the GTFS-shaped input used (rail/, city/)."),
                                     QStringLiteral("dir"));
    // This has no default text because the fallback is the generation date, which is known only
    // after --today has been read.
    const QCommandLineOption from(QStringLiteral("valid-from"), QStringLiteral("First service day (yyyy-MM-dd)."),
                                  QStringLiteral("date"));
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("Number of service days."),
                                  QStringLiteral("n"), QStringLiteral("365"));
    const QCommandLineOption today(QStringLiteral("today"), QStringLiteral("Generation date (yyyy-MM-dd)."),
                                   QStringLiteral("date"));
    parser.addOptions({ogd, railStops, order, railGtfs, cityGtfs, railSource, citySource, out, schematicOut, gtfsOut,
                       from, days, today});
    // process() ends the program itself on --help, on an unknown option or on a missing option
    // value, so the code below runs only with a parsed command line.
    parser.process(app);

    // Notes and errors go to stderr, which leaves stdout with nothing but the list of written
    // files.
    QTextStream err(stderr);
    Datagen::Options o;
    o.ogdFolder = parser.value(ogd);
    o.railStops = parser.value(railStops);
    o.sbahnOrder = parser.value(order);
    o.railGtfs = parser.value(railGtfs);
    o.cityGtfs = parser.value(cityGtfs);
    o.railSource = parser.value(railSource);
    o.citySource = parser.value(citySource);
    o.outFolder = parser.value(out);
    o.schematicFolder = parser.value(schematicOut);
    o.gtfsOut = parser.value(gtfsOut);
    // fromString returns an invalid date for text it can't parse. That is caught together with the
    // day count below.
    o.today = parser.isSet(today) ? QDate::fromString(parser.value(today), Qt::ISODate) : QDate::currentDate();
    // This must follow the line that sets o.today, which serves as the first service day when
    // --valid-from is not given.
    o.validFrom = parser.isSet(from) ? QDate::fromString(parser.value(from), Qt::ISODate) : o.today;
    bool ok = false;
    // For text such as "30d" toInt sets ok to false and returns 0, so ok has to be tested before
    // the number is used.
    o.days = parser.value(days).toInt(&ok);
    if (!ok || !o.today.isValid() || !o.validFrom.isValid()) {
        err << "kolvane-datagen: --valid-from and --today take yyyy-MM-dd, --days a number\n";
        return 2;
    }

    const Datagen::Result result = Datagen::run(o);
    // Notes are printed before result.ok is looked at, so they also appear when the run fails.
    for (const QString& note : result.notes) err << "note: " << note << '\n';
    if (!result.ok) {
        err << "kolvane-datagen: " << result.error << '\n';
        return 1;
    }
    QTextStream outStream(stdout);
    // Sizes and folders share the file name as key. The folder is looked up for each file because
    // stations.json and the schematic timetables have different output folders.
    for (auto it = result.sizes.constBegin(); it != result.sizes.constEnd(); ++it)
        outStream << QDir(result.folders.value(it.key())).filePath(it.key()) << ": " << it.value() << " bytes\n";
    return 0;
}
