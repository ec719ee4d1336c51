#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "ai/tuning/ai_tuning_answer.h"
#include "parameters/parameter_metadata.h"
#include "parameters/parameter_type.h"
#include "parameters/parameter_values.h"
#include "vehicle_setup/core/ordered_map.h"

namespace kestrix {

struct VehicleConfigState;

// How a parameter came into the review.
enum class AiParamSource {
    suggested,  // an answer suggests a value for it
    related,    // an answer lists it as related (no value)
    mentioned,  // an answer's text names it and the vehicle has it
};

// What keeps a suggested value from being applied, first match wins in this order.
enum class AiSuggestionIssue {
    unknownParameter,
    readOnly,
    notInteger,
    // Below the description's minimum or below what the parameter's MAVLink type can hold.
    belowMin,
    // Above the description's maximum or above what the parameter's MAVLink type can hold.
    aboveMax,
};

enum class AiSuggestionStatus {
    none,       // no suggested value
    pending,    // the pending edit is the suggested value
    available,  // neither pending nor on the vehicle
    inPlace,    // nothing pending and the vehicle already holds it
};

// One parameter named by a conversation's answers, with its verdict.
struct AiParamRow {
    // The name in upper case.
    QString key;
    AiParamSource source = AiParamSource::suggested;
    // The newest suggestion for the name.
    std::optional<AiParamSuggestion> suggestion;
    // The newest non-empty reason given for it as a related parameter.
    std::optional<QString> relatedReason;
    // The downloaded value; none when the vehicle lacks the parameter.
    std::optional<double> current;
    std::optional<double> pendingValue;
    std::optional<ParameterType> type;
    std::optional<ParameterMeta> meta;
    std::optional<AiSuggestionIssue> issue;
    bool safetySensitive = false;

    AiSuggestionStatus status() const;
    // No issue and status available.
    bool canApplySuggestion() const;
    // An integer type is present and is not one of the two real types.
    bool isInteger() const;
    // The lowest and highest value the parameter takes: the tighter of the description's limit
    // and its type's range; none when neither limits it. A belowMin or aboveMax issue names
    // these.
    std::optional<double> allowedMin() const;
    std::optional<double> allowedMax() const;

    bool operator==(const AiParamRow&) const = default;
};

// The rows of a conversation, newest answer's names first. answers are oldest first; types and
// values are those of the downloaded set, without pending edits.
std::vector<AiParamRow> collectConversationParams(const std::vector<AiTuningAnswer>& answers,
                                                  const ParameterMetadata& metadata, const OrderedMap<double>& pending,
                                                  const QHash<QString, ParameterType>& types,
                                                  const ParameterValues& values);

// The same, fed from the setup page's state (its downloaded parameters and pending edits).
std::vector<AiParamRow> collectConversationParams(const std::vector<AiTuningAnswer>& answers,
                                                  const ParameterMetadata& metadata,
                                                  const VehicleConfigState& setup);

// Failsafe, flight-mode and similar names whose change deserves a second look.
bool isSafetySensitiveParameter(const QString& name);

}  // namespace kestrix
