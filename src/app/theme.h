#pragma once
// The application's look in light and dark: colour roles that Qt's Material 2 style lacks,
// the fixed colours of shared components and the metrics of the component themes.
// QML reads it as the singleton `Theme` (Theme.scheme.primary, Theme.components.cardRadius).

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app_export.h"

class QQmlEngine;
class QJSEngine;

// Colour roles of one brightness. Listed roles are the brand's; the rest come from a
// neutral tonal scheme derived from the brand colour.
struct KOLVANE_APP_EXPORT ColorScheme {
    Q_GADGET
    QML_VALUE_TYPE(colorScheme)
    Q_PROPERTY(bool dark MEMBER dark)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor primaryContainer MEMBER primaryContainer)
    Q_PROPERTY(QColor onPrimaryContainer MEMBER onPrimaryContainer)
    Q_PROPERTY(QColor inversePrimary MEMBER inversePrimary)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary)
    Q_PROPERTY(QColor secondaryContainer MEMBER secondaryContainer)
    Q_PROPERTY(QColor onSecondaryContainer MEMBER onSecondaryContainer)
    Q_PROPERTY(QColor tertiary MEMBER tertiary)
    Q_PROPERTY(QColor onTertiary MEMBER onTertiary)
    Q_PROPERTY(QColor tertiaryContainer MEMBER tertiaryContainer)
    Q_PROPERTY(QColor onTertiaryContainer MEMBER onTertiaryContainer)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor onError MEMBER onError)
    Q_PROPERTY(QColor errorContainer MEMBER errorContainer)
    Q_PROPERTY(QColor onErrorContainer MEMBER onErrorContainer)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor onSurface MEMBER onSurface)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant)
    Q_PROPERTY(QColor surfaceVariant MEMBER surfaceVariant)
    Q_PROPERTY(QColor surfaceDim MEMBER surfaceDim)
    Q_PROPERTY(QColor surfaceBright MEMBER surfaceBright)
    Q_PROPERTY(QColor surfaceContainerLowest MEMBER surfaceContainerLowest)
    Q_PROPERTY(QColor surfaceContainerLow MEMBER surfaceContainerLow)
    Q_PROPERTY(QColor surfaceContainer MEMBER surfaceContainer)
    Q_PROPERTY(QColor surfaceContainerHigh MEMBER surfaceContainerHigh)
    Q_PROPERTY(QColor surfaceContainerHighest MEMBER surfaceContainerHighest)
    Q_PROPERTY(QColor inverseSurface MEMBER inverseSurface)
    Q_PROPERTY(QColor onInverseSurface MEMBER onInverseSurface)
    Q_PROPERTY(QColor outline MEMBER outline)
    Q_PROPERTY(QColor outlineVariant MEMBER outlineVariant)
    Q_PROPERTY(QColor shadow MEMBER shadow)
    Q_PROPERTY(QColor scrim MEMBER scrim)
public:
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant, surfaceVariant, surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor inverseSurface, onInverseSurface;
    QColor outline, outlineVariant, shadow, scrim;

    // Only the generator's scheme, before the brand's roles replace some of it.
    static ColorScheme generated(bool dark);
    // The application's scheme: the generated one with the brand's roles put in.
    static ColorScheme build(bool dark);
};

