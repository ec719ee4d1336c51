/*
 * Gathers the parameters that a conversation's answers name into one row each and judges whether
 * the suggested value can be applied. collectConversationParams walks the answers from newest to
 * oldest into insertion-ordered maps where the first entry wins, then joins each name with the
 * vehicle's value, pending edit, type and description. The row's methods work from those joined
 * fields, so the fields must be filled in before the verdict is asked for.
 */
#include "ai/tuning/ai_tuning_review.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

#include "vehicle_setup/core/vehicle_config_state.h"

namespace kestrix {

namespace {

// Only ASCII letters, digits and "_" are word characters here, so a name written right
// against Chinese text is still found.
const QRegularExpression& nameToken() {
    // Needs a capital letter and at least two more characters, so "PID" matches but "AC" does not.
    // Ordinary abbreviations are weeded out later by checking against the vehicle's parameters.
    static const QRegularExpression pattern(QStringLiteral("\\b[A-Z][A-Z0-9_]{2,}\\b"));
    return pattern;
}

const QRegularExpression& safetySensitive() {
    // The first group is tied to the start of the name, FAILSAFE may stand anywhere, and FS must
    // be a whole part between underscores: BATT_FS_LOW_ACT matches, INS_ACCOFFS_X does not.
    // Matching is case-sensitive, so names must come in upper case.
    static const QRegularExpression pattern(QStringLiteral(
        "^(FS_|FLTMODE|MODE\\d|MODE_CH|RC_MAP_FLTMODE|COM_FLTMODE|NAV_(DLL|RCL)_|FENCE_ACTION|GF_ACTION|COM_.*_ACT$)"
        "|FAILSAFE|(^|_)FS(_|$)"));
    return pattern;
}

// Gives differently typed spellings of one name the same key, so they share a row.
QString keyOf(const QString& param) { return param.trimmed().toUpper(); }

bool sameValue(bool integer, double a, double b) {
    if (integer) return a == b;
    // Real values get a relative tolerance, with 1e-6 as its floor, because a decimal such as
    // 0.135 changes slightly when held as a 32-bit float. At 2000 the tolerance is 0.002.
    return std::abs(a - b) <= 1e-6 * std::max({1.0, std::abs(a), std::abs(b)});
}

QString answerText(const AiTuningAnswer& answer) {
    QStringList parts;
    parts << answer.summary << answer.diagnosis;
    for (const QString& warning : answer.warnings) parts << warning;
    for (const QString& question : answer.followUpQuestions) parts << question;
    for (const AiParamSuggestion& suggestion : answer.suggestions) parts << suggestion.function << suggestion.reason;
    for (const AiRelatedParam& related : answer.relatedParams) parts << related.reason;
    // The line break keeps a name ending one part from fusing with the start of the next, which
    // would hide both from the pattern.
    return parts.join(QLatin1Char('\n'));
}

std::optional<AiSuggestionIssue> issueOf(const AiParamRow& row, double value) {
    if (!row.current) return AiSuggestionIssue::unknownParameter;
    if (row.meta && row.meta->readOnly) return AiSuggestionIssue::readOnly;
    // Written as a negated equality so that NaN, which equals nothing, is refused too.
    if (row.isInteger() && !(value == std::round(value))) return AiSuggestionIssue::notInteger;
    if (const auto min = row.allowedMin(); min && value < *min) return AiSuggestionIssue::belowMin;
    if (const auto max = row.allowedMax(); max && value > *max) return AiSuggestionIssue::aboveMax;
    return std::nullopt;
}

// Inserts only names not yet present, keeping the first insertion's place.
template <typename V>
void insertNew(OrderedMap<V>& map, const QString& name, V value) {
    if (!map.contains(name)) map.set(name, std::move(value));
}

}  // namespace

bool AiParamRow::isInteger() const { return type && isIntegerType(*type); }

std::optional<double> AiParamRow::allowedMin() const {
    std::optional<double> min = meta ? meta->min : std::nullopt;
    if (type) min = min ? std::max(*min, parameterTypeMinimum(*type)) : parameterTypeMinimum(*type);
    return min;
}

std::optional<double> AiParamRow::allowedMax() const {
    std::optional<double> max = meta ? meta->max : std::nullopt;
    // With a description maximum of 200 and a type maximum of 127 the result is 127; with only one
    // of them known, that one counts.
    if (type) max = max ? std::min(*max, parameterTypeMaximum(*type)) : parameterTypeMaximum(*type);
    return max;
}

AiSuggestionStatus AiParamRow::status() const {
    if (!suggestion) return AiSuggestionStatus::none;
    const double value = suggestion->suggestedValue;
    // A pending edit hides the vehicle's value. With 0.15 on the vehicle, 0.2 pending and 0.15
    // suggested, the status is available rather than inPlace, since the suggestion would still
    // change the edit.
    if (pendingValue) {
        return sameValue(isInteger(), *pendingValue, value) ? AiSuggestionStatus::pending
                                                            : AiSuggestionStatus::available;
    }
    if (current && sameValue(isInteger(), *current, value)) return AiSuggestionStatus::inPlace;
    return AiSuggestionStatus::available;
}

// Reads the issue as stored and does not work it out again, so a row changed by hand needs its
// issue refreshed.
bool AiParamRow::canApplySuggestion() const { return !issue && status() == AiSuggestionStatus::available; }

bool isSafetySensitiveParameter(const QString& name) { return safetySensitive().match(name).hasMatch(); }

std::vector<AiParamRow> collectConversationParams(const std::vector<AiTuningAnswer>& answers,
                                                  const ParameterMetadata& metadata, const OrderedMap<double>& pending,
                                                  const QHash<QString, ParameterType>& types,
                                                  const ParameterValues& values) {
    OrderedMap<AiParamSource> sources;
    OrderedMap<AiParamSuggestion> suggestions;
    OrderedMap<QString> relatedReasons;
    // Newest first, so the latest suggestion and reason for a name win. Each map fills on its own:
    // if the newest answer merely mentions a name and an older one suggests a value, the source is
    // mentioned but the older suggestion is still attached.
    for (auto answer = answers.rbegin(); answer != answers.rend(); ++answer) {
        for (const AiParamSuggestion& suggestion : answer->suggestions) {
            const QString name = keyOf(suggestion.param);
            insertNew(sources, name, AiParamSource::suggested);
            insertNew(suggestions, name, suggestion);
        }
        for (const AiRelatedParam& related : answer->relatedParams) {
            const QString name = keyOf(related.param);
            insertNew(sources, name, AiParamSource::related);
            if (!related.reason.isEmpty()) insertNew(relatedReasons, name, related.reason);
        }
        auto matches = nameToken().globalMatch(answerText(*answer));
        while (matches.hasNext()) {
            const QString name = matches.next().captured(0);
            // Only names found in free text need to exist on the vehicle. Suggested and related
            // names stay regardless, so that an unknown one can be shown with its issue.
            if (values.contains(name)) insertNew(sources, name, AiParamSource::mentioned);
        }
    }

    std::vector<AiParamRow> rows;
    rows.reserve(static_cast<std::size_t>(sources.size()));
    for (const auto& [name, source] : sources) {
        AiParamRow row;
        row.key = name;
        row.source = source;
        row.suggestion = suggestions.value(name);
        row.relatedReason = relatedReasons.value(name);
        row.current = values.value(name);
        row.pendingValue = pending.value(name);
        if (const auto type = types.constFind(name); type != types.constEnd()) row.type = *type;
        if (const ParameterMeta* meta = metadata[name]) row.meta = *meta;
        // Must follow the lines that set current, type and meta, because issueOf reads them from
        // the row.
        if (row.suggestion) row.issue = issueOf(row, row.suggestion->suggestedValue);
        row.safetySensitive = isSafetySensitiveParameter(name);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<AiParamRow> collectConversationParams(const std::vector<AiTuningAnswer>& answers,
                                                  const ParameterMetadata& metadata,
                                                  const VehicleConfigState& setup) {
    // Pending edits are passed apart from the downloaded values, which lets status tell an edit
    // from what the vehicle holds.
    return collectConversationParams(answers, metadata, setup.pending, setup.params.types(), setup.params.values());
}

}  // namespace kestrix
