#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrix {

enum class TuningController { rate, attitude, velocity, position };

enum class TuningAxis { roll, pitch, yaw, horizontal, vertical };

// Which hint text accompanies a gain.
enum class TuningHint {
    rateOverall,
    rateDifferential,
    velocityDifferential,
    rateIntegral,
    attitudeProportional,
    yawProportional,
    velocityProportional,
    velocityIntegralHorizontal,
    velocityIntegralVertical,
    positionProportional,
    arduAngleP,
    arduRateP,
    arduRateI,
    arduRateD,
    flightResponse,
};

QString tuningHintText(TuningHint hint);

// One tunable controller gain with its tuning range and step.
struct TuningGain {
    QString name;
    QString label;
    TuningHint hint = TuningHint::rateOverall;
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    int decimals = 0;
    // Ruler steps from one labelled tick to the next; below 1 counts as 1.
    int rulerTicks = 1;

    // Finite and within the range widened by a thousandth of a step at both ends.
    bool accepts(double value) const;
    // The grid value n steps away, rounded to the decimals; none for n 0, a value that is not
    // finite, or a result outside the range.
    std::optional<double> stepped(int n, double value) const;

    bool operator==(const TuningGain&) const = default;
};

// The value with the gain's decimals, or the general parameter text when that would hide an
// off-grid value.
QString tuningGainText(const TuningGain& gain, double value);

struct TuningAxisSpec {
    TuningAxis axis = TuningAxis::roll;
    QString title;
    QList<TuningGain> gains;

    bool operator==(const TuningAxisSpec&) const = default;
};

struct TuningControllerSpec {
    TuningController controller = TuningController::rate;
    QString unit;
    double windowSeconds = 0.0;
    QList<TuningAxisSpec> axes;
    QStringList settings;

    // The first entry of that axis, else the first entry.
    const TuningAxisSpec& axis(TuningAxis which) const;

    bool operator==(const TuningControllerSpec&) const = default;
};

}  // namespace kestrix
