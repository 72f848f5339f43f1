#pragma once
// Line kinds, badge styles and the one ordering of line names used everywhere.

#include <QColor>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app_export.h"

namespace LineKinds {
Q_NAMESPACE_EXPORT(KOLVANE_APP_EXPORT)
QML_NAMED_ELEMENT(LineKind)

// Declaration order is the persisted index; the value names are persisted too.
enum class LineKind : int { metro, tram, bus, night, wlb, sbahn, train, walk, other };
Q_ENUM_NS(LineKind)

// User label in the current language ("U-Bahn", "Bim", "Bus", ...).
KOLVANE_APP_EXPORT QString label(LineKind kind);
// Sort key: metro 0, S-Bahn 1, local railway 2, tram 3, bus 4, night 5, train 6, walk/other 9.
KOLVANE_APP_EXPORT int order(LineKind kind);
// Glyph of the Material Icons font; the three rail kinds share one.
KOLVANE_APP_EXPORT QString icon(LineKind kind);
// The persisted value name ("metro", "sbahn", ...).
KOLVANE_APP_EXPORT QString kindName(LineKind kind);
// The kind of a persisted value name; nothing for an unknown name.
KOLVANE_APP_EXPORT std::optional<LineKind> kindFromName(const QString& name);
}  // namespace LineKinds

using LineKind = LineKinds::LineKind;

// How a line's badge is drawn. Colours are opaque ARGB.
class KOLVANE_APP_EXPORT LineStyle {
    Q_GADGET
    QML_VALUE_TYPE(lineStyle)
    Q_PROPERTY(LineKinds::LineKind kind READ kind CONSTANT)
    Q_PROPERTY(QColor background READ backgroundColor CONSTANT)
    Q_PROPERTY(QColor foreground READ foregroundColor CONSTANT)
public:
    LineStyle() = default;
    LineStyle(LineKind kind, QRgb background, QRgb foreground)
        : m_kind(kind), m_background(background), m_foreground(foreground) {}

    LineKind kind() const { return m_kind; }
    QRgb background() const { return m_background; }
    QRgb foreground() const { return m_foreground; }
    QColor backgroundColor() const { return QColor::fromRgba(m_background); }
    QColor foregroundColor() const { return QColor::fromRgba(m_foreground); }

    friend bool operator==(const LineStyle&, const LineStyle&) = default;

private:
    LineKind m_kind = LineKind::other;
    QRgb m_background = 0xFF6B7280;
    QRgb m_foreground = 0xFFFFFFFF;
};

// The process-wide line registry and the rules around line names. Static only.
class KOLVANE_APP_EXPORT Lines {
public:
    Lines() = delete;

    // Adds or replaces the styles of a "lines" object (name -> [kind word, "RRGGBB", "RRGGBB"]).
    // A value that is not a list of at least three strings throws wrongShape();
    // the entries before it stay registered.
    static void registerStyles(const QJsonObject& lines);
    // The registered style of the name unchanged; else the fixed metro colours for U1-U6, else
    // the fallback colours of `kind` (or of the guessed kind).
    static LineStyle style(const QString& name, std::optional<LineKind> kind = std::nullopt);
    // The kind of a bare line name (registry, U1-U6, then case-sensitive name patterns).
    static LineKind guessKind(const QString& name);
    // The kind of a realtime "type" (absent counts as "").
    static LineKind kindFromRealtime(const std::optional<QString>& type, const QString& name);
    // The kind of a journey-planner means-of-transport class code.
    static LineKind kindFromEfa(std::optional<int> code, const QString& name);
    // Ordering of line names: kind order, then first digit run, then UTF-16 code units.
    // Negative, zero or positive.
    static int compare(const QString& a, const QString& b);
    static bool lessThan(const QString& a, const QString& b) { return compare(a, b) < 0; }
    // A stable sort in that order, guessing each name's kind once rather than at every comparison.
    static void sort(QStringList& names);

    // The fixed background of U1-U6, nothing for any other name.
    static std::optional<QRgb> metroColour(const QString& name);
    // The badge background of a kind when a line has no style of its own.
    static QRgb fallbackBackground(LineKind kind);

    // Tests only: empties the registry.
    static void clearForTesting();
};
