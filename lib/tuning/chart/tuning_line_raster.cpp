/*
 * Rasterises a polyline straight into the image's 32-bit pixels. The public function takes the
 * pixel pointer once and passes each pair of neighbouring points to the segment routine, which
 * visits the segment's bounding box, turns distance into coverage and blends. Fewer than two
 * points draw nothing, and the colour's own alpha is not used.
 */
#include "tuning/chart/tuning_line_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestrix {

namespace {

// v / 255 rounded, for v up to 255 * 255.
std::uint32_t divide255(std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

void strokeSegment(uchar* bits, qsizetype stride, QSize size, QPointF a, QPointF b, double radius,
                   const std::uint32_t color[3]) {
    // The extra half pixel makes the soft edge: coverage falls from 1 at radius - 0.5 to 0 at
    // radius + 0.5. With a width of 2, a pixel centre 1 away from the segment gets 0.5.
    const double reach = radius + 0.5;
    // The box is clamped to the image so that the row writes stay inside the buffer; a segment
    // wholly outside gives an empty box and returns early.
    const int left = std::max(0, static_cast<int>(std::floor(std::min(a.x(), b.x()) - reach)));
    const int right = std::min(size.width() - 1, static_cast<int>(std::ceil(std::max(a.x(), b.x()) + reach)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(a.y(), b.y()) - reach)));
    const int bottom =
        std::min(size.height() - 1, static_cast<int>(std::ceil(std::max(a.y(), b.y()) + reach)));
    if (left > right || top > bottom) return;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double lengthSquared = dx * dx + dy * dy;
    for (int y = top; y <= bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bits + y * stride);
        const double py = y + 0.5 - a.y();
        for (int x = left; x <= right; ++x) {
            const double px = x + 0.5 - a.x();
            // Position of the nearest point along the segment, from 0 at a to 1 at b. Clamping it
            // rounds the ends, and a zero-length segment becomes a dot instead of dividing by
            // zero.
            const double along =
                lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
            const double ex = px - along * dx;
            const double ey = py - along * dy;
            const double coverage = reach - std::sqrt(ex * ex + ey * ey);
            if (coverage <= 0) continue;
            const auto alpha = static_cast<std::uint32_t>(std::min(coverage, 1.0) * 255 + 0.5);
            const std::uint32_t keep = 255 - alpha;
            const std::uint32_t old = row[x];
            auto blend = [&](int shift, std::uint32_t source) {
                const std::uint32_t below = (old >> shift) & 0xFF;
                // alpha and keep add up to 255, so the sum never exceeds 255 * 255, the limit
                // divide255 needs.
                return divide255(source * alpha + below * keep) << shift;
            };
            row[x] = blend(24, 255) | blend(16, color[0]) | blend(8, color[1]) | blend(0, color[2]);
        }
    }
}

}  // namespace

void strokeTuningLine(QImage& image, const QList<QPointF>& points, const QColor& color, double width) {
    const std::uint32_t rgb[3] = {static_cast<std::uint32_t>(color.red()),
                                  static_cast<std::uint32_t>(color.green()),
                                  static_cast<std::uint32_t>(color.blue())};
    if (points.size() < 2) return;
    uchar* bits = image.bits();  // detaches once, not per row
    for (qsizetype i = 1; i < points.size(); ++i) {
        strokeSegment(bits, image.bytesPerLine(), image.size(), points[i - 1], points[i], width / 2, rgb);
    }
}

}  // namespace kestrix
