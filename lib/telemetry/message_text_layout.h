#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace kestrix {

// Message text wraps at word boundaries, and a token too long for a line (a path, a hash)
// breaks anywhere rather than running past the edge.
int wrappedTextHeight(const QFont& font, const QString& text, int width);
void paintWrappedText(QPainter& painter, const QRectF& box, const QString& text);

// A line whose digits all take the width of the widest one, so that times stacked in a list
// line up; drawn left-aligned and centred vertically in `box` with the painter's font and pen.
void paintEqualWidthDigits(QPainter& painter, const QRectF& box, const QString& text);

}  // namespace kestrix
