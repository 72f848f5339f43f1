/*
 * Derives two colour schemes from one seed colour, turns each into component colours, and serves
 * whichever pair fits the current brightness to QML. ColorScheme::build starts from the generated
 * scheme and overwrites some roles, and ComponentStyle::build reads the result, so schemes must be
 * finished before styles. Both pairs are made once in the Theme constructor; afterwards a switch
 * only changes which pair the getters return. That choice depends on the mode and on the last
 * desktop brightness read, which an event filter on the application keeps current. The rest
 * prepares fonts for the first frame, computes the readable column and maps icon names.
 */
#include "theme.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QResource>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>

#include "utils/tonal_palette.h"

namespace {

// Goes through fromRgba because the QColor constructor taking a QRgb drops the alpha byte, which
// translucent values such as 0x20FFFFFF need.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}
// Works on a copy, so the scheme colour passed in stays as it was; the old alpha is replaced, not
// multiplied.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Chromas of a neutral scheme: the hue of the seed, barely any colour.
constexpr double kPrimaryChroma = 12, kSecondaryChroma = 8, kTertiaryChroma = 16;
constexpr double kNeutralChroma = 2, kNeutralVariantChroma = 2;
// The error hue is fixed and does not follow the seed, so errors stay recognisable whatever the
// seed is.
constexpr double kErrorHue = 25, kErrorChroma = 84;
// Theme::brand() in the header repeats this value; change both together.
constexpr QRgb kSeed = 0xFF2256FD;

}  // namespace

// Only the hue of the seed is used here; its own chroma and lightness are dropped. Each lambda
// fixes hue and chroma and leaves the tone open, so a role is one tone for dark and one for light.
ColorScheme ColorScheme::generated(bool dark) {
    const double hue = toLch(argb(kSeed)).h;
    auto p = [&](double tone) { return tonalColor(hue, kPrimaryChroma, tone); };
    auto s = [&](double tone) { return tonalColor(hue, kSecondaryChroma, tone); };
    auto t = [&](double tone) { return tonalColor(hue, kTertiaryChroma, tone); };
    auto e = [&](double tone) { return tonalColor(kErrorHue, kErrorChroma, tone); };
    auto n = [&](double tone) { return tonalColor(hue, kNeutralChroma, tone); };
    auto nv = [&](double tone) { return tonalColor(hue, kNeutralVariantChroma, tone); };

    ColorScheme c;
    c.dark = dark;
    // Tones of the Material 3 baseline roles.
    const bool d = dark;
    // A role and its "on" partner keep their tones far apart so that text stays legible: light
    // primary is 40 under 100, dark primary is 80 under 20, a distance of 60 both ways. Keep that
    // gap when changing one of a pair.
    c.primary = p(d ? 80 : 40);
    c.onPrimary = p(d ? 20 : 100);
    c.primaryContainer = p(d ? 30 : 90);
    c.onPrimaryContainer = p(d ? 90 : 10);
    c.inversePrimary = p(d ? 40 : 80);
    c.secondary = s(d ? 80 : 40);
    c.onSecondary = s(d ? 20 : 100);
    c.secondaryContainer = s(d ? 30 : 90);
    c.onSecondaryContainer = s(d ? 90 : 10);
    c.tertiary = t(d ? 80 : 40);
    c.onTertiary = t(d ? 20 : 100);
    c.tertiaryContainer = t(d ? 30 : 90);
    c.onTertiaryContainer = t(d ? 90 : 10);
    c.error = e(d ? 80 : 40);
    c.onError = e(d ? 20 : 100);
    c.errorContainer = e(d ? 30 : 90);
    c.onErrorContainer = e(d ? 90 : 10);
    c.surface = n(d ? 6 : 98);
    c.onSurface = n(d ? 90 : 10);
    c.surfaceVariant = nv(d ? 30 : 90);
    c.onSurfaceVariant = nv(d ? 80 : 30);
    c.surfaceDim = n(d ? 6 : 87);
    c.surfaceBright = n(d ? 24 : 98);
    c.surfaceContainerLowest = n(d ? 4 : 100);
    c.surfaceContainerLow = n(d ? 10 : 96);
    c.surfaceContainer = n(d ? 12 : 94);
    c.surfaceContainerHigh = n(d ? 17 : 92);
    c.surfaceContainerHighest = n(d ? 22 : 90);
    c.inverseSurface = n(d ? 90 : 20);
    c.onInverseSurface = n(d ? 20 : 95);
    c.outline = nv(d ? 60 : 50);
    c.outlineVariant = nv(d ? 30 : 80);
    c.shadow = n(0);
    c.scrim = n(0);
    return c;
}

