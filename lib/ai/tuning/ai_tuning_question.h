#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "ai/settings/ai_assistant_settings.h"
#include "ai/tuning/ai_exchange.h"
#include "ai/tuning/ai_image.h"
#include "parameters/parameter_set.h"
#include "parameters/parameter_values.h"

namespace kestrix {

// One tuning question: the conversation's context, the pictures of this question, the earlier
// exchanges (oldest first) and the parameter values, pending edits laid over, right now.
struct AiTuningQuestion {
    AiAssistantSettings settings;
    AiTuningContext context;
    QString question;
    std::vector<AiImage> images;
    std::vector<AiExchange> history;
    ParameterValues currentValues;
};

}  // namespace kestrix
