/*
 * Drives the recon dialog as a user would, with synthetic keys and clicks, and checks how its
 * entries, sliders, error labels and result follow one another. Widgets are found by object name,
 * a field prefix plus a suffix such as "-field" or "-slider", so renaming one in the dialog breaks
 * these tests at run time, not at compile time. Typed text is compared with the other views of the
 * same value: the slider position, the error label and, for the standoff, the callback that
 * appends to a shared list. settings() is empty while the dialog is open and after a cancel, and
 * is filled by an accepted confirmation.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

#include "mission/command_value_slider.h"
#include "mission/recon_dialog.h"
#include "printers.h"
#include "screenshot_support.h"

using namespace kestrix;

namespace {

class ReconDialogTest : public ::testing::Test {
protected:
    ReconDialogTest() : dialog(7, [this](std::optional<double> standoff) { reported.push_back(standoff); }) {
        dialog.show();
        // Focus and visibility checks need a window that is really on screen. This has to be
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    QLineEdit* entry(const char* prefix) {
        return dialog.findChild<QLineEdit*>(QString::fromLatin1(prefix) + QStringLiteral("-field"));
    }
    CommandValueSlider* slider(const char* prefix) {
        return dialog.findChild<CommandValueSlider*>(QString::fromLatin1(prefix) + QStringLiteral("-slider"));
    }
    QLabel* error(const char* prefix) {
        return dialog.findChild<QLabel*>(QString::fromLatin1(prefix) + QStringLiteral("-error"));
    }
    QPushButton* confirmButton() { return dialog.findChild<QPushButton*>(QStringLiteral("recon-confirm")); }
    QPushButton* cancelButton() { return dialog.findChild<QPushButton*>(QStringLiteral("recon-cancel")); }

    // Replaces a field's text key by key. The Backspace on the selected text is an edit of its
    // own, so typing "90" into a filled field makes three changes: empty, "9" and "90". Tests that
    // count callbacks depend on this sequence.
    void type(const char* prefix, const char* text) {
        QLineEdit* e = entry(prefix);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, QString::fromLatin1(text));
    }

    // Declared before dialog so that it is constructed first and destroyed last; the dialog's
    // callback writes into it through the captured this.
    std::vector<std::optional<double>> reported;
    ReconDialog dialog;
};

}  // namespace

TEST_F(ReconDialogTest, ConfirmedAtOnceGivesTheDefaults) {
    EXPECT_EQ(dialog.windowTitle(), "偵察");
    const auto* title = dialog.findChild<QLabel*>("recon-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "偵察");
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(dialog.findChild<QLabel*>("recon-message")->text(),
              "#7 號機會解鎖、起飛，飛到距 P 點指定距離的操場型航線順時針繞行，直到下達返航或降落。飛控上原有的任務會被覆蓋。");
    // Focus starts on cancel, so Enter pressed right after opening rejects the dialog instead of
    // sending a vehicle off.
    EXPECT_EQ(dialog.focusWidget(), cancelButton());
    for (const char* prefix : {"recon-takeoff-altitude", "recon-speed", "recon-altitude", "recon-standoff"}) {
        EXPECT_TRUE(error(prefix)->isHidden()) << prefix;
    }
    EXPECT_EQ(slider("recon-standoff")->value(), 100.0);
    ASSERT_TRUE(confirmButton()->isEnabled());
    QTest::mouseClick(confirmButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.settings());
    EXPECT_EQ(dialog.settings()->takeoffAltitudeM, 30.0);
    // The field is in km/h and the setting in m/s: the default 36 km/h becomes 36 / 3.6 = 10. The
    // division is why this compares with a floating-point tolerance.
    EXPECT_DOUBLE_EQ(dialog.settings()->speedMps, 10.0);
    EXPECT_EQ(dialog.settings()->reconAltitudeM, 30.0);
    EXPECT_EQ(dialog.settings()->standoffM, 100.0);
    // Filling in the default standoff is not reported; the callback hears of later edits.
    EXPECT_TRUE(reported.empty());
}

TEST_F(ReconDialogTest, SpeedOutOfRangeBlocksConfirming) {
    type("recon-speed", "17");
    EXPECT_FALSE(error("recon-speed")->isHidden());
    EXPECT_EQ(error("recon-speed")->text(), "請輸入 18–72 km/h");
    EXPECT_FALSE(confirmButton()->isEnabled());
    // The entry keeps the invalid 17 while the slider stops at its lower end, 18, so the two may
    // differ as long as the text is out of range.
    EXPECT_EQ(slider("recon-speed")->value(), 18.0);

    QTest::keyClick(entry("recon-speed"), Qt::Key_Return);  // Enter does nothing while invalid
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.settings());

    type("recon-speed", "54");
    EXPECT_TRUE(error("recon-speed")->isHidden());
    QTest::keyClick(entry("recon-speed"), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // 54 km/h / 3.6 = 15 m/s.
    EXPECT_DOUBLE_EQ(dialog.settings().value().speedMps, 15.0);
}

TEST_F(ReconDialogTest, EntryErrorsFollowEachField) {
    type("recon-takeoff-altitude", "0");
    EXPECT_EQ(error("recon-takeoff-altitude")->text(), "請輸入大於 0 的高度");
    EXPECT_FALSE(error("recon-takeoff-altitude")->isHidden());
    type("recon-altitude", "1.2.3");  // two points can be typed and are simply invalid
    EXPECT_EQ(entry("recon-altitude")->text(), "1.2.3");
    EXPECT_FALSE(error("recon-altitude")->isHidden());
    type("recon-standoff", "2000");
    EXPECT_EQ(error("recon-standoff")->text(), "請輸入 10–1000 m");
    EXPECT_FALSE(error("recon-standoff")->isHidden());
    // The slider is clamped to its upper end without writing 1000 back over the typed 2000.
    EXPECT_EQ(slider("recon-standoff")->value(), 1000.0);
    EXPECT_FALSE(confirmButton()->isEnabled());
}

TEST_F(ReconDialogTest, LettersCannotBeTyped) {
    // The letters and the minus sign are dropped one by one and the point is kept, which leaves
    // "45.5".
    type("recon-takeoff-altitude", "4a5-b.5");
    EXPECT_EQ(entry("recon-takeoff-altitude")->text(), "45.5");
    entry("recon-speed")->setFocus();
    entry("recon-speed")->selectAll();
    // insert() brings the text in as one block, as a paste does. The foreign characters are
    // filtered out and the digits stay; the block is not refused as a whole.
    entry("recon-speed")->insert(QStringLiteral("x40km"));
    EXPECT_EQ(entry("recon-speed")->text(), "40");
}

TEST_F(ReconDialogTest, StandoffEditsAreReported) {
    type("recon-standoff", "90");
    // Clearing, then "9" (too short), then "90".
    ASSERT_EQ(reported.size(), 3u);
    // Text that gives no valid standoff is reported as nullopt, not skipped, so the receiver
    // learns that the previous value no longer holds.
    EXPECT_EQ(reported[0], std::nullopt);
    EXPECT_EQ(reported[1], std::nullopt);
    EXPECT_EQ(reported[2], 90.0);

    reported.clear();
    slider("recon-standoff")->slider()->setValue(240);  // step 240 of 990 is 250 m
    EXPECT_EQ(entry("recon-standoff")->text(), "250");
    // One slider move gives one report: the text it writes into the entry does not come back as a
    // second change.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], 250.0);
}

TEST_F(ReconDialogTest, SliderWritesWholeValues) {
    QSlider* speed = slider("recon-speed")->slider();
    speed->setFocus();
    // One key step is 1 km/h, from the default 36 to 37.
    QTest::keyClick(speed, Qt::Key_Right);
    EXPECT_EQ(entry("recon-speed")->text(), "37");
    type("recon-takeoff-altitude", "35.6");
    EXPECT_EQ(slider("recon-takeoff-altitude")->value(), 35.6);
    // From 35.6 a step left lands on 35, not 34.6, because a slider move writes whole numbers even
    // when the typed value had a fraction.
    QTest::keyClick(slider("recon-takeoff-altitude")->slider(), Qt::Key_Left);
    EXPECT_EQ(entry("recon-takeoff-altitude")->text(), "35");
    type("recon-takeoff-altitude", "500");  // accepted above the slider's range
    // Here the end of the slider is not a limit for the entry, unlike speed and standoff: the
    // slider rests at 120, 500 stays valid and confirming stays possible.
    EXPECT_EQ(slider("recon-takeoff-altitude")->value(), 120.0);
    EXPECT_TRUE(confirmButton()->isEnabled());
}

TEST_F(ReconDialogTest, CancelAndEscapeGiveNothing) {
    QTest::keyClick(cancelButton(), Qt::Key_Return);  // the focused button, not a confirmation
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.settings());

    ReconDialog other(1, {});
    other.show();
    // The key goes to the dialog itself, where QDialog turns Escape into a rejection.
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(other.settings());
}

TEST(ReconDialogShow, ModalDialogGivesNothingWhenCancelled) {
    // The timer has to be set before the modal call, which blocks until the dialog closes. It
    // fires inside the dialog's own event loop, and it searches the top-level widgets because the
    // test has no pointer to the dialog.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<ReconDialog*>(w); d && d->isVisible()) {
                d->findChild<QPushButton*>(QStringLiteral("recon-cancel"))->click();
            }
        }
    });
    EXPECT_FALSE(showReconDialog(nullptr, {}, 4));
}

// Renders the dialog for a look when KESTRIX_SCREENSHOT_DIR names a folder.
TEST(ReconDialogShow, RendersToPng) {
    if (!test::screenshotDir()) {
        GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR not set";
    }
    const test::DarkTheme theme;
    ReconDialog dialog(7, {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // 17 is below the minimum of 18, so the picture also shows an error label and the disabled
    // confirm button.
    dialog.findChild<QLineEdit*>(QStringLiteral("recon-speed-field"))->setText(QStringLiteral("17"));
    test::saveScreenshot(dialog.grab().toImage(), "recon_dialog.png");
}
