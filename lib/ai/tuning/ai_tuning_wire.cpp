/*
 * Translates between the tuning conversation and the JSON of the Claude messages API. Outgoing,
 * aiTuningUserTurn builds the turn for one question, and aiTuningRequestBody puts it after the
 * stored earlier turns and adds the system prompt and the answer schema. Incoming,
 * aiTuningAssistantTurn keeps the reply's content for later replay, while parseAiTuningAnswer
 * decodes, checks and converts it. Prompt, schema, checks and conversion share the same field
 * names, so a change to one has to be made in the others too.
 */
#include "ai/tuning/ai_tuning_wire.h"

#include <cmath>

#include "ai/client/ai_assistant_failure.h"
#include "ai/client/ai_json_reply.h"
#include "ai/client/ai_json_schema.h"
#include "ai/tuning/ai_parameter_text.h"

namespace kestrix {

using nlohmann::ordered_json;

namespace {

// The tags and field names in this text are a contract: aiTuningContextText and
// aiTuningChangesText write the two tags, and aiTuningAnswerSchema declares the fields. Renaming
// one there without changing it here leaves the instructions pointing at something the model
// doesn't get.
const char* const kSystemPrompt =
    "You are a flight-controller tuning assistant built into a drone ground control station. Operators and engineers describe a problem they see with their vehicle; you work out the likely causes and propose parameter changes that they review and apply themselves. Every value you give is reviewed by a person before anything is written to the vehicle; nothing is applied automatically.\n"
    "\n"
    "The first user message holds a <vehicle_context> block: the autopilot (ArduPilot Copter, Plane or Rover, or PX4), the firmware version when it is known (for example 4.5.7 or 1.15), and every parameter of the vehicle as NAME=value. Later messages may hold a <parameter_changes> block listing the parameters that changed since then, usually because your earlier suggestions were applied.\n"
    "\n"
    "How to answer:\n"
    "- Write every text field in Traditional Chinese as used in Taiwan (zh-TW). Keep parameter names, units and numbers exactly as they are.\n"
    "- Speak in the first person (我) when you need to. Never refer to yourself by name or in the third person: neither your name, \"AI\" nor 助理 is ever the subject of a sentence.\n"
    "- Write each follow-up question as a question of your own to the operator, beginning with \"我想瞭解\" or \"我想確認\".\n"
    "- Suggest only parameters that appear in the parameter list, spelled exactly as listed, with values in the units the autopilot stores.\n"
    "- Base every suggestion on the current value. Change in small steps (typically 10-25% for gains), order suggestions by what to try first, and suggest about eight at most. Prefer changing one thing at a time so that the operator can tell what each change did. In reason, say why the change helps and how the operator can check its effect.\n"
    "- When pictures are attached (log graphs, screenshots, photos of the airframe or wiring), describe what in them matters for the problem, or say that a picture is unreadable or unrelated.\n"
    "- Point out current values that already look wrong, even when the operator did not ask about them.\n"
    "- When the cause is more likely mechanical, electrical, a sensor or the environment (vibration, loose props, a bent arm, a weak battery, magnetic interference, wind), say so in diagnosis rather than hiding it with parameter changes.\n"
    "- When the description is too vague to suggest anything safely, leave suggestions empty and ask what you need to know in follow_up_questions.\n"
    "- Suggest failsafe, geofence, flight-mode and arming-check parameters only when they are directly the cause of the problem, and then add an explicit warning about the change.\n"
    "- Put practical safety notes in warnings: props off while working on the bench, a first test hover low and in a wide open area, a hand on the mode switch, a reboot needed after a change.\n"
    "- risk: low for a small step of a single gain or filter, medium for larger steps or changes that affect several axes or the whole flight envelope, high for changes that can lose control of the vehicle or disable a protection.\n"
    "- related_params lists other parameters the operator should look at but should not change now, about eight at most, without repeating any suggested parameter; give each a short reason.\n"
    "- function, summary and diagnosis are one or two sentences each. function says what the parameter does; summary says what you found; diagnosis lists the likely causes, the most likely first.";

ordered_json textBlock(const QString& text) {
    ordered_json block = ordered_json::object();
    block["type"] = "text";
    block["text"] = text.toStdString();
    return block;
}

// The inner pair is read as key and value, so this is the object {"type": "ephemeral"} and not an
// array of two strings.
ordered_json ephemeral() { return ordered_json{{"type", "ephemeral"}}; }

ordered_json imageBlock(const AiImage& image) {
    ordered_json source = ordered_json::object();
    source["type"] = "base64";
    source["media_type"] = image.mediaType.toStdString();
    // JSON can't hold raw bytes, so the picture travels as base64, which takes four characters for
    // every three bytes: 300 bytes become 400.
    source["data"] = image.bytes.toBase64().toStdString();
    ordered_json block = ordered_json::object();
    block["type"] = "image";
    block["source"] = std::move(source);
    return block;
}

bool isStringMember(const ordered_json& object, const char* key) {
    // On a JSON value that isn't an object, find returns end(), so this yields false there and
    // doesn't throw.
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

// The conversion in parseAiTuningAnswer relies on these checks: it reads the members with at() and
// dereferences the risk without testing either again.
bool isValidSuggestion(const ordered_json& item) {
    if (!item.is_object()) return false;
    const auto value = item.find("suggested_value");
    // A number sent as a string, such as "0.15", fails here. Integers pass and are later read as
    // double.
    if (value == item.end() || !value->is_number() || !std::isfinite(value->get<double>())) return false;
    const auto risk = item.find("risk");
    // The string test has to come before get<std::string>(), which throws on other JSON types.
    if (risk == item.end() || !risk->is_string() ||
        !aiRiskFromName(QString::fromStdString(risk->get<std::string>())))
        return false;
    return isStringMember(item, "param") && isStringMember(item, "function") && isStringMember(item, "reason");
}

bool isValidRelated(const ordered_json& item) {
    return item.is_object() && isStringMember(item, "param") && isStringMember(item, "reason");
}

bool isStringArray(const ordered_json& answer, const char* key) {
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_array()) return false;
    // An empty array passes, since all_of holds for no elements: no warnings is a valid answer,
    // but a missing key is not.
    return std::all_of(it->begin(), it->end(), [](const ordered_json& item) { return item.is_string(); });
}

// The keys of the answer that break the schema, in the schema's order.
QStringList answerProblems(const ordered_json& answer) {
    // Problems are collected rather than stopping at the first, so the exception can name every
    // bad key. An answer that isn't an object at all reports the five required ones.
    QStringList problems;
    if (!isStringMember(answer, "summary")) problems << QStringLiteral("summary");
    if (!isStringMember(answer, "diagnosis")) problems << QStringLiteral("diagnosis");
    const auto suggestions = answer.find("suggestions");
    // One bad item condemns the whole list: seven good suggestions and one with an unknown risk
    // still report "suggestions".
    if (suggestions == answer.end() || !suggestions->is_array() ||
        !std::all_of(suggestions->begin(), suggestions->end(), isValidSuggestion))
        problems << QStringLiteral("suggestions");
    // Older answers may leave related_params out.
    const auto related = answer.find("related_params");
    // Only absence is excused. A related_params that is present but null, or holds a malformed
    // item, is still a problem.
    if (related != answer.end() &&
        (!related->is_array() || !std::all_of(related->begin(), related->end(), isValidRelated)))
        problems << QStringLiteral("related_params");
    if (!isStringArray(answer, "warnings")) problems << QStringLiteral("warnings");
    if (!isStringArray(answer, "follow_up_questions")) problems << QStringLiteral("follow_up_questions");
    return problems;
}

// Precondition: the key exists and holds a string, as the checks above establish. Otherwise at()
// or get() throws a JSON exception instead of ClaudeApiException.
QString stringOf(const ordered_json& object, const char* key) {
    return QString::fromStdString(object.at(key).get<std::string>());
}

}  // namespace

const QString& aiTuningSystemPrompt() {
    // Converted once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. The literal holds Chinese text, hence the UTF-8 decoding.
    static const QString prompt = QString::fromUtf8(kSystemPrompt);
    return prompt;
}

ordered_json aiTuningAnswerSchema() {
    ordered_json risk = aiStringSchema();
    // Each of these names must be known to aiRiskFromName, or isValidSuggestion would refuse an
    // answer that follows the schema.
    risk["enum"] = {"low", "medium", "high"};
    ordered_json number = ordered_json{{"type", "number"}};
    ordered_json suggestion = ordered_json::object();
    suggestion["param"] = aiStringSchema();
    suggestion["suggested_value"] = number;
    suggestion["function"] = aiStringSchema();
    suggestion["reason"] = aiStringSchema();
    suggestion["risk"] = risk;
    ordered_json related = ordered_json::object();
    related["param"] = aiStringSchema();
    related["reason"] = aiStringSchema();
    ordered_json properties = ordered_json::object();
    properties["summary"] = aiStringSchema();
    properties["diagnosis"] = aiStringSchema();
    // The list of names has to match the keys put into the suggestion object above. The same
    // pairing holds for the related parameters and for the outer object below.
    properties["suggestions"] =
        aiArraySchema(aiObjectSchema({"param", "suggested_value", "function", "reason", "risk"}, suggestion));
    properties["related_params"] = aiArraySchema(aiObjectSchema({"param", "reason"}, related));
    properties["warnings"] = aiArraySchema(aiStringSchema());
    properties["follow_up_questions"] = aiArraySchema(aiStringSchema());
    return aiObjectSchema(
        {"summary", "diagnosis", "suggestions", "related_params", "warnings", "follow_up_questions"}, properties);
}

// A missing firmware version is written out as "Firmware: unknown", so the line is present either
// way.
QString aiTuningContextText(const AiTuningContext& context) {
    return QStringLiteral("<vehicle_context>\nAutopilot: ") + context.vehicle + QStringLiteral("\nFirmware: ") +
           context.firmware.value_or(QStringLiteral("unknown")) + QStringLiteral("\nParameters (NAME=value):\n") +
           formatParameterSnapshot(context.parameters) + QStringLiteral("\n</vehicle_context>");
}

QString aiTuningChangesText(const AiTuningContext& context, const ParameterValues& current) {
    // The comparison is against the values in the context, not those of the previous question. If
    // a gain was 0.135 there, 0.15 at the second question and 0.16 at the third, the third
    // compares 0.16 with 0.135.
    const QString lines = formatParameterChanges(context.parameters, current);
    // Returning an empty string, not an empty pair of tags, is what lets aiTuningUserTurn leave
    // the block out.
    if (lines.isEmpty()) return {};
    return QStringLiteral("<parameter_changes since=\"vehicle_context\">\n") + lines +
           QStringLiteral("\n</parameter_changes>");
}

ordered_json aiTuningUserTurn(const AiTuningQuestion& question) {
    ordered_json content = ordered_json::array();
    // An empty history marks the first question. Later requests replay the stored turns, so the
    // full parameter list isn't built again and only the differences are added.
    if (question.history.empty()) {
        ordered_json block = textBlock(aiTuningContextText(question.context));
        // The context is the long, unchanging head of the conversation: worth caching.
        block["cache_control"] = ephemeral();
        content.push_back(std::move(block));
    } else if (const QString changes = aiTuningChangesText(question.context, question.currentValues);
               !changes.isEmpty()) {
        content.push_back(textBlock(changes));
    }
    for (const AiImage& image : question.images) content.push_back(imageBlock(image));
    // The question comes last, after the context or changes and the pictures it refers to. It is
    // added in every case, so content is never an empty array.
    content.push_back(textBlock(question.question));
    ordered_json turn = ordered_json::object();
    turn["role"] = "user";
    turn["content"] = std::move(content);
    return turn;
}

ordered_json aiTuningRequestBody(const AiTuningQuestion& question, const ordered_json& userTurn) {
    ordered_json messages = ordered_json::array();
    // Stored turns are sent as they were kept, not rebuilt: prompt caching depends on an unchanged
    // beginning. Each exchange adds two messages, so three earlier exchanges and the new turn make
    // seven.
    for (const AiExchange& exchange : question.history) {
        messages.push_back(exchange.wireRequest);
        messages.push_back(exchange.wireResponse);
    }
    messages.push_back(userTurn);
    ordered_json format = ordered_json::object();
    format["type"] = "json_schema";
    // The reply is requested in the same shape that answerProblems later checks.
    format["schema"] = aiTuningAnswerSchema();
    ordered_json output = ordered_json::object();
    output["effort"] = "medium";
    output["format"] = std::move(format);

    ordered_json body = ordered_json::object();
    body["model"] = aiModelId(question.settings.model).toStdString();
    body["max_tokens"] = 16000;
    body["system"] = aiTuningSystemPrompt().toStdString();
    // This marker belongs to the request as a whole and is separate from the one on the context
    // block of the first turn.
    body["cache_control"] = ephemeral();
    body["messages"] = std::move(messages);
    body["output_config"] = std::move(output);
    // For other models the key is left out altogether rather than sent as null or false.
    if (aiModelServerFallback(question.settings.model)) body["fallbacks"] = "default";
    return body;
}

ordered_json aiTuningAssistantTurn(const ordered_json& reply) {
    ordered_json turn = ordered_json::object();
    turn["role"] = "assistant";
    const auto content = reply.find("content");
    // The content is copied whole, whatever kinds of block it holds, while the rest of the reply,
    // such as usage, is dropped. A reply without content gives null here.
    turn["content"] = content == reply.end() ? ordered_json() : *content;
    return turn;
}

AiTuningAnswer parseAiTuningAnswer(const ordered_json& reply) {
    // Decoding may already throw, before the schema is looked at.
    const ordered_json answer = decodeAiJsonReply(reply);
    // Everything is checked before anything is converted, so a caller gets either a complete
    // answer or an exception, never a partly filled one.
    if (const QStringList problems = answerProblems(answer); !problems.isEmpty())
        throw ClaudeApiException(QStringLiteral("Answer does not match the schema: ") + problems.join(QStringLiteral(", ")),
                                 AiAssistantFailureKind::badResponse);
    AiTuningAnswer result;
    result.summary = aiTrimmedString(answer, "summary");
    result.diagnosis = aiTrimmedString(answer, "diagnosis");
    for (const ordered_json& item : answer.at("suggestions")) {
        // The parameter name is taken through stringOf exactly as received, unlike the prose
        // fields. The dereferenced risk is sure to hold a value because isValidSuggestion has
        // resolved the same string.
        result.suggestions.push_back(AiParamSuggestion{
            stringOf(item, "param"), item.at("suggested_value").get<double>(), aiTrimmedString(item, "function"),
            aiTrimmedString(item, "reason"), *aiRiskFromName(stringOf(item, "risk"))});
    }
    // When the key is absent, relatedParams just stays empty.
    if (const auto related = answer.find("related_params"); related != answer.end()) {
        for (const ordered_json& item : *related)
            result.relatedParams.push_back(AiRelatedParam{stringOf(item, "param"), aiTrimmedString(item, "reason")});
    }
    result.warnings = aiStringList(answer, "warnings");
    result.followUpQuestions = aiStringList(answer, "follow_up_questions");
    // Usage and model sit in the reply around the answer, not in the answer's own JSON. Missing
    // usage is passed on as null.
    const auto usage = reply.find("usage");
    result.usage = parseAiUsage(usage == reply.end() ? ordered_json() : *usage);
    result.model = aiReplyModel(reply);
    return result;
}

}  // namespace kestrix
