/*
 * Checks the wording and behaviour of the small tuning widgets: the notice text chosen from a
 * failure, the grey button and the radio label. The interaction tests drive real widgets with
 * simulated clicks and read the result back through a counter or the accessibility interface. The
 * last test lays the widgets out on a dark page and saves a picture, with no expectation of its
 * own.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "screenshot_support.h"
#include "tuning/controls/tuning_controls.h"
#include "tuning/controls/tuning_failure_text.h"

namespace kestrix {
namespace {

// The text depends on the failure's kind alone: the message "x" shows up in no expected string.
// Invalid input and timeout share one wording.
TEST(TuningFailureTextTest, WordingByKind) {
    const struct {
        Failure failure;
        const char* text;
    } cases[] = {
        {Failure::unsupported(QStringLiteral("x")), "這個版本的核心不提供控制器狀態，無法畫圖；增益仍可在右側調整"},
        {Failure::link(QStringLiteral("x")), "連線中斷"},
        {Failure::nativeUnavailable(QStringLiteral("x")), "核心無法使用"},
        {Failure::invalidInput(QStringLiteral("x")), "無法取得飛控資料"},
        {Failure::timeout(QStringLiteral("x")), "無法取得飛控資料"},
    };
    for (const auto& c : cases) EXPECT_EQ(tuningFailureText(c.failure), QString::fromUtf8(c.text));
}

TEST(TuningGreyButtonTest, WithoutAnActionATapDoesNothing) {
    int taps = 0;
    TuningGreyButton idle(QStringLiteral("Save To Clipboard"), nullptr);
    TuningGreyButton live(QStringLiteral("Restore From Clipboard"), [&] { ++taps; });
    // mouseClick without a position aims at the widget's centre, so each button first gets its
    // natural size.
    idle.resize(idle.sizeHint());
    live.resize(live.sizeHint());
    idle.show();
    live.show();
    QTest::mouseClick(&idle, Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(idle.isEnabled());
    QTest::mouseClick(&live, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // Taking the action away from a live button must stop its taps too, so the count stays at 1.
    live.setAction(nullptr);
    QTest::mouseClick(&live, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(TuningRadioLabelTest, ReportsItsChoiceToAccessibility) {
    TuningRadioLabel on(QStringLiteral("Manual"), true);
    TuningRadioLabel off(QStringLiteral("Autotune"), false);
    on.show();
    off.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&on);
    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(&off);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->role(), QAccessible::RadioButton);
    EXPECT_TRUE(a->state().checked);
    EXPECT_FALSE(b->state().checked);
    EXPECT_TRUE(on.testAttribute(Qt::WA_TransparentForMouseEvents));  // the owner's area takes the tap
}

TEST(TuningControlsScreenshot, AsTheOperatorSeesThem) {
    test::DarkTheme theme;
    QWidget page;
    page.setStyleSheet(QStringLiteral("background: #1E1E1E;"));
    page.resize(420, 220);
    auto* column = new QVBoxLayout(&page);
    column->addWidget(new TuningNotice(tuningFailureText(Failure::unsupported(QStringLiteral("x")))));
    // The row has no parent until addLayout, which hands its two buttons to page; page then owns
    // and deletes them.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new TuningGreyButton(QStringLiteral("Save To Clipboard"), [] {}));
    buttons->addWidget(new TuningGreyButton(QStringLiteral("Restore From Clipboard"), nullptr));
    buttons->addStretch();
    column->addLayout(buttons);
    column->addWidget(new TuningRadioLabel(QStringLiteral("Manual"), true));
    column->addWidget(new TuningRadioLabel(QStringLiteral("Autotune"), false));
    column->addStretch();
    page.show();
    test::saveScreenshot(page.grab().toImage(), "tuning_controls.png");
}

}  // namespace
}  // namespace kestrix
