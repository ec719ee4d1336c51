#pragma once

#include "core/stream.h"
#include "native/actuator_test.h"
#include "native/actuator_test_command.h"

namespace kestrix {

// Motor and servo tests. Event loop only; errors are the binding's exceptions.
class ActuatorTestDataSource {
  public:
    virtual ~ActuatorTestDataSource() = default;

    // Sends the test to component 0 of (linkId, systemId) under a new request id.
    virtual void send(const ActuatorTestCommand& command, int linkId, int systemId) = 0;
    // The answers to actuator tests of every vehicle (broadcast).
    virtual Stream<ActuatorTestAckModel> acks() = 0;
};

}  // namespace kestrix
