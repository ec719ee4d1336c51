#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/cubit.h"
#include "core/failure.h"
#include "parameters/vehicle_target.h"
#include "vehicle_setup/actuators/actuator_test_repository.h"
#include "vehicle_setup/actuators/motor_assignment.h"

namespace kestrix {

enum class IdentifyPhase { spinning, done, stopped };

struct MotorIdentifyState {
    std::vector<int> order;      // motors with an output, ascending
    std::vector<int> positions;  // the geometry's motors, in geometry order
    int step = 0;
    MotorObservations observed;
    IdentifyPhase phase = IdentifyPhase::spinning;
    std::optional<ActuatorTestOutcome> refusal;
    // Why the run stopped when a command could not be sent.
    std::optional<Failure> failure;

    // The motor being identified, none past the end.
    std::optional<int> current() const;
    // Positions not clicked yet, in position order.
    std::vector<int> available() const;

    bool operator==(const MotorIdentifyState&) const = default;
};

// Spins each motor output in turn at 15 % (500 ms commands re-sent every 100 ms) while the
// operator clicks the motor that turns; the clicks become new output functions.
class MotorIdentifyCubit final : public Cubit<MotorIdentifyState> {
  public:
    static constexpr double kThrottle = 0.15;
    static constexpr Clock::Duration kKeepAlivePeriod{100};
    static constexpr Clock::Duration kCommandDuration{500};

    MotorIdentifyCubit(MotorOutputs outputs, std::vector<int> positions,
                       std::shared_ptr<ActuatorTestRepository> repository, VehicleTarget target,
                       Clock& clock = systemClock());
    ~MotorIdentifyCubit() override;

    void choose(int position);
    void skip();
    void stop();
    // The vehicle's armed flag as the setup page sees it: arming stops the run.
    void armedChanged(bool armed);

    MotorAssignmentEdits edits() const;
    // The edits may be offered only when they leave every motor function on one output.
    bool editsAreOneToOne() const;

    void close() override;

  private:
    void spin();
    void stopCurrent();
    void advance(MotorObservations observed);
    void stopWith(std::optional<ActuatorTestOutcome> refusal, std::optional<Failure> failure);

    MotorOutputs _outputs;
    std::shared_ptr<ActuatorTestRepository> _repository;
    VehicleTarget _target;
    Clock& _clock;
    TimerHandle _keepAlive;
    std::optional<Subscription> _replies;
};

}  // namespace kestrix
