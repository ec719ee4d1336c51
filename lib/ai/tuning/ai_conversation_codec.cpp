/*
 * Writes a saved conversation as two JSON lines and reads it back, either whole or from the header
 * line alone. Encoding builds ordered trees from the conversation and prints them compactly;
 * decoding checks the nesting of the raw text, parses it, then rebuilds the structures piece by
 * piece. Helpers report bad data through refuse or a standard exception, and guarded turns both
 * into AiConversationFormatException at the decoding entry points. Writer and reader share key
 * names and picture order, so a change on one side needs its match on the other.
 */
#include "ai/tuning/ai_conversation_codec.h"

#include <QStringList>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/json_limits.h"
#include "parameters/parameter_type.h"

namespace kestrix {

using nlohmann::ordered_json;

namespace {

// Written into each header. readHeader refuses a larger number, so a format that this reader would
// misread needs a higher version.
constexpr int kVersion = 1;

[[noreturn]] void refuse(const QString& message) { throw AiConversationFormatException(message); }

// Values quoted in error texts are cut short: a file may hold megabytes in one value.
QString textOf(const ordered_json& value) { return QString::fromStdString(jsonExcerptOf(value)); }

// An absent text is written as null, which optionalStr reads back as absent; an empty text stays
// an empty string.
ordered_json optionalText(const std::optional<QString>& text) {
    return text ? ordered_json(text->toStdString()) : ordered_json();
}

// Members of a decoded object; a missing key or a wrong type throws the reader's own error.
QString str(const ordered_json& object, const char* key) {
    return QString::fromStdString(object.at(key).get<std::string>());
}
long long integer(const ordered_json& object, const char* key) {
    const ordered_json& value = object.at(key);
    if (!value.is_number_integer())
        throw std::runtime_error(std::string("\"") + key + "\" is not an integer: " + jsonExcerptOf(value));
    return value.get<long long>();
}
// Whole numbers pass as well, so a value written as 3 reads as 3.0.
double number(const ordered_json& value) {
    if (!value.is_number()) throw std::runtime_error("not a number: " + jsonExcerptOf(value));
    return value.get<double>();
}
// A missing key and a null mean the same here; another type than text still throws.
std::optional<QString> optionalStr(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}
// Returns the argument itself, not a copy, so the result is valid just as long as the value passed
// in. Some callers use it for the check alone and drop the result.
const ordered_json& object(const ordered_json& value) {
    if (!value.is_object()) refuse(QStringLiteral("expected an object, got ") + textOf(value));
    return value;
}
const ordered_json& array(const ordered_json& parent, const char* key) {
    const ordered_json& value = parent.at(key);
    if (!value.is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not an array: " + jsonExcerptOf(value));
    return value;
}
// Unlike a bare at(), this also refuses a key that is there but holds null.
const ordered_json& present(const ordered_json& parent, const char* key) {
    const ordered_json& value = parent.at(key);
    if (value.is_null()) throw std::runtime_error(std::string("\"") + key + "\" is null");
    return value;
}

// The trailing Z written by aiConversationTimeText makes the parsed time UTC. Text that doesn't
// parse gives an invalid QDateTime rather than an exception, hence the check.
QDateTime timeOf(const ordered_json& header, const char* key) {
    const QString text = str(header, key);
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) throw std::runtime_error("not a date-time: " + jsonExcerpt(text.toStdString()));
    return time;
}

// A missing or null model is left to aiModelFromId, which gets an empty optional and picks the
// option.
AiModelOption modelOf(const ordered_json& object) { return aiModelFromId(optionalStr(object, "model")); }

// Finds the type by trying each code from 1 to 10. The lookup result is dereferenced unchecked, so
// each code in this range must have a type; a type with a code beyond 10 needs the bound raised,
// or its name is not recognised.
std::optional<ParameterType> typeNamed(const std::string& name) {
    for (int code = 1; code <= 10; ++code) {
        const ParameterType type = *parameterTypeFromCode(code);
        if (name == parameterTypeName(type)) return type;
    }
    return std::nullopt;
}

// The Base64 texts of the pictures inside a user turn, in order.
QStringList wireImageTexts(const ordered_json& request) {
    // Blocks of another shape are skipped, not refused: the request is kept as it was sent, and a
    // plain text content simply has no pictures. When a picture is missed here, the comparison in
    // exchangeOf fails and the data is stored separately.
    QStringList texts;
    if (!request.is_object()) return texts;
    const auto content = request.find("content");
    if (content == request.end() || !content->is_array()) return texts;
    for (const ordered_json& block : *content) {
        if (!block.is_object() || block.value("type", ordered_json()) != "image") continue;
        const auto source = block.find("source");
        if (source == block.end() || !source->is_object()) continue;
        const auto data = source->find("data");
        if (data != source->end() && data->is_string()) texts << QString::fromStdString(data->get<std::string>());
    }
    return texts;
}

QByteArray base64(const QString& text) {
    // By default Qt skips characters that are not Base64 and would return damaged picture bytes;
    // this option makes the decoding fail instead.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw std::runtime_error("picture data is not Base64");
    return *decoded;
}

// Holds what the history list needs, so a list can be built without parsing the body. Vehicle and
// firmware also stand in the body's context, and the full decoder takes them from there.
ordered_json headerOf(const AiSavedConversationSummary& summary) {
    ordered_json header = ordered_json::object();
    header["version"] = kVersion;
    header["id"] = summary.id.toStdString();
    header["title"] = summary.title.toStdString();
    header["created_at"] = aiConversationTimeText(summary.createdAt).toStdString();
    header["updated_at"] = aiConversationTimeText(summary.updatedAt).toStdString();
    header["vehicle"] = summary.vehicle.toStdString();
    header["firmware"] = optionalText(summary.firmware);
    header["exchange_count"] = summary.exchangeCount;
    header["model"] = aiModelId(summary.model).toStdString();
    header["cost_usd"] = summary.costUsd;
    return header;
}

ordered_json contextOf(const AiTuningContext& context) {
    const ParameterSet& set = context.parameters;
    ordered_json values = ordered_json::object();
    ordered_json types = ordered_json::object();
    for (const auto& [name, value] : set.values()) {
        // JSON has no NaN or infinity; the library would print null, which number() refuses,
        // making the whole file unreadable. Such a parameter loses its value but keeps its entry
        // in types.
        if (std::isfinite(value)) values[name.toStdString()] = value;
    }
    for (const auto& [name, value] : set.values()) {
        // A parameter without a known type gets no entry, and reading it back leaves it untyped
        // again.
        if (const auto type = set.types().constFind(name); type != set.types().constEnd())
            types[name.toStdString()] = parameterTypeName(*type);
    }
    ordered_json out = ordered_json::object();
    out["vehicle"] = context.vehicle.toStdString();
    out["firmware"] = optionalText(context.firmware);
    out["values"] = std::move(values);
    out["types"] = std::move(types);
    return out;
}

// The key names and nesting here are those readAnswer expects; it treats each of them as required,
// so a key dropped here makes new files unreadable.
ordered_json answerOf(const AiTuningAnswer& answer) {
    ordered_json suggestions = ordered_json::array();
    for (const AiParamSuggestion& s : answer.suggestions) {
        ordered_json item = ordered_json::object();
        item["param"] = s.param.toStdString();
        item["suggested_value"] = s.suggestedValue;
        item["function"] = s.function.toStdString();
        item["reason"] = s.reason.toStdString();
        item["risk"] = aiRiskName(s.risk);
        suggestions.push_back(std::move(item));
    }
    ordered_json related = ordered_json::array();
    for (const AiRelatedParam& r : answer.relatedParams) {
        ordered_json item = ordered_json::object();
        item["param"] = r.param.toStdString();
        item["reason"] = r.reason.toStdString();
        related.push_back(std::move(item));
    }
    const auto texts = [](const std::vector<QString>& list) {
        ordered_json out = ordered_json::array();
        for (const QString& text : list) out.push_back(text.toStdString());
        return out;
    };
    ordered_json usage = ordered_json::object();
    usage["input_tokens"] = answer.usage.inputTokens;
    usage["output_tokens"] = answer.usage.outputTokens;
    usage["cache_read_tokens"] = answer.usage.cacheReadTokens;
    usage["cache_write_tokens"] = answer.usage.cacheWriteTokens;
    ordered_json out = ordered_json::object();
    out["summary"] = answer.summary.toStdString();
    out["diagnosis"] = answer.diagnosis.toStdString();
    out["suggestions"] = std::move(suggestions);
    out["related_params"] = std::move(related);
    out["warnings"] = texts(answer.warnings);
    out["follow_up_questions"] = texts(answer.followUpQuestions);
    out["usage"] = std::move(usage);
    out["model"] = answer.model.toStdString();
    return out;
}

ordered_json exchangeOf(const AiExchange& exchange) {
    // The pictures' Base64 texts, in the form they have in the wire request, so the two lists can
    // be compared directly.
    QStringList own;
    for (const AiImage& image : exchange.images) own << QString::fromLatin1(image.bytes.toBase64());
    // Pictures normally stand once in the file, inside the wire request.
    const bool inRequest = wireImageTexts(exchange.wireRequest) == own;
    ordered_json images = ordered_json::array();
    // The order must stay that of the exchange, because the reader pairs picture i with the
    // request's text i.
    for (qsizetype i = 0; i < qsizetype(exchange.images.size()); ++i) {
        const AiImage& image = exchange.images[static_cast<std::size_t>(i)];
        ordered_json item = ordered_json::object();
        item["name"] = image.name.toStdString();
        item["media_type"] = image.mediaType.toStdString();
        item["width"] = image.width;
        item["height"] = image.height;
        // All or nothing: with two pictures and just one of them in the request, the lists differ
        // and both get their own data.
        if (!inRequest) item["data"] = own[i].toStdString();
        images.push_back(std::move(item));
    }
    ordered_json out = ordered_json::object();
    out["question"] = exchange.question.toStdString();
    out["model"] = aiModelId(exchange.model).toStdString();
    out["images"] = std::move(images);
    out["answer"] = answerOf(exchange.answer);
    out["wire_request"] = exchange.wireRequest;
    out["wire_response"] = exchange.wireResponse;
    return out;
}

AiTuningContext readContext(const ordered_json& body) {
    const ordered_json& context = object(body.at("context"));
    const ordered_json& values = context.at("values");
    const ordered_json& types = context.at("types");
    if (!values.is_object() || !types.is_object()) throw std::runtime_error("context values and types must be objects");
    ParameterValues parsed;
    // One value that is not a number refuses the file, whereas an odd type entry below is passed
    // over.
    for (const auto& [name, value] : values.items()) parsed.set(QString::fromStdString(name), number(value));
    QHash<QString, ParameterType> typed;
    for (const auto& [name, value] : types.items()) {
        // An unknown type name costs just that parameter's type, not the conversation.
        if (!value.is_string()) continue;
        if (const auto type = typeNamed(value.get<std::string>())) typed.insert(QString::fromStdString(name), *type);
    }
    // Taken before parsed is moved away. It serves as both counts, so the set reads as complete:
    // of three parameters with one NaN, two were written and the count is 2.
    const int count = parsed.size();
    return AiTuningContext{str(context, "vehicle"), optionalStr(context, "firmware"),
                           ParameterSet(std::move(parsed), std::move(typed), count, count, ParameterSyncStatus::complete)};
}

std::vector<QString> readTexts(const ordered_json& parent, const char* key) {
    std::vector<QString> out;
    for (const ordered_json& item : array(parent, key)) out.push_back(QString::fromStdString(item.get<std::string>()));
    return out;
}

AiTuningAnswer readAnswer(const ordered_json& value) {
    const ordered_json& answer = object(value);
    AiTuningAnswer out;
    out.summary = str(answer, "summary");
    out.diagnosis = str(answer, "diagnosis");
    for (const ordered_json& item : array(answer, "suggestions")) {
        // Called for its check alone: it gives a clear message before the members are read.
        object(item);
        const QString riskName = str(item, "risk");
        const std::optional<AiRisk> risk = aiRiskFromName(riskName);
        // A suggestion is not shown with a guessed risk; an unknown name refuses the whole file.
        if (!risk) throw std::runtime_error("unknown risk: " + jsonExcerpt(riskName.toStdString()));
        out.suggestions.push_back(AiParamSuggestion{str(item, "param"), number(item.at("suggested_value")),
                                                    str(item, "function"), str(item, "reason"), *risk});
    }
    for (const ordered_json& item : array(answer, "related_params")) {
        object(item);
        out.relatedParams.push_back(AiRelatedParam{str(item, "param"), str(item, "reason")});
    }
    out.warnings = readTexts(answer, "warnings");
    out.followUpQuestions = readTexts(answer, "follow_up_questions");
    const ordered_json& usage = object(answer.at("usage"));
    out.usage = AiUsage{integer(usage, "input_tokens"), integer(usage, "output_tokens"),
                        integer(usage, "cache_read_tokens"), integer(usage, "cache_write_tokens")};
    out.model = str(answer, "model");
    return out;
}

AiExchange readExchange(const ordered_json& value) {
    const ordered_json& item = object(value);
    AiExchange exchange;
    // Read first, since pictures without data of their own are taken from this request.
    exchange.wireRequest = present(item, "wire_request");
    const QStringList wireTexts = wireImageTexts(exchange.wireRequest);
    const ordered_json& images = array(item, "images");
    exchange.question = str(item, "question");
    exchange.model = modelOf(item);
    for (qsizetype i = 0; i < qsizetype(images.size()); ++i) {
        const ordered_json& image = object(images[static_cast<std::size_t>(i)]);
        QString data;
        // A picture's own data comes first. Otherwise its index picks the request's text: with one
        // text there, picture 0 finds it and picture 1 is refused.
        if (const auto own = image.find("data"); own != image.end() && own->is_string()) {
            data = QString::fromStdString(own->get<std::string>());
        } else if (i < wireTexts.size()) {
            data = wireTexts[i];
        } else {
            refuse(QStringLiteral("picture without data"));
        }
        exchange.images.push_back(AiImage{str(image, "name"), str(image, "media_type"), base64(data),
                                          static_cast<int>(integer(image, "width")),
                                          static_cast<int>(integer(image, "height"))});
    }
    exchange.answer = readAnswer(item.at("answer"));
    exchange.wireResponse = present(item, "wire_response");
    return exchange;
}

// The header object with a supported version.
ordered_json readHeader(const std::string& line) {
    // Checked on the raw text, before the parser builds a tree from it.
    requireJsonNestingWithin(line);
    // object returns a reference into the parsed temporary, which lives until the end of this
    // statement. Declaring header as a value copies it in time; a reference would dangle.
    ordered_json header = object(ordered_json::parse(line));
    const auto version = header.find("version");
    // The order matters: the iterator is tested before it is used, and the type before the number
    // is read. Version 1 passes; 2, "1" and a missing version are refused.
    if (version == header.end() || !version->is_number_integer() || version->get<long long>() > kVersion)
        refuse(QStringLiteral("unsupported version ") + (version == header.end() ? QStringLiteral("null") : textOf(*version)));
    return header;
}

// Every fault as the format exception: its own message, or the reader's text.
template <typename F>
auto guarded(F read) {
    try {
        return read();
    } catch (const AiConversationFormatException&) {
        // Passed on unchanged, so a message made by refuse is not wrapped or shortened a second
        // time.
        throw;
    } catch (const std::exception& error) {
        // The parser's text may quote a long token of the file.
        throw AiConversationFormatException(QString::fromUtf8(jsonExcerpt(error.what(), kErrorTextChars)));
    }
}

}  // namespace

// The base class is initialised before the member, so the text is copied for what() before message
// is moved from.
AiConversationFormatException::AiConversationFormatException(QString message)
    : std::runtime_error(message.toStdString()), _message(std::move(message)) {}

QString AiConversationFormatException::toString() const {
    return QStringLiteral("AiConversationFormatException: ") + _message;
}

QString aiConversationTimeText(const QDateTime& time) {
    // Whole milliseconds: the microsecond part of the written form is always zero here.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QByteArray encodeAiSavedConversation(const AiSavedConversation& conversation) {
    ordered_json exchanges = ordered_json::array();
    for (const AiExchange& exchange : conversation.exchanges) exchanges.push_back(exchangeOf(exchange));
    ordered_json body = ordered_json::object();
    body["context"] = contextOf(conversation.context);
    body["exchanges"] = std::move(exchanges);
    // Without an indent, dump prints no line breaks and escapes those inside texts, so the first
    // '\n' in the file is the end of the header.
    return QByteArray::fromStdString(headerOf(conversation.summary()).dump() + '\n' + body.dump() + '\n');
}

AiSavedConversation decodeAiSavedConversation(const QByteArray& text) {
    return guarded([&] {
        // Splits at the first line break. The one closing the body stays in the text, where the
        // parser takes it as white space.
        const qsizetype end = text.indexOf('\n');
        if (end < 0) refuse(QStringLiteral("missing body"));
        const ordered_json header = readHeader(text.left(end).toStdString());
        const std::string bodyText = text.mid(end + 1).toStdString();
        requireJsonNestingWithin(bodyText);
        const ordered_json body = object(ordered_json::parse(bodyText));
        // The header gives just the id, title and times. Its exchange count, model and cost are
        // not compared with the body, which is the source for the rest.
        AiSavedConversation conversation;
        conversation.id = str(header, "id");
        conversation.title = str(header, "title");
        conversation.createdAt = timeOf(header, "created_at");
        conversation.updatedAt = timeOf(header, "updated_at");
        conversation.context = readContext(body);
        for (const ordered_json& exchange : array(body, "exchanges"))
            conversation.exchanges.push_back(readExchange(exchange));
        return conversation;
    });
}

AiSavedConversationSummary decodeAiSavedConversationHeader(const QByteArray& line) {
    return guarded([&] {
        const ordered_json header = readHeader(line.toStdString());
        AiSavedConversationSummary summary;
        summary.id = str(header, "id");
        summary.title = str(header, "title");
        summary.createdAt = timeOf(header, "created_at");
        summary.updatedAt = timeOf(header, "updated_at");
        summary.vehicle = str(header, "vehicle");
        summary.firmware = optionalStr(header, "firmware");
        // Taken as written, since the body is not at hand to count the exchanges.
        summary.exchangeCount = static_cast<int>(integer(header, "exchange_count"));
        summary.model = modelOf(header);
        const auto cost = header.find("cost_usd");
        // The cost may be missing or null and then reads as 0; text in its place is still refused.
        summary.costUsd = cost == header.end() || cost->is_null() ? 0.0 : number(*cost);
        return summary;
    });
}

}  // namespace kestrix
