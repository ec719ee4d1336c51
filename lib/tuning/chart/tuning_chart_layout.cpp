#include "tuning/chart/tuning_chart_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tuning/chart/tuning_chart_scale.h"

namespace kestrix {

namespace {

constexpr double kLeft = 46;
constexpr double kRightMargin = 10;
constexpr double kTop = 6;
constexpr double kBottomMargin = 34;
constexpr double kEpsilon = 1e-9;

// Far more points than pixel columns: each column keeps its first, lowest, highest and last
// point, which draws the same envelope at a fraction of the cost.
QList<QPointF> thinned(const QList<QPointF>& points, double width) {
    if (points.size() <= 2 * width) return points;
    QList<QPointF> out;
    out.reserve(static_cast<qsizetype>(width) * 4 + 4);
    qsizetype begin = 0;
    while (begin < points.size()) {
        const double column = std::floor(points[begin].x());
        qsizetype end = begin;
        qsizetype low = begin;
        qsizetype high = begin;
        while (end < points.size() && std::floor(points[end].x()) == column) {
            if (points[end].y() < points[low].y()) low = end;
            if (points[end].y() > points[high].y()) high = end;
            ++end;
        }
        qsizetype picks[] = {begin, std::min(low, high), std::max(low, high), end - 1};
        qsizetype last = -1;
        for (qsizetype index : picks) {
            if (index != last) out.append(points[index]);
            last = index;
        }
        begin = end;
    }
    return out;
}

}  // namespace

TuningChartLayout layoutTuningChart(QSizeF size, const QList<TuningSample>& samples, double windowSeconds) {
    TuningChartLayout layout;
    const double right = size.width() - kRightMargin;
    const double bottom = size.height() - kBottomMargin;
    if (right <= kLeft || bottom <= kTop) return layout;
    layout.empty = false;
    layout.plot = QRectF(QPointF(kLeft, kTop), QPointF(right, bottom));
    const double width = layout.plot.width();
    const double height = layout.plot.height();

    const double newest = samples.isEmpty() ? 0 : samples.last().time;
    const double start = newest - windowSeconds;
    // Samples are oldest first: the visible ones are a tail.
    const auto first = std::ranges::lower_bound(samples, start, {}, &TuningSample::time);
    const qsizetype firstIndex = first - samples.begin();

    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(samples.size() - firstIndex) * 2);
    for (qsizetype i = firstIndex; i < samples.size(); ++i) {
        values.push_back(samples[i].response);
        if (samples[i].setpoint) values.push_back(*samples[i].setpoint);
    }
    const TuningValueRange range = tuningValueRange(values);
    layout.minValue = range.min;
    layout.maxValue = range.max;
    const double span = range.max - range.min;
    auto yOf = [&](double v) { return bottom - (v - range.min) / span * height; };
    auto xOf = [&](double t) { return kLeft + (t - start) / windowSeconds * width; };

    const double valueStep = std::max(5.0, tuningTickStep(6, span));
    for (double v = range.min; v <= range.max + kEpsilon; v += valueStep) {
        layout.valueTicks.append({yOf(v), QString::number(static_cast<long long>(std::llround(v)))});
    }

    const double timeStep = tuningTickStep(10, windowSeconds);
    const int decimals = timeStep < 1 ? 1 : 0;
    for (double t = std::ceil(start / timeStep) * timeStep; t <= newest + kEpsilon; t += timeStep) {
        // Avoid "-0.0" where the step lands a hair below zero.
        const double shown = std::abs(t) < timeStep * 1e-6 ? 0.0 : t;
        layout.timeTicks.append({xOf(t), QString::number(shown, 'f', decimals)});
    }

    for (qsizetype i = firstIndex; i < samples.size(); ++i) {
        const TuningSample& sample = samples[i];
        const double x = xOf(sample.time);
        if (sample.setpoint) layout.setpointLine.append(QPointF(x, yOf(*sample.setpoint)));
        layout.responseLine.append(QPointF(x, yOf(sample.response)));
    }
    layout.setpointLine = thinned(layout.setpointLine, width);
    layout.responseLine = thinned(layout.responseLine, width);
    return layout;
}

}  // namespace kestrix
