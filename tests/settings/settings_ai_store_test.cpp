#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "ai/settings/ai_assistant_settings_repository.h"
#include "core/preferences.h"
#include "memory_secret_store.h"
#include "settings_fakes.h"

namespace kestrix {
namespace {

// The page over the real AI store (key in the secure store, model in the preferences) while
// the keyring cannot be read: only what the operator edits is written.
struct SettingsAiStoreTest : ::testing::Test {
    QTemporaryDir dir;
    QString preferences = dir.filePath(QStringLiteral("preferences.ini"));
    std::shared_ptr<test::MemorySecretStore> secrets = std::make_shared<test::MemorySecretStore>();
    std::shared_ptr<test::FakeSettingsStore> store = std::make_shared<test::FakeSettingsStore>();
    std::shared_ptr<SettingsBloc> bloc;

    void SetUp() override {
        secrets->entries.insert(QStringLiteral("anthropic_api_key"), QStringLiteral("sk-ant-stored"));
        secrets->readFails = true;
        Preferences(preferences)
            .write(
                {Preferences::text(QStringLiteral("ai_assistant_model"), aiModelId(AiModelOption::opus55))});
        auto ai = std::make_shared<AiAssistantSettingsRepositoryImpl>(
            std::make_shared<AiAssistantSettingsDataSource>(secrets, preferences));
        std::shared_ptr<SettingsRepository> settings = store;
        bloc = std::make_shared<SettingsBloc>(
            std::make_shared<GetConnectionSettings>(settings),
            std::make_shared<SaveConnectionSettings>(settings), std::make_shared<GetVideoSettings>(settings),
            std::make_shared<SaveVideoSettings>(settings), std::make_shared<GetAiAssistantSettings>(ai),
            std::make_shared<SaveAiAssistantSettings>(ai),
            std::make_shared<VerifyAiAssistantSettings>(std::make_shared<AiTuningRepositoryImpl>(
                std::make_shared<ClaudeApiDataSource>(QUrl(QStringLiteral("http://127.0.0.1:9"))), nullptr)));
        bloc->add(SettingsLoaded{});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bloc->state().loading; }));
        ASSERT_TRUE(bloc->state().saveError);
        EXPECT_TRUE(bloc->state().saveError->contains(QStringLiteral("keyring locked")));
    }
    void save() {
        bloc->add(SettingsSaved{});
        test::settle();
        // The preferences are written on a worker thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bloc->state().saving; }));
        ASSERT_TRUE(bloc->state().justSaved) << bloc->state().saveError.value_or(QString()).toStdString();
    }
    std::optional<QString> storedModel() const {
        return Preferences(preferences).getString(QStringLiteral("ai_assistant_model"));
    }
};

TEST_F(SettingsAiStoreTest, EditingOnlyTheModelLeavesTheUnreadableKeyAlone) {
    bloc->add(AiModelChanged{AiModelOption::haiku55});
    save();
    EXPECT_EQ(storedModel(), aiModelId(AiModelOption::haiku55));
    EXPECT_TRUE(secrets->changes.isEmpty()) << secrets->changes.join(u',').toStdString();
    EXPECT_EQ(secrets->entries.value(QStringLiteral("anthropic_api_key")), QStringLiteral("sk-ant-stored"));
    // A key typed afterwards is the operator's own and is stored.
    bloc->add(AiApiKeyChanged{QStringLiteral("sk-ant-new")});
    save();
    EXPECT_EQ(secrets->changes, QStringList{QStringLiteral("write anthropic_api_key")});
    EXPECT_EQ(secrets->entries.value(QStringLiteral("anthropic_api_key")), QStringLiteral("sk-ant-new"));
}

TEST_F(SettingsAiStoreTest, EditingOnlyTheKeyLeavesTheUnreadModelAlone) {
    bloc->add(AiApiKeyChanged{QString()});  // the clear button: delete the key
    save();
    EXPECT_EQ(secrets->changes, QStringList{QStringLiteral("remove anthropic_api_key")});
    EXPECT_EQ(storedModel(), aiModelId(AiModelOption::opus55));
}

}  // namespace
}  // namespace kestrix
