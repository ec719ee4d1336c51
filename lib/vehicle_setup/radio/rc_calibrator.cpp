/*
 * Runs the calibration as a state machine over incoming RC samples. The center and switches steps
 * wait for next(); the steps between move on by themselves once settled() sees the stick held
 * still. detect() finds which channel a stick drives and records one end, lowEnd() records the
 * other, and finish() checks the travel and builds the result. Channel indexes start at 0 in here
 * and are raised by one when handed out. Once done or failed, further samples and stop() are
 * ignored.
 */
#include "vehicle_setup/radio/rc_calibrator.h"

#include <algorithm>
#include <cstdlib>

namespace kestrix {

namespace {

constexpr int kDetectThresholdUs = 300;
constexpr int kSettleToleranceUs = 20;
constexpr std::int64_t kSettleTimeUs = 1'000'000;
constexpr int kNormalLowEndBelow = 1200;
constexpr int kReversedLowEndAbove = 1800;
constexpr int kCentreToleranceUs = 50;
constexpr int kShortTravelMin = 1300;
constexpr int kShortTravelMax = 1700;
constexpr int kUnsetCentre = 1500;

bool anyValue(const RcSample& values) {
    return std::any_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); });
}

bool isDetectStep(RcCalStep step) {
    return step == RcCalStep::throttleUp || step == RcCalStep::yawRight || step == RcCalStep::rollRight ||
           step == RcCalStep::pitchDown;
}

bool isLowEndStep(RcCalStep step) {
    return step == RcCalStep::throttleDown || step == RcCalStep::yawLeft || step == RcCalStep::rollLeft ||
           step == RcCalStep::pitchUp;
}

// Depends on the enum's declared order. It is called from the detect and low-end steps, so the
// furthest it goes is pitchCenter.
RcCalStep following(RcCalStep step) { return static_cast<RcCalStep>(static_cast<int>(step) + 1); }

}  // namespace

// Leaving center takes at least one live channel, since next() derives the channel count and the
// starting values from the latest sample.
bool RcCalibrator::canProceed() const {
    if (_step == RcCalStep::center) return anyValue(_latest);
    return _step == RcCalStep::switches;
}

std::vector<std::pair<RcFunction, int>> RcCalibrator::detected() const {
    std::vector<std::pair<RcFunction, int>> out;
    for (const auto& [function, index] : _assigned) out.emplace_back(function, index + 1);
    return out;
}

// A later sample can be shorter than the channel count fixed in next(); the channels it lacks read
// as none.
std::optional<int> RcCalibrator::latest(int index) const {
    return index < static_cast<int>(_latest.size()) ? _latest[index] : std::nullopt;
}

std::optional<int> RcCalibrator::baselineOf(int index) const {
    return index < static_cast<int>(_baseline.size()) ? _baseline[index] : std::nullopt;
}

std::optional<int> RcCalibrator::assignedIndex(RcFunction function) const {
    for (const auto& [f, index] : _assigned) {
        if (f == function) return index;
    }
    return std::nullopt;
}

bool RcCalibrator::isAssigned(int index) const {
    return std::any_of(_assigned.begin(), _assigned.end(), [&](const auto& e) { return e.second == index; });
}

bool RcCalibrator::reversedOf(RcFunction function) const {
    for (const auto& [f, reversed] : _reversed) {
        if (f == function) return reversed;
    }
    return false;
}

void RcCalibrator::sample(const RcSample& values, std::int64_t timeUs) {
    if (_step == RcCalStep::done || _step == RcCalStep::failed) return;
    // Losing the signal ends a run that has started. In center nothing has been recorded yet, so
    // the empty sample is just stored, which makes canProceed() false until values return.
    if (!anyValue(values)) {
        _latest = values;
        if (_step != RcCalStep::center) fail(QStringLiteral("收不到遙控器訊號，校正已停止"));
        return;
    }
    // Stored before the dispatch because the step handlers read the sample through latest().
    _latest = values;
    if (isDetectStep(_step)) {
        detect(timeUs);
    } else if (isLowEndStep(_step)) {
        lowEnd(timeUs);
    } else if (_step == RcCalStep::pitchCenter) {
        waitForCentre(timeUs);
    } else if (_step == RcCalStep::switches) {
        trackSwitches();
    }
}

