#pragma once
// A 4×5 colour matrix over unpremultiplied RGBA: each output channel is a weighted sum of
// the input r, g, b, a (0..255) plus an offset in 0..255, rounded and clamped.

#include <QImage>
#include <QVariantList>
#include <array>

#include "app_export.h"

class KOLVANE_APP_EXPORT ColorMatrix {
public:
    ColorMatrix() = default;  // the identity: nothing to do
    explicit ColorMatrix(const std::array<double, 20>& rows);
    // From QML: a list of 20 numbers, row by row; anything else is the identity.
    static ColorMatrix fromList(const QVariantList& values);
    QVariantList toList() const;

    // The dark theme's base map: light streets on dark ground.
    static ColorMatrix baseMapDark();

    bool isIdentity() const { return m_identity; }
    // One pixel, QRgb unpremultiplied.
    QRgb apply(QRgb pixel) const;
    // The image filtered as unpremultiplied ARGB32 (opaque RGB32 stays RGB32 when alpha
    // passes through unchanged).
    QImage apply(QImage image) const;

    friend bool operator==(const ColorMatrix& a, const ColorMatrix& b) {
        return a.m_identity == b.m_identity && (a.m_identity || a.m_rows == b.m_rows);
    }

private:
    void buildTables();
    std::array<double, 20> m_rows{};
    bool m_identity = true;
    // Per output channel and input channel: weight × value, scaled by 2^16 (offset folded in).
    std::array<std::array<std::array<qint32, 256>, 4>, 4> m_tables{};
    // The same weights of r, g and b, by input channel and value: blue, green and red side by
    // side (fourth lane 0), so that one vector add sums all three outputs.
    alignas(16) std::array<std::array<std::array<qint32, 4>, 256>, 3> m_lanes{};
};