// Roles not assigned below, such as the secondary group, the containers of primary and error, and
// the inverse roles, keep their generated values. Primary is the exact seed in both brightnesses,
// not a tone of it.
ColorScheme ColorScheme::build(bool dark) {
    ColorScheme c = generated(dark);
    const QColor white = argb(0xFFFFFFFF);
    c.primary = argb(kSeed);
    c.onPrimary = white;
    c.tertiary = argb(0xFF0B8576);
    c.onTertiary = white;
    c.error = argb(0xFFC62828);
    if (dark) {
        c.surface = argb(0xFF101114);
        c.onSurface = argb(0xFFF2F3F5);
        c.onSurfaceVariant = argb(0xFFA2A6B2);
        // Dark containers grow lighter from lowest to highest, and the lowest lies below the page
        // itself: 0x0B0C0E against a surface of 0x101114.
        c.surfaceContainerLowest = argb(0xFF0B0C0E);
        c.surfaceContainerLow = argb(0xFF1A1B20);
        c.surfaceContainer = argb(0xFF1F2026);
        c.surfaceContainerHigh = argb(0xFF26282E);
        c.surfaceContainerHighest = argb(0xFF2E3037);
        // The dark outline stays the generator's.
        c.outlineVariant = argb(0xFF34363E);
    } else {
        c.surface = argb(0xFFF5F7FB);
        c.onSurface = argb(0xFF0E1430);
        c.onSurfaceVariant = argb(0xFF5B6478);
        // Light containers run the other way, from white down to 0xE9ECF3. White cards stand out
        // because the page, 0xF5F7FB, is slightly darker.
        c.surfaceContainerLowest = white;
        c.surfaceContainerLow = white;
        c.surfaceContainer = argb(0xFFF5F7FB);
        c.surfaceContainerHigh = argb(0xFFEFF1F6);
        c.surfaceContainerHighest = argb(0xFFE9ECF3);
        c.outline = argb(0xFFC5CBD8);
        c.outlineVariant = argb(0xFFE7EAF2);
    }
    return c;
}

// Fills in what depends on brightness; sizes, weights, radii and paddings keep their member
// initialisers. The scheme's own dark flag picks the branch, so it has to match the colours passed
// with it.
ComponentStyle ComponentStyle::build(const ColorScheme& c) {
    const bool d = c.dark;
    const QColor white = argb(0xFFFFFFFF);
    const QColor brand = argb(kSeed);
    const QColor ink = argb(0xFF0E1430);
    const QColor lightRim = argb(0xFFE2E6EF);
    const QColor tint = argb(0xFFEAF0FF);

    ComponentStyle s;
    s.appBarBackground = c.surface;
    s.appBarForeground = c.onSurface;
    // The leading byte is the opacity: 0x20 is 32/255, about 13 % white on dark, and 0x10 is
    // 16/255, about 6 % black on light.
    s.rippleColor = d ? argb(0x20FFFFFF) : argb(0x10000000);

    s.cardBackground = c.surfaceContainerLow;
    s.cardBorder = d ? withAlpha(c.outlineVariant, 0.6) : c.outlineVariant;

    s.navBarBackground = d ? c.surfaceContainerLow : white;
    // On dark the brand colour is translucent and blends with the bar behind it; on light a solid
    // pale tint does the same job.
    s.navIndicator = d ? withAlpha(brand, 0.22) : tint;
    s.navSelected = brand;
    s.navUnselected = c.onSurfaceVariant;

    s.chipBackground = d ? c.surfaceContainerHigh : white;
    s.chipLabel = c.onSurface;
    s.chipSelected = d ? withAlpha(brand, 0.25) : tint;
    s.chipBorder = d ? c.outlineVariant : lightRim;

    s.inputFill = d ? c.surfaceContainerHigh : white;
    s.inputBorder = c.outlineVariant;
    s.inputFocusBorder = brand;

    s.segmentSelectedBackground = withAlpha(brand, d ? 0.25 : 0.1);
    s.segmentBackground = d ? c.surfaceContainerLow : white;
    s.segmentSelectedForeground = brand;
    s.segmentForeground = c.onSurface;
    s.segmentBorder = c.outlineVariant;

    s.outlinedButtonBorder = d ? c.outlineVariant : lightRim;
    s.outlinedButtonForeground = c.onSurface;
    s.outlinedButtonBackground = d ? QColor(Qt::transparent) : white;

    s.tabIndicator = brand;
    s.tabSelectedLabel = brand;
    s.tabUnselectedLabel = c.onSurfaceVariant;
    s.tabDivider = c.outlineVariant;

    s.sheetBackground = d ? c.surfaceContainerLow : white;
    s.dialogBackground = d ? c.surfaceContainerLow : white;
    s.divider = c.outlineVariant;

    s.bannerTintAlpha = d ? 0.18 : 0.1;
    s.pillTrack = d ? c.surfaceContainerHigh : c.surfaceContainerHighest;
    s.pillSelected = d ? c.surfaceContainerHighest : white;
    s.pillShadow = !d;
    s.pillShadowColor = withAlpha(ink, 0.12);
    // The selected filter swaps its colours with the brightness: white text on ink in light, ink
    // text on white in dark.
    s.filterSelectedBackground = d ? white : ink;
    s.filterSelectedText = d ? ink : white;
    s.filterBackground = d ? c.surfaceContainerHigh : white;
    s.filterText = c.onSurface;
    s.filterBorder = d ? c.outlineVariant : lightRim;
    s.dashedAccent = d ? c.primary : argb(0xFF1A44CC);
    s.dashedBorder = c.outline;
    s.circleSurface = d ? c.surfaceContainerHigh : white;
    s.circleBorder = d ? c.outlineVariant : lightRim;
    // Floating messages stand out from the page: the inverse surface of the scheme.
    s.snackBackground = c.inverseSurface;
    // Background, text and action belong together. In light their tones are 20, 95 and 80, in dark
    // 90, 20 and 40, so replacing just one can cost the contrast.
    s.snackText = c.onInverseSurface;
    s.snackAction = c.inversePrimary;
    return s;
}

