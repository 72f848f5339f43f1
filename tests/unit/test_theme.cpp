/*
 * Checks the colours, mode handling, icon names, column geometry and fonts that the theme classes
 * compute, mostly against literal expected values. The colour tables carry a property's name as
 * text; their tests build a light and a dark scheme afresh for each row and read that property
 * through Qt's meta-object system. Tests of the light and dark modes first set the application's
 * palette and then look at a Theme of their own. That palette, like the default font set by the
 * last test, belongs to the whole application and outlives the test that changed it, so a test
 * sets the state it needs before it creates its Theme.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QMetaProperty>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

#include "theme.h"
#include "utils/tonal_palette.h"

namespace {

// Reads a role by its property name. An unknown name gives an invalid QColor, whose rgba() is
// opaque black (0xFF000000); no row of brandRoles_data expects that value, so a misspelt name
// fails instead of passing unnoticed.
QColor role(const ColorScheme& scheme, const char* name) {
    const QMetaObject& meta = ColorScheme::staticMetaObject;
    const int index = meta.indexOfProperty(name);
    if (index < 0) return {};
    return meta.property(index).readOnGadget(&scheme).value<QColor>();
}

// The same lookup for a component colour. The opaque black that a missing property yields also
// differs from the fully transparent 0x00000000 expected of the outlined button in the dark theme.
QColor part(const ComponentStyle& style, const char* name) {
    const QMetaObject& meta = ComponentStyle::staticMetaObject;
    const int index = meta.indexOfProperty(name);
    if (index < 0) return {};
    return meta.property(index).readOnGadget(&style).value<QColor>();
}

// The alpha byte in rgb is overwritten by a, so callers can pass an opaque colour: 0xFF2256FD with
// 0.25 reads back as 0x402256FD.
QColor alpha(QRgb rgb, qreal a) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(a));
    return c;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name without the ending, which then runs once per row.
class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void brandRoles_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<quint32>("light");
        QTest::addColumn<quint32>("dark");
        // The name is wrapped in QByteArray because a bare literal would be stored as a QString
        // and not match the column's type.
        QTest::newRow("primary") << QByteArray("primary") << 0xFF2256FDu << 0xFF2256FDu;
        QTest::newRow("onPrimary") << QByteArray("onPrimary") << 0xFFFFFFFFu << 0xFFFFFFFFu;
        QTest::newRow("tertiary") << QByteArray("tertiary") << 0xFF0B8576u << 0xFF0B8576u;
        QTest::newRow("onTertiary") << QByteArray("onTertiary") << 0xFFFFFFFFu << 0xFFFFFFFFu;
        QTest::newRow("error") << QByteArray("error") << 0xFFC62828u << 0xFFC62828u;
        QTest::newRow("surface") << QByteArray("surface") << 0xFFF5F7FBu << 0xFF101114u;
        QTest::newRow("onSurface") << QByteArray("onSurface") << 0xFF0E1430u << 0xFFF2F3F5u;
        QTest::newRow("onSurfaceVariant") << QByteArray("onSurfaceVariant") << 0xFF5B6478u << 0xFFA2A6B2u;
        // The first string only labels the row in the output; the second is the property looked
        // up, so the two may differ.
        QTest::newRow("containerLowest") << QByteArray("surfaceContainerLowest") << 0xFFFFFFFFu << 0xFF0B0C0Eu;
        QTest::newRow("containerLow") << QByteArray("surfaceContainerLow") << 0xFFFFFFFFu << 0xFF1A1B20u;
        QTest::newRow("container") << QByteArray("surfaceContainer") << 0xFFF5F7FBu << 0xFF1F2026u;
        QTest::newRow("containerHigh") << QByteArray("surfaceContainerHigh") << 0xFFEFF1F6u << 0xFF26282Eu;
        QTest::newRow("containerHighest") << QByteArray("surfaceContainerHighest") << 0xFFE9ECF3u << 0xFF2E3037u;
        QTest::newRow("outlineVariant") << QByteArray("outlineVariant") << 0xFFE7EAF2u << 0xFF34363Eu;
    }
    void brandRoles() {
        QFETCH(QByteArray, name);
        QFETCH(quint32, light);
        QFETCH(quint32, dark);
        // Comparing packed ARGB values checks the alpha as well: the expected values all start
        // with FF, so a translucent role fails.
        QCOMPARE(role(ColorScheme::build(false), name.constData()).rgba(), light);
        QCOMPARE(role(ColorScheme::build(true), name.constData()).rgba(), dark);
    }

    // Roles the brand does not set come from a neutral scheme of the brand's hue.
    void generatedRoles() {
        QCOMPARE(ColorScheme::build(false).outline.rgba(), 0xFFC5CBD8u);
        const ColorScheme dark = ColorScheme::build(true);
        // The light outline above is a fixed value, but the dark one must be exactly what the
        // generator gives.
        QCOMPARE(dark.outline, ColorScheme::generated(true).outline);
        // Tone, chroma and hue are compared within a tolerance, since rounding to 8-bit channels
        // shifts them slightly.
        const Lch outline = toLch(dark.outline);
        QVERIFY2(qAbs(outline.l - 60) < 1, qPrintable(dark.outline.name()));
        QVERIFY(outline.c < 6);
        const Lch brand = toLch(Theme::brand());
        const Lch container = toLch(dark.secondaryContainer);
        QVERIFY(qAbs(container.l - 30) < 1);
        // A plain difference, which holds only while both hues stay away from the wrap at 360
        // degrees: 359 and 1 would count as 358 apart.
        QVERIFY(qAbs(container.h - brand.h) < 5);
        // Every role is a real, opaque colour in both schemes.
        for (bool isDark : {false, true}) {
            const ColorScheme scheme = ColorScheme::build(isDark);
            const QMetaObject& meta = ColorScheme::staticMetaObject;
            // Walking the properties instead of a list of names means that a colour role added
            // later is checked too.
            for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
                if (meta.property(i).metaType() != QMetaType::fromType<QColor>()) continue;
                const QColor c = meta.property(i).readOnGadget(&scheme).value<QColor>();
                // Both conditions are needed: an invalid QColor also reports an alpha of 255.
                QVERIFY2(c.isValid() && c.alpha() == 255, meta.property(i).name());
            }
        }
    }

    void tonalColorHitsItsTone() {
        // The range includes tone 0, where only black fits and the chroma of 12 has to give way
        // entirely.
        for (double tone : {0.0, 10.0, 40.0, 80.0, 99.0}) {
            const Lch got = toLch(tonalColor(toLch(Theme::brand()).h, 12, tone));
            QVERIFY2(qAbs(got.l - tone) < 0.6, qPrintable(QString::number(tone)));
        }
        // A chroma sRGB cannot show at that tone is reduced, not wrapped.
        const QColor vivid = tonalColor(270, 200, 95);
        // Only the tone is checked, not how much chroma was given up. Clipping single channels
        // instead would move the tone.
        QVERIFY(qAbs(toLch(vivid).l - 95) < 0.6);
    }

    // Selection marks: the brand at different alphas in the dark theme, a fixed tint or
    // the brand at 0.1 in the light theme.
    void componentColours_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        const QColor tint = QColor::fromRgba(0xFFEAF0FF);
        QTest::newRow("chip") << QByteArray("chipSelected") << tint << alpha(0xFF2256FD, 0.25);
        QTest::newRow("segment") << QByteArray("segmentSelectedBackground") << alpha(0xFF2256FD, 0.1)
                                 << alpha(0xFF2256FD, 0.25);
        QTest::newRow("nav indicator") << QByteArray("navIndicator") << tint << alpha(0xFF2256FD, 0.22);
        QTest::newRow("nav bar") << QByteArray("navBarBackground") << QColor(Qt::white)
                                 << QColor::fromRgba(0xFF1A1B20);
        QTest::newRow("card border") << QByteArray("cardBorder") << QColor::fromRgba(0xFFE7EAF2)
                                     << alpha(0xFF34363E, 0.6);
        QTest::newRow("chip border") << QByteArray("chipBorder") << QColor::fromRgba(0xFFE2E6EF)
                                     << QColor::fromRgba(0xFF34363E);
        QTest::newRow("pill track") << QByteArray("pillTrack") << QColor::fromRgba(0xFFE9ECF3)
                                    << QColor::fromRgba(0xFF26282E);
        QTest::newRow("pill selected") << QByteArray("pillSelected") << QColor(Qt::white)
                                       << QColor::fromRgba(0xFF2E3037);
        QTest::newRow("filter selected") << QByteArray("filterSelectedBackground")
                                         << QColor::fromRgba(0xFF0E1430) << QColor(Qt::white);
        QTest::newRow("filter") << QByteArray("filterBackground") << QColor(Qt::white)
                                << QColor::fromRgba(0xFF26282E);
        QTest::newRow("dashed accent") << QByteArray("dashedAccent") << QColor::fromRgba(0xFF1A44CC)
                                       << QColor::fromRgba(0xFF2256FD);
        QTest::newRow("circle border") << QByteArray("circleBorder") << QColor::fromRgba(0xFFE2E6EF)
                                       << QColor::fromRgba(0xFF34363E);
        QTest::newRow("outlined button") << QByteArray("outlinedButtonBackground") << QColor(Qt::white)
                                         << QColor(Qt::transparent);
        // The style's own press ripple, which the frame draws before the style has loaded.
        QTest::newRow("ripple") << QByteArray("rippleColor") << QColor::fromRgba(0x10000000)
                                << QColor::fromRgba(0x20FFFFFF);
    }
    void componentColours() {
        QFETCH(QByteArray, name);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        // The style gets no light or dark flag here; the scheme passed in is the only thing that
        // differs between the two builds.
        const QColor l = part(ComponentStyle::build(ColorScheme::build(false)), name.constData());
        const QColor d = part(ComponentStyle::build(ColorScheme::build(true)), name.constData());
        // Compared as 8-bit values because QColor keeps 16 bits a channel: an alpha set as 0.25 is
        // stored as 16384 and one given as 0x40 as 16448, so == would tell them apart, while both
        // read back as 64.
        QCOMPARE(l.rgba(), light.rgba());
        QCOMPARE(d.rgba(), dark.rgba());
    }

    // The first two columns are the input, the last two the expected mode() and dark(). The fixed
    // modes are paired with the opposite desktop, so a result that merely followed the desktop
    // would fail.
    void modeChoosesScheme_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light on dark desktop") << "light" << true << "light" << false;
        QTest::newRow("dark on light desktop") << "dark" << false << "dark" << true;
        QTest::newRow("system light") << "system" << false << "system" << false;
        QTest::newRow("system dark") << "system" << true << "system" << true;
        // The unknown word is replaced, not kept: mode() gives "system" afterwards, and the dark
        // desktop then decides.
        QTest::newRow("unknown is system") << "sepia" << true << "system" << true;
        QTest::newRow("empty is system") << "" << false << "system" << false;
    }
    void modeChoosesScheme() {
        QFETCH(QString, mode);
        QFETCH(bool, systemDark);
        QFETCH(QString, stored);
        QFETCH(bool, dark);
        // Must come before the Theme is created, as the first comparison checks what a new Theme
        // picks up and not how it reacts to a change.
        setDesktopDark(systemDark);
        Theme theme(nullptr);
        QCOMPARE(theme.systemDark(), systemDark);
        theme.setMode(mode);
        QCOMPARE(theme.mode(), stored);
        QCOMPARE(theme.dark(), dark);
        // One colour from the scheme and one from the components stand for the whole; both differ
        // between light and dark, so a stale half would show.
        QCOMPARE(theme.scheme().surface, ColorScheme::build(dark).surface);
        QCOMPARE(theme.components().navBarBackground,
                 ComponentStyle::build(ColorScheme::build(dark)).navBarBackground);
    }

    // "system" follows a change of the desktop's palette; a fixed mode does not move.
    void systemModeFollowsDesktop() {
        // No mode is set before the first checks: a new Theme is expected to start out following
        // the desktop.
        setDesktopDark(false);
        Theme theme(nullptr);
        QSignalSpy changed(&theme, &Theme::changed);
        setDesktopDark(true);
        QVERIFY(theme.dark());
        // Counted right after the switch, which works because setDesktopDark processes pending
        // events before it returns.
        QCOMPARE(changed.count(), 1);
        theme.setMode(QStringLiteral("light"));
        QVERIFY(!theme.dark());
        QCOMPARE(changed.count(), 2);
        setDesktopDark(false);  // systemDark moves, the result does not
        QVERIFY(!theme.dark());
        // The spy is created once the mode is already "light", so it sees only the repeated call,
        // which must not signal.
        QSignalSpy modeSpy(&theme, &Theme::modeChanged);
        theme.setMode(QStringLiteral("light"));
        QCOMPARE(modeSpy.count(), 0);
    }

    void iconGlyphs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("rounded") << "cloud_off_rounded" << "cloud_off";
        QTest::newRow("outlined") << "map_outlined" << "map";
        // Only "_rounded" is cut off here; "_outline" is not a suffix, unlike "_outlined".
        QTest::newRow("outline is part of the name") << "star_outline_rounded" << "star_outline";
        QTest::newRow("plain") << "refresh" << "refresh";
        // The ending is stripped once, not in a loop: "_outlined" goes and the "_rounded" before
        // it stays.
        QTest::newRow("only one suffix") << "add_rounded_outlined" << "add_rounded";
    }
    void iconGlyphs() {
        QFETCH(QString, name);
        QFETCH(QString, glyph);
        QCOMPARE(Theme::iconGlyph(name), glyph);
    }

    // A narrow window's content takes its whole width; a wider one centres a column of the
    // readable width, on whole pixels; a span not yet laid out gives an empty column.
    void readableColumn_data() {
        QTest::addColumn<qreal>("span");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("inset");
        QTest::newRow("default window") << 430.0 << 430.0 << 0.0;
        QTest::newRow("exactly readable") << 640.0 << 640.0 << 0.0;
        // The inset is the margin on one side: 320 + 640 + 320 = 1280.
        QTest::newRow("maximised") << 1280.0 << 640.0 << 320.0;
        // Half the spare width is rounded down: (1001 - 640) / 2 = 180.5 gives 180, and in the
        // next row 30.25 gives 30.
        QTest::newRow("odd margin") << 1001.0 << 640.0 << 180.0;
        QTest::newRow("fractional span") << 700.5 << 640.0 << 30.0;
        QTest::newRow("not laid out") << 0.0 << 0.0 << 0.0;
        QTest::newRow("negative") << -20.0 << 0.0 << 0.0;
        // NaN compares false with everything, so it needs its own row: a plain minimum or maximum
        // could pass it through.
        QTest::newRow("undefined") << qQNaN() << 0.0 << 0.0;
    }
    void readableColumn() {
        QFETCH(qreal, span);
        QFETCH(qreal, width);
        QFETCH(qreal, inset);
        // QCOMPARE is fuzzy for floating-point values, but relative to their size, so where 0 is
        // expected nothing but zero passes.
        QCOMPARE(Theme::columnWidth(span), width);
        QCOMPARE(Theme::columnInset(span), inset);
    }

    void iconFontIsShipped() {
        QCOMPARE(Theme::iconFamily(), QStringLiteral("Material Icons"));
        // The name alone proves little, because Qt quietly substitutes another font for a family
        // it lacks; the font database is therefore asked too.
        QVERIFY(QFontDatabase::families().contains(Theme::iconFamily()));
    }

    // The frame's controls take the style's body font until the style has loaded, and are
    // handed nothing (their style's own fonts) from then on.
    void frameFontUntilStyleLoads() {
        Theme theme(nullptr);
        QSignalSpy changed(&theme, &Theme::styleLoadedChanged);
        const QVariant before = theme.frameFont();
        QVERIFY(before.canConvert<QFont>());
        const QFont font = before.value<QFont>();
        // pixelSize() is -1 for a font sized in points, so this also checks that the size was set
        // in pixels.
        QCOMPARE(font.pixelSize(), 14);
        const bool roboto = QFontDatabase::hasFamily(QStringLiteral("Roboto"));
        // Holds on machines with and without the font: Roboto must be listed exactly when it is
        // installed.
        QCOMPARE(font.families().contains(QStringLiteral("Roboto")), roboto);
        QCOMPARE(Theme::textFamily(), font.family());

        theme.markStyleLoaded();
        // The second call is deliberate: repeating it must not signal again.
        theme.markStyleLoaded();
        QCOMPARE(changed.count(), 1);
        QVERIFY(theme.styleLoaded());
        QVERIFY(!theme.frameFont().isValid());
    }

    // Every text, one that names no font included, is drawn in the style's family, for each
    // weight the theme asks in a face the family has (none further than one step away, so
    // nothing is emboldened or thinned to get there).
    void textFacesExist() {
        if (!QFontDatabase::hasFamily(QStringLiteral("Roboto"))) QSKIP("Roboto is not installed here");
        // Has to run before the fonts below are made, since a QFont built without a family takes
        // the application's default.
        Theme::useTextFamilyByDefault();
        // QFontInfo reports the font actually matched, where QFont would only repeat what was
        // requested.
        QCOMPARE(QFontInfo(QFont()).family(), Theme::textFamily());
        const ComponentStyle style;
        // Starts with the normal weight, for text that asks for none.
        QList<int> weights{400};
        const QMetaObject& meta = ComponentStyle::staticMetaObject;
        // Weights are found by the ending of the property's name, so a new one is covered only if
        // its name ends in "Weight".
        for (int i = 0; i < meta.propertyCount(); ++i)
            if (QByteArray(meta.property(i).name()).endsWith("Weight")) weights << meta.property(i).readOnGadget(&style).toInt();
        // Uses of other faces are skipped, as their weights say nothing about the text family.
        for (const Theme::FontUse& use : Theme::firstFrameFonts())
            if (use.face == Theme::FontUse::Text) weights << use.weight;
        const QString family = Theme::textFamily();
        const QStringList faces = QFontDatabase::styles(family);
        for (const int weight : weights) {
            // No family is set on purpose: the font has to reach the text family through the
            // default.
            QFont font;
            font.setPixelSize(14);
            font.setWeight(QFont::Weight(weight));
            const QFontInfo info(font);
            QCOMPARE(info.family(), family);
            QVERIFY2(faces.contains(info.styleName()), qPrintable(info.styleName()));
            // For a weight of 600, a face of 500 or 700 passes, while 400 is 200 away and fails.
            QVERIFY2(std::abs(QFontDatabase::weight(family, info.styleName()) - weight) <= 100,
                     qPrintable(QStringLiteral("%1 for %2").arg(info.styleName()).arg(weight)));
        }
    }

private:
    // Imitates a desktop switch by replacing the application's palette. Only the Window colour
    // differs between the two states, so that is what a Theme has to tell them apart by.
    static void setDesktopDark(bool dark) {
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x24) : QColor(0xf0, 0xf0, 0xf0));
        QGuiApplication::setPalette(palette);
        // Lets queued events run, so that callers can check the outcome at once.
        QCoreApplication::processEvents();
    }
};

// Creates the application object before the tests run; palettes and fonts cannot be used without
// it.
QTEST_MAIN(TestTheme)
#include "test_theme.moc"
