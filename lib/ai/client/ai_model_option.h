#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kestrix {

// The models the operator can choose, in the order of every model list.
enum class AiModelOption {
    sonnet55,
    opus55,
    haiku55,
};

inline constexpr std::array<AiModelOption, 3> kAiModelOptions = {AiModelOption::sonnet55, AiModelOption::opus55,
                                                                  AiModelOption::haiku55};

// The id sent to the service, e.g. "claude-sonnet-5-5".
QString aiModelId(AiModelOption option);
// The label of the model choice.
QString aiModelLabel(AiModelOption option);
// US dollars per million tokens.
double aiModelInputPrice(AiModelOption option);
double aiModelOutputPrice(AiModelOption option);
// Whether requests with this model ask the service for its server-side fallback.
bool aiModelServerFallback(AiModelOption option);

// The option with this id; sonnet55 for none or an unknown id.
AiModelOption aiModelFromId(const std::optional<QString>& id);

// The sentence under the model choice: the model's role, then its prices.
QString aiModelHint(AiModelOption option);

inline const QString kServerFallbackBeta = QStringLiteral("server-side-fallback-2026-07-01");

}  // namespace kestrix
