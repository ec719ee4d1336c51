/*
 * Keeps one PWM value per output, where 0 means that no test drives it, and clears the value once
 * its deadline has passed. An ArduPilot test drives one output at a time under a single shared
 * deadline, while PX4 tests give each output its own. Deadlines are set from the core's time and
 * checked in advance(), which therefore has to be called as that time moves on.
 */
#include "motor_test.h"

#include <algorithm>
#include <cmath>

#include "mavlink/enums.h"

namespace kestrix::sim {

namespace {

constexpr std::uint16_t kArduPilotIdle = 1000;
constexpr std::uint16_t kPx4Disarmed = 900;  // PX4's disarmed PWM on a real vehicle
constexpr std::uint16_t kMinPwm = 1000;
constexpr std::uint16_t kMaxPwm = 2000;
constexpr std::size_t kQuadMotors = 4;
// ArduPilot gives up a test after at most this long.
constexpr float kArduPilotLongestTest = 600;

// A negative time-out counts as zero, so the deadline is never earlier than now.
SimTime after(SimTime now, float seconds) {
  return now + std::chrono::duration_cast<SimDuration>(std::chrono::duration<double>(std::max(0.0f, seconds)));
}

// 0.15 gives 1000 + 1000 * 0.15 = 1150. Even zero throttle gives 1000, so a driven output never
// looks like the 0 of an undriven one.
std::uint16_t pwm_of(float fraction) {
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  return static_cast<std::uint16_t>(std::lround(kMinPwm + (kMaxPwm - kMinPwm) * f));
}

}  // namespace

// Missing parameters count as 1, a quad X. There, seq 2 picks 4 from kX and returns index 3; a seq
// out of range returns -1.
int MotorTest::output_of_test_order(int seq) const {
  const long frame_class = std::lround(core_.params.get_or("FRAME_CLASS", 1));
  const long frame_type = std::lround(core_.params.get_or("FRAME_TYPE", 1));
  if (frame_class == 1 && (frame_type == 0 || frame_type == 1)) {
    // Quad "+": front (3), right (1), back (4), left (2). Quad X: front right (1), back right
    // (4), back left (2), front left (3).
    static constexpr std::array<int, kQuadMotors> kPlus{3, 1, 4, 2};
    static constexpr std::array<int, kQuadMotors> kX{1, 4, 2, 3};
    if (seq < 1 || seq > static_cast<int>(kQuadMotors)) return -1;
    return (frame_type == 0 ? kPlus : kX)[static_cast<std::size_t>(seq - 1)] - 1;
  }
  return seq >= 1 && seq <= static_cast<int>(kOutputs) ? seq - 1 : -1;
}

void MotorTest::ardupilot_test(int seq, float percent, float timeout_s) {
  if (!ardupilot_running_) {
    status_.send(mavlink::MavSeverity::INFO, "starting motor test");
    ardupilot_running_ = true;
  }
  // A new command replaces the running one: one motor at a time, its own time-out from now.
  pwm_.fill(0);
  ardupilot_until_ = after(core_.now, std::min(timeout_s, kArduPilotLongestTest));
  const int output = output_of_test_order(seq);
  // With an unknown seq no output turns, yet the test still runs until its deadline.
  if (output >= 0) pwm_[static_cast<std::size_t>(output)] = pwm_of(percent / 100.0f);
  advance();  // a zero time-out ends the test at once
}

void MotorTest::px4_test(int motor, float value, float timeout_s) {
  if (motor < 1 || motor > static_cast<int>(kOutputs)) return;
  const auto i = static_cast<std::size_t>(motor - 1);
  // NaN has to be caught before pwm_of(): clamp lets it through and lround has no defined result
  // for it.
  if (std::isnan(value)) {
    pwm_[i] = 0;
    return;
  }
  pwm_[i] = pwm_of(value);
  until_[i] = after(core_.now, timeout_s);
}

void MotorTest::advance() {
  // The per-output deadlines are not looked at while an ArduPilot test runs.
  if (ardupilot_running_) {
    if (core_.now < ardupilot_until_) return;
    ardupilot_running_ = false;
    pwm_.fill(0);
    status_.send(mavlink::MavSeverity::INFO, "finished motor test");
    return;
  }
  for (std::size_t i = 0; i < kOutputs; ++i) {
    if (pwm_[i] != 0 && core_.now >= until_[i]) pwm_[i] = 0;
  }
}

void MotorTest::stop_all() {
  ardupilot_running_ = false;
  pwm_.fill(0);
}

bool MotorTest::running() const noexcept {
  return ardupilot_running_ || std::any_of(pwm_.begin(), pwm_.end(), [](std::uint16_t p) { return p != 0; });
}

std::array<std::uint16_t, MotorTest::kOutputs> MotorTest::disarmed_outputs() const {
  std::array<std::uint16_t, kOutputs> out{};
  const bool px4 = core_.config.autopilot == Autopilot::px4;
  const std::uint16_t idle = px4 && core_.config.realistic ? kPx4Disarmed : kArduPilotIdle;
  // An undriven output shows the idle value on the first four channels and 0 on the others.
  for (std::size_t i = 0; i < kOutputs; ++i) out[i] = pwm_[i] != 0 ? pwm_[i] : i < kQuadMotors ? idle : 0;
  return out;
}

}  // namespace kestrix::sim
