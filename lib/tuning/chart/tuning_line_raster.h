#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>

namespace kestrix {

// Draws the line through `points` into `image` (premultiplied ARGB32, in image coordinates) as
// separate round-capped segments of `width`, each blended over what is there, antialiased by
// the distance of each pixel's centre to the segment. Its cost follows the pixels the segments
// cover; a general stroker costs far more per pixel for the tall, thin segments of a noisy line.
void strokeTuningLine(QImage& image, const QList<QPointF>& points, const QColor& color, double width);

}  // namespace kestrix
