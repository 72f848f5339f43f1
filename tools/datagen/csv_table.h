#pragma once
// A small reader and writer for the CSV dialects of the inputs: the open-data
// files use ';' without quoting, GTFS uses ',' with optional double quotes.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class CsvTable {
public:
    QStringList header;
    QList<QStringList> rows;

    // Splits text into rows; a UTF-8 byte order mark and CR before LF are dropped,
    // blank lines are skipped, quoted fields may hold the separator, quotes and line breaks.
    static CsvTable parse(const QByteArray& text, QChar separator);
    // Reads a file; nothing (and a message in error) when it cannot be opened.
    static std::optional<CsvTable> read(const QString& path, QChar separator, QString* error);

    // Index of a column by its header name (blanks around header names ignored), -1 when absent.
    int column(const QString& name) const;
    // The field of a row, or the empty text when the column is absent or the row is short.
    QString field(const QStringList& row, int column) const;

    // Writes header and rows with ',' and quotes where a field needs them.
    QByteArray toGtfsText() const;
};
