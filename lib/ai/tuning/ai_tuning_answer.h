#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "ai/client/ai_usage.h"

namespace kestrix {

// The risk the service gives a suggestion; the member names are its texts in the answer.
enum class AiRisk {
    low,
    medium,
    high,
};

// "low", "medium", "high".
const char* aiRiskName(AiRisk risk);
// The risk of one of those three texts exactly; none for any other text.
std::optional<AiRisk> aiRiskFromName(const QString& name);

// One parameter change the service proposes. param is spelled as the answer spells it.
struct AiParamSuggestion {
    QString param;
    double suggestedValue = 0.0;
    QString function;
    QString reason;
    AiRisk risk = AiRisk::low;

    bool operator==(const AiParamSuggestion&) const = default;
};

// A parameter worth looking at but not to be changed now.
struct AiRelatedParam {
    QString param;
    QString reason;

    bool operator==(const AiRelatedParam&) const = default;
};

// The structured answer to one tuning question.
struct AiTuningAnswer {
    QString summary;
    QString diagnosis;
    std::vector<AiParamSuggestion> suggestions;
    std::vector<AiRelatedParam> relatedParams;
    std::vector<QString> warnings;
    std::vector<QString> followUpQuestions;
    AiUsage usage;
    // The model the service reports having used; empty when the reply names none.
    QString model;

    bool operator==(const AiTuningAnswer&) const = default;
};

}  // namespace kestrix
