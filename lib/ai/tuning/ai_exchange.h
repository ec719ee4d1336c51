#pragma once

#include <QString>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/client/ai_model_option.h"
#include "ai/tuning/ai_image.h"
#include "ai/tuning/ai_tuning_answer.h"
#include "parameters/parameter_set.h"

namespace kestrix {

// The vehicle as the conversation's first question saw it.
struct AiTuningContext {
    // "PX4", "ArduPilot Copter (ArduCopter)", "ArduPilot Plane (ArduPlane)",
    // "ArduPilot Rover (Rover)", "ArduPilot" or "unknown".
    QString vehicle;
    std::optional<QString> firmware;
    // The parameters with the setup page's pending edits laid over them.
    ParameterSet parameters;

    bool operator==(const AiTuningContext&) const = default;
};

// One answered question. The two wire turns are kept exactly as sent and received, so that
// every later request of the conversation replays them unchanged.
struct AiExchange {
    QString question;
    // The model that was asked.
    AiModelOption model = AiModelOption::sonnet55;
    std::vector<AiImage> images;
    AiTuningAnswer answer;
    nlohmann::ordered_json wireRequest = nlohmann::ordered_json::object();
    nlohmann::ordered_json wireResponse = nlohmann::ordered_json::object();

    // The service answered with another model than the one asked for.
    bool fellBack() const;
    // US dollars, at the prices of the model that answered when it is one of ours, else of the
    // model asked.
    double costUsd() const;

    bool operator==(const AiExchange&) const = default;
};

}  // namespace kestrix
