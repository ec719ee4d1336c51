#include "ai/diagnosis/ai_error_diagnosis_wire.h"

#include "ai/client/ai_json_reply.h"
#include "ai/client/ai_json_schema.h"

namespace kestrix {

using nlohmann::ordered_json;

namespace {

const char* const kSystemPrompt =
    "You are a troubleshooting assistant built into a drone ground control station. The autopilot of the "
    "operator's vehicle (ArduPilot or PX4) has sent the operator an error message as a MAVLink STATUSTEXT. "
    "Explain what the message means, why it most likely happened and how to fix it.\n"
    "\n"
    "The user message holds:\n"
    "- <error>: the message being asked about, with its MAV_SEVERITY and the time it was received.\n"
    "- <recent_messages>: the same vehicle's other messages around it, oldest first, each with the time it was "
    "received. Use them to see what led up to the error; do not diagnose them separately.\n"
    "- <vehicle_state>: what telemetry showed when the operator asked, when it is known.\n"
    "\n"
    "How to answer:\n"
    "- Write every text field in Traditional Chinese as used in Taiwan (zh-TW). Keep parameter names, message "
    "text, units, flight-mode names and numbers exactly as they are.\n"
    "- Speak in the first person (我) when you need to. Never refer to yourself by name or in the third person: "
    "neither your name, \"AI\" nor 助理 is ever the subject of a sentence.\n"
    "- summary: one or two sentences on what the message means and which check or subsystem raised it.\n"
    "- causes: the plausible causes, most likely first, at most five. Use the autopilot named in "
    "<vehicle_state> and the recent messages to rule causes in or out. Set likelihood honestly; when the "
    "message alone cannot tell the causes apart, say what would.\n"
    "- solutions: what the operator can do, what to try first at the top, at most five. Give each a short "
    "title and concrete steps: where to look in the ground station or in the autopilot's parameters, what to "
    "check on the airframe, what to recalibrate. Name parameters exactly as the autopilot spells them and give "
    "values in the units it stores. When the fix depends on the cause, say which cause each solution "
    "addresses.\n"
    "- Never suggest disabling an arming check, failsafe, geofence or any other protection as a fix. When "
    "changing one is the only way forward, say so in warnings and explain the risk.\n"
    "- warnings: practical safety notes, such as not flying until the check passes, disarming or landing "
    "before working on the vehicle, or that a reboot is needed after a parameter change. Leave it empty when "
    "there is nothing to add.\n"
    "- When the message is not an error in practice (informational, or expected during start-up), say so in "
    "summary and keep the rest short.\n"
    "- Base the answer on the messages and telemetry given; do not invent readings that are not there.";

AiLikelihood likelihoodOf(const ordered_json& object) {
    const auto it = object.find("likelihood");
    if (it != object.end() && it->is_string()) {
        if (*it == "high") return AiLikelihood::high;
        if (*it == "low") return AiLikelihood::low;
    }
    return AiLikelihood::medium;
}

QString levelName(MessageLevel level) {
    switch (level) {
        case MessageLevel::error: return QStringLiteral("ERROR or worse");
        case MessageLevel::warning: return QStringLiteral("WARNING");
        case MessageLevel::info: break;
    }
    return QStringLiteral("INFO");
}

}  // namespace

const QString& aiErrorSystemPrompt() {
    static const QString prompt = QString::fromUtf8(kSystemPrompt);
    return prompt;
}

ordered_json aiErrorAnswerSchema() {
    ordered_json likelihood = aiStringSchema();
    likelihood["enum"] = {"high", "medium", "low"};
    ordered_json causeProperties = ordered_json::object();
    causeProperties["title"] = aiStringSchema();
    causeProperties["detail"] = aiStringSchema();
    causeProperties["likelihood"] = likelihood;
    ordered_json solutionProperties = ordered_json::object();
    solutionProperties["title"] = aiStringSchema();
    solutionProperties["steps"] = aiArraySchema(aiStringSchema());
    ordered_json properties = ordered_json::object();
    properties["summary"] = aiStringSchema();
    properties["causes"] = aiArraySchema(aiObjectSchema({"title", "detail", "likelihood"}, causeProperties));
    properties["solutions"] = aiArraySchema(aiObjectSchema({"title", "steps"}, solutionProperties));
    properties["warnings"] = aiArraySchema(aiStringSchema());
    return aiObjectSchema({"summary", "causes", "solutions", "warnings"}, properties);
}

ordered_json aiErrorRequestBody(const AiErrorQuestion& question) {
    ordered_json content = ordered_json::object();
    content["type"] = "text";
    content["text"] = aiErrorUserText(question).toStdString();
    ordered_json message = ordered_json::object();
    message["role"] = "user";
    message["content"] = ordered_json::array({content});
    ordered_json format = ordered_json::object();
    format["type"] = "json_schema";
    format["schema"] = aiErrorAnswerSchema();
    ordered_json output = ordered_json::object();
    output["effort"] = "medium";
    output["format"] = format;

    ordered_json body = ordered_json::object();
    body["model"] = aiModelId(question.settings.model).toStdString();
    body["max_tokens"] = 16000;
    body["system"] = aiErrorSystemPrompt().toStdString();
    body["messages"] = ordered_json::array({message});
    body["output_config"] = output;
    if (aiModelServerFallback(question.settings.model)) body["fallbacks"] = "default";
    return body;
}

QString aiErrorMessageLine(const VehicleMessage& message) {
    const QString time = message.time.toString(Qt::ISODateWithMs).section(QLatin1Char('.'), 0, 0);
    return QStringLiteral("[") + time.left(19) + QStringLiteral("] (") + levelName(message.level) +
           QStringLiteral(") ") + message.text;
}

QString aiErrorUserText(const AiErrorQuestion& question) {
    QStringList lines;
    lines << QStringLiteral("<error>") << QStringLiteral("Vehicle system id: %1").arg(question.message.systemId)
          << aiErrorMessageLine(question.message) << QStringLiteral("</error>") << QStringLiteral("<recent_messages>");
    if (question.recentMessages.empty()) lines << QStringLiteral("(none)");
    for (const VehicleMessage& message : question.recentMessages) lines << aiErrorMessageLine(message);
    lines << QStringLiteral("</recent_messages>") << QStringLiteral("<vehicle_state>");
    if (!question.vehicleState) {
        lines << QStringLiteral("unknown (no telemetry from this vehicle)");
    } else {
        const AiErrorVehicleState& state = *question.vehicleState;
        if (state.autopilot) lines << QStringLiteral("Autopilot: ") + *state.autopilot;
        if (state.flightMode) lines << QStringLiteral("Flight mode: ") + *state.flightMode;
        lines << QStringLiteral("Armed: ") + (state.armed ? QStringLiteral("yes") : QStringLiteral("no"));
        if (state.batteryPercent) lines << QStringLiteral("Battery remaining (%): %1").arg(*state.batteryPercent);
        if (state.batteryVoltage)
            lines << QStringLiteral("Battery voltage (V): ") + QString::number(*state.batteryVoltage, 'f', 2);
        if (state.gpsFix) lines << QStringLiteral("GPS fix: ") + *state.gpsFix;
        if (state.satellites) lines << QStringLiteral("Satellites: %1").arg(*state.satellites);
    }
    lines << QStringLiteral("</vehicle_state>");
    return lines.join(QLatin1Char('\n'));
}

AiErrorDiagnosis parseAiErrorDiagnosis(const ordered_json& reply) {
    const ordered_json answer = decodeAiJsonReply(reply);
    AiErrorDiagnosis diagnosis;
    diagnosis.summary = aiTrimmedString(answer, "summary");
    if (const auto causes = answer.find("causes"); causes != answer.end() && causes->is_array()) {
        for (const auto& item : *causes) {
            if (!item.is_object()) continue;
            AiErrorCause cause{aiTrimmedString(item, "title"), aiTrimmedString(item, "detail"), likelihoodOf(item)};
            if (!cause.title.isEmpty()) diagnosis.causes.push_back(std::move(cause));
        }
    }
    if (const auto solutions = answer.find("solutions"); solutions != answer.end() && solutions->is_array()) {
        for (const auto& item : *solutions) {
            if (!item.is_object()) continue;
            AiErrorSolution solution{aiTrimmedString(item, "title"), aiStringList(item, "steps")};
            if (!solution.title.isEmpty()) diagnosis.solutions.push_back(std::move(solution));
        }
    }
    diagnosis.warnings = aiStringList(answer, "warnings");
    diagnosis.usage = parseAiUsage(reply.contains("usage") ? reply["usage"] : ordered_json());
    diagnosis.model = aiReplyModel(reply);
    return diagnosis;
}

}  // namespace kestrix