// Members are initialised in the order the class declares them, whatever the order here. The
// schemes must stay declared before the styles, which read them.
Theme::Theme(QObject* parent)
    : QObject(parent),
      m_lightScheme(ColorScheme::build(false)),
      m_darkScheme(ColorScheme::build(true)),
      m_lightStyle(ComponentStyle::build(m_lightScheme)),
      m_darkStyle(ComponentStyle::build(m_darkScheme)) {
    readSystemScheme();
    // Without an application object there is no filter, and later palette changes go unnoticed.
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

Theme::~Theme() = default;

// The parent is taken at the first call, so the application object should exist by then; it then
// owns the theme.
Theme* Theme::instance() {
    static Theme* theme = new Theme(QCoreApplication::instance());
    return theme;
}

// The engine would otherwise take ownership of the singleton and delete it with itself, while C++
// callers of instance() still hold the same object.
Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

// Unknown names become "system" before the comparison, so setting one while already on "system"
// emits nothing. Colours are announced only if the brightness flips: going from "system" on a dark
// desktop to "dark" emits modeChanged alone.
void Theme::setMode(const QString& mode) {
    const QString next = (mode == QLatin1String("light") || mode == QLatin1String("dark"))
                             ? mode
                             : QStringLiteral("system");
    if (next == m_mode) return;
    // Must be read before m_mode changes, since dark() depends on it.
    const bool wasDark = dark();
    m_mode = next;
    emit modeChanged();
    if (dark() != wasDark) emit changed();
}

bool Theme::dark() const {
    if (m_mode == QLatin1String("dark")) return true;
    if (m_mode == QLatin1String("light")) return false;
    return m_systemDark;
}

// Lightness runs from 0 to 255: a window of #303030 gives 48 and counts as dark, #F0F0F0 gives 240
// and counts as light, and exactly 128 is light.
bool Theme::paletteIsDark(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    return window.lightness() < 128;
}

// A missing application or one without a GUI has no palette to ask and counts as light.
void Theme::readSystemScheme() {
    // Qt 6.4 has no colour-scheme hint; the desktop's palette is the best it can tell.
    const bool next = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                          ? paletteIsDark(QGuiApplication::palette())
                          : false;
    if (next == m_systemDark) return;
    m_systemDark = next;
    // Sent even when a fixed mode keeps the colours as they are, because systemDark notifies
    // through the same signal.
    emit changed();
}

// Only observes: the event goes on to the base class and is not consumed here.
bool Theme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) readSystemScheme();
    return QObject::eventFilter(watched, event);
}

namespace {
// The style's own test: its fonts are Roboto where Roboto is installed, else the desktop's.
bool robotoInstalled() {
    // Asked once; a Roboto that becomes available after the first call is not noticed for the rest
    // of the process.
    static const bool installed = QFontDatabase::hasFamily(QStringLiteral("Roboto"));
    return installed;
}
}  // namespace

QFont Theme::styleFont() {
    QFont font;
    if (robotoInstalled()) font.setFamilies({QStringLiteral("Roboto")});
    font.setPixelSize(14);
    return font;
}

