/*
 * Checks how a tuning question becomes a request and how the reply becomes an exchange or a
 * failure. The fake service returns scripted replies and collects the requests, so a test scripts
 * a reply, runs the ask to its end and then compares both sides. Requests pile up over a test,
 * which is why later checks use a higher index. Questions that are refused beforehand need no
 * script, as they must not reach the service.
 */
#include <gtest/gtest.h>

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_image_processor.h"
#include "ai/tuning/ai_tuning_repository.h"
#include "ai/tuning/ai_tuning_wire.h"
#include "core/fake_clock.h"
#include "fake_ai_service.h"
#include "task_runner.h"

namespace kestrix {
namespace {

using nlohmann::ordered_json;

// The token counts, 1500 in and 300 out, are what the cost checks below are worked out from. The
// model names who answered, which may differ from the model asked.
QByteArray reply(const std::string& answer, const char* model = "claude-haiku-5-5") {
    ordered_json body = {{"content", {{{"type", "text"}, {"text", answer}}}},
                         {"usage", {{"input_tokens", 1500}, {"output_tokens", 300}}},
                         {"model", model}};
    return QByteArray::fromStdString(body.dump());
}

const char* const kTwoSuggestions = R"({"summary":"橫滾偏軟","diagnosis":"P 太低","suggestions":[
    {"param":"ATC_RAT_RLL_P","suggested_value":0.15,"function":"f","reason":"r","risk":"low"},
    {"param":"ATC_RAT_PIT_P","suggested_value":0.15,"function":"f","reason":"r","risk":"medium"}],
    "related_params":[],"warnings":[],"follow_up_questions":[]})";

class AiTuningAsk : public ::testing::Test {
  protected:
    test::FakeAiService service;
    FakeClock clock;
    // Built from the service's address and the clock, so both must be declared above it.
    std::shared_ptr<AiTuningRepositoryImpl> repository = std::make_shared<AiTuningRepositoryImpl>(
        std::make_shared<ClaudeApiDataSource>(service.base(), clock), std::make_shared<AiImageProcessor>());
    AskTuningAssistant ask{repository};

    AiTuningQuestion question(AiModelOption model = AiModelOption::haiku55) {
        AiTuningQuestion q;
        // The spaces around the key are deliberate: the header must carry it trimmed.
        q.settings = AiAssistantSettings{QStringLiteral("  sk-key "), model};
        q.context = AiTuningContext{QStringLiteral("PX4"), std::nullopt,
                                    ParameterSet({{QStringLiteral("MC_ROLLRATE_P"), 0.15}}, {}, 1, 1,
                                                 ParameterSyncStatus::complete)};
        q.question = QStringLiteral("會晃");
        // Asking takes a picture that is already prepared, so these bytes need not decode.
        q.images = {AiImage{QStringLiteral("a.png"), QStringLiteral("image/png"), "png", 1, 1}};
        q.currentValues = q.context.parameters.values();
        return q;
    }
};

TEST_F(AiTuningAsk, SendsTheBodyAndKeepsBothTurns) {
    service.script({200, reply(kTwoSuggestions)});
    const AiTuningQuestion q = question();
    const Result<AiExchange> exchange = test::finish(ask.call(q));
    ASSERT_TRUE(exchange) << exchange.error().message.toStdString();
    ASSERT_EQ(service.requests().size(), 1);
    const test::FakeRequest& sent = service.requests()[0];
    EXPECT_EQ(sent.path, "/v1/messages");
    EXPECT_EQ(sent.header("x-api-key"), "sk-key");
    EXPECT_EQ(sent.indexOf("anthropic-beta"), -1);  // haiku has no server-side fallback
    // Compared as text, which works because ordered_json keeps the insertion order of keys. The
    // expected body comes from the production builder, so this shows that the builder's output is
    // sent unaltered, not that its format is right.
    EXPECT_EQ(sent.body.toStdString(), aiTuningRequestBody(q, aiTuningUserTurn(q)).dump());

    EXPECT_EQ(exchange->question, QStringLiteral("會晃"));
    EXPECT_EQ(exchange->model, AiModelOption::haiku55);
    EXPECT_EQ(exchange->images, q.images);
    // Both turns are kept in wire form so that a later question can replay them as they were.
    EXPECT_EQ(exchange->wireRequest, aiTuningUserTurn(q));
    EXPECT_EQ(exchange->wireResponse, aiTuningAssistantTurn(ordered_json::parse(reply(kTwoSuggestions).toStdString())));
    ASSERT_EQ(exchange->answer.suggestions.size(), 2u);
    EXPECT_FALSE(exchange->fellBack());
    // Prices are per million tokens: 1500 * 0.1 plus 300 * 0.5 is 300, so the cost is 0.0003.
    EXPECT_DOUBLE_EQ(exchange->costUsd(), (1500 * 0.1 + 300 * 0.5) / 1e6);

    // Server-side fallback: the beta name, and an answer by another model is marked.
    service.script({200, reply(kTwoSuggestions, "claude-fallback-9")});
    const Result<AiExchange> sonnet = test::finish(ask.call(question(AiModelOption::sonnet55)));
    ASSERT_TRUE(sonnet);
    // Index 1, because the haiku request above is still in the list.
    EXPECT_EQ(service.requests()[1].header("anthropic-beta"), "server-side-fallback-2026-07-01");
    EXPECT_TRUE(sonnet->fellBack());
    // 1500 * 2 plus 300 * 10 is 6000, so 0.006, although another model gave the answer.
    EXPECT_DOUBLE_EQ(sonnet->costUsd(), (1500 * 2.0 + 300 * 10.0) / 1e6);  // priced as the model asked
}

TEST_F(AiTuningAsk, RefusesWithoutKeyOrQuestionAndTranslatesServiceFailures) {
    AiTuningQuestion noKey = question();
    // A key of blanks counts as no key, in line with the trimming of the header.
    noKey.settings.apiKey = QStringLiteral("  ");
    const auto missing = test::finish(ask.call(noKey));
    ASSERT_FALSE(missing);
    EXPECT_EQ(aiFailureKindOf(missing.error()), AiAssistantFailureKind::missingKey);
    EXPECT_EQ(missing.error().message, QStringLiteral("No API key set"));
    AiTuningQuestion blank = question();
    blank.question = QStringLiteral(" \n");
    EXPECT_EQ(test::finish(ask.call(blank)).error(), Failure::invalidInput(QStringLiteral("Empty question")));
    // Both refusals happened before anything was sent.
    EXPECT_TRUE(service.requests().isEmpty());

    // Valid JSON with just one of the expected fields. The message lists the four required ones
    // that are absent; related_params is absent too but not named, since it is optional.
    service.script({200, reply(R"({"summary":"s"})")});
    const auto shape = test::finish(ask.call(question()));
    ASSERT_FALSE(shape);
    EXPECT_EQ(aiFailureKindOf(shape.error()), AiAssistantFailureKind::badResponse);
    EXPECT_EQ(shape.error().message,
              QStringLiteral("Answer does not match the schema: diagnosis, suggestions, warnings, follow_up_questions"));

    // The body holds no explanation, so the text has to be made from the status and the
    // retry-after header, here 7 seconds.
    service.script({429, "{}", {{"retry-after", "7"}}});
    const auto limited = test::finish(ask.call(question()));
    ASSERT_FALSE(limited);
    EXPECT_EQ(aiFailureText(limited.error()), QStringLiteral("請求太頻繁，請 7 秒後再試（429）"));
}

}  // namespace
}  // namespace kestrix
