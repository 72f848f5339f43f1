#pragma once
// Short texts the screens show for times, durations and distances, plus the cleaning of
// operator HTML and of search input. Texts follow the current language (l10n.h).

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

#include "app_export.h"
#include "utils/geo.h"

// "07:05": local 24-hour wall-clock time, the same in both languages.
KOLVANE_APP_EXPORT QString hm(const QDateTime& time);
// Weekday, day and month abbreviations of the local date: "Mi., 3. Sep." / "Wed, 3 Sept".
KOLVANE_APP_EXPORT QString dayShort(const QDateTime& time);
// "heute" / "morgen" / "gestern" by calendar days from timeSource()'s now, else dayShort.
KOLVANE_APP_EXPORT QString relativeDay(const QDateTime& time);
KOLVANE_APP_EXPORT QString relativeDay(const QDateTime& time, const QDateTime& now);
// "3.9.2025" / "3 Sept 2025", in the time's own zone.
KOLVANE_APP_EXPORT QString hmDate(const QDateTime& time);
// "45 min", "1 h", "2 h 15 min" from whole (truncated) minutes.
KOLVANE_APP_EXPORT QString duration(std::chrono::milliseconds length);
// "990 m" (rounded to tens) below 1000 m, else "1.2 km" / "1,2 km".
KOLVANE_APP_EXPORT QString distance(double metres);
// Whole minutes from now to target; 0 unless target lies at least a second ahead.
KOLVANE_APP_EXPORT int minutesUntil(const QDateTime& target, const QDateTime& now);
// Plain text of operator HTML: line breaks for br and block ends, bullets for list items,
// tags dropped, entities decoded, blank lines removed. Never fails: a numeric reference
// that is no valid character stays as it stands.
KOLVANE_APP_EXPORT QString stripHtml(const QString& html);
// The search key of a name: lower case, umlauts folded, "str." spelt out, everything other
// than a-z, 0-9 turned into single blanks.
KOLVANE_APP_EXPORT QString normalizeSearch(const QString& text);
// True while the current language is German.
KOLVANE_APP_EXPORT bool isGerman();

// An ISO 8601 date-time text ("2025-01-12T05:00:00.000+0100", with or without offset) as
// local time; an invalid QDateTime when it does not parse. `epochMs`, when given, receives the
// instant in ms since the epoch (0 when invalid), which the caller can then compare cheaply.
KOLVANE_APP_EXPORT QDateTime parseIsoTime(const QString& text, qint64* epochMs = nullptr);
// The instant of a text in the operators' usual ISO form ("yyyy-MM-ddTHH:mm:ss[.zzz]" with
// "Z" or an offset) in ms since the epoch, without building a local time; none for any other
// form, which parseIsoTime still reads.
KOLVANE_APP_EXPORT std::optional<qint64> isoTimeMs(QStringView text);
// The same of a text's bytes as they arrive (the form is ASCII).
KOLVANE_APP_EXPORT std::optional<qint64> isoTimeMs(QLatin1StringView text);