void Theme::useTextFamilyByDefault() {
    if (!robotoInstalled()) return;  // the style then takes the desktop's font too
    // Starts from the current default so that its size and weight survive and only the family
    // changes.
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Roboto")});
    QGuiApplication::setFont(font);
}

// One way and once: later calls emit nothing. The signal makes bindings to frameFont read again
// and get undefined.
void Theme::markStyleLoaded() {
    if (m_styleLoaded) return;
    m_styleLoaded = true;
    emit styleLoadedChanged();
}

QString Theme::iconFamily() {
    static const QString family = [] {
        // Straight from the resource: loading it by file name reads the font into memory twice
        // (once for the database, once more for the font engine).
        const QResource resource(QStringLiteral(":/assets/fonts/MaterialIcons-Regular.ttf"));
        // An uncompressed resource is wrapped without copying, so it must stay registered as long
        // as the font is in use; a compressed one is unpacked into a buffer of its own.
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
                                    ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                                              qsizetype(resource.size()))
                                    : resource.uncompressedData();
        const int id = QFontDatabase::addApplicationFontFromData(data);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        // If the font cannot be registered, the usual family name is returned, which still works
        // where the desktop has that font installed.
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.constFirst();
    }();
    return family;
}

QList<Theme::FontUse> Theme::firstFrameFonts() {
    // The route tab over the navigation bar: app bar title, the place fields, the time row,
    // the quick picks, the empty note and the tab labels; the icons of the same.
    const ComponentStyle c;
    using F = FontUse;
    // A default-built style is enough because only metrics with initialisers are read, for example
    // 21 px at weight 800 for the app bar title. The literal sizes are tied to nothing, so they
    // have to be kept in step with the pages by hand.
    return {
        {F::Text, c.appBarTitleSize, c.appBarTitleWeight},
        {F::Text, 11, 700},
        {F::Text, 16, 500},
        {F::Text, c.titleMediumSize, c.titleMediumWeight},
        {F::Text, 12, 400},
        {F::Text, 15, 700},
        {F::Text, 14, 600},
        {F::Text, c.bodySize, 400},
        {F::Text, c.navLabelSize, c.navLabelWeight},
        {F::Text, c.navLabelSize, c.navLabelWeightSelected},
        {F::Icon, 18},
        {F::Icon, 20},
        {F::Icon, 21},
        {F::Icon, 24},
        {F::Icon, 36},
        // Labels that complete inside a loader are laid out once with it before their style's
        // font reaches them.
        {F::ApplicationDefault},
    };
}

// Measuring a text forces Qt to load the font engine and shape the sample; the width itself is
// thrown away. The icon sample is an icon name because the icon font turns names into glyphs
// through ligatures, and shaping one loads those tables.
void Theme::warmFont(const FontUse& use) {
    if (use.face == FontUse::Text && !robotoInstalled()) return;  // the style then takes the desktop's font
    QFont font;  // the application's default
    if (use.face != FontUse::ApplicationDefault) {
        font = QFont(use.face == FontUse::Icon ? iconFamily() : QStringLiteral("Roboto"));
        font.setPixelSize(use.pixelSize);
        font.setWeight(QFont::Weight(use.weight));
    }
    (void)QFontMetricsF(font).horizontalAdvance(use.face == FontUse::Icon ? QStringLiteral("search")
                                                                          : QStringLiteral("Abfahrt 12"));
}

qreal Theme::columnWidth(qreal span) {
    // Before a layout has a size its width may be undefined (NaN) or negative.
    if (!(span > 0)) return 0;
    // A span of 900 gives 640, a span of 500 stays 500.
    return std::min<qreal>(span, readableWidth());
}

// A span of 901 leaves 261 beside the column, half is 130.5, and the inset becomes 130. An
// undefined span gives width 0 and so inset 0, which keeps NaN out of the layout.
qreal Theme::columnInset(qreal span) {
    const qreal width = columnWidth(span);
    return width > 0 ? std::floor((span - width) / 2) : 0;
}

// Trimming comes first, since trailing blanks would hide the suffix.
QString Theme::iconGlyph(const QString& name) {
    QString glyph = name.trimmed();
    for (const auto suffix : {QLatin1String("_rounded"), QLatin1String("_outlined"), QLatin1String("_sharp")}) {
        if (glyph.endsWith(suffix)) {
            glyph.chop(suffix.size());
            // At most one suffix goes: "x_outlined_rounded" becomes "x_outlined", and without the
            // break the next pass would cut it to "x".
            break;
        }
    }
    return glyph;
}
