#pragma once

#include <QString>

#include "ai/diagnosis/ai_error_diagnosis.h"

namespace kestrix {

// "可能性高", "可能性中", "可能性低".
QString aiLikelihoodLabel(AiLikelihood likelihood);
// The card's first line: level, receive time and vehicle, e.g. "錯誤　2026-03-03 14:05:09　機 #1".
QString aiDiagnosisMessageHeader(const VehicleMessage& message);

// The whole analysis as text for the clipboard.
QString aiDiagnosisText(const VehicleMessage& message, const AiErrorDiagnosis& diagnosis);
// One solution: its title, then its numbered steps.
QString aiSolutionText(const AiErrorSolution& solution);

}  // namespace kestrix
