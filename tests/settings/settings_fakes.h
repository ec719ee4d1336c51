#pragma once

#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "ai/client/claude_api_data_source.h"
#include "ai/tuning/ai_tuning_repository.h"
#include "core/settings_repository.h"
#include "settings/settings_bloc.h"

namespace kestrix::test {

// A settings store that records what was written, in order, and fails where told.
struct FakeSettingsStore : SettingsRepository, AiAssistantSettingsRepository {
    ConnectionSettings connection{{ConnectionProfile::create(QStringLiteral("a"), LinkKind::tcp, QStringLiteral("Bench"))
                                       .copyWith(std::nullopt, std::nullopt, QStringLiteral("10.0.0.2"))}};
    VideoSettings video{true, VideoSource::udpH264, QStringLiteral("0.0.0.0:5601")};
    AiAssistantSettings ai{QStringLiteral("sk-ant-stored"), AiModelOption::sonnet55};
    std::optional<QString> failRead[3];   // connection, video, AI
    std::optional<QString> failWrite[3];
    std::vector<QString> writes;

    QCoro::Task<Result<ConnectionSettings>> getConnectionSettings() override {
        if (failRead[0]) co_return fail(Failure::unknownNative(*failRead[0]));
        co_return ConnectionSettings(connection);
    }
    QCoro::Task<Result<void>> saveConnectionSettings(ConnectionSettings settings) override {
        if (failWrite[0]) co_return fail(Failure::unknownNative(*failWrite[0]));
        writes.push_back(QStringLiteral("connection"));
        connection = std::move(settings);
        co_return Result<void>{};
    }
    QCoro::Task<Result<VideoSettings>> getVideoSettings() override {
        if (failRead[1]) co_return fail(Failure::unknownNative(*failRead[1]));
        co_return VideoSettings(video);
    }
    QCoro::Task<Result<void>> saveVideoSettings(VideoSettings settings) override {
        if (failWrite[1]) co_return fail(Failure::unknownNative(*failWrite[1]));
        writes.push_back(QStringLiteral("video"));
        video = std::move(settings);
        co_return Result<void>{};
    }
    QCoro::Task<Result<AiAssistantSettings>> getSettings() override {
        if (failRead[2]) co_return fail(Failure::unknownNative(*failRead[2]));
        co_return AiAssistantSettings(ai);
    }
    QCoro::Task<Result<void>> saveSettings(AiAssistantSettings settings, AiSettingsParts parts) override {
        if (failWrite[2]) co_return fail(Failure::unknownNative(*failWrite[2]));
        writes.push_back(QStringLiteral("ai"));
        if (parts.model) ai.model = settings.model;
        if (parts.apiKey) ai.apiKey = settings.apiKey;
        co_return Result<void>{};
    }
};

inline std::shared_ptr<SettingsBloc> makeSettingsBloc(const std::shared_ptr<FakeSettingsStore>& store) {
    // The client is never reached in these tests: the AI test of a draft without key fails at once.
    auto client = std::make_shared<ClaudeApiDataSource>(QUrl(QStringLiteral("http://127.0.0.1:9")));
    std::shared_ptr<SettingsRepository> settings = store;
    std::shared_ptr<AiAssistantSettingsRepository> ai = store;
    return std::make_shared<SettingsBloc>(
        std::make_shared<GetConnectionSettings>(settings), std::make_shared<SaveConnectionSettings>(settings),
        std::make_shared<GetVideoSettings>(settings), std::make_shared<SaveVideoSettings>(settings),
        std::make_shared<GetAiAssistantSettings>(ai), std::make_shared<SaveAiAssistantSettings>(ai),
        std::make_shared<VerifyAiAssistantSettings>(std::make_shared<AiTuningRepositoryImpl>(client, nullptr)));
}

inline void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

}  // namespace kestrix::test
