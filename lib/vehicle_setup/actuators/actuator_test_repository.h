#pragma once

#include "core/result.h"
#include "core/stream.h"
#include "parameters/vehicle_target.h"
#include "native/actuator_test_command.h"

namespace kestrix {

// A vehicle's answer to a motor-test command.
struct ActuatorTestReply {
    int systemId = 0;
    ActuatorTestOutcome outcome = ActuatorTestOutcome::other;

    bool operator==(const ActuatorTestReply&) const = default;
};

// Motor-test commands to one vehicle and its answers.
class ActuatorTestRepository {
  public:
    virtual ~ActuatorTestRepository() = default;

    virtual Result<void> send(const VehicleTarget& target, const ActuatorTestCommand& command) = 0;
    // The answers of this vehicle (link id and system id) only.
    virtual Result<Stream<ActuatorTestReply>> watchReplies(const VehicleTarget& target) = 0;
};

}  // namespace kestrix
