#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/bloc.h"
#include "core/clock.h"
#include "parameters/vehicle_target.h"
#include "vehicle_setup/actuators/actuator_test_repository.h"
#include "vehicle_setup/actuators/actuator_test_state.h"
#include "vehicle_setup/actuators/motor_geometry.h"

namespace kestrix {

// The motor test of one vehicle. Every command asks for 500 ms of spin and is re-sent every
// 100 ms while its motor runs, so a lost link or a closed page lets the motors stop by
// themselves; anything going wrong also sends explicit stops. ArduPilot runs one motor at a
// time, addressed by its test order, and arms itself for the test: an armed report within 2 s
// of a send is taken for that.
class ActuatorTestBloc final : public Bloc<ActuatorTestState, ActuatorTestEvent> {
  public:
    static constexpr Clock::Duration kKeepAlivePeriod{100};
    static constexpr Clock::Duration kCommandDuration{500};
    static constexpr Clock::Duration kSelfArmWindow{2000};

    ActuatorTestBloc(bool armed, std::vector<MotorGeometry> motors, std::shared_ptr<ActuatorTestRepository> repository,
                     VehicleTarget target, Clock& clock = systemClock());
    ~ActuatorTestBloc() override;

    // Stops every running motor before closing.
    void close() override;
    // ArduPilot: one motor at a time, no all-motors slider.
    bool isArduPilot() const;

  private:
    std::optional<int> indexOf(int motor) const;
    bool sendMotor(int motor, double value, Emitter<ActuatorTestState>& emitter);
    void sendStops(const std::vector<int>& motors);
    std::vector<int> runningMotors() const;
    void stopAll(Emitter<ActuatorTestState>& emitter, std::vector<int> alsoMaybeRunning = {});
    bool selfArmed() const;
    void scheduleSelfArmCheck();

    void onEnabled(const ActuatorTestEnabled& event, Emitter<ActuatorTestState> emitter);
    void onMotorChanged(const ActuatorTestMotorChanged& event, Emitter<ActuatorTestState> emitter);
    void onAllChanged(const ActuatorTestAllChanged& event, Emitter<ActuatorTestState> emitter);
    void onStopAll(const ActuatorTestStopAll& event, Emitter<ActuatorTestState> emitter);
    void onArmedChanged(const ActuatorTestArmedChanged& event, Emitter<ActuatorTestState> emitter);
    void onKeepAlive(const detail::ActuatorTestKeepAlive& event, Emitter<ActuatorTestState> emitter);
    void onReplied(const detail::ActuatorTestReplied& event, Emitter<ActuatorTestState> emitter);
    void onSelfArmWindowEnded(const detail::ActuatorTestSelfArmWindowEnded& event,
                              Emitter<ActuatorTestState> emitter);

    std::vector<MotorGeometry> _motors;
    std::shared_ptr<ActuatorTestRepository> _repository;
    VehicleTarget _target;
    Clock& _clock;
    std::optional<Clock::TimePoint> _lastSend;
    // The vehicle's latest armed report, also while the state ignores it as self-arming.
    bool _reportedArmed = false;
    TimerHandle _keepAlive;
    TimerHandle _selfArmCheck;
    std::optional<Subscription> _replies;
    bool _closing = false;
};

}  // namespace kestrix
