/*
 * Records the calls it receives and lets a test steer the replies: streams are fed by hand,
 * failures are set beforehand, and a factory reset stays suspended until answerReset() resumes it.
 */
#pragma once

// A sensor calibration repository whose progress, refusals and factory-reset answers the test
// drives.

#include <coroutine>
#include <utility>
#include <vector>

#include "vehicle_setup/sensors/sensor_calibration_repository.h"

namespace kestrix::test {

class FakeCalibrationRepository final : public SensorCalibrationRepository {
  public:
    Result<Stream<CalibrationProgress>> watch(const VehicleTarget&) override { return updates.stream(); }
    Result<std::uint64_t> start(const VehicleTarget&, CalibrationType type) override {
        // Recorded before the failure check, so refused starts are listed too, though they use up
        // no id.
        starts.push_back(type);
        if (startFailure) return std::unexpected(*startFailure);
        return nextId++;
    }
    Result<void> proceed(const VehicleTarget&) override {
        ++proceeds;
        return {};
    }
    Result<void> cancel(const VehicleTarget&) override {
        ++cancels;
        if (cancelFailure) return std::unexpected(*cancelFailure);
        return {};
    }
    QCoro::Task<Result<void>> factoryReset(VehicleTarget) override {
        ++resets;
        co_await Gate{this};
        // Read after the wait, so a test may still set the outcome while the reset is suspended.
        co_return resetOutcome;
    }
    Result<Stream<CalibrationMessage>> watchVehicleTexts(const VehicleTarget&) override { return texts.stream(); }
    // Needs a waiting reset, as resuming an empty handle is undefined. The handle is cleared
    // first, so resumed code can begin another reset without it being lost.
    void answerReset() { std::exchange(_waiting, {}).resume(); }

    StreamController<CalibrationMessage> texts{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<CalibrationProgress> updates{StreamOptions{.broadcast = true, .sync = true}};
    std::vector<CalibrationType> starts;
    std::optional<Failure> startFailure;
    std::optional<Failure> cancelFailure;
    Result<void> resetOutcome;
    std::uint64_t nextId = 41;
    int proceeds = 0;
    int cancels = 0;
    int resets = 0;

  private:
    struct Gate {
        FakeCalibrationRepository* owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { owner->_waiting = h; }
        void await_resume() const noexcept {}
    };
    // Holds one coroutine; a second reset begun before the answer would overwrite the first.
    std::coroutine_handle<> _waiting;
};

}  // namespace kestrix::test
