// Draws assets/emoji/*.png from the Noto Color Emoji font (Debian fonts-noto-color-emoji)
// and assets/icon/logo.png. The emoji list must match the vehicle emoji set of the app;
// file names follow VehicleMarker::assetOf.
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr int kEmojiSize = 72;
constexpr auto kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr auto kEmoji = "🐎 🐘 🦓 🦒 🐫 🐑 🐄 🐻 🦁 🦖 🐢 🦆 🐝 ☀️ ⭐ 🌙 🍄 🌷 👑 🐟 🍎 ☕ 🍺 ⚽ 💙 ❤️ 💚 🖤 💛 🧡 💜";

QString fileName(const QString& emoji) {
    QStringList parts;
    for (const char32_t cp : emoji.toUcs4())
        if (cp != 0xFE0F) parts << QString::number(uint(cp), 16);
    return parts.join(QLatin1Char('_')) + QStringLiteral(".png");
}

QImage renderEmoji(const QString& emoji, const QString& family) {
    QImage canvas(256, 256, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        QFont font(family);
        font.setPixelSize(109);  // the font's bitmap strike
        p.setFont(font);
        p.drawText(canvas.rect(), Qt::AlignCenter, emoji);
    }
    // Crop to the ink, centre it in a square and scale it down.
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(canvas.pixel(x, y)) > 8) ink |= QRect(x, y, 1, 1);
    if (ink.isEmpty()) return {};
    const int edge = qMax(ink.width(), ink.height());
    QImage square(edge, edge, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    {
        QPainter p(&square);
        p.drawImage(QPoint((edge - ink.width()) / 2, (edge - ink.height()) / 2), canvas.copy(ink));
    }
    return square.scaled(kEmojiSize, kEmojiSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Our mark: a rounded route line forming a "K" on the brand blue, with three stops.
QImage renderLogo() {
    constexpr int n = 512;
    const QColor brand = QColor::fromRgba(0xFF2256FD);
    QImage image(n, n, QImage::Format_ARGB32);
    image.fill(brand);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft lighter band for depth.
    QLinearGradient sheen(0, 0, n, n);
    sheen.setColorAt(0, QColor(255, 255, 255, 40));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), sheen);

    const qreal stroke = 58;
    QPen pen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const QPointF top(170, 120), bottom(170, 392), joint(170, 262);
    const QPointF upper(352, 120), lower(352, 392);
    p.drawLine(top, bottom);
    QPainterPath arms;
    arms.moveTo(upper);
    arms.lineTo(joint + QPointF(20, 0));
    arms.lineTo(lower);
    p.drawPath(arms);
    // Stops: white rings with a blue centre at the arms' ends.
    p.setPen(Qt::NoPen);
    for (const QPointF& stop : {upper, lower}) {
        p.setBrush(Qt::white);
        p.drawEllipse(stop, 46, 46);
        p.setBrush(brand);
        p.drawEllipse(stop, 20, 20);
    }
    p.setBrush(brand);
    p.drawEllipse(joint, 14, 14);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_assets <repository root>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kEmojiFont));
    if (id < 0) {
        std::fprintf(stderr, "cannot load %s (apt-get install fonts-noto-color-emoji)\n", kEmojiFont);
        return 1;
    }
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    root.mkpath(QStringLiteral("assets/emoji"));
    root.mkpath(QStringLiteral("assets/icon"));
    int failed = 0;
    for (const QString& emoji : QString::fromUtf8(kEmoji).split(QLatin1Char(' '))) {
        const QImage image = renderEmoji(emoji, family);
        const QString path = root.filePath(QStringLiteral("assets/emoji/") + fileName(emoji));
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(path));
            ++failed;
        }
    }
    if (!renderLogo().save(root.filePath(QStringLiteral("assets/icon/logo.png")))) ++failed;
    return failed == 0 ? 0 : 1;
}
