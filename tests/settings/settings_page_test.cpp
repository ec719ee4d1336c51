#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QMenu>
#include <QToolButton>

#include "core/fake_clock.h"
#include "core/settings_header.h"
#include "screenshot_support.h"
#include "settings/settings_about_section.h"
#include "settings/settings_page.h"
#include "settings/settings_profiles_section.h"
#include "settings/settings_texts.h"
#include "settings_fakes.h"

namespace kestrix {
namespace {

using test::settle;

// A base-map holder that only shows its first state.
class StillBasemap : public BasemapHolder {
  public:
    StillBasemap() : BasemapHolder(BasemapState{}) {}
};

QCoro::Task<std::optional<ConnectionProfile>> acceptAsTcpBench(QWidget*, ConnectionProfile profile, bool) {
    co_return profile.copyWith(QStringLiteral("Bench 2"), std::nullopt, QStringLiteral("192.168.1.10"));
}

struct SettingsPageTest : ::testing::Test {
    test::DarkTheme theme;
    FakeClock clock;
    std::shared_ptr<test::FakeSettingsStore> store = std::make_shared<test::FakeSettingsStore>();
    std::vector<QString> asked;
    bool answer = false;
    bool updateFeed = true;
    std::unique_ptr<SettingsPage> page;

    void open() {
        SettingsPageContext context;
        context.basemap = std::make_shared<StillBasemap>();
        context.currentVersion = QStringLiteral("0.1.0-beta.7+7");
        if (updateFeed) context.checkForUpdate = [] {};
        context.openEditor = acceptAsTcpBench;
        context.confirmDelete = [this](QWidget*, const QString& name) {
            asked.push_back(name);
            return answer;
        };
        context.nowMicros = [] { return qint64(1'700'000'000'000'000); };
        page = std::make_unique<SettingsPage>(test::makeSettingsBloc(store), std::move(context), clock);
        page->resize(1100, 760);
        page->show();
        settle();
    }
    QAbstractButton* saveButton() const { return page->findChild<QAbstractButton*>(QStringLiteral("settingsSave")); }
};

TEST(SettingsTextsTest, SummariesIssuesAndIds) {
    const ConnectionProfile udp = ConnectionProfile::create("u", LinkKind::udp);
    EXPECT_EQ(profileSummary(udp), QStringLiteral("UDP  所有介面:%1").arg(udp.port));
    EXPECT_EQ(profileSummary(ConnectionProfile::create("t", LinkKind::tcp)), QStringLiteral("TCP  （未設定 IP）:5760"));
    EXPECT_EQ(profileSummary(ConnectionProfile::create("s", LinkKind::serial)),
              QStringLiteral("Serial  自動偵測（57600／115200）"));
    const ConnectionProfile bad = ConnectionProfile::create("b", LinkKind::udp, QString()).copyWith(
        std::nullopt, std::nullopt, std::nullopt, 70000);
    EXPECT_EQ(profileIssuesLine(bad), QStringLiteral("設定有誤：請輸入名稱；Port 須為 1–65535"));
    EXPECT_EQ(profileIssuesLine(ConnectionProfile::create("u", LinkKind::udp)), std::nullopt);
    EXPECT_EQ(newProfileId(36 * 36 + 35), QStringLiteral("p10z"));
}

TEST_F(SettingsPageTest, SavesInOrderAndClosesWithTrue) {
    open();
    QSignalSpy finished(page.get(), &SettingsPage::finished);
    EXPECT_TRUE(page->scrollArea()->isVisible());
    const QList<QLabel*> labels = page->findChildren<QLabel*>(QStringLiteral("settings-profile-summary"));
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("TCP  10.0.0.2:5760"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("settings-current-version"))->text(),
              QStringLiteral("目前版本 0.1.0-beta.7+7"));

    // Each section, top to bottom, for a person to look at.
    QWidget* content = page->scrollArea()->widget();
    content->resize(content->width(), content->sizeHint().height());
    test::saveScreenshot(page->grab().toImage(), "settings_page.png");
    test::saveScreenshot(content->grab().toImage(), "settings_page_all_sections.png");

    QTest::mouseClick(saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(store->writes, (std::vector<QString>{"connection", "video", "ai"}));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_TRUE(page->saved());
}

// Without an update server the check cannot run, and the page says why beside the button.
TEST_F(SettingsPageTest, WithoutAnUpdateFeedTheCheckSaysWhyItIsOff) {
    updateFeed = false;
    open();
    auto* about = page->findChild<SettingsAboutSection*>();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->checkButton()->isEnabled());
    EXPECT_TRUE(about->unavailableLabel()->isVisible());
    EXPECT_TRUE(about->unavailableLabel()->text().contains(QStringLiteral("update_feed_url")));
    about->setChecking(false);
    EXPECT_FALSE(about->checkButton()->isEnabled());
    page->scrollArea()->ensureWidgetVisible(about);
    settle();
    test::saveScreenshot(page->grab().toImage(), "settings_page_no_update_feed.png");
    page.reset();
    updateFeed = true;
    open();
    about = page->findChild<SettingsAboutSection*>();
    EXPECT_TRUE(about->checkButton()->isEnabled());
    EXPECT_FALSE(about->unavailableLabel()->isVisible());
}

TEST_F(SettingsPageTest, WithoutProfilesAHintSaysHowToAddOne) {
    store->connection.profiles.clear();
    open();
    auto* hint = page->findChild<QLabel*>(QStringLiteral("settings-profiles-empty"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("尚無連線設定檔，請按「新增」建立。"));
}

TEST_F(SettingsPageTest, APartialFailureIsShownAndThePageStaysOpen) {
    store->failWrite[2] = QStringLiteral("儲存 AI 助理設定失敗：keyring locked");
    open();
    QSignalSpy finished(page.get(), &SettingsPage::finished);
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(store->writes, (std::vector<QString>{"connection", "video"}));
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(page->messageText(), QStringLiteral("儲存 AI 助理設定失敗：keyring locked"));
    test::saveScreenshot(page->grab().toImage(), "settings_page_save_failed.png");
    clock.advance(std::chrono::seconds(4));
    EXPECT_EQ(page->messageText(), QString());
    // The same failure again is shown again.
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->messageText(), QStringLiteral("儲存 AI 助理設定失敗：keyring locked"));
}

TEST_F(SettingsPageTest, CloseStoresNothingAndAddAndDeleteAreDrafts) {
    open();
    QSignalSpy finished(page.get(), &SettingsPage::finished);
    page->profilesSection()->addButton()->menu()->actions()[2]->trigger();
    settle();
    ASSERT_EQ(page->bloc().state().draft.profiles.size(), 2);
    EXPECT_EQ(page->bloc().state().draft.profiles[1].id, newProfileId(1'700'000'000'000'000));
    EXPECT_EQ(page->bloc().state().draft.profiles[1].name, QStringLiteral("Bench 2"));

    // "取消" keeps the profile; "刪除" drops it from the draft only.
    auto deletes = page->findChildren<QAbstractButton*>(QStringLiteral("settings-profile-delete"));
    ASSERT_EQ(deletes.size(), 2);
    QTest::mouseClick(deletes[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(asked, std::vector<QString>{"Bench"});
    EXPECT_EQ(page->bloc().state().draft.profiles.size(), 2);
    answer = true;
    deletes = page->findChildren<QAbstractButton*>(QStringLiteral("settings-profile-delete"));
    QTest::mouseClick(deletes[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(page->bloc().state().draft.profiles.size(), 1);

    // An enabled profile with problems blocks saving.
    auto toggles = page->findChildren<QAbstractButton*>(QStringLiteral("settings-profile-enabled"));
    ASSERT_EQ(toggles.size(), 1);
    page->bloc().add(ProfileUpdated{page->bloc().state().draft.profiles[0].copyWith(QString())});
    settle();
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("settings-profile-issues"))->text(),
              QStringLiteral("設定有誤：請輸入名稱"));
    test::saveScreenshot(page->grab().toImage(), "settings_page_profile_issue.png");

    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("settingsClose")), Qt::LeftButton);
    settle();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
    EXPECT_TRUE(store->writes.empty());
}

}  // namespace
}  // namespace kestrix