// Component themes and the fixed colours of shared components, for one brightness.
struct KOLVANE_APP_EXPORT ComponentStyle {
    Q_GADGET
    QML_VALUE_TYPE(componentStyle)
    // Text styles (pixel sizes, weights 100..1000, letter spacing in px).
    Q_PROPERTY(int headlineSmallSize MEMBER headlineSmallSize)
    Q_PROPERTY(int headlineSmallWeight MEMBER headlineSmallWeight)
    Q_PROPERTY(qreal headlineSmallSpacing MEMBER headlineSmallSpacing)
    Q_PROPERTY(int titleLargeSize MEMBER titleLargeSize)
    Q_PROPERTY(int titleLargeWeight MEMBER titleLargeWeight)
    Q_PROPERTY(qreal titleLargeSpacing MEMBER titleLargeSpacing)
    Q_PROPERTY(int titleMediumSize MEMBER titleMediumSize)
    Q_PROPERTY(int titleMediumWeight MEMBER titleMediumWeight)
    Q_PROPERTY(int labelLargeSize MEMBER labelLargeSize)
    Q_PROPERTY(int labelMediumSize MEMBER labelMediumSize)
    Q_PROPERTY(int bodySize MEMBER bodySize)
    // App bars.
    Q_PROPERTY(QColor appBarBackground MEMBER appBarBackground)
    Q_PROPERTY(QColor appBarForeground MEMBER appBarForeground)
    Q_PROPERTY(QColor rippleColor MEMBER rippleColor)
    Q_PROPERTY(int appBarTitleSize MEMBER appBarTitleSize)
    Q_PROPERTY(int appBarTitleWeight MEMBER appBarTitleWeight)
    Q_PROPERTY(qreal appBarTitleSpacing MEMBER appBarTitleSpacing)
    // Cards.
    Q_PROPERTY(QColor cardBackground MEMBER cardBackground)
    Q_PROPERTY(QColor cardBorder MEMBER cardBorder)
    Q_PROPERTY(int cardRadius MEMBER cardRadius)
    // Navigation bar.
    Q_PROPERTY(int navBarHeight MEMBER navBarHeight)
    Q_PROPERTY(QColor navBarBackground MEMBER navBarBackground)
    Q_PROPERTY(QColor navIndicator MEMBER navIndicator)
    Q_PROPERTY(int navLabelSize MEMBER navLabelSize)
    Q_PROPERTY(int navLabelWeightSelected MEMBER navLabelWeightSelected)
    Q_PROPERTY(int navLabelWeight MEMBER navLabelWeight)
    Q_PROPERTY(QColor navSelected MEMBER navSelected)
    Q_PROPERTY(QColor navUnselected MEMBER navUnselected)
    // Chips.
    Q_PROPERTY(QColor chipBackground MEMBER chipBackground)
    Q_PROPERTY(QColor chipLabel MEMBER chipLabel)
    Q_PROPERTY(int chipLabelWeight MEMBER chipLabelWeight)
    Q_PROPERTY(QColor chipSelected MEMBER chipSelected)
    Q_PROPERTY(QColor chipBorder MEMBER chipBorder)
    Q_PROPERTY(int chipRadius MEMBER chipRadius)
    // Input fields.
    Q_PROPERTY(QColor inputFill MEMBER inputFill)
    Q_PROPERTY(QColor inputBorder MEMBER inputBorder)
    Q_PROPERTY(QColor inputFocusBorder MEMBER inputFocusBorder)
    Q_PROPERTY(qreal inputFocusBorderWidth MEMBER inputFocusBorderWidth)
    Q_PROPERTY(int inputRadius MEMBER inputRadius)
    Q_PROPERTY(int inputPaddingH MEMBER inputPaddingH)
    Q_PROPERTY(int inputPaddingV MEMBER inputPaddingV)
    // Segmented buttons.
    Q_PROPERTY(QColor segmentSelectedBackground MEMBER segmentSelectedBackground)
    Q_PROPERTY(QColor segmentBackground MEMBER segmentBackground)
    Q_PROPERTY(QColor segmentSelectedForeground MEMBER segmentSelectedForeground)
    Q_PROPERTY(QColor segmentForeground MEMBER segmentForeground)
    Q_PROPERTY(QColor segmentBorder MEMBER segmentBorder)
    Q_PROPERTY(int segmentRadius MEMBER segmentRadius)
    // Filled and outlined buttons.
    Q_PROPERTY(int buttonRadius MEMBER buttonRadius)
    Q_PROPERTY(int filledButtonPaddingH MEMBER filledButtonPaddingH)
    Q_PROPERTY(int filledButtonPaddingV MEMBER filledButtonPaddingV)
    Q_PROPERTY(int filledButtonLabelSize MEMBER filledButtonLabelSize)
    Q_PROPERTY(int filledButtonLabelWeight MEMBER filledButtonLabelWeight)
    Q_PROPERTY(QColor outlinedButtonBorder MEMBER outlinedButtonBorder)
    Q_PROPERTY(QColor outlinedButtonForeground MEMBER outlinedButtonForeground)
    Q_PROPERTY(QColor outlinedButtonBackground MEMBER outlinedButtonBackground)
    Q_PROPERTY(int outlinedButtonPaddingH MEMBER outlinedButtonPaddingH)
    Q_PROPERTY(int outlinedButtonPaddingV MEMBER outlinedButtonPaddingV)
    Q_PROPERTY(int outlinedButtonLabelSize MEMBER outlinedButtonLabelSize)
    Q_PROPERTY(int outlinedButtonLabelWeight MEMBER outlinedButtonLabelWeight)
    // Tab bars.
    Q_PROPERTY(QColor tabIndicator MEMBER tabIndicator)
    Q_PROPERTY(QColor tabSelectedLabel MEMBER tabSelectedLabel)
    Q_PROPERTY(QColor tabUnselectedLabel MEMBER tabUnselectedLabel)
    Q_PROPERTY(int tabLabelWeight MEMBER tabLabelWeight)
    Q_PROPERTY(QColor tabDivider MEMBER tabDivider)
    // Sheets, dialogs, dividers.
    Q_PROPERTY(QColor sheetBackground MEMBER sheetBackground)
    Q_PROPERTY(QColor dialogBackground MEMBER dialogBackground)
    Q_PROPERTY(QColor divider MEMBER divider)
    // Shared components.
    Q_PROPERTY(qreal bannerTintAlpha MEMBER bannerTintAlpha)
    Q_PROPERTY(QColor pillTrack MEMBER pillTrack)
    Q_PROPERTY(QColor pillSelected MEMBER pillSelected)
    Q_PROPERTY(bool pillShadow MEMBER pillShadow)
    Q_PROPERTY(QColor pillShadowColor MEMBER pillShadowColor)
    Q_PROPERTY(QColor filterSelectedBackground MEMBER filterSelectedBackground)
    Q_PROPERTY(QColor filterSelectedText MEMBER filterSelectedText)
    Q_PROPERTY(QColor filterBackground MEMBER filterBackground)
    Q_PROPERTY(QColor filterText MEMBER filterText)
    Q_PROPERTY(QColor filterBorder MEMBER filterBorder)
    Q_PROPERTY(QColor dashedAccent MEMBER dashedAccent)
    Q_PROPERTY(QColor dashedBorder MEMBER dashedBorder)
    Q_PROPERTY(QColor circleSurface MEMBER circleSurface)
    Q_PROPERTY(QColor circleBorder MEMBER circleBorder)
    Q_PROPERTY(QColor snackBackground MEMBER snackBackground)
    Q_PROPERTY(QColor snackText MEMBER snackText)
    Q_PROPERTY(QColor snackAction MEMBER snackAction)
public:
    int headlineSmallSize = 24, headlineSmallWeight = 800;
    qreal headlineSmallSpacing = -0.5;
    int titleLargeSize = 22, titleLargeWeight = 800;
    qreal titleLargeSpacing = -0.3;
    int titleMediumSize = 16, titleMediumWeight = 700;
    int labelLargeSize = 14, labelMediumSize = 12, bodySize = 14;

