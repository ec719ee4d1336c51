// The AI tuning assistant from the setup page's parameters section, against a scripted AI
// service on loopback HTTP and a simulated PX4 vehicle through the real core: ask, answer with
// two suggestions, apply one, save, start over, reopen from the history and ask on; the vehicle
// is written only when the setup page's slide confirms.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "ai/client/claude_api_data_source.h"
#include "ai/fake_ai_service.h"
#include "ai/tuning/ai_conversation_data_source.h"
#include "ai/tuning/ai_conversation_dialogs.h"
#include "ai/tuning/ai_conversation_repository_impl.h"
#include "ai/tuning/ai_image_processor.h"
#include "ai/tuning/ai_param_panel.h"
#include "ai/tuning/ai_tuning_bloc.h"
#include "ai/tuning/ai_tuning_composer.h"
#include "ai/tuning/ai_tuning_dialog.h"
#include "ai/tuning/ai_tuning_visit.h"
#include "core/slide_to_confirm.h"
#include "event_wait.h"
#include "mavlink/messages.h"
#include "mission_param_rig.h"
#include "parameters/fake_parameters_page.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/parameters_bloc.h"
#include "parameters/parameters_view.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "screenshot_support.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/controls/apply_changes_dialog.h"
#include "vehicle_setup/controls/pending_changes_bar.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/page/vehicle_config_page.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// The operator's key, without a keyring.
class MemorySettingsRepo final : public AiAssistantSettingsRepository {
  public:
    // The key returned here is the one the test later expects in the x-api-key header of the
    // request.
    QCoro::Task<Result<AiAssistantSettings>> getSettings() override {
        co_return AiAssistantSettings{QStringLiteral("sk-e2e"), AiModelOption::sonnet55};
    }
    // Reports success and keeps nothing, so getSettings() gives the same answer after a save.
    QCoro::Task<Result<void>> saveSettings(AiAssistantSettings, AiSettingsParts) override { co_return Result<void>{}; }
};

// The answer goes in as a string, not as nested JSON: dump() turns it into text inside the content
// block, so a reader has to parse the reply and then parse that text again. ordered_json keeps the
// keys in the order written here.
QByteArray serviceReply(const ordered_json& answer) {
    const ordered_json reply = {
        {"id", "msg_1"},
        {"content", {{{"type", "text"}, {"text", answer.dump()}}}},
        {"stop_reason", "end_turn"},
        {"usage", {{"input_tokens", 5200}, {"output_tokens", 700}, {"cache_creation_input_tokens", 4800}}},
        {"model", "claude-sonnet-5-5"}};
    return QByteArray::fromStdString(reply.dump());
}

// Two suggestions and one related parameter, which together make the three panel rows the test
// counts. The suggested 0.12 and 0.0035 differ from the vehicle's 0.15 and 0.003, so a written
// value can be told from an untouched one.
ordered_json twoSuggestions() {
    return ordered_json::parse(R"({
      "summary":"橫滾速率增益偏高，造成懸停時左右晃動。",
      "diagnosis":"MC_ROLLRATE_P 0.15 對這個機架偏高；也可能是螺旋槳不平衡。",
      "suggestions":[
        {"param":"MC_ROLLRATE_P","suggested_value":0.12,"function":"橫滾速率的比例增益","reason":"降低 20%","risk":"medium"},
        {"param":"MC_ROLLRATE_D","suggested_value":0.0035,"function":"橫滾速率的微分增益","reason":"增加阻尼","risk":"low"}],
      "related_params":[{"param":"MC_ROLLRATE_I","reason":"降 P 後若漂移再看"}],
      "warnings":["修改後請先在低空懸停測試"],
      "follow_up_questions":["我想瞭解晃動是否只在有風時出現？"]
    })");
}

// An answer with nothing to apply, so the second exchange adds no suggestion and the write at the
// end can come just from the first. The empty fields are still spelled out.
ordered_json shortAnswer() {
    return ordered_json::parse(R"({"summary":"好多了。","diagnosis":"","suggestions":[],"related_params":[],
                                   "warnings":[],"follow_up_questions":[]})");
}