void RcCalibrator::stop(const QString& reason) {
    if (_step == RcCalStep::done || _step == RcCalStep::failed) return;
    fail(reason);
}

void RcCalibrator::next() {
    if (!canProceed()) return;
    if (_step == RcCalStep::switches) {
        finish();
        return;
    }
    // center: the channel count reaches the last live channel; gaps below it count too.
    int last = -1;
    // With channels 1 to 8 and 10 live, last is 9 and the count is 10; channel 9 starts from 1500.
    for (int i = 0; i < static_cast<int>(_latest.size()); ++i) {
        if (_latest[i]) last = i;
    }
    _channelCount = last + 1;
    _min.assign(_channelCount, 0);
    _max.assign(_channelCount, 0);
    _trim.assign(_channelCount, 0);
    for (int i = 0; i < _channelCount; ++i) {
        const int v = latest(i).value_or(kUnsetCentre);
        // Minimum and maximum start at the resting value, and the later steps move them outward.
        // The trim keeps this position for the rest of the run.
        _min[i] = _max[i] = _trim[i] = v;
    }
    advance(RcCalStep::throttleUp);
}

// The hold is measured from where it began, so a slow drift beyond the tolerance restarts it.
bool RcCalibrator::settled(int index, std::int64_t timeUs) {
    const auto v = latest(index);
    if (!v) return false;
    // The channel has to be the same one too, so a change of candidate restarts the hold. With an
    // anchor of 1900, 1915 keeps the time running, while 1925 becomes the new anchor and starts
    // from zero.
    if (_anchorIndex == index && std::abs(*v - _anchorValue) <= kSettleToleranceUs) {
        return timeUs - _anchorTime >= kSettleTimeUs;
    }
    _anchorIndex = index;
    _anchorValue = *v;
    _anchorTime = timeUs;
    return false;
}

void RcCalibrator::advance(RcCalStep step) {
    _step = step;
    // Movement in the new step is measured from where the channels stand now, and clearing the
    // anchor makes the step earn its own full hold.
    _baseline = _latest;
    clearAnchor();
}

// Picks the free channel that moved furthest from the baseline, by more than 300 µs. Moves of 400
// on one channel and 350 on another choose the first; on a tie the lower index wins. Skipping
// assigned channels keeps two functions from landing on the same one.
void RcCalibrator::detect(std::int64_t timeUs) {
    std::optional<int> candidate;
    int best = kDetectThresholdUs;
    for (int i = 0; i < _channelCount; ++i) {
        if (isAssigned(i)) continue;
        const auto v = latest(i);
        const auto b = baselineOf(i);
        if (!v || !b) continue;
        const int deviation = std::abs(*v - *b);
        if (deviation > best) {
            best = deviation;
            candidate = i;
        }
    }
    if (!candidate) {
        // Letting go of the stick before the hold is over discards the time gathered so far.
        clearAnchor();
        return;
    }
    if (!settled(*candidate, timeUs)) return;
    const RcFunction function = *rcCalStepFunction(_step);
    const int index = *candidate;
    const int v = *latest(index);
    // The detect steps ask for the end that is high on a normal channel, so a falling value means
    // reversed. Going from 1500 to 1100 on throttle up stores 1100 as the minimum, and lowEnd()
    // then supplies the maximum.
    const bool reversed = v < *baselineOf(index);
    _assigned.emplace_back(function, index);
    _reversed.emplace_back(function, reversed);
    if (reversed) {
        _min[index] = v;
    } else {
        _max[index] = v;
    }
    advance(following(_step));
}

