#pragma once

#include <QList>
#include <QString>

#include "vehicle_setup/tuning_config/tuning_gain.h"

namespace kestrix {

struct TuningRulerTick {
    bool inRange = false;
    bool major = false;
    double x = 0;  // from the left edge of the scale
};

struct TuningRulerLabel {
    double x = 0;  // of its tick
    QString text;
    double value = 0;  // read back from the text
    bool inRange = false;
};

// The scale of a ruler `width` px wide, moved by `dragOffset` px.
struct TuningRulerScale {
    double spacing = 0;  // px per step
    double centre = 0;   // value under the centre mark
    QList<TuningRulerTick> ticks;
    QList<TuningRulerLabel> labels;
};

// Major ticks closer than this to the centre carry no label: the value box covers them.
inline constexpr double kTuningRulerLabelClearance = 54;

TuningRulerScale tuningRulerScale(const TuningGain& gain, double value, double dragOffset, double width);

// The nearest grid value, rounded to the gain's decimals and clamped to its range.
double tuningRulerSnap(const TuningGain& gain, double value);

// The fewest decimals (0..5) that write `value` within 1e-6; 6 when none do.
int tuningRulerDecimals(double value);

}  // namespace kestrix
