#pragma once
// The writes of the preference crash test, shared by the writing child and the checking test.
// Step i changes one value; the five keys take turns and values grow and shrink, so a torn or
// truncated file would show.

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "services/preference_store.h"

namespace PreferenceSteps {

inline QString keyOf(qint64 step) {
    static const QStringList keys{"s0", "s1", "list", "s2", "flag"};
    return keys[int(step % keys.size())];
}

inline QString textOf(qint64 step) {
    return QStringLiteral("v%1-").arg(step) + QString(int(step % 37), QLatin1Char('x'));
}

inline QStringList listOf(qint64 step) {
    QStringList out;
    for (int i = 0; i <= step % 7; ++i) out << QStringLiteral("e%1.%2").arg(step).arg(i);
    return out;
}

inline bool apply(PreferenceStore& store, qint64 step) {
    const QString key = keyOf(step);
    if (key == u"list") return store.setStringList(key, listOf(step));
    if (key == u"flag") return store.setBool(key, step % 2 == 0);
    return store.setString(key, textOf(step));
}

// Every value written by steps 1..last is in the store as the last of them left it.
inline bool holdsAfter(const PreferenceStore& store, qint64 last) {
    for (qint64 step = std::max<qint64>(1, last - 4); step <= last; ++step) {
        const QString key = keyOf(step);
        if (key == u"list") {
            if (store.getStringList(key) != std::optional<QStringList>(listOf(step))) return false;
        } else if (key == u"flag") {
            if (store.getBool(key) != std::optional<bool>(step % 2 == 0)) return false;
        } else if (store.getString(key) != std::optional<QString>(textOf(step))) {
            return false;
        }
    }
    return true;
}

}  // namespace PreferenceSteps
