/*
 * Finds a line's direction from a destination text by comparing reduced forms of both, so case,
 * spaces and punctuation don't matter; the first match wins.
 */
#include "models/line_route.h"

namespace {

QString normalised(const QString& text) {
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'ä' || u == u'ö' || u == u'ü' || u == u'ß')
            out += c;
    }
    return out;
}

}  // namespace

int LineRoute::directionFor(const QString& towards) const {
    const QString t = normalised(towards);
    for (qsizetype i = 0; i < directions.size(); ++i) {
        const QString name = normalised(directions[i].name);
        // Any text contains an empty string, so such a name would match at once and hide later
        // directions.
        if (name.isEmpty()) continue;
        if (t.contains(name) || name.contains(t)) return int(i);
    }
    // Also reached when directions is empty, so 0 is not always a valid index.
    return 0;
}
