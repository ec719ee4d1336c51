#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "vehicle_setup/radio/rc_calibration_types.h"

namespace kestrix {

// The step machine of one RC calibration run. It turns timed channel samples into per-channel
// ranges and the channels of the four stick functions; it talks to nothing. Times are in
// microseconds. A finished run (done or failed) ignores everything; a new run needs a new object.
class RcCalibrator {
  public:
    explicit RcCalibrator(bool centeredThrottle) : _centeredThrottle(centeredThrottle) {}

    void sample(const RcSample& values, std::int64_t timeUs);
    // The operator's Next; acts only when canProceed.
    void next();
    // Ends an unfinished run as failed with the text (the vehicle was lost, for instance).
    void stop(const QString& reason);

    bool centeredThrottle() const { return _centeredThrottle; }
    RcCalStep step() const { return _step; }
    const std::optional<QString>& message() const { return _message; }
    bool canProceed() const;
    // Function to channel number (from 1), in detection order.
    std::vector<std::pair<RcFunction, int>> detected() const;
    const std::optional<RcCalibrationResult>& result() const { return _result; }
    int channelCount() const { return _channelCount; }

  private:
    std::optional<int> latest(int index) const;
    std::optional<int> baselineOf(int index) const;
    std::optional<int> assignedIndex(RcFunction function) const;
    bool isAssigned(int index) const;
    bool reversedOf(RcFunction function) const;
    bool settled(int index, std::int64_t timeUs);
    void clearAnchor() { _anchorIndex.reset(); }
    void advance(RcCalStep step);
    void detect(std::int64_t timeUs);
    void lowEnd(std::int64_t timeUs);
    void waitForCentre(std::int64_t timeUs);
    void trackSwitches();
    void finish();
    void fail(const QString& text);

    const bool _centeredThrottle;
    RcCalStep _step = RcCalStep::center;
    std::optional<QString> _message;
    RcSample _latest;
    RcSample _baseline;
    int _channelCount = 0;
    std::vector<int> _min, _max, _trim;
    std::vector<std::pair<RcFunction, int>> _assigned;  // function → channel index, detection order
    std::vector<std::pair<RcFunction, bool>> _reversed;
    std::optional<int> _anchorIndex;
    int _anchorValue = 0;
    std::int64_t _anchorTime = 0;
    std::optional<RcCalibrationResult> _result;
};

}  // namespace kestrix
