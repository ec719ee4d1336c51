/*
 * Holds the motor test's state and the events it takes, as plain values. The variant joins the
 * events that widgets add with those in detail, so both kinds travel as one type.
 */
#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/failure.h"
#include "native/actuator_test_command.h"
#include "vehicle_setup/actuators/actuator_test_repository.h"

namespace kestrix {

// Motor number → throttle of every running motor, in the order they started.
using MotorValues = std::vector<std::pair<int, double>>;

struct ActuatorTestState {
    bool enabled = false;
    bool armed = false;
    // A motor at rest must have no entry: anyRunning only looks at whether the list is empty, so
    // an entry with throttle 0 would still count as running.
    MotorValues values;
    double allMotors = 0.0;
    // Empty while there is nothing to report; the panel then hides the matching note.
    std::optional<ActuatorTestOutcome> refusal;
    std::optional<Failure> failure;

    bool anyRunning() const { return !values.empty(); }
    // 0 for a motor that does not run.
    double valueOf(int motor) const {
        // The list is in starting order, not by number, so it is searched from the front. With {3,
        // 0.2} and {1, 0.5}, motor 1 gives 0.5 and motor 2 falls through to 0.
        for (const auto& [number, value] : values) {
            if (number == motor) return value;
        }
        return 0.0;
    }

    bool operator==(const ActuatorTestState&) const = default;
};

struct ActuatorTestEnabled {
    bool enabled = false;
    bool operator==(const ActuatorTestEnabled&) const = default;
};
// The panel sends value 0 for a motor when its slider is let go.
struct ActuatorTestMotorChanged {
    int motor = 0;
    double value = 0.0;
    bool operator==(const ActuatorTestMotorChanged&) const = default;
};
struct ActuatorTestAllChanged {
    double value = 0.0;
    bool operator==(const ActuatorTestAllChanged&) const = default;
};
struct ActuatorTestStopAll {
    bool operator==(const ActuatorTestStopAll&) const = default;
};
struct ActuatorTestArmedChanged {
    bool armed = false;
    bool operator==(const ActuatorTestArmedChanged&) const = default;
};

namespace detail {
struct ActuatorTestKeepAlive {};
struct ActuatorTestReplied {
    ActuatorTestReply reply;
};
struct ActuatorTestSelfArmWindowEnded {};
}  // namespace detail

using ActuatorTestEvent =
    std::variant<ActuatorTestEnabled, ActuatorTestMotorChanged, ActuatorTestAllChanged, ActuatorTestStopAll,
                 ActuatorTestArmedChanged, detail::ActuatorTestKeepAlive, detail::ActuatorTestReplied,
                 detail::ActuatorTestSelfArmWindowEnded>;

}  // namespace kestrix
