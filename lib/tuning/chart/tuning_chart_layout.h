#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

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

TuningChartLayout layoutTuningChart(QSizeF size, const QList<TuningSample>& samples, double windowSeconds);

}  // namespace kestrix
