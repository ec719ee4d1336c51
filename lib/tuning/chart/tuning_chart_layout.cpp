/*
 * Turns a widget size and a run of time-ordered samples into chart coordinates. It fixes the plot
 * area, finds the samples inside the time window and takes their value range, from which the two
 * mappings to x and y follow. Grid ticks and both lines go through those same mappings, so they
 * stay aligned. Dense lines pass through a thinner that buffers one pixel column at a time and
 * must be finished after the last point.
 */
#include "tuning/chart/tuning_chart_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "tuning/chart/tuning_chart_scale.h"

namespace kestrix {

namespace {

// The painter places its labels inside the left and bottom margins with offsets of its own, so the
// two sets have to change together.
constexpr double kLeft = 46;
constexpr double kRightMargin = 10;
constexpr double kTop = 6;
constexpr double kBottomMargin = 34;
// Slack for tick loops, where repeated adding could otherwise push the last tick just past the
// end.
constexpr double kEpsilon = 1e-9;

// Min/max decimation: of each pixel column's run of points it keeps the first, the lowest, the
// highest and the last, in their order. That draws the same envelope (a lone spike included)
// with at most four points a column. Sparse lines pass through untouched.
class ColumnThinner {
  public:
    ColumnThinner(QList<QPointF>& out, bool thin) : _out(out), _thin(thin) {}

    void add(QPointF point) {
        if (!_thin) {
            _out.append(point);
            return;
        }
        // Points must arrive with x in order, since a change of whole pixel is what closes a
        // column.
        const double column = std::floor(point.x());
        if (_count == 0 || column != _column) {
            flush();
            _column = column;
            _first = _low = _high = _last = point;
            _lowAt = _highAt = _lastAt = 0;
            _count = 1;
            return;
        }
        // The strict comparison keeps the earliest of equal points. Low means the smallest y,
        // which is higher up on the screen.
        if (point.y() < _low.y()) {
            _low = point;
            _lowAt = _count;
        }
        if (point.y() > _high.y()) {
            _high = point;
            _highAt = _count;
        }
        _last = point;
        _lastAt = _count;
        ++_count;
    }

    // The last column is still buffered when the points run out and would be missing without this.
    void finish() { flush(); }

  private:
    void flush() {
        if (_count == 0) return;
        _out.append(_first);
        // Positions within the column decide the order. For y values 5, 9, 2, 6 the high is at 1
        // and the low at 2, so all four come out as they came in.
        const bool lowFirst = _lowAt <= _highAt;
        const std::array<std::pair<qsizetype, QPointF>, 3> rest{{
            {lowFirst ? _lowAt : _highAt, lowFirst ? _low : _high},
            {lowFirst ? _highAt : _lowAt, lowFirst ? _high : _low},
            {_lastAt, _last},
        }};
        qsizetype previous = 0;
        for (const auto& [at, point] : rest) {
            // Skips a point already written, comparing positions rather than values. For y values
            // 5, 9 the low is the first point and the high is also the last, so two points come
            // out.
            if (at != previous) _out.append(point);
            previous = at;
        }
        _count = 0;
    }

