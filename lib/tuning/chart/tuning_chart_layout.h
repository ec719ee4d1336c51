#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <span>

#include "tuning/telemetry/tuning_sample.h"

namespace kestrix {

struct TuningChartTick {
    double position = 0;  // y of a value line, x of a time line
    QString label;
};

// Where everything of a tuning chart goes for one size: the plot area, the grid with its labels
// and the two lines.
struct TuningChartLayout {
    bool empty = true;  // too small to draw anything
    QRectF plot;
    double minValue = -5;
    double maxValue = 5;
    QList<TuningChartTick> valueTicks;
    QList<TuningChartTick> timeTicks;
    QList<QPointF> setpointLine;
    QList<QPointF> responseLine;
};

// `samples` oldest first; only the last `windowSeconds` of them are drawn. Each line keeps at
// most four points per pixel column when denser than two, so what is drawn grows with the width,
// not with the samples.
TuningChartLayout layoutTuningChart(QSizeF size, std::span<const TuningSample> samples, double windowSeconds);
// The same into an existing layout, reusing its lists: a chart laid out every frame allocates
// nothing once they have grown.
void layoutTuningChart(QSizeF size, std::span<const TuningSample> samples, double windowSeconds,
                       TuningChartLayout& layout);

}  // namespace kestrix
