/*
 * Works out the measures and colours of a line badge, and the picture, label and emoji of a
 * vehicle marker. Calls from QML bring the kind as a plain int, which kindArg turns into an
 * optional LineKind before BadgeLook::of or the LineKinds look-ups get it. The only state held
 * here is the shared Badges object and the emoji list, both made on first use.
 */
#include "widgets/line_badges.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QQmlEngine>
#include <cmath>

qreal relativeLuminance(const QColor& color) {
    // Undoes the sRGB gamma so that the weights below act on linear light: 0.5 becomes about
    // 0.214.
    auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

BadgeLook BadgeLook::of(const QString& line, std::optional<LineKind> kind, qreal size, bool dark) {
    BadgeLook look;
    // A walk needs no line style, so it returns with the other measures at 0 and the colours
    // invalid.
    if (kind == LineKind::walk) {
        look.walk = true;
        look.iconSize = 0.9 * size;
        return look;
    }
    const LineStyle style = Lines::style(line, kind);
    look.metro = style.kind() == LineKind::metro;
    look.minWidth = (look.metro ? 1.25 : 1.4) * size;
    look.padding = 0.22 * size;
    look.radius = (look.metro ? 0.26 : 0.2) * size;
    look.background = style.backgroundColor();
    look.foreground = style.foregroundColor();
    // A background this dark would sink into a dark page: a grey of 32 (luminance about 0.014)
    // gets the outline, pure blue (0.0722) does not.
    look.outlined = dark && relativeLuminance(look.background) < 0.04;
    look.outline = QColor(255, 255, 255, qRound(0.28 * 255));
    look.fontSize = (line.size() <= 3 ? 0.56 : 0.48) * size;
    return look;
}

QString VehicleMarker::assetOf(const QString& emoji) {
    QStringList parts;
    for (const char32_t cp : emoji.toUcs4()) {
        if (cp == 0xFE0F) continue;
        parts << QString::number(uint(cp), 16);
    }
    return QStringLiteral("assets/emoji/") + parts.join(QLatin1Char('_')) + QStringLiteral(".png");
}

QString VehicleMarker::label(LineKind kind, const QString& emoji) {
    const QString name = LineKinds::label(kind);
    return emoji.isEmpty() ? name : name + QLatin1Char(' ') + emoji;
}

const QStringList& VehicleMarker::emojiSet() {
    static const QStringList set = QString::fromUtf8(
        "🐎 🐘 🦓 🦒 🐫 🐑 🐄 🐻 🦁 🦖 🐢 🦆 🐝 ☀️ ⭐ 🌙 🍄 🌷 👑 🐟 🍎 ☕ 🍺 ⚽ 💙 ❤️ 💚 🖤 💛 🧡 💜")
                                        .split(QLatin1Char(' '));
    return set;
}

int VehicleMarker::emojiIndex(qint64 alignedStart) {
    const qint64 n = emojiSet().size();
    // % keeps the sign of the dividend: with 31 entries, -1 gives -1, and adding n makes it 30.
    return int(((alignedStart % n) + n) % n);
}

Badges::Badges(QObject* parent) : QObject(parent) {}

QString Badges::pictureOf(const QString& emoji) {
    if (emoji.isEmpty()) return {};
    const QString asset = VehicleMarker::assetOf(emoji);
    return QFile::exists(QStringLiteral(":/") + asset) ? QStringLiteral("qrc:/") + asset : QString();
}

Badges* Badges::instance() {
    static Badges* badges = new Badges(QCoreApplication::instance());
    return badges;
}

Badges* Badges::create(QQmlEngine*, QJSEngine*) {
    Badges* badges = instance();
    QJSEngine::setObjectOwnership(badges, QJSEngine::CppOwnership);
    return badges;
}

namespace {
std::optional<LineKind> kindArg(int kind) {
    // The upper bound relies on `other` having the highest value in LineKind.
    if (kind < 0 || kind > int(LineKind::other)) return std::nullopt;
    return LineKind(kind);
}
}  // namespace

BadgeLook Badges::look(const QString& line, int kind, qreal size, bool dark) {
    return BadgeLook::of(line, kindArg(kind), size, dark);
}

// more() clamps max the same way, so the two add up: 5 names with max 3 give 3 and 2, with max -1
// none and 5.
QStringList Badges::shown(const QStringList& lines, int max) {
    return lines.mid(0, qMax(0, max));
}

int Badges::more(const QStringList& lines, int max) {
    return qMax(0, int(lines.size()) - qMax(0, max));
}

QString Badges::markerLabel(int kind, const QString& emoji) {
    return VehicleMarker::label(kindArg(kind).value_or(LineKind::other), emoji);
}

QString Badges::kindIcon(int kind) {
    return LineKinds::icon(kindArg(kind).value_or(LineKind::other));
}
