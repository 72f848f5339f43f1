#pragma once
// The stop sequence of each direction of a line.

#include <QObject>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

struct KOLVANE_APP_EXPORT LineDirection {
    Q_GADGET
    QML_VALUE_TYPE(lineDirection)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QList<int> stops MEMBER stops CONSTANT)
public:
    QString name;       // the destination it runs to
    QList<int> stops;   // station ids in running order
};

struct KOLVANE_APP_EXPORT LineRoute {
    Q_GADGET
    QML_VALUE_TYPE(lineRoute)
    Q_PROPERTY(QString line MEMBER line CONSTANT)
public:
    QString line;
    QList<LineDirection> directions;

    // The direction whose destination and `towards` contain one another (letters and digits
    // only, lower case); 0 when none does.
    Q_INVOKABLE int directionFor(const QString& towards) const;
};
