#pragma once
// How line badges and vehicle markers look, decided here so the QML only draws.

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app_export.h"
#include "models/line.h"

class QQmlEngine;
class QJSEngine;

// Everything one badge needs, for a height `size`.
struct KOLVANE_APP_EXPORT BadgeLook {
    Q_GADGET
    QML_VALUE_TYPE(badgeLook)
    Q_PROPERTY(bool walk MEMBER walk CONSTANT)
    Q_PROPERTY(bool metro MEMBER metro CONSTANT)
    Q_PROPERTY(qreal minWidth MEMBER minWidth CONSTANT)
    Q_PROPERTY(qreal padding MEMBER padding CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(qreal fontSize MEMBER fontSize CONSTANT)
    Q_PROPERTY(qreal iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor foreground MEMBER foreground CONSTANT)
    Q_PROPERTY(bool outlined MEMBER outlined CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
public:
    bool walk = false;  // only the walking icon is drawn
    bool metro = false;
    qreal minWidth = 0, padding = 0, radius = 0, fontSize = 0, iconSize = 0;
    QColor background, foreground;
    bool outlined = false;
    QColor outline;  // white at 28 %

    static BadgeLook of(const QString& line, std::optional<LineKind> kind, qreal size, bool dark);
};

// WCAG relative luminance of an opaque colour, 0 (black) to 1 (white).
KOLVANE_APP_EXPORT qreal relativeLuminance(const QColor& color);

// The vehicle markers' pictures and labels.
class KOLVANE_APP_EXPORT VehicleMarker {
public:
    VehicleMarker() = delete;
    // "assets/emoji/<code points in hex joined by _>.png", variation selector 16 dropped.
    static QString assetOf(const QString& emoji);
    // The kind's label, with the emoji after one space when there is one.
    static QString label(LineKind kind, const QString& emoji = {});
    // The 31 emoji given to scheduled runs, in their fixed order.
    static const QStringList& emojiSet();
    // The entry for a run's aligned start (in minutes; negative counts too).
    static int emojiIndex(qint64 alignedStart);
    static QString emojiFor(qint64 alignedStart) { return emojiSet().at(emojiIndex(alignedStart)); }
};

// QML face of the badge and marker decisions.
class KOLVANE_APP_EXPORT Badges : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Badges(QObject* parent);
    static Badges* instance();
    static Badges* create(QQmlEngine*, QJSEngine*);

    // `kind` < 0: no kind given.
    Q_INVOKABLE static BadgeLook look(const QString& line, int kind, qreal size, bool dark);
    // A row's first `max` names, and how many it leaves out.
    Q_INVOKABLE static QStringList shown(const QStringList& lines, int max);
    Q_INVOKABLE static int more(const QStringList& lines, int max);
    Q_INVOKABLE static QString moreText(int count) { return QStringLiteral("+%1").arg(count); }
    Q_INVOKABLE static QString assetOf(const QString& emoji) { return VehicleMarker::assetOf(emoji); }
    // The picture's URL, empty when no picture ships for `emoji` (its text is drawn instead).
    Q_INVOKABLE static QString pictureOf(const QString& emoji);
    Q_INVOKABLE static QString markerLabel(int kind, const QString& emoji);
    Q_INVOKABLE static QString kindIcon(int kind);
    Q_INVOKABLE static QString emojiFor(qint64 alignedStart) { return VehicleMarker::emojiFor(alignedStart); }
};
