/*
 * Filters colours through a matrix with fixed-point tables in place of per-pixel multiplication.
 * The constructor either marks the matrix as the identity, which makes both apply() calls return
 * their input, or fills m_tables and from them m_lanes. The image apply() has a general path that
 * calls the single-pixel apply(), and a short one that sums three look-ups and copies alpha. Both
 * rest on the same table values, so they must shift and clamp alike to agree.
 */
#include "widgets/map/color_matrix.h"

#include <algorithm>
#include <cmath>

#include "utils/vector_state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ColorMatrix::ColorMatrix(const std::array<double, 20>& rows) : m_rows(rows) {
    static constexpr std::array<double, 20> identity{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    m_identity = rows == identity;
    for (double v : rows)
        if (!std::isfinite(v)) m_identity = true;
    if (!m_identity) buildTables();
}

ColorMatrix ColorMatrix::fromList(const QVariantList& values) {
    if (values.size() != 20) return {};
    std::array<double, 20> rows{};
    for (int i = 0; i < 20; ++i) {
        bool ok = false;
        rows[size_t(i)] = values[i].toDouble(&ok);
        if (!ok) return {};
    }
    return ColorMatrix(rows);
}

QVariantList ColorMatrix::toList() const {
    QVariantList out;
    // An empty list reads back as the identity, because fromList wants exactly 20 values.
    if (m_identity) return out;
    for (double v : m_rows) out.append(v);
    return out;
}

ColorMatrix ColorMatrix::baseMapDark() {
    // In the three colour rows the weights sum to -1 and the offset is 255, so greys are inverted:
    // white gives 0, black 255 and 200 gives 55.
    return ColorMatrix({0.574, -1.43, -0.144, 0, 255,
                        -0.426, -0.43, -0.144, 0, 255,
                        -0.426, -1.43, 0.856, 0, 255,
                        0, 0, 0, 1, 0});
}

void ColorMatrix::buildTables() {
    // Fixed point keeps the per-pixel work to table look-ups and additions. The offset
    // and the rounding half ride on the first input channel's table.
    for (int out = 0; out < 4; ++out) {
        for (int in = 0; in < 4; ++in) {
            const double w = m_rows[size_t(out * 5 + in)];
            const double extra = in == 0 ? m_rows[size_t(out * 5 + 4)] + 0.5 : 0;
            // channel() shifts the 2^16 out again: with weight 1 and offset 0, an input of 10 is
            // stored as 10.5 × 65536 = 688128 and comes back as 10. Sums must stay within about
            // ±32767 to fit in qint32.
            for (int v = 0; v < 256; ++v)
                m_tables[size_t(out)][size_t(in)][size_t(v)] = qint32(std::floor((w * v + extra) * 65536.0));
        }
    }
    // Blue comes first because it is the lowest byte of a QRgb. Input alpha has no lanes, so these
    // serve only matrices whose colours ignore it.
    for (size_t in = 0; in < 3; ++in)
        for (size_t v = 0; v < 256; ++v)
            m_lanes[in][v] = {m_tables[2][in][v], m_tables[1][in][v], m_tables[0][in][v], 0};
}

// The shift rounds down, so a sum slightly below zero becomes -1 and is clamped to 0.
static inline int channel(qint32 sum) { return std::clamp(sum >> 16, 0, 255); }

QRgb ColorMatrix::apply(QRgb pixel) const {
    if (m_identity) return pixel;
    const int c[4] = {qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel)};
    int o[4];
    for (int out = 0; out < 4; ++out) {
        const auto& t = m_tables[size_t(out)];
        o[out] = channel(t[0][size_t(c[0])] + t[1][size_t(c[1])] + t[2][size_t(c[2])] + t[3][size_t(c[3])]);
    }
    return qRgba(o[0], o[1], o[2], o[3]);
}

QImage ColorMatrix::apply(QImage image) const {
    if (m_identity || image.isNull()) return image;
    // Opaque tiles keep their format when alpha passes through unchanged: no conversion.
    const bool alphaKept = m_rows[15] == 0 && m_rows[16] == 0 && m_rows[17] == 0 && m_rows[18] == 1 && m_rows[19] == 0;
    const bool rgbIgnoresAlpha = m_rows[3] == 0 && m_rows[8] == 0 && m_rows[13] == 0;
    // An image handed over whole is filtered in place.
    QImage out = alphaKept && image.format() == QImage::Format_RGB32 ? std::move(image)
                                                                   : image.convertToFormat(QImage::Format_ARGB32);
    // A string hash earlier on this thread may have left the vector registers' upper halves dirty.
    clearUpperVectorState();
    const int w = out.width();
#if !defined(__SSE2__)
    const auto& r = m_tables[0];
    const auto& g = m_tables[1];
    const auto& b = m_tables[2];
#endif
    for (int y = 0; y < out.height(); ++y) {
        // The non-const scanLine() detaches, so pixels still shared with the caller's image are
        // copied before the first write.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (!(alphaKept && rgbIgnoresAlpha)) {
            for (int x = 0; x < w; ++x) line[x] = apply(line[x]);
            continue;
        }
#if defined(__SSE2__)
        // Three vector look-ups and adds per pixel; the saturating packs clamp to 0..255.
        const auto* lr = reinterpret_cast<const __m128i*>(m_lanes[0].data());
        const auto* lg = reinterpret_cast<const __m128i*>(m_lanes[1].data());
        const auto* lb = reinterpret_cast<const __m128i*>(m_lanes[2].data());
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            // These aligned loads depend on the alignas(16) of m_lanes and on its entries being 16
            // bytes each.
            __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_load_si128(lr + qRed(px)), _mm_load_si128(lg + qGreen(px))),
                                        _mm_load_si128(lb + qBlue(px)));
            sum = _mm_srai_epi32(sum, 16);
            // Narrows the lanes from 32 to 16 and then 8 bits: 300 ends as 255 and -20 as 0, as in
            // channel().
            sum = _mm_packs_epi32(sum, sum);
            sum = _mm_packus_epi16(sum, sum);
            line[x] = (quint32(_mm_cvtsi128_si32(sum)) & 0x00FFFFFFu) | (px & 0xFF000000u);
        }
#else
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            const size_t cr = qRed(px), cg = qGreen(px), cb = qBlue(px);
            line[x] = qRgba(channel(r[0][cr] + r[1][cg] + r[2][cb]), channel(g[0][cr] + g[1][cg] + g[2][cb]),
                            channel(b[0][cr] + b[1][cg] + b[2][cb]), qAlpha(px));
        }
#endif
    }
    return out;
}
