/*
 * Maps risks to texts and back; the reverse lookup compares with the forward names, so both
 * directions share one spelling and "High" finds nothing.
 */
#include "ai/tuning/ai_tuning_answer.h"

namespace kestrix {

const char* aiRiskName(AiRisk risk) {
    switch (risk) {
        case AiRisk::low: return "low";
        case AiRisk::medium: return "medium";
        case AiRisk::high: return "high";
    }
    return "low";
}

std::optional<AiRisk> aiRiskFromName(const QString& name) {
    for (AiRisk risk : {AiRisk::low, AiRisk::medium, AiRisk::high}) {
        if (name == QLatin1String(aiRiskName(risk))) return risk;
    }
    return std::nullopt;
}

}  // namespace kestrix
