/*
 * Converts between sRGB and LCh by way of linear RGB, XYZ and L*a*b*. tonalColor() runs the chain
 * backwards and, where the result leaves sRGB, searches for a chroma that fits, keeping hue and
 * tone.
 */
#include "utils/tonal_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// White point with Y = 1. Each matrix row in toLch() adds up to its component here, so white gets
// a = b = 0.
constexpr double kWhite[3] = {0.95047, 1.0, 1.08883};

double toLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double fromLinear(double c) {
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}
double labF(double t) {
    // The two branches meet at the threshold: cbrt(216/24389) = 6/29, and (8 + 16) / 116 is the
    // same. labFInv() must keep the same limit.
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}
double labFInv(double f) {
    const double cube = f * f * f;
    return cube > 216.0 / 24389.0 ? cube : (116.0 * f - 16.0) / (24389.0 / 27.0);
}

// Linear sRGB of an L*a*b* colour; components may fall outside 0..1.
std::array<double, 3> labToLinear(double l, double a, double b) {
    const double fy = (l + 16.0) / 116.0;
    const double x = kWhite[0] * labFInv(fy + a / 500.0);
    const double y = kWhite[1] * labFInv(fy);
    const double z = kWhite[2] * labFInv(fy - b / 200.0);
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
            -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

bool inGamut(const std::array<double, 3>& rgb) {
    // The margin absorbs rounding, without which pure white or a grey could count as outside.
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= -1e-7 && c <= 1.0 + 1e-7; });
}

}  // namespace

Lch toLch(const QColor& color) {
    const double r = toLinear(color.redF()), g = toLinear(color.greenF()), b = toLinear(color.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kWhite[0]), fy = labF(y / kWhite[1]), fz = labF(z / kWhite[2]);
    const double l = 116.0 * fy - 16.0, a = 500.0 * (fx - fy), bb = 200.0 * (fy - fz);
    double h = std::atan2(bb, a) * 180.0 / std::numbers::pi;
    // atan2 gives -180..180, so -90 becomes 270. For a grey the hue is mere rounding noise.
    if (h < 0) h += 360.0;
    return {l, std::hypot(a, bb), h};
}

QColor tonalColor(double hue, double chroma, double tone) {
    tone = std::clamp(tone, 0.0, 100.0);
    const double rad = hue * std::numbers::pi / 180.0;
    auto at = [&](double c) { return labToLinear(tone, c * std::cos(rad), c * std::sin(rad)); };
    std::array<double, 3> rgb = at(chroma);
    if (!inGamut(rgb)) {
        // Largest chroma that still fits, by bisection (chroma 0 always fits).
        double lo = 0, hi = chroma;
        // Thirty halvings narrow a chroma of 150 to about 1.4e-7.
        for (int i = 0; i < 30; ++i) {
            const double mid = (lo + hi) / 2;
            (inGamut(at(mid)) ? lo : hi) = mid;
        }
        // lo is the end known to fit; hi may still lie just outside.
        rgb = at(lo);
    }
    // Cuts off what the gamut margin let through.
    auto channel = [](double c) { return std::clamp(fromLinear(std::clamp(c, 0.0, 1.0)), 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(rgb[0])), float(channel(rgb[1])), float(channel(rgb[2])));
}
