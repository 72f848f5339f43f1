#pragma once
// One call of a platform bridge: the method name and its arguments. The desktop build has no
// platform behind its bridges, so they only keep a log of these for inspection.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

struct PlatformCall {
    QString method;
    QVariant arguments;  // a QVariantMap of the named arguments, or null
    QStringList keys;    // the argument names in the order sent, where that order is fixed

    QVariantMap map() const { return arguments.toMap(); }
};

using PlatformCallLog = QList<PlatformCall>;
