/*
 * Drives the arming checks page with real mouse clicks and reads back its summary line, its
 * buttons and the pending edits in the bloc. The fixture loads the parameters first and then
 * builds the view on that bloc, so a click travels from the widget to the pending edits and back
 * into the summary. The last tests cover the dialog that guards switching everything off, and the
 * layout at a narrow width.
 */
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/arming/arming_checks_view.h"
#include "vehicle_setup/controls/config_toggle_fields.h"

namespace kestrix {
namespace {

using test::pump;
using test::saveScreenshot;

const QString CHECK = QStringLiteral("ARMING_CHECK");

class ArmingChecksViewTest : public test::VehicleConfigFixture {
  protected:
    // Hides the base start() and calls it first, since the view needs the bloc that it sets up.
    // The view must really be shown: button() finds visible buttons only.
    void start(AutopilotKind kind, ParameterValues values) {
        VehicleConfigFixture::start(kind, values);
        view = std::make_unique<ArmingChecksView>(bloc.get());
        view->resize(760, 900);
        view->show();
        pump();
    }
    // Takes the last match if several labels carry the name, and gives an empty text when there is
    // none.
    QString summary() const {
        const auto labels = view->findChildren<QLabel*>(QStringLiteral("summary"));
        return labels.isEmpty() ? QString() : labels.last()->text();
    }
    // Returns null when no visible button has this text, so check the result before using it where
    // the button may be missing.
    QPushButton* button(const QString& text) const {
        for (auto* b : view->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the view goes before the theme, and both go
    // before the base fixture with its bloc.
    test::DarkTheme theme;
    std::unique_ptr<ArmingChecksView> view;
};

TEST_F(ArmingChecksViewTest, ArduCopterUntickAndDisableAll) {
    start(AutopilotKind::arduPilot, {{CHECK, 1}, {QStringLiteral("FS_THR_ENABLE"), 1}});
    EXPECT_EQ(summary(), QStringLiteral("全部檢查已啟用（18 / 18）"));
    ASSERT_TRUE(button("全部啟用"));
    // There is nothing left to enable at 18 of 18.
    EXPECT_FALSE(button("全部啟用")->isEnabled());
    saveScreenshot(view->grab().toImage(), "arming_checks_arducopter.png");

    auto* gps = view->findChild<ConfigLimitCheck*>(QStringLiteral("check-3"));
    ASSERT_TRUE(gps);
    // The click lands near the left edge at mid height, not at the centre that mouseClick uses by
    // default.
    QTest::mouseClick(gps, Qt::LeftButton, {}, QPoint(8, gps->height() / 2));
    pump();
    // Every bit but "all" and GPS lock: checks a later firmware adds stay on too.
    EXPECT_EQ(bloc->state().pending.value(CHECK), -10.0);
    // Ticking only makes a pending edit; nothing is sent to the vehicle.
    EXPECT_TRUE(repo->writes.empty());
    EXPECT_EQ(summary(), QStringLiteral("已啟用 17 / 18 項，1 項停用"));
    saveScreenshot(view->grab().toImage(), "arming_checks_arducopter_pending.png");

    int asked = 0;
    // The question is a replaceable function, so the test answers it without a modal dialog that
    // would wait for a user. A refusal must leave the earlier edit, -10, in place.
    view->confirmDisableAll = [&](QWidget*) {
        ++asked;
        return false;
    };
    button("全部停用")->click();
    pump();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(bloc->state().pending.value(CHECK), -10.0);
    view->confirmDisableAll = [&](QWidget*) { return true; };
    button("全部停用")->click();
    pump();
    EXPECT_EQ(bloc->state().pending.value(CHECK), 0.0);
    EXPECT_EQ(summary(), QStringLiteral("全部檢查已停用（0 / 18）"));
}

TEST_F(ArmingChecksViewTest, Px4Cards) {
    // The summary follows from these values: CPU 95 enforces, SD card 1 warns, and the USB breaker
    // and mission check are off, so 1, 1 and 2.
    start(AutopilotKind::px4, {{QStringLiteral("COM_ARM_SDCARD"), 1},
                               {QStringLiteral("CBRK_USB_CHK"), 197848},
                               {QStringLiteral("COM_CPU_MAX"), 95},
                               {QStringLiteral("COM_ARM_MIS_REQ"), 0}});
    EXPECT_EQ(summary(), QStringLiteral("禁止解鎖 1 項・僅警告 1 項・停用 2 項"));
    EXPECT_FALSE(button("恢復預設")->isEnabled());
    saveScreenshot(view->grab().toImage(), "arming_checks_px4.png");
    ConfigRadioOption* enforce = nullptr;
    // The options for one parameter share its field name, so the position tells them apart. The
    // loop does not stop at the first hit: the last option beyond x = 150 is taken, which depends
    // on the width set in start().
    for (auto* o : view->findChildren<ConfigRadioOption*>())
        if (o->field().name == QStringLiteral("COM_ARM_SDCARD") && o->x() > 150) enforce = o;
    ASSERT_TRUE(enforce);
    QTest::mouseClick(enforce, Qt::LeftButton, {}, QPoint(8, enforce->height() / 2));
    pump();
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("COM_ARM_SDCARD")), 2.0);
}

TEST(DisableAllChecksDialog, CancelIsTheDefault) {
    // The dialog has no parent, so the test owns it. It is inspected without being opened.
    std::unique_ptr<QMessageBox> box(disableAllChecksDialog(nullptr));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("確定停用全部解鎖前檢查？"));
    ASSERT_TRUE(box->defaultButton());
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("取消"));
    // Enter and Escape both cancel, so a hasty key press cannot switch the checks off.
    EXPECT_EQ(box->escapeButton(), box->defaultButton());
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// Under 470 wide the tags and the bulk buttons leave their header row for a line of their own.
TEST_F(ArmingChecksViewTest, NarrowCardsAndStatusBarPutTagsAndButtonsBelow) {
    start(AutopilotKind::px4, {{"COM_ARM_SDCARD", 1}, {"COM_CPU_MAX", -1}});
    // Each named layout is nested in the row that changes, so the direction is read from its
    // parent. Collecting every match lets all cards be checked.
    auto directions = [this](const char* name) {
        QList<QBoxLayout::Direction> found;
        for (auto* trailing : view->findChildren<QLayout*>(name))
            found << qobject_cast<QBoxLayout*>(trailing->parent())->direction();
        return found;
    };
    // Without this the loops over the directions would pass even if no card had tags.
    ASSERT_FALSE(directions("cardTags").isEmpty());
    for (auto d : directions("cardTags")) EXPECT_EQ(d, QBoxLayout::LeftToRight);
    EXPECT_EQ(directions("statusActions"), QList{QBoxLayout::LeftToRight});

    view->resize(420, 900);
    // The new width has to be processed before the directions are read again.
    pump();
    for (auto d : directions("cardTags")) EXPECT_EQ(d, QBoxLayout::TopToBottom);
    EXPECT_EQ(directions("statusActions"), QList{QBoxLayout::TopToBottom});
    saveScreenshot(view->grab().toImage(), "arming_checks_px4_narrow.png");
}

}  // namespace
}  // namespace kestrix
