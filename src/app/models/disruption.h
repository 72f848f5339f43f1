#pragma once
// One operator notice: a disruption, a lift outage, planned lift work or a news item.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app_export.h"

namespace DisruptionKinds {
Q_NAMESPACE_EXPORT(KOLVANE_APP_EXPORT)
QML_NAMED_ELEMENT(DisruptionKind)

// Screens group and colour notices in this order.
enum class DisruptionKind : int { major, minor, elevator, elevatorPlanned, news };
Q_ENUM_NS(DisruptionKind)

// Glyph of the Material Icons font; `elevator` is the lift glyph.
KOLVANE_APP_EXPORT QString icon(DisruptionKind kind);
}  // namespace DisruptionKinds

using DisruptionKind = DisruptionKinds::DisruptionKind;

struct KOLVANE_APP_EXPORT Disruption {
    Q_GADGET
    QML_VALUE_TYPE(disruption)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(DisruptionKinds::DisruptionKind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(QStringList lines MEMBER lines CONSTANT)
    Q_PROPERTY(QDateTime start MEMBER start CONSTANT)
    Q_PROPERTY(QDateTime end MEMBER end CONSTANT)
    Q_PROPERTY(QString station READ stationText CONSTANT)
    Q_PROPERTY(QString status READ statusText CONSTANT)
    Q_PROPERTY(int urgency READ urgency CONSTANT)
public:
    QString name;  // identity: the source's "name", else its title
    DisruptionKind kind = DisruptionKind::minor;
    QString title;
    QString description;
    QStringList lines;  // duplicates removed, first occurrence kept
    QList<int> stops;   // platform stop numbers of the realtime interface
    QDateTime start;    // invalid when unknown
    QDateTime end;      // invalid when unknown
    std::optional<QString> station;
    std::optional<QString> status;

    // Readers of the realtime interface's two notice shapes. A member of the wrong JSON type
    // throws wrongShape() (the list it belongs to fails).
    static Disruption fromTrafficInfo(const QJsonObject& json);
    static Disruption fromNews(const QJsonObject& json);

    bool affectsAny(const QSet<QString>& lineNames) const;
    bool affectsAny(const QStringList& lineNames) const;
    // Started (or no start) and not ended (or no end), by timeSource()'s now.
    bool isActive() const;
    bool isActiveAt(const QDateTime& now) const;
    // 0 incident, 1 other, 2 planned works, from words in the title, then the description.
    int urgency() const;

    // Lower urgency first, then notices about `mine`, then the later start (none = epoch).
    static int compare(const Disruption& a, const Disruption& b, const QSet<QString>& mine = {});

    QString stationText() const { return station.value_or(QString()); }
    QString statusText() const { return status.value_or(QString()); }
    // Lists of notices that did not change compare equal, so views keep their cards (and a
    // card the user opened) over a reload.
    friend bool operator==(const Disruption&, const Disruption&) = default;
};