    QList<QPointF>& _out;
    bool _thin;
    double _column = 0;
    qsizetype _count = 0;
    QPointF _first, _low, _high, _last;
    qsizetype _lowAt = 0, _highAt = 0, _lastAt = 0;
};

}  // namespace

TuningChartLayout layoutTuningChart(QSizeF size, std::span<const TuningSample> samples,
                                    double windowSeconds) {
    TuningChartLayout layout;
    layoutTuningChart(size, samples, windowSeconds, layout);
    return layout;
}

void layoutTuningChart(QSizeF size, std::span<const TuningSample> samples, double windowSeconds,
                       TuningChartLayout& layout) {
    // clear() keeps the lists' storage.
    layout.valueTicks.clear();
    layout.timeTicks.clear();
    layout.setpointLine.clear();
    layout.responseLine.clear();
    // Reset because the layout is reused: a size too small for a plot returns below with these
    // values, not those of the last paint.
    layout.minValue = -5;
    layout.maxValue = 5;
    layout.plot = {};
    layout.empty = true;
    const double right = size.width() - kRightMargin;
    const double bottom = size.height() - kBottomMargin;
    // No plot fits when the width is 56 or less or the height is 40 or less.
    if (right <= kLeft || bottom <= kTop) return;
    layout.empty = false;
    layout.plot = QRectF(QPointF(kLeft, kTop), QPointF(right, bottom));
    const double width = layout.plot.width();
    const double height = layout.plot.height();

    // Without samples the time axis ends at 0 and the grid is still laid out.
    const double newest = samples.empty() ? 0 : samples.back().time;
    const double start = newest - windowSeconds;
    // Samples are oldest first: the visible ones are a tail.
    const std::span<const TuningSample> visible = samples.subspan(static_cast<std::size_t>(
        std::ranges::lower_bound(samples, start, {}, &TuningSample::time) - samples.begin()));

    // One pass for the value range, without collecting the values.
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    bool finite = true;
    qsizetype setpoints = 0;
    auto take = [&](double v) {
        // Kept as a separate flag because a NaN loses the comparisons in min and max and would
        // leave no trace in the extremes.
        finite = finite && std::isfinite(v);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    };
    for (const TuningSample& sample : visible) {
        take(sample.response);
        if (sample.setpoint) {
            take(*sample.setpoint);
            ++setpoints;
        }
    }
    // Puts a non-finite value back in sight of the range function. With no visible sample the
    // extremes are still infinite, so an empty span is passed instead.
    const std::array<double, 2> extremes{finite ? lowest : std::numeric_limits<double>::quiet_NaN(), highest};
    const TuningValueRange range =
        tuningValueRange(visible.empty() ? std::span<const double>() : std::span<const double>(extremes));
    layout.minValue = range.min;
    layout.maxValue = range.max;
    const double span = range.max - range.min;
    // Screen y grows downwards, so the range minimum lands on the bottom edge and the maximum on
    // the top.
    auto yOf = [&](double v) { return bottom - (v - range.min) / span * height; };
    // The window's start is at the left edge and the newest sample at the right. For a window of 3
    // ending at 10, time 8.5 falls halfway.
    auto xOf = [&](double t) { return kLeft + (t - start) / windowSeconds * width; };

    // Value lines are at least 5 apart, and their labels are rounded to whole numbers.
    const double valueStep = std::max(5.0, tuningTickStep(6, span));
    for (double v = range.min; v <= range.max + kEpsilon; v += valueStep) {
        layout.valueTicks.append({yOf(v), QString::number(static_cast<long long>(std::llround(v)))});
    }

    const double timeStep = tuningTickStep(10, windowSeconds);
    const int decimals = timeStep < 1 ? 1 : 0;
    // Starts at the first multiple of the step inside the window, so the lines travel with the
    // data: a start of 7.3 and a step of 0.5 give 7.5.
    for (double t = std::ceil(start / timeStep) * timeStep; t <= newest + kEpsilon; t += timeStep) {
        // Avoid "-0.0" where the step lands a hair below zero.
        const double shown = std::abs(t) < timeStep * 1e-6 ? 0.0 : t;
        layout.timeTicks.append({xOf(t), QString::number(shown, 'f', decimals)});
    }

    const auto responses = static_cast<qsizetype>(visible.size());
    // Each line is judged by its own count. A plot 344 wide thins a line only above 688 points, so
    // a sparse setpoint can stay whole beside a thinned response.
    ColumnThinner setpointLine(layout.setpointLine, setpoints > 2 * width);
    ColumnThinner responseLine(layout.responseLine, responses > 2 * width);
    for (const TuningSample& sample : visible) {
        const double x = xOf(sample.time);
        // A sample without a setpoint adds a point to the response line only.
        if (sample.setpoint) setpointLine.add(QPointF(x, yOf(*sample.setpoint)));
        responseLine.add(QPointF(x, yOf(sample.response)));
    }
    setpointLine.finish();
    responseLine.finish();
}

}  // namespace kestrix