// Joins two separate far ends: a scripted HTTP service that records requests, and a simulated
// vehicle that counts writes. The page and the AI dialog share one setup bloc, so an edit applied
// in the dialog is visible in setup->state().
class AiTuningEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        sim::VehicleConfig config;
        config.autopilot = sim::Autopilot::px4;
        link = rig.addVehicle(config);
        ASSERT_TRUE(rig.startAndWaitForVehicles());
        const VehicleTarget target{link, 1, AutopilotKind::px4, {}};
        setup = vehicleConfigOverRig(rig, target);

        // The AI service and the conversation folder of this test only.
        auto client = std::make_shared<ClaudeApiDataSource>(service.base());
        auto tuning = std::make_shared<AiTuningRepositoryImpl>(client, std::make_shared<AiImageProcessor>());
        const QString root = folder.filePath(QStringLiteral("ai_conversations"));
        // The store asks for its folder through a function; root is captured by value because it
        // is a local of SetUp.
        auto store = std::make_shared<AiConversationRepositoryImpl>(
            std::make_shared<AiConversationDataSource>([root] { return root; }));
        settings = std::make_shared<MemorySettingsRepo>();
        // Each call builds a new bloc over the same repositories and settings, so a conversation
        // saved through one bloc can be listed and loaded through another.
        auto makeBloc = [this, tuning, store] {
            return std::make_shared<AiTuningBloc>(AiTuningBloc::UseCases{
                .getSettings = std::make_shared<GetAiAssistantSettings>(settings),
                .ask = std::make_shared<AskTuningAssistant>(tuning),
                .prepareImage = std::make_shared<PrepareAiImage>(tuning),
                .list = std::make_shared<ListAiConversations>(store),
                .load = std::make_shared<LoadAiConversation>(store),
                .save = std::make_shared<SaveAiConversation>(store),
                .remove = std::make_shared<DeleteAiConversation>(store),
            });
        };
        visit = std::make_shared<AiTuningVisit>(makeBloc);

        // Favourites, maintenance and metadata are fakes on a clock the test owns. The parameter
        // values and writes checked in this test go through the setup bloc and the rig instead.
        auto makeParameters = [this](const VehicleTarget& t) {
            return std::make_shared<ParametersBloc>(std::make_shared<test::FakeFavoritesRepository>(pageClock),
                                                    std::make_shared<test::FakeMaintenanceRepository>(pageClock),
                                                    std::make_shared<test::FakeMetadataRepository>(pageClock), t,
                                                    pageClock);
        };
        page = std::make_unique<VehicleConfigPage>(setup, makeParameters);
        // The page calls this with the widget to open over and its two blocs. The lambda reaches
        // visit through this, so the fixture has to outlive the page, which it does as its owner.
        page->setAiAssistant([this](QWidget* at, std::shared_ptr<VehicleConfigBloc> s,
                                    std::shared_ptr<ParametersBloc> p) { visit->open(at, std::move(s), std::move(p)); });
        page->resize(1280, 800);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // This fixture adds no VehicleConfigStarted; it shows the page and waits for the bloc to
        // get to ready.
        ASSERT_TRUE(waitUntil([&] { return setup->state().status == VehicleConfigStatus::ready; }, 30s));
        setup->add(VehicleConfigSectionSelected{VehicleConfigSection::parameters, {}, {}});
        // The section's view is replaced after the event is handled, so the wait is for the type
        // of the current view. The test then casts the same pointer without a null check.
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<ParametersView*>(page->sectionView()) != nullptr; }, 2s));
    }

    // Counts PARAM_SET messages as the vehicle received them, since start-up. This is the measure
    // of what was written, whatever the state on the ground says.
    std::size_t paramSets() {
        return rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_count(mavlink::ParamSet::kId); });
    }
    // A name the vehicle does not have gives -1, which matches none of the values compared here,
    // so a misspelt name fails the test instead of passing it.
    double vehicleValue(const QString& name) {
        return rig.withVehicle(0, [&](sim::Vehicle& v) { return v.params().get_or(name.toStdString(), -1); });
    }
    // Requests are numbered in order of arrival: 0 is the first question, 1 the follow-up. Wait
    // for the exchange before calling, as the index must exist.
    ordered_json requestBody(int index) {
        return ordered_json::parse(service.requests().at(index).body.toStdString());
    }
    void ask(AiTuningDialog* dialog, const QString& question) {
        AiTuningComposer* composer = dialog->composer();
        composer->field()->setFocus();
        composer->field()->setPlainText(question);
        // Ctrl+Return is what sends the question.
        QTest::keyClick(composer->field(), Qt::Key_Return, Qt::ControlModifier);
    }
    // Opens the apply dialog from the bar and drags its knob to the end, as the operator would. It
    // returns when the mouse is released, not when the write is done, so the caller waits for the
    // bloc.
    void slideFully(PendingChangesBar* bar) {
        QTest::mouseClick(bar->applyButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return bar->dialog() != nullptr; }, 2s));
        ApplyChangesDialog* apply = bar->dialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(apply));
        SlideToConfirm* slider = apply->slider();
        QPoint grip = slider->knob()->geometry().center();
        // The mouse events go to the dialog's native window, so points in slider coordinates are
        // mapped to the dialog first.
        auto at = [&](QPoint p) { return slider->mapTo(apply, p); };
        QTest::mousePress(apply->windowHandle(), Qt::LeftButton, {}, at(grip));
        // A full slider width from the knob's centre ends past the right edge: with a width of 300
        // and a centre at 24 the release is at 324. The slider still gets the move and release,
        // because Qt sends them to the widget that took the press.
        grip += QPoint(slider->width(), 0);
        QTest::mouseMove(apply->windowHandle(), at(grip));
        QTest::mouseRelease(apply->windowHandle(), Qt::LeftButton, {}, at(grip));
    }

    // Destruction runs upwards from page: the widgets go first, then the blocs, then the service
    // and clock they use, then the rig. The folder goes last, after the objects that work in it.
    QTemporaryDir folder;
    MissionParamRig rig;
    int link = 0;
    FakeClock pageClock;
    test::FakeAiService service;
    std::shared_ptr<MemorySettingsRepo> settings;
    std::shared_ptr<VehicleConfigBloc> setup;
    std::shared_ptr<AiTuningVisit> visit;
    std::unique_ptr<VehicleConfigPage> page;
};

