#include <gtest/gtest.h>

#include "settings_fakes.h"

namespace kestrix {
namespace {

using test::FakeSettingsStore;
using test::settle;

struct SettingsBlocTest : ::testing::Test {
    std::shared_ptr<FakeSettingsStore> store = std::make_shared<FakeSettingsStore>();
    std::shared_ptr<SettingsBloc> bloc = test::makeSettingsBloc(store);
    void load() {
        bloc->add(SettingsLoaded{});
        settle();
    }
};

TEST_F(SettingsBlocTest, LoadsAllThreeAndSavesThemInOrder) {
    load();
    EXPECT_FALSE(bloc->state().loading);
    EXPECT_EQ(bloc->state().draft, store->connection);
    EXPECT_EQ(bloc->state().videoDraft, store->video);
    EXPECT_EQ(bloc->state().aiDraft, store->ai);
    bloc->add(ProfileRemoved{QStringLiteral("a")});
    bloc->add(SettingsSaved{});
    settle();
    EXPECT_EQ(store->writes, (std::vector<QString>{"connection", "video", "ai"}));
    EXPECT_TRUE(store->connection.profiles.isEmpty());
    EXPECT_TRUE(bloc->state().justSaved);
    EXPECT_FALSE(bloc->state().saving);
}

TEST_F(SettingsBlocTest, AVideoStoreFailureStopsBeforeTheAiSettings) {
    store->failWrite[1] = QStringLiteral("儲存即時影像設定失敗：disk full");
    load();
    bloc->add(AiApiKeyChanged{QStringLiteral("sk-ant-new")});
    bloc->add(SettingsSaved{});
    settle();
    EXPECT_EQ(store->writes, std::vector<QString>{"connection"});
    EXPECT_EQ(store->ai.apiKey, QStringLiteral("sk-ant-stored"));
    EXPECT_EQ(bloc->state().saveError, QStringLiteral("儲存即時影像設定失敗：disk full"));
    EXPECT_FALSE(bloc->state().justSaved);
    EXPECT_FALSE(bloc->state().saving);
    // The drafts are kept for another try.
    EXPECT_EQ(bloc->state().aiDraft.apiKey, QStringLiteral("sk-ant-new"));
}

TEST_F(SettingsBlocTest, AnUnreadableSectionIsNotSavedOverUntilEdited) {
    store->failRead[0] = QStringLiteral("讀取連線設定失敗：bad file");
    store->failRead[2] = QStringLiteral("讀取 AI 助理設定失敗：keyring locked");
    load();
    // The first failure in order is shown; the list falls back to the initial UDP profile.
    EXPECT_EQ(bloc->state().saveError, QStringLiteral("讀取連線設定失敗：bad file"));
    ASSERT_EQ(bloc->state().draft.profiles.size(), 1);
    EXPECT_EQ(bloc->state().draft.profiles[0].id, QStringLiteral("default-udp"));
    bloc->add(VideoEnabledToggled{false});
    bloc->add(ProfileRemoved{QStringLiteral("zz")});  // changes nothing, so not an edit
    bloc->add(SettingsSaved{});
    settle();
    EXPECT_TRUE(bloc->state().justSaved);
    EXPECT_EQ(store->writes, std::vector<QString>{"video"});
    EXPECT_EQ(store->ai.apiKey, QStringLiteral("sk-ant-stored"));
    // An edit of the list is the operator's own choice and is saved.
    bloc->add(ProfileEnabledToggled{QStringLiteral("default-udp"), false});
    bloc->add(SettingsSaved{});
    settle();
    EXPECT_EQ(store->writes, (std::vector<QString>{"video", "connection", "video"}));
    EXPECT_FALSE(store->connection.profiles[0].enabled);
}

TEST_F(SettingsBlocTest, SaveIsBlockedByEnabledInvalidProfilesAndVideoAddress) {
    load();
    ConnectionProfile unnamed = ConnectionProfile::create(QStringLiteral("b"), LinkKind::udp, QString());
    bloc->add(ProfileAdded{unnamed.copyWith(std::nullopt, false)});
    settle();
    EXPECT_TRUE(bloc->state().canSave());
    bloc->add(ProfileEnabledToggled{QStringLiteral("b"), true});
    settle();
    EXPECT_FALSE(bloc->state().canSave());
    bloc->add(SettingsSaved{});
    settle();
    EXPECT_TRUE(store->writes.empty());
    bloc->add(ProfileEnabledToggled{QStringLiteral("b"), false});
    bloc->add(VideoUdpUrlChanged{QStringLiteral("0.0.0.0")});
    settle();
    EXPECT_FALSE(bloc->state().canSave());
    bloc->add(VideoEnabledToggled{false});
    settle();
    EXPECT_TRUE(bloc->state().canSave());
    // An update for an unknown id changes nothing but still clears the flags.
    const ConnectionSettings before = bloc->state().draft;
    bloc->add(ProfileUpdated{ConnectionProfile::create(QStringLiteral("zz"), LinkKind::tcp)});
    settle();
    EXPECT_EQ(bloc->state().draft, before);
}

TEST_F(SettingsBlocTest, AnAiTestAnswerIsDroppedAfterAnEdit) {
    load();
    bloc->add(AiApiKeyChanged{QString()});
    bloc->add(AiConnectionTested{});
    settle();
    // Without a key the test fails at once.
    EXPECT_EQ(bloc->state().aiTest, AiConnectionTest::failed);
    ASSERT_TRUE(bloc->state().aiTestFailure);
    EXPECT_FALSE(bloc->state().saveError);
    // Typing while a test runs voids its answer.
    bloc->add(AiConnectionTested{});
    bloc->add(AiApiKeyChanged{QStringLiteral("x")});
    settle();
    EXPECT_EQ(bloc->state().aiTest, AiConnectionTest::idle);
    EXPECT_FALSE(bloc->state().aiTestFailure);
}

}  // namespace
}  // namespace kestrix