void RcCalibrator::lowEnd(std::int64_t timeUs) {
    const RcFunction function = *rcCalStepFunction(_step);
    const auto index = assignedIndex(function);
    const auto v = index ? latest(*index) : std::nullopt;
    const bool reversed = reversedOf(function);
    // The opposite end must be below 1200 µs, or above 1800 on a reversed channel. A missing value
    // or a stick short of that limit restarts the hold.
    if (!v || !(reversed ? *v > kReversedLowEndAbove : *v < kNormalLowEndBelow)) {
        clearAnchor();
        return;
    }
    if (!settled(*index, timeUs)) return;
    if (reversed) {
        _max[*index] = *v;
    } else {
        _min[*index] = *v;
    }
    advance(following(_step));
}

void RcCalibrator::waitForCentre(std::int64_t timeUs) {
    const auto index = assignedIndex(RcFunction::pitch);
    const auto v = index ? latest(*index) : std::nullopt;
    // The pitch stick has to return to within 50 µs of its position in the center step: a trim of
    // 1500 accepts 1450 to 1550.
    if (!v || std::abs(*v - _trim[*index]) > kCentreToleranceUs) {
        clearAnchor();
        return;
    }
    if (settled(*index, timeUs)) advance(RcCalStep::switches);
}

void RcCalibrator::trackSwitches() {
    for (int i = 0; i < _channelCount; ++i) {
        // Stick channels keep the ends they were given in their own steps, so bumping a stick here
        // can't widen its range.
        if (isAssigned(i)) continue;
        const auto v = latest(i);
        if (!v) continue;
        _min[i] = std::min(_min[i], *v);
        _max[i] = std::max(_max[i], *v);
    }
}

void RcCalibrator::finish() {
    for (RcFunction function : {RcFunction::roll, RcFunction::pitch, RcFunction::yaw, RcFunction::throttle}) {
        const auto index = assignedIndex(function);
        if (!index) continue;
        // A stick needs a minimum below 1300 and a maximum above 1700. One that falls short fails
        // the whole run before any result is built.
        if (_min[*index] >= kShortTravelMin || _max[*index] <= kShortTravelMax) {
            fail(rcFunctionTitle(function) + QStringLiteral(" 的行程不足（") + QString::number(_min[*index]) +
                 QStringLiteral("–") + QString::number(_max[*index]) + QStringLiteral(" µs），請重新校正"));
            return;
        }
    }
    RcCalibrationResult result;
    result.channelCount = _channelCount;
    for (int j = 0; j < _channelCount; ++j) {
        const int min = _min[j];
        const int max = _max[j];
        std::optional<RcFunction> function;
        for (const auto& [f, index] : _assigned) {
            if (index == j) function = f;
        }
        if (!function) {
            // A channel without a stick may simply not have been moved, so short travel gives it
            // the default 1000, 2000 and 1500 instead of failing the run.
            if (min >= kShortTravelMin || max <= kShortTravelMax) {
                result.channels[j + 1] = RcChannelCalibration{};
            } else {
                result.channels[j + 1] = {min, max, std::clamp(_trim[j], min, max), false};
            }
            continue;
        }
        const bool reversed = reversedOf(*function);
        // The resting value can lie just outside the recorded ends, such as 1000 against a minimum
        // of 1005, so it is pulled in to 1005. The travel check above guarantees min is below max,
        // which std::clamp requires.
        int trim = std::clamp(_trim[j], min, max);
        // A throttle that rests at the bottom has its trim at the low end of the stick, which is
        // the maximum on a reversed channel: with 1000 to 2000 reversed, the trim is 2000.
        if (*function == RcFunction::throttle && !_centeredThrottle) trim = reversed ? max : min;
        result.channels[j + 1] = {min, max, trim, reversed};
    }
    result.detected = detected();
    _result = result;
    _step = RcCalStep::done;
}

void RcCalibrator::fail(const QString& text) {
    _message = text;
    _step = RcCalStep::failed;
}

}  // namespace kestrix
