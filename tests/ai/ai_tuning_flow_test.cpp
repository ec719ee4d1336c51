/*
 * Runs one conversation through the real repository, picture processor and file store, with a fake
 * service at the far end and a vehicle configuration holder beside it. A picture is prepared and
 * sent with a question, and the scripted answer becomes review rows, one of which turns into a
 * pending edit. The conversation is then saved, loaded back and used as the history of a second
 * question. The steps depend on each other: the second request can report a changed value only
 * because the edit was applied earlier.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include "ai/tuning/ai_conversation_repository_impl.h"
#include "ai/tuning/ai_image_processor.h"
#include "ai/tuning/ai_suggestion_apply.h"
#include "ai/tuning/ai_tuning_repository.h"
#include "ai/tuning/ai_tuning_wire.h"
#include "core/fake_clock.h"
#include "fake_ai_service.h"
#include "task_runner.h"
#include "vehicle_setup/vehicle_config_fixture.h"

namespace kestrix {
namespace {

using nlohmann::ordered_json;

QByteArray reply(const char* answer) {
    // The doubled braces make `content` an array holding one object. The answer goes in as a
    // string, so its own JSON is escaped and has to be parsed a second time by the receiver.
    ordered_json body = {{"content", {{{"type", "text"}, {"text", answer}}}},
                         {"usage", {{"input_tokens", 900}, {"output_tokens", 200}}},
                         {"model", "claude-sonnet-5-5"}};
    return QByteArray::fromStdString(body.dump());
}

// Ask with a picture, get two suggestions, apply one as a pending edit, save, reopen and ask
// again: the reopened conversation replays the first turns exactly as they were sent.
class AiTuningFlow : public test::VehicleConfigFixture {
  protected:
    // The service and the clock come before `ask`, whose initialiser reads the service's address
    // and takes the clock.
    test::FakeAiService service;
    FakeClock clock;
    QTemporaryDir folder;
    AskTuningAssistant ask{std::make_shared<AiTuningRepositoryImpl>(
        std::make_shared<ClaudeApiDataSource>(service.base(), clock), std::make_shared<AiImageProcessor>())};
    // This repository gets no data source, since preparing a picture needs the processor and no
    // request.
    PrepareAiImage prepare{std::make_shared<AiTuningRepositoryImpl>(nullptr, std::make_shared<AiImageProcessor>())};
    // The folder is looked up through a callback, and QTemporaryDir deletes it with the fixture,
    // so nothing is left behind between runs.
    std::shared_ptr<AiConversationRepositoryImpl> store = std::make_shared<AiConversationRepositoryImpl>(
        std::make_shared<AiConversationDataSource>([this] { return folder.path(); }));
};

TEST_F(AiTuningFlow, AskApplySaveReopenAskAgain) {
    const ParameterValues values{{QStringLiteral("ATC_RAT_RLL_P"), 0.135}, {QStringLiteral("ATC_RAT_PIT_P"), 0.135}};
    start(AutopilotKind::arduPilot, values);
    // Brings the types along with the same two values. The pump lets the snapshot reach the holder
    // before editedParams() is read for the context.
    repo->snapshots.add(ParameterSet(values,
                                     {{QStringLiteral("ATC_RAT_RLL_P"), ParameterType::real32},
                                      {QStringLiteral("ATC_RAT_PIT_P"), ParameterType::real32}},
                                     2, 2, ParameterSyncStatus::complete));
    test::pump();

    // The processor is the real one, so it needs bytes that decode; a 40 by 30 picture is encoded
    // as PNG in memory.
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    shot.save(&buffer, "PNG");
    const Result<AiImage> image = test::finish(prepare.call(AiImageInput{QStringLiteral("log.png"), png}));
    ASSERT_TRUE(image);

    const AiTuningContext context{QStringLiteral("ArduPilot Copter (ArduCopter)"), QStringLiteral("4.5.7"),
                                  bloc->state().editedParams()};
    AiTuningQuestion first;
    first.settings = AiAssistantSettings{QStringLiteral("sk-key"), AiModelOption::sonnet55};
    first.context = context;
    first.question = QStringLiteral("懸停時左右晃");
    first.images = {*image};
    // Equal to the context's values, so the first turn has no changes to report.
    first.currentValues = context.parameters.values();
    // Two suggestions, so that one can be applied and the other left as a control: 0.15 against
    // the current 0.135, and 0.16 against 0.135.
    service.script({200, reply(R"({"summary":"橫滾與俯仰都偏軟","diagnosis":"d","suggestions":[
        {"param":"ATC_RAT_RLL_P","suggested_value":0.15,"function":"f","reason":"r","risk":"low"},
        {"param":"ATC_RAT_PIT_P","suggested_value":0.16,"function":"f","reason":"r","risk":"medium"}],
        "related_params":[],"warnings":[],"follow_up_questions":[]})")});
    const Result<AiExchange> answered = test::finish(ask.call(first));
    ASSERT_TRUE(answered) << answered.error().message.toStdString();

    std::vector<AiParamRow> rows = collectConversationParams({answered->answer}, ParameterMetadata(), bloc->state());
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(applyAiSuggestion(*bloc, rows[0]));
    test::pump();
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("ATC_RAT_RLL_P")), 0.15);
    // An applied suggestion stays a pending edit; the vehicle has received nothing.
    EXPECT_TRUE(repo->writes.empty());

    AiSavedConversation saved;
    // The same instant as `createdAt` in microseconds: 1772697849120 ms times 1000.
    saved.id = QStringLiteral("1772697849120000");
    saved.title = AiSavedConversationSummary::titleFor(first.question);
    saved.createdAt = QDateTime::fromMSecsSinceEpoch(1772697849120);
    saved.updatedAt = saved.createdAt;
    saved.context = context;
    saved.exchanges = {*answered};
    ASSERT_TRUE(test::finish(SaveAiConversation(store).call(saved)));
    const auto listed = test::finish(ListAiConversations(store).call());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].exchangeCount, 1);
    const Result<AiSavedConversation> reopened = test::finish(LoadAiConversation(store).call(saved.id));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(*reopened, saved);

    // The reopened answers review against today's vehicle: the applied one is pending.
    rows = collectConversationParams({reopened->exchanges[0].answer}, ParameterMetadata(), bloc->state());
    EXPECT_EQ(rows[0].status(), AiSuggestionStatus::pending);
    EXPECT_TRUE(rows[1].canApplySuggestion());

    AiTuningQuestion again;
    again.settings = first.settings;
    // The context stays the one from the first question, with 0.135, while `currentValues` below
    // holds the edited 0.15. The change block in the new turn comes from that difference.
    again.context = reopened->context;
    again.history = reopened->exchanges;
    again.question = QStringLiteral("套用後還是晃");
    again.currentValues = bloc->state().editedParams().values();
    // This answer leaves out related_params, and the ask still has to succeed.
    service.script({200, reply(R"({"summary":"s","diagnosis":"d","suggestions":[],"warnings":[],"follow_up_questions":[]})")});
    ASSERT_TRUE(test::finish(ask.call(again)));
    const ordered_json firstBody = ordered_json::parse(service.requests()[0].body.toStdString());
    const ordered_json secondBody = ordered_json::parse(service.requests()[1].body.toStdString());
    // The first question, its answer and the new question.
    ASSERT_EQ(secondBody["messages"].size(), 3u);
    EXPECT_EQ(secondBody["messages"][0], firstBody["messages"][0]);  // picture included, byte for byte
    // The pending edit counts as a change even though it was never written. ATC_RAT_PIT_P was not
    // applied, so it still equals the context and is not listed.
    EXPECT_EQ(secondBody["messages"][2]["content"][0]["text"],
              "<parameter_changes since=\"vehicle_context\">\nATC_RAT_RLL_P: 0.135 → 0.15\n</parameter_changes>");
}

}  // namespace
}  // namespace kestrix
