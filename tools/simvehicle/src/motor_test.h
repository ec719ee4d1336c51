#pragma once

#include <array>
#include <cstdint>

#include "status_text.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// The outputs a motor test drives, as the autopilots run it. ArduCopter numbers the motors in
// its test order (clockwise from the front), so on the "+" quad test motor 1 is output 3; it
// says "starting motor test", reports itself armed until the test times out and then says
// "finished motor test" (the self-arming only in realistic mode). PX4 runs each output for
// its own time-out; NaN stops it.
class MotorTest {
 public:
  static constexpr std::size_t kOutputs = 8;

  MotorTest(VehicleCore& core, StatusTextSender& status) : core_(core), status_(status) {}

  // An accepted DO_MOTOR_TEST: test order `seq` at `percent` throttle for `timeout_s`.
  void ardupilot_test(int seq, float percent, float timeout_s);
  // An accepted ACTUATOR_TEST of motor `motor` (1-based) at `value` 0..1 for `timeout_s`.
  void px4_test(int motor, float value, float timeout_s);
  void advance();
  void stop_all();

  // ArduPilot reports itself armed while its test runs.
  bool self_armed() const noexcept { return ardupilot_running_ && core_.config.realistic; }
  bool running() const noexcept;
  // The PWM of each output while a test drives it, 0 otherwise.
  const std::array<std::uint16_t, kOutputs>& driven() const noexcept { return pwm_; }
  // The outputs as SERVO_OUTPUT_RAW reports them while disarmed: idle motors, driven outputs.
  std::array<std::uint16_t, kOutputs> disarmed_outputs() const;

 private:
  // The output (0-based) of ArduCopter's test order `seq` for the configured frame.
  int output_of_test_order(int seq) const;

  VehicleCore& core_;
  StatusTextSender& status_;
  std::array<std::uint16_t, kOutputs> pwm_{};
  std::array<SimTime, kOutputs> until_{};
  bool ardupilot_running_ = false;
  SimTime ardupilot_until_{0};
};

}  // namespace kestrix::sim
