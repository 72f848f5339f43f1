/*
 * Turns delimited text into a header and rows, and writes them back as comma-separated text. read
 * loads a file and passes its bytes to parse, which walks the characters once while tracking
 * whether it is inside quotes. Callers get an index from column and hand it to field, which
 * accepts the -1 of an absent column.
 */
#include "csv_table.h"

#include <QFile>

CsvTable CsvTable::parse(const QByteArray& raw, QChar separator) {
    CsvTable table;
    QString text = QString::fromUtf8(raw);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // A quote opens a quoted field only at the field's start; later ones are kept as text, so 5"x
    // stays as it is.
    bool fieldStarted = false;
    auto endField = [&] {
        record.append(field);
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        // A line holding just a separator yields two empty fields and is therefore kept as a
        // record.
        const bool blank = record.size() == 1 && record.first().trimmed().isEmpty();
        if (!blank) records.append(record);
        record.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one, so "a""b" reads as a"b; the extra
                // step skips the second.
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == u'\n') {
            if (field.endsWith(u'\r')) field.chop(1);
            endRecord();
        } else {
            field.append(c);
            fieldStarted = true;
        }
    }
    if (field.endsWith(u'\r')) field.chop(1);
    // Closes a last line that has no line break. After a final line break both are empty, and no
    // extra record appears.
    if (!field.isEmpty() || !record.isEmpty()) endRecord();

    if (!records.isEmpty()) {
        // The first record that is not blank becomes the header; empty input leaves header and
        // rows empty.
        table.header = records.takeFirst();
        for (QString& h : table.header) h = h.trimmed();
    }
    table.rows = std::move(records);
    return table;
}

std::optional<CsvTable> CsvTable::read(const QString& path, QChar separator, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return parse(file.readAll(), separator);
}

int CsvTable::column(const QString& name) const {
    return int(header.indexOf(name));
}

QString CsvTable::field(const QStringList& row, int column) const {
    if (column < 0 || column >= row.size()) return {};
    return row.at(column).trimmed();
}

static QString quoteField(const QString& value) {
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n')) return value;
    QString escaped = value;
    // Doubling inner quotes mirrors what parse undoes.
    escaped.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QByteArray CsvTable::toGtfsText() const {
    QString out;
    auto line = [&](const QStringList& fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i) out.append(u',');
            out.append(quoteField(fields.at(i)));
        }
        out.append(u'\n');
    };
    line(header);
    for (const QStringList& row : rows) line(row);
    return out.toUtf8();
}
