#pragma once
// The home shell's bottom navigation: its five destinations in the current language and
// the text of the major-disruption badge. QML reads it as the singleton `HomeNav`.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class QQmlEngine;
class QJSEngine;

class KOLVANE_APP_EXPORT HomeNav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // One map per tab: label, icon, selectedIcon, badge (whether it carries the badge).
    Q_PROPERTY(QVariantList destinations READ destinations NOTIFY languageChanged)
public:
    // No default constructor: Qt 6.4 would use it for QML instead of create().
    explicit HomeNav(QObject* parent);
    static HomeNav* instance();
    static HomeNav* create(QQmlEngine*, QJSEngine*);

    static QVariantList destinations();
    // The label of tab `index` in the current language; empty for no tab.
    static QString label(int index);
    // The number as plain decimal digits, without a cap; empty (no badge) at 0 or below.
    Q_INVOKABLE static QString badgeText(int majorDisruptions);

    // The direction a line's page opens on for `towards` (the first without it); -1 when
    // the running application knows no route of the line, or one without directions.
    Q_INVOKABLE static int lineDirection(const QString& line, const QString& towards);
    // The message when a line has no route to show.
    Q_INVOKABLE static QString noRouteText(const QString& line);

signals:
    void languageChanged();
};
