#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "ai/diagnosis/ai_error_diagnosis_dialog.h"
#include "core/fake_clock.h"
#include "core/service_registry.h"
#include "fake_ai_service.h"
#include "task_runner.h"

namespace kestrix {
namespace {

using nlohmann::ordered_json;

class MemorySettings final : public AiAssistantSettingsRepository {
  public:
    QCoro::Task<Result<AiAssistantSettings>> getSettings() override {
        co_return AiAssistantSettings{QStringLiteral("sk-key"), AiModelOption::haiku55};
    }
    QCoro::Task<Result<void>> saveSettings(AiAssistantSettings, AiSettingsParts) override {
        co_return Result<void>{};
    }
};

// The dialog opened from the message list asks with the list and the vehicle's telemetry as
// they were when it opened, also when analysing again.
TEST(AiDiagnosisOpening, TakesTheMessageListAndTelemetryOnceFromTheHolders) {
    test::FakeAiService service;
    FakeClock clock;
    sl().reset();
    auto client = std::make_shared<ClaudeApiDataSource>(service.base(), clock);
    sl().registerFactory<AiErrorDiagnosisCubit>([client] {
        return std::make_shared<AiErrorDiagnosisCubit>(
            std::make_shared<GetAiAssistantSettings>(std::make_shared<MemorySettings>()),
            std::make_shared<DiagnoseVehicleError>(std::make_shared<AiErrorDiagnosisRepositoryImpl>(client)));
    });
    const QDateTime time(QDate(2026, 3, 3), QTime(14, 5, 9));
    const VehicleMessage asked{5, time, MessageLevel::error, QStringLiteral("PreArm: Compass not calibrated"), 2};
    const VehicleMessage earlier{4, time.addSecs(-10), MessageLevel::info, QStringLiteral("Calibration boot"), 2};
    const VehicleMessage otherVehicle{3, time, MessageLevel::error, QStringLiteral("other"), 7};
    auto messages = std::make_shared<Cubit<MessagesState>>(MessagesState{{asked, earlier, otherVehicle}});
    DroneStatus status;
    status.systemId = 2;
    status.autopilot = AutopilotKind::px4;
    status.flightMode = QStringLiteral("Position");
    TelemetryState telemetryState;
    telemetryState.vehicles = SharedMap<int, DroneStatus>({{2, status}});
    auto telemetry = std::make_shared<Cubit<TelemetryState>>(telemetryState);

    QWidget window;
    window.resize(1280, 800);
    service.script({200, R"({"content":[{"type":"text","text":"{\"summary\":\"s\"}"}]})"});
    service.script({200, R"({"content":[{"type":"text","text":"{\"summary\":\"t\"}"}]})"});
    QPointer<AiErrorDiagnosisDialog> dialog = showAiErrorDiagnosisDialog(&window, asked, messages, telemetry);
    ASSERT_TRUE(test::pumpUntil([&] { return dialog->cubit().state().status == AiErrorDiagnosisStatus::success; }));
    dialog->findChild<QPushButton*>(QStringLiteral("ai-dialog-retry"))->click();
    ASSERT_TRUE(test::pumpUntil([&] { return service.requests().size() == 2; }));
    for (const test::FakeRequest& request : service.requests()) {
        const std::string text =
            ordered_json::parse(request.body.toStdString())["messages"][0]["content"][0]["text"].get<std::string>();
        EXPECT_NE(text.find("<recent_messages>\n[2026-03-03T14:04:59] (INFO) Calibration boot\n"
                            "[2026-03-03T14:05:09] (ERROR or worse) PreArm: Compass not calibrated\n</recent_messages>"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Autopilot: PX4\nFlight mode: Position\nArmed: no\n</vehicle_state>"), std::string::npos);
    }
    EXPECT_EQ(dialog->width(), AiErrorDiagnosisDialog::kMaxWidth);
    dialog->close();
    ASSERT_TRUE(test::pumpUntil([&] { return dialog.isNull(); }));
    sl().reset();
}

}  // namespace
}  // namespace kestrix