    QColor appBarBackground, appBarForeground;
    // The style's press ripple on this brightness.
    QColor rippleColor;
    int appBarTitleSize = 21, appBarTitleWeight = 800;
    qreal appBarTitleSpacing = -0.3;

    QColor cardBackground, cardBorder;
    int cardRadius = 20;

    int navBarHeight = 68;
    QColor navBarBackground, navIndicator;
    int navLabelSize = 12, navLabelWeightSelected = 800, navLabelWeight = 600;
    QColor navSelected, navUnselected;

    QColor chipBackground, chipLabel;
    int chipLabelWeight = 600;
    QColor chipSelected, chipBorder;
    int chipRadius = 12;

    QColor inputFill, inputBorder, inputFocusBorder;
    qreal inputFocusBorderWidth = 1.5;
    int inputRadius = 14, inputPaddingH = 16, inputPaddingV = 12;

    QColor segmentSelectedBackground, segmentBackground, segmentSelectedForeground,
        segmentForeground, segmentBorder;
    int segmentRadius = 12;

    int buttonRadius = 14;
    int filledButtonPaddingH = 20, filledButtonPaddingV = 14;
    int filledButtonLabelSize = 15, filledButtonLabelWeight = 800;
    QColor outlinedButtonBorder, outlinedButtonForeground, outlinedButtonBackground;
    int outlinedButtonPaddingH = 18, outlinedButtonPaddingV = 14;
    int outlinedButtonLabelSize = 15, outlinedButtonLabelWeight = 700;

    QColor tabIndicator, tabSelectedLabel, tabUnselectedLabel;
    int tabLabelWeight = 700;
    QColor tabDivider;

    QColor sheetBackground, dialogBackground, divider;

    qreal bannerTintAlpha = 0.1;
    QColor pillTrack, pillSelected;
    bool pillShadow = false;
    QColor pillShadowColor;
    QColor filterSelectedBackground, filterSelectedText, filterBackground, filterText, filterBorder;
    QColor dashedAccent, dashedBorder;
    QColor circleSurface, circleBorder;
    QColor snackBackground, snackText, snackAction;

    static ComponentStyle build(const ColorScheme& scheme);
};

