#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <span>
#include <vector>

class QPainter;

namespace kestrix {

// Strokes an opaque solid line with round caps and joins much faster than a round-joined pen
// (whose outline Qt fills as one large, slow path): the segments go in one batch to Qt's line
// rasterizer with flat ends, stretched by half the width over gentle joints so neighbours
// overlap like a round join would; sharp joints and the two ends get a disc, stamped from
// images drawn once per colour and width at quarter-pixel offsets. The painter must draw in
// device pixels without any transform, where the points are given.
class RoundLineStroker {
public:
    // Joints that turn more than this get a disc; below it the stretched ends stay within a
    // fraction of a pixel of a round join.
    static constexpr double kSharpTurnDegrees = 25.0;

    void stroke(QPainter& painter, std::span<const QPointF> points, const QColor& color, double width);

private:
    static constexpr int kSteps = 4;  // stamp offsets per pixel

    void prepareStamps(const QColor& color, double width);

    std::vector<QLineF> m_lines;
    std::vector<QPointF> m_discs;
    QColor m_stampColor;
    double m_stampWidth = 0.0;
    QImage m_stamps[kSteps * kSteps];
};

}  // namespace kestrix
