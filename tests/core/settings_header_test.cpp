/*
 * Tests three settings widgets by simulated clicks and by reading back what they show. The header
 * joins a leading button that closes its dialog with an action button whose enabled state depends
 * on both the busy flag and the presence of a callback. The logo and the decorated field follow
 * the same pattern: a callback or decoration given at construction can be replaced later, and the
 * widget must adapt.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_logo.h"
#include "core/settings_header.h"
#include "core/settings_input_decoration.h"

namespace kestrix {
namespace {

TEST(SettingsHeaderTest, ActionIsEnabledOnlyWithAnActionAndWhenNotBusy) {
    int actions = 0;
    SettingsHeader header("關閉", std::nullopt, "存檔", QIcon(), [&] { ++actions; }, false);
    EXPECT_EQ(header.height(), 64);
    EXPECT_TRUE(header.actionButton()->isEnabled());
    QTest::mouseClick(header.actionButton(), Qt::LeftButton);
    EXPECT_EQ(actions, 1);

    header.setActionLabel("存檔中…");
    header.setBusy(true);
    EXPECT_TRUE(header.actionButton()->isBusy());
    EXPECT_FALSE(header.actionButton()->isEnabled());
    // A click on the disabled button must not reach the callback, so the count stays at 1.
    QTest::mouseClick(header.actionButton(), Qt::LeftButton);
    EXPECT_EQ(actions, 1);

    header.setBusy(false);
    // An empty function takes the action away, so the button stays disabled although the busy
    // state has ended.
    header.setOnAction({});
    EXPECT_FALSE(header.actionButton()->isEnabled());

    SettingsHeader busy("取消", QString("編輯連線設定檔"), "確定", QIcon(), [] {}, true);
    EXPECT_TRUE(busy.isBusy());
    EXPECT_FALSE(busy.actionButton()->isEnabled());
    EXPECT_EQ(busy.findChild<QLabel*>("settingsHeaderTitle")->text(), "編輯連線設定檔");
}

TEST(SettingsHeaderTest, LeadingButtonClosesTheDialogWithoutResult) {
    QDialog dialog;
    // The dialog is the parent and deletes the header, so there is no delete here.
    auto* header = new SettingsHeader("取消", QString("新增連線設定檔"), "確定", QIcon(), [] {}, false, &dialog);
    QSignalSpy closes(header, &SettingsHeader::closeRequested);
    dialog.open();
    QTest::mouseClick(header->leadingButton(), Qt::LeftButton);
    EXPECT_EQ(closes.count(), 1);
    // Rejected is also the result of a dialog nobody has answered, so the signal count and the
    // hidden window are what show the closing.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(AppLogoTest, BareOrTappable) {
    AppLogo bare(64);
    EXPECT_EQ(bare.sizeHint().height(), 64);
    EXPECT_EQ(bare.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(&bare, Qt::LeftButton);

    int taps = 0;
    AppLogo logo(28, [&] { ++taps; });
    // A tappable logo is 8 pixels taller than its mark, 28 giving 36; the bare one above stays at
    // 64.
    EXPECT_EQ(logo.sizeHint().height(), 28 + 8);
    EXPECT_EQ(logo.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&logo, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    logo.setOnTap({});
    QTest::mouseClick(&logo, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(SettingsInputDecorationTest, LabelAndSupportLine) {
    auto* suffix = new QToolButton;
    // The suffix is created without a parent; the field takes it into its own widget tree, as
    // isAncestorOf confirms.
    DecoratedField field(new QLineEdit, settingsInputDecoration("名稱", true, QString("顯示於清單"), std::nullopt, suffix));
    // The second argument marks the field as required, which adds " *" to the name.
    EXPECT_EQ(field.editor()->accessibleName(), "名稱 *");
    EXPECT_EQ(field.supportText(), "顯示於清單");
    EXPECT_TRUE(field.isAncestorOf(suffix));

    field.setDecoration(settingsInputDecoration("IP", false, QString("例：192.168.1.10"), QString("請輸入 IP")));
    EXPECT_EQ(field.editor()->accessibleName(), "IP");
    // With both a help text and an error given, the error takes the support line.
    EXPECT_EQ(field.supportText(), "請輸入 IP");
}

}  // namespace
}  // namespace kestrix