class KOLVANE_APP_EXPORT Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "system", "light" or "dark"; anything else counts as "system".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool systemDark READ systemDark NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(ColorScheme scheme READ scheme NOTIFY changed)
    Q_PROPERTY(ComponentStyle components READ components NOTIFY changed)
    // Fixed colours shared by every theme.
    Q_PROPERTY(QColor brand READ brand CONSTANT)
    Q_PROPERTY(QColor soon READ soon CONSTANT)
    Q_PROPERTY(QColor late READ late CONSTANT)
    Q_PROPERTY(QColor badge READ badge CONSTANT)
    Q_PROPERTY(int animationMs READ animationMs CONSTANT)
    Q_PROPERTY(int livePeriodMs READ livePeriodMs CONSTANT)
    // The widest that lists, cards, forms and bars' contents grow: a wider window centres
    // them in a column this wide and lets only page backgrounds and maps span it.
    Q_PROPERTY(int readableWidth READ readableWidth CONSTANT)
    // The icon font: Material icon names ("cloud_off_rounded") become its glyphs.
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    // The style's body font (Roboto at 14 px where it is installed) until the style's module
    // has loaded, undefined from then on: the first frame is built without the style, and a
    // control whose font is bound to this takes the style's own fonts once it is there.
    Q_PROPERTY(QVariant frameFont READ frameFont NOTIFY styleLoadedChanged)
    // The style's text family: Roboto where it is installed, else the desktop's. For labels
    // that are laid out before any control hands them a font.
    Q_PROPERTY(QString textFamily READ textFamily CONSTANT)
public:
    // No default constructor: Qt 6.4 would use it for QML instead of create().
    explicit Theme(QObject* parent);
    ~Theme() override;

    // The process-wide instance that QML sees.
    static Theme* instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

    QString mode() const { return m_mode; }
    void setMode(const QString& mode);
    bool systemDark() const { return m_systemDark; }
    bool dark() const;
    ColorScheme scheme() const { return dark() ? m_darkScheme : m_lightScheme; }
    ComponentStyle components() const { return dark() ? m_darkStyle : m_lightStyle; }

    static QColor brand() { return QColor::fromRgba(0xFF2256FD); }
    static QColor soon() { return QColor::fromRgba(0xFF0B7F52); }
    static QColor late() { return QColor::fromRgba(0xFFB45309); }
    static QColor badge() { return QColor::fromRgba(0xFFC62828); }
    static int animationMs() { return 200; }
    static int livePeriodMs() { return 1600; }
    static int readableWidth() { return 640; }
    // The readable column within `span` pixels (a page's, a list's, a bar's width): its width,
    // and its left edge, on a whole pixel so that text in a centred column stays sharp.
    Q_INVOKABLE static qreal columnWidth(qreal span);
    Q_INVOKABLE static qreal columnInset(qreal span);

    static QString iconFamily();
    static QFont styleFont();
    static QString textFamily() { return styleFont().family(); }
    // Makes the style's family the application's default font, so that a text that names no
    // font of its own (a Qt Quick Text, a control's own text item) is drawn in it too and not
    // in the desktop's face. Before the first text is built; it reads the font database, so
    // only once that has loaded.
    static void useTextFamilyByDefault();
    QVariant frameFont() const { return m_styleLoaded ? QVariant() : QVariant(styleFont()); }
    bool styleLoaded() const { return m_styleLoaded; }
    // Said once the style's module has loaded; it stays for the process.
    Q_INVOKABLE void markStyleLoaded();
    // A font that the first frame lays out with: a text font (Roboto, the Material style's
    // family, at a pixel size and weight), an icon size, or the application's default font
    // (which a label has until it takes its style's font).
    struct FontUse {
        enum Face { Text, Icon, ApplicationDefault };
        Face face = Text;
        int pixelSize = 14;
        int weight = 400;
    };
    static QList<FontUse> firstFrameFonts();
    // Loads the font engine of `use` into this thread's font cache, with a shaped sample so
    // that its shaping tables load too: each engine asks the font configuration for its hints,
    // which takes a good part of a millisecond.
    static void warmFont(const FontUse& use);
    // The font's glyph name for a Material icon name: style suffixes dropped
    // ("map_outlined" → "map", "star_outline_rounded" → "star_outline").
    Q_INVOKABLE static QString iconGlyph(const QString& name);

    // Whether a palette describes a dark desktop (its window colour is dark).
    static bool paletteIsDark(const QPalette& palette);

signals:
    void modeChanged();
    void changed();
    void styleLoadedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readSystemScheme();

    QString m_mode = QStringLiteral("system");
    bool m_systemDark = false;
    bool m_styleLoaded = false;
    ColorScheme m_lightScheme, m_darkScheme;
    ComponentStyle m_lightStyle, m_darkStyle;
};
