/*
 * Builds the calibration run view and its dialogs from hand-made state and checks them by object
 * name, text, clicks and drags. A test fills in a CalibrationProgress, gives it to the fixture's
 * show and reads the result back through findChild, while the view's actions come back as counters
 * in the fixture. A new state is tested by building another view, not by updating a shown one. The
 * dialogs are opened with show instead of exec, so a test can operate them in the same thread and
 * then read their result.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTest>
#include <QWindow>

#include "core/slide_to_confirm.h"
#include "fake_vehicle_parameters.h"
#include "screenshot_support.h"
#include "vehicle_setup/sensors/calibration_dialogs.h"
#include "vehicle_setup/sensors/calibration_run_view.h"
#include "vehicle_setup/sensors/calibration_sections.h"
#include "vehicle_setup/sensors/side_tile.h"

namespace kestrix {
namespace {

using test::pump;

CalibrationProgress progressOf(CalibrationType type, CalibrationPhase phase) {
    CalibrationProgress p;
    p.requestId = 5;
    p.type = type;
    p.phase = phase;
    return p;
}

// Lists the named buttons in the order findChildren returns them, so the expected lists fix the
// order as well as the set. Hidden buttons would be listed too, which means a button missing from
// the list was not created at all. Unnamed buttons are skipped.
QStringList buttonKeys(const QWidget& view) {
    QStringList keys;
    for (auto* button : view.findChildren<QPushButton*>())
        if (!button->objectName().isEmpty()) keys << button->objectName();
    return keys;
}

QString phaseText(const QWidget& view) {
    // A missing label gives an empty string, so the comparison fails with a readable message
    // instead of the test crashing on a null pointer.
    auto* label = view.findChild<QLabel*>(QStringLiteral("calibration-phase"));
    return label ? label->text() : QString();
}

class CalibrationViewsTest : public ::testing::Test {
  protected:
    // Shown in a fixed width, saved for a person to look at when asked.
    std::unique_ptr<CalibrationRunView> show(const CalibrationProgress& progress,
                                             std::vector<CalibrationMessage> messages = {},
                                             bool cancelRequested = false,
                                             std::optional<Failure> failure = std::nullopt,
                                             const char* picture = nullptr) {
        // The actions capture the fixture and only count. The fixture outlives the views, which
        // are locals of the test body, so the captured pointer stays valid.
        auto view = std::make_unique<CalibrationRunView>(
            progress, messages, cancelRequested, failure,
            CalibrationRunView::Actions{[this] { ++cancels; }, [this] { ++proceeds; }, [this] { ++dismissals; },
                                        [this] { ++reboots; }});
        view->setStyleSheet(QStringLiteral("background: #121722;"));
        // The width is fixed and the height comes from the size hint, so the picture holds the
        // whole content without empty space.
        view->resize(560, view->sizeHint().height());
        view->show();
        // Pending layout and paint events have to run before the grab and before a caller reads
        // geometry such as a scroll range.
        pump();
        if (picture) test::saveScreenshot(view->grab().toImage(), picture);
        return view;
    }

    test::DarkTheme theme;
    // Counts of the action callbacks. They add up over all views a test shows, because the views
    // share the one fixture.
    int cancels = 0;
    int proceeds = 0;
    int dismissals = 0;
    int reboots = 0;
};

TEST_F(CalibrationViewsTest, SideTilesFollowTheAskedSidesInDisplayOrder) {
    auto p = progressOf(CalibrationType::accel, CalibrationPhase::running);
    // Asked in the order up, down, but the tiles are expected as down, up: the display order is
    // fixed and does not follow the vehicle's order. The current side, left, was not asked for and
    // must not get a tile.
    p.sidesAsked = {VehicleSide::up, VehicleSide::down};
    p.currentSide = VehicleSide::left;
    auto view = show(p);
    QStringList tiles;
    for (auto* tile : view->findChildren<SideTile*>()) tiles << tile->objectName();
    EXPECT_EQ(tiles, (QStringList{"side-down", "side-up"}));

    // A full accelerometer run half way: done, asked for, not yet.
    p.sidesAsked = {VehicleSide::down, VehicleSide::up, VehicleSide::noseDown, VehicleSide::tailDown,
                    VehicleSide::left, VehicleSide::right};
    p.sidesCompleted = {VehicleSide::down, VehicleSide::up};
    // Nose down is asked for, current and not completed, so its tile is the one that reads as
    // active. Down is completed, and left is neither completed nor current.
    p.currentSide = VehicleSide::noseDown;
    p.phase = CalibrationPhase::waitingForSide;
    p.progress = 33;
    auto six = show(p, {{"Place vehicle level and press any key.", 6}, {"Place vehicle on its back", 4}}, false,
                    std::nullopt, "calibration_run_accel.png");
    auto* down = six->findChild<SideTile*>(QStringLiteral("side-down"));
    auto* nose = six->findChild<SideTile*>(QStringLiteral("side-noseDown"));
    auto* left = six->findChild<SideTile*>(QStringLiteral("side-left"));
    EXPECT_EQ(down->status(), "完成");
    EXPECT_EQ(down->colour(), QColor(0x00, 0xE0, 0x4B));
    EXPECT_EQ(nose->status(), "保持不動");
    EXPECT_EQ(nose->colour(), QColor(0xFF, 0xB3, 0x00));
    EXPECT_EQ(left->status(), "未完成");
    EXPECT_EQ(phaseText(*six), "請把載具「機頭朝下」並保持不動，再按「下一步」。");

    auto compass = progressOf(CalibrationType::compass, CalibrationPhase::running);
    compass.sidesAsked = {VehicleSide::down};
    compass.currentSide = VehicleSide::down;
    // Same current side as an accelerometer run would have, but a compass needs rotation, so the
    // status word differs. The view is a temporary that lives until the end of this expression; a
    // tile pointer kept beyond it would dangle.
    EXPECT_EQ(show(compass)->findChild<SideTile*>()->status(), "旋轉");
}

TEST_F(CalibrationViewsTest, ButtonsByPhase) {
    auto waiting = show(progressOf(CalibrationType::accel, CalibrationPhase::waitingForSide));
    EXPECT_EQ(phaseText(*waiting), "請依飛控要求擺放載具，再按「下一步」。");
    EXPECT_EQ(buttonKeys(*waiting), (QStringList{"calibration-next", "calibration-cancel"}));
    // The counter is read without a pump in between, so the action has to run before click
    // returns.
    waiting->findChild<QPushButton*>(QStringLiteral("calibration-next"))->click();
    EXPECT_EQ(proceeds, 1);

    EXPECT_EQ(buttonKeys(*show(progressOf(CalibrationType::gyro, CalibrationPhase::running))),
              QStringList{"calibration-cancel"});

    auto mot = progressOf(CalibrationType::compassMot, CalibrationPhase::running);
    // Only the interference is set, so the reading shows 37.4 as 37% and a dash for the unknown
    // current.
    mot.interference = 37.4;
    auto motView = show(mot, {}, false, std::nullopt, "calibration_run_compassmot.png");
    EXPECT_EQ(buttonKeys(*motView), (QStringList{"calibration-finish", "calibration-cancel"}));
    EXPECT_EQ(motView->findChild<QLabel*>(QStringLiteral("compassmot-reading"))->text(), "干擾 37%　電流 — A");
    // 12.6 rounds to 13%. 8.25 lies exactly half way between two steps, and the expected 8.3 fixes
    // that such a tie goes up.
    EXPECT_EQ(compassMotReadingText(12.6, 8.25), "干擾 13%　電流 8.3 A");

    // Once a cancel has been requested the button stays in place but is disabled with a new text,
    // so the request cannot be sent twice from here.
    auto cancelling = show(progressOf(CalibrationType::gyro, CalibrationPhase::running), {}, true);
    auto* cancel = cancelling->findChild<QPushButton*>(QStringLiteral("calibration-cancel"));
    EXPECT_EQ(cancel->text(), "取消中…");
    EXPECT_FALSE(cancel->isEnabled());

    auto done = show(progressOf(CalibrationType::accel, CalibrationPhase::succeeded), {}, false, std::nullopt,
                     "calibration_run_done.png");
    // A finished run has nothing left to measure: the progress bar is gone and dismissing is the
    // only choice.
    EXPECT_FALSE(done->findChild<QProgressBar*>(QStringLiteral("calibration-progress")));
    EXPECT_EQ(buttonKeys(*done), QStringList{"calibration-dismiss"});
    EXPECT_EQ(phaseText(*done), "校正完成。請重新開機飛控後再飛行。");
    done->findChild<QPushButton*>(QStringLiteral("calibration-dismiss"))->click();
    EXPECT_EQ(dismissals, 1);

    auto rejected = progressOf(CalibrationType::accel, CalibrationPhase::failed);
    rejected.failureReason = CalibrationFailureReason::rejected;
    // Two separate failures are shown at once. The reason inside the progress gives the phase
    // text, while the Failure argument fills a label of its own. The "no" inside the unsupported
    // failure does not appear; a fixed sentence replaces it.
    auto failed = show(rejected, {}, false, Failure::unsupported("no"), "calibration_run_failed.png");
    EXPECT_EQ(phaseText(*failed), "飛控沒有接受校正指令。");
    EXPECT_EQ(failed->findChild<QLabel*>(QStringLiteral("calibration-action-failure"))->text(),
              "目前的核心版本不支援感測器校正，或飛控沒有這項校正。");
}

// The failure text sends the pilot to the messages below: the log shows the newest one.
TEST_F(CalibrationViewsTest, TheMessageLogShowsTheNewestMessage) {
    std::vector<CalibrationMessage> messages;
    // Thirty lines are meant to be more than the log can show at once; the last one, number 29,
    // gets a different level from the rest.
    for (int i = 0; i < 30; ++i) messages.push_back({QStringLiteral("message %1").arg(i), i == 29 ? 3 : 6});
    auto failed = progressOf(CalibrationType::accel, CalibrationPhase::failed);
    auto view = show(failed, messages);
    auto* log = view->findChild<QTextEdit*>(QStringLiteral("calibration-log"));
    ASSERT_NE(log, nullptr);
    QScrollBar* bar = log->verticalScrollBar();
    // Without a scroll range both value and maximum would be 0, and the check below would pass
    // without proving anything.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(CalibrationViewsTest, CompassRows) {
    auto p = progressOf(CalibrationType::compass, CalibrationPhase::running);
    p.progress = 40;
    // Three stages of a compass: no percentage reported yet, 80 percent, and complete with a
    // fitness. The missing percentage is shown as 0%, and once complete the fitness takes the
    // place of the percentage, 4.25 being rounded to 4.3.
    p.compasses = {{1, std::nullopt, false, std::nullopt}, {2, 80, false, std::nullopt}, {3, 100, true, 4.25}};
    auto view = show(p, {}, false, std::nullopt, "calibration_run_compass.png");
    EXPECT_EQ(phaseText(*view), "繞各軸持續旋轉載具，直到每顆羅盤都完成。");
    QStringList values;
    for (auto* label : view->findChildren<QLabel*>(QStringLiteral("compass-value"))) values << label->text();
    EXPECT_EQ(values, (QStringList{"0%", "80%", "fitness 4.3"}));
    auto* first = view->findChild<QWidget*>(QStringLiteral("compass-1"))->findChild<QProgressBar*>();
    EXPECT_EQ(first->value(), 0);
    // A Qt progress bar whose minimum and maximum are both 0 shows a busy animation. The maximum
    // of 100 makes sure a compass without a percentage gets an ordinary empty bar.
    EXPECT_EQ(first->maximum(), 100);
}

TEST_F(CalibrationViewsTest, SectionsMapToCalibrations) {
    // A section names at most one calibration, and orientations has none. The reverse question is
    // wider: the simple accelerometer calibration also belongs to the accelerometer section.
    EXPECT_EQ(calibrationTypeFor(SensorsSection::gyroscope), CalibrationType::gyro);
    EXPECT_EQ(calibrationTypeFor(SensorsSection::orientations), std::nullopt);
    EXPECT_TRUE(calibrationBelongsTo(CalibrationType::accelSimple, SensorsSection::accelerometer));
    EXPECT_FALSE(calibrationBelongsTo(CalibrationType::accelSimple, SensorsSection::levelHorizon));
    EXPECT_TRUE(calibrationBelongsTo(CalibrationType::level, SensorsSection::levelHorizon));
}

// Drags the knob all the way and lets go.
void slideAll(QDialog& dialog, SlideToConfirm* slider) {
    QWidget* knob = slider->knob();
    // The knob's geometry is relative to the slider, so points are kept in slider coordinates and
    // mapped to the dialog just before use. The grip point is not read from the knob again, so it
    // stays right while the knob moves.
    QPoint grip = knob->geometry().center();
    auto at = [&](QPoint p) { return slider->mapTo(&dialog, p); };
    // The events go to the window, so Qt finds the widget under the pointer as it does for a real
    // mouse. The window handle exists only after the dialog has been shown, which is why callers
    // wait for exposure first.
    QWindow* window = dialog.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, at(grip));
    // The travel is the slider's width without the knob's: with 300 and 40 pixels the pointer
    // moves 260 to the right.
    grip += QPoint(slider->width() - knob->width(), 0);
    QTest::mouseMove(window, at(grip));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(grip));
    pump();
}

TEST_F(CalibrationViewsTest, ConfirmationDialogs) {
    {
        CalibrationConfirmDialog dialog(CalibrationType::accel, "Calibrate Accelerometer（載具 #1）", "Place it.", true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        test::saveScreenshot(dialog.grab().toImage(), "calibration_confirm_accel.png");
        ASSERT_TRUE(dialog.simpleBox());
        // Ticking the box changes what is chosen, not whether the dialog accepts: the same confirm
        // button now yields accelSimple.
        dialog.simpleBox()->setChecked(true);
        dialog.findChild<QPushButton*>(QStringLiteral("calibration-confirm"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.chosen(), CalibrationType::accelSimple);
    }
    {
        // The simple box is for the accelerometer only; escape chooses nothing.
        CalibrationConfirmDialog dialog(CalibrationType::gyro, "Calibrate Gyro（載具 #1）", "Keep still.", true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_FALSE(dialog.simpleBox());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.chosen(), std::nullopt);
    }
    {
        CalibrationConfirmDialog dialog(CalibrationType::compassMot, "CompassMot（載具 #1）", "Interference.", true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        test::saveScreenshot(dialog.grab().toImage(), "calibration_confirm_compassmot.png");
        // This calibration is confirmed by sliding, so the plain confirm button must not exist as
        // a shortcut next to the slider.
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("calibration-confirm")));
        EXPECT_FALSE(dialog.simpleBox());
        slideAll(dialog, dialog.slider());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.chosen(), CalibrationType::compassMot);
    }
    {
        FactoryResetDialog dialog(3);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        test::saveScreenshot(dialog.grab().toImage(), "calibration_factory_reset.png");
        // The title carries the vehicle number, so the pilot can see which vehicle is about to be
        // reset.
        EXPECT_EQ(dialog.windowTitle(), "重設載具 #3 的感測器校正");
        slideAll(dialog, dialog.slider());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        FactoryResetDialog dialog(3);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QPushButton*>(QStringLiteral("calibration-cancel-dialog"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST_F(CalibrationViewsTest, ACancelTheVehicleRefusedIsShownAsStillOpenWithTheRestartOffered) {
    auto open = progressOf(CalibrationType::accel, CalibrationPhase::waitingForSide);
    open.sidesAsked = {VehicleSide::down, VehicleSide::up, VehicleSide::noseDown,
                       VehicleSide::tailDown, VehicleSide::left, VehicleSide::right};
    open.currentSide = VehicleSide::down;
    // The refusal is stored as a failure reason while the phase stays waitingForSide, because the
    // vehicle is still in its calibration. The view therefore has to keep the next button.
    open.failureReason = CalibrationFailureReason::cancelRefused;
    auto view = show(open, {{QStringLiteral("Place vehicle level and press any key."), 2}}, true, std::nullopt,
                     "calibration_run_cancel_refused.png");
    EXPECT_NE(phaseText(*view), "已取消校正。");
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("calibration-cancel-refused"))->text(), kCancelRefusedText);
    // Although a cancel was requested, the disabled cancel button is not shown here as it is
    // during an unanswered request; the restart takes its place.
    EXPECT_EQ(buttonKeys(*view), (QStringList{"calibration-next", "calibration-reboot"}));
    view->findChild<QPushButton*>(QStringLiteral("calibration-reboot"))->click();
    EXPECT_EQ(reboots, 1);
    // The restart has its own action and must not send another cancel as well.
    EXPECT_EQ(cancels, 0);
}

}  // namespace
}  // namespace kestrix
