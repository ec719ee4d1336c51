#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "ai/client/ai_assistant_failure.h"
#include "ai/settings/ai_assistant_settings_section.h"
#include "screenshot_support.h"

namespace kestrix {
namespace {

TEST(AiSettingsSection, ShowsTheDraftAndReportsEdits) {
    test::DarkTheme theme;
    QStringList keys;
    std::vector<AiModelOption> models;
    int tests = 0;
    AiAssistantSettingsSection section({[&](const QString& key) { keys << key; },
                                        [&](AiModelOption model) { models.push_back(model); }, [&] { ++tests; }});
    section.resize(560, section.sizeHint().height());
    auto* key = section.findChild<QLineEdit*>(QStringLiteral("ai-settings-key"));
    auto* clear = section.findChild<QToolButton*>(QStringLiteral("ai-settings-key-clear"));
    auto* test = section.findChild<QPushButton*>(QStringLiteral("ai-settings-test"));
    auto* model = section.findChild<QComboBox*>(QStringLiteral("ai-settings-model"));
    section.show();
    EXPECT_FALSE(clear->isVisible());
    EXPECT_FALSE(test->isEnabled());
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);

    section.setState({{QStringLiteral("   "), AiModelOption::sonnet55}});
    EXPECT_TRUE(clear->isVisible());
    EXPECT_FALSE(test->isEnabled());

    section.setState({{QStringLiteral("sk-ant-secret"), AiModelOption::haiku55}, AiConnectionTest::testing});
    EXPECT_FALSE(test->isEnabled());
    EXPECT_EQ(section.statusText(), "連線中…");
    EXPECT_EQ(model->currentText(), "Claude Haiku 5.5（最便宜）");

    section.setState({{QStringLiteral("sk-ant-secret"), AiModelOption::sonnet55},
                      AiConnectionTest::failed,
                      Failure::aiAssistant(QStringLiteral("x"), AiAssistantFailureKind::unauthorized)});
    EXPECT_TRUE(test->isEnabled());
    EXPECT_EQ(section.statusText(), "API Key 無效或已被撤銷（401）");
    test::saveScreenshot(section.grab().toImage(), "ai_settings_section_failed.png");

    section.setState({{QStringLiteral("sk-ant-secret"), AiModelOption::sonnet55}, AiConnectionTest::ok});
    EXPECT_EQ(section.statusText(), "連線成功，可以使用 Claude Sonnet 5.5（推薦）");
    test->click();
    EXPECT_EQ(tests, 1);
    model->activated(2);
    EXPECT_EQ(models, std::vector<AiModelOption>{AiModelOption::haiku55});
    clear->click();
    EXPECT_EQ(keys, QStringList{QString()});
    test::saveScreenshot(section.grab().toImage(), "ai_settings_section_ok.png");
}

}  // namespace
}  // namespace kestrix
