#pragma once

#include <QString>

#include "ai/client/ai_model_option.h"

namespace kestrix {

// The operator's API key (as typed; users trim it) and the model to ask.
struct AiAssistantSettings {
    QString apiKey;
    AiModelOption model = AiModelOption::sonnet55;

    bool hasKey() const { return !apiKey.trimmed().isEmpty(); }
    bool operator==(const AiAssistantSettings&) const = default;
};

// Which of the two a save writes; a part left out keeps its stored value.
struct AiSettingsParts {
    bool model = true;
    bool apiKey = true;
};

}  // namespace kestrix