// One long run on purpose of its steps: each stage uses what the one before left behind. The
// suggestion applied in the first exchange has to survive saving, starting over and reopening
// before the slide writes it.
TEST_F(AiTuningEndToEnd, AskApplySaveReopenAndAskOn) {
    test::DarkTheme theme;
    auto* view = qobject_cast<ParametersView*>(page->sectionView());
    QToolButton* aiButton = view->aiButton();
    // A view added to a shown page is shown on a later turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return aiButton->isVisible(); }, 2s));
    // On failure the tooltip is printed along with the assertion.
    ASSERT_TRUE(aiButton->isEnabled()) << aiButton->toolTip().toStdString();
    EXPECT_EQ(aiButton->toolTip(), QStringLiteral("AI 助理：描述問題，由 Claude 建議要調整的參數"));
    aiButton->click();
    AiTuningDialog* dialog = nullptr;
    // The predicate assigns as it searches, so dialog is set by the time the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (dialog = page->findChild<AiTuningDialog*>()) != nullptr; }, 2s));
    ASSERT_TRUE(waitUntil([&] { return dialog->composer()->isVisible(); }, 2s));
    EXPECT_TRUE(dialog->sideBySide()) << "1280 wide";

    // Ask: the whole parameter list goes with the first question.
    service.script({200, serviceReply(twoSuggestions())});
    ask(dialog, QStringLiteral("懸停時機身會緩慢左右晃動"));
    ASSERT_TRUE(waitUntil([&] { return visit->bloc()->state().exchanges.size() == 1; }, 10s));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].path, QByteArray("/v1/messages"));
    EXPECT_EQ(service.requests()[0].header("x-api-key"), QByteArray("sk-e2e"));
    const ordered_json first = requestBody(0);
    ASSERT_EQ(first["messages"].size(), 1u);
    const std::string context = first["messages"][0]["content"][0]["text"];
    EXPECT_NE(context.find("Autopilot: PX4\n"), std::string::npos);
    // The line breaks on both sides make this an exact match of the line. The vehicle holds 0.15
    // as a float, and a text such as 0.15000000596 would not match.
    EXPECT_NE(context.find("\nMC_ROLLRATE_P=0.15\n"), std::string::npos);
    // The question is its own block after the context, so the two can be compared separately.
    EXPECT_EQ(first["messages"][0]["content"][1]["text"], "懸停時機身會緩慢左右晃動");

    // The answer: two suggestions in the panel; applying one only queues a pending edit.
    AiParamPanel* panel = dialog->panel();
    ASSERT_TRUE(waitUntil([&] { return panel->tile(QStringLiteral("MC_ROLLRATE_D")) != nullptr; }, 2s));
    // MC_ROLLRATE_P and MC_ROLLRATE_D as suggestions, plus MC_ROLLRATE_I as a related parameter.
    EXPECT_EQ(panel->rowCount(), 3);
    pause(50ms);
    test::saveScreenshot(dialog->grab().toImage(), "ai_tuning_e2e_answer.png");
    auto* apply = panel->tile(QStringLiteral("MC_ROLLRATE_P"))->findChild<QPushButton*>("ai-apply-MC_ROLLRATE_P");
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return setup->state().pending.contains(QStringLiteral("MC_ROLLRATE_P")); }, 2s));
    EXPECT_DOUBLE_EQ(*setup->state().pending.value(QStringLiteral("MC_ROLLRATE_P")), 0.12);
    // Applying one suggestion must leave the other alone; the vehicle's value of this one is
    // checked again at the end.
    EXPECT_FALSE(setup->state().pending.contains(QStringLiteral("MC_ROLLRATE_D")));
    // A write takes time to arrive, so a count of 0 read at once would prove little; 300 ms gives
    // a stray one the time to show up.
    pause(300ms);
    EXPECT_EQ(paramSets(), 0u) << "nothing is written before the slide";
    // Compared as floats: 0.15f widened to double is not equal to the double 0.15.
    EXPECT_FLOAT_EQ(static_cast<float>(vehicleValue(QStringLiteral("MC_ROLLRATE_P"))), 0.15f);

    // Save, start over, and reopen it from the history.
    auto* save = dialog->findChild<QToolButton*>(QStringLiteral("ai-dialog-save"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return save->text() == QStringLiteral("已保存"); }, 5s));
    // Read after the button has changed, since saved is empty until there is a saved conversation.
    // The id names both the file and the row in the history.
    const QString id = visit->bloc()->state().saved->id;
    // The button says so at once; the file follows once written on the write thread.
    EXPECT_TRUE(waitUntil(
        [&] { return QFile::exists(folder.filePath(QStringLiteral("ai_conversations/") + id + QStringLiteral(".aiconv"))); },
        5s));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ai-dialog-new")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visit->bloc()->state().exchanges.empty(); }, 2s));
    // Starting over empties the conversation but keeps the panel object, so the pointer taken
    // earlier still holds.
    EXPECT_EQ(panel, dialog->panel());
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("ai-dialog-history")), Qt::LeftButton);
    AiHistoryDialog* history = nullptr;
    QWidget* row = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Both lookups are repeated on each poll, because the history dialog and its rows may
            // appear at different moments. A row that is hidden or disabled would not take the
            // click.
            history = dialog->findChild<AiHistoryDialog*>();
            row = history ? history->findChild<QWidget*>(QStringLiteral("ai-history-") + id) : nullptr;
            return row != nullptr && row->isVisible() && row->isEnabled();
        },
        5s));
    pause(50ms);
    test::saveScreenshot(history->grab().toImage(), "ai_tuning_e2e_history.png");
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visit->bloc()->state().exchanges.size() == 1; }, 5s));
    // The reopened conversation keeps its identity, so it is the same saved one that goes on.
    EXPECT_EQ(visit->bloc()->state().saved->id, id);
    // The order of the two conditions matters: when no history dialog is found any more, history
    // may be dangling, and the left side ends the test before it is used.
    ASSERT_TRUE(waitUntil([&] { return dialog->findChild<AiHistoryDialog*>() == nullptr || !history->isVisible(); }, 2s));

    // Asking on replays the saved turns and names the applied change against the saved values.
    service.script({200, serviceReply(shortAnswer())});
    ask(dialog, QStringLiteral("套用後還是有一點晃"));
    ASSERT_TRUE(waitUntil([&] { return visit->bloc()->state().exchanges.size() == 2; }, 10s));
    const ordered_json second = requestBody(1);
    // Three messages: the first question, the assistant's answer to it, and the new question.
    ASSERT_EQ(second["messages"].size(), 3u);
    // The first turn still lists MC_ROLLRATE_P=0.15 although 0.12 is now pending. It is sent as
    // saved and not rebuilt from the current state.
    EXPECT_EQ(second["messages"][0], first["messages"][0]) << "the saved first turn, byte for byte";
    // Since the old context stays as it was, the difference is told in the new turn: 0.15 there,
    // 0.12 pending now. The change is named even though the vehicle has not been written yet.
    EXPECT_EQ(second["messages"][2]["content"][0]["text"],
              "<parameter_changes since=\"vehicle_context\">\nMC_ROLLRATE_P: 0.15 → 0.12\n</parameter_changes>");
    // The saved file follows the conversation.
    ASSERT_TRUE(waitUntil([&] { return visit->bloc()->state().saved->exchangeCount == 2; }, 5s));

    // Only the slide writes the vehicle: one PARAM_SET, for the applied suggestion.
    slideFully(dialog->pendingBar());
    // Both halves are needed: the pending list empty and no apply still in progress, so the counts
    // below are final.
    ASSERT_TRUE(waitUntil([&] { return setup->state().pending.isEmpty() && !setup->state().applying; }, 20s));
    EXPECT_EQ(paramSets(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(vehicleValue(QStringLiteral("MC_ROLLRATE_P"))), 0.12f);
    // The suggestion that was not applied stays at the vehicle's 0.003 and not at the suggested
    // 0.0035.
    EXPECT_FLOAT_EQ(static_cast<float>(vehicleValue(QStringLiteral("MC_ROLLRATE_D"))), 0.003f);
    pause(50ms);
    test::saveScreenshot(dialog->grab().toImage(), "ai_tuning_e2e_written.png");
}

}  // namespace
}  // namespace kestrix::e2e
