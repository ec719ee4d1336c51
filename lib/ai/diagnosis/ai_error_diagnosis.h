#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "ai/client/ai_usage.h"
#include "ai/settings/ai_assistant_settings.h"
#include "telemetry/vehicle_message.h"

namespace kestrix {

// What telemetry showed of the vehicle when the operator asked; all but armed may be unknown.
struct AiErrorVehicleState {
    std::optional<QString> autopilot;  // "ArduPilot" or "PX4"
    std::optional<QString> flightMode;
    bool armed = false;
    std::optional<int> batteryPercent;
    std::optional<double> batteryVoltage;
    std::optional<QString> gpsFix;
    std::optional<int> satellites;

    bool operator==(const AiErrorVehicleState&) const = default;
};

// One vehicle message to explain, with the same vehicle's recent messages (oldest first,
// ending with the message) and its telemetry.
struct AiErrorQuestion {
    AiAssistantSettings settings;
    VehicleMessage message;
    std::vector<VehicleMessage> recentMessages;
    std::optional<AiErrorVehicleState> vehicleState;
};

enum class AiLikelihood {
    high,
    medium,
    low,
};

struct AiErrorCause {
    QString title;
    QString detail;
    AiLikelihood likelihood = AiLikelihood::medium;

    bool operator==(const AiErrorCause&) const = default;
};

struct AiErrorSolution {
    QString title;
    std::vector<QString> steps;

    bool operator==(const AiErrorSolution&) const = default;
};

struct AiErrorDiagnosis {
    QString summary;
    std::vector<AiErrorCause> causes;
    std::vector<AiErrorSolution> solutions;
    std::vector<QString> warnings;
    AiUsage usage;
    // The model the service reports having used; empty when absent.
    QString model;

    bool operator==(const AiErrorDiagnosis&) const = default;
};

}  // namespace kestrix
