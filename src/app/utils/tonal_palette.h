#pragma once
// A small tonal-palette generator: colours of one hue and chroma at a requested tone,
// where tone is CIE L* (0 black, 100 white). Enough to derive a calm scheme from a seed.

#include <QColor>

#include "app_export.h"

struct KOLVANE_APP_EXPORT Lch {
    double l = 0;  // lightness L*, 0..100
    double c = 0;  // chroma
    double h = 0;  // hue angle in degrees, 0..360
};

// sRGB → CIE LCh(ab) under D65.
KOLVANE_APP_EXPORT Lch toLch(const QColor& color);
// The opaque sRGB colour of `hue` at `tone`, with the chroma reduced until it fits sRGB.
KOLVANE_APP_EXPORT QColor tonalColor(double hue, double chroma, double tone);
