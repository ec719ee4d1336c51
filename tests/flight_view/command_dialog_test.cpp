// The take-off, altitude, speed and confirmation dialogs: what they start with, what they say
// about an entry, and what they answer.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "flight_view/altitude_dialog.h"
#include "flight_view/dangerous_command_dialog.h"
#include "flight_view/speed_dialog.h"
#include "flight_view/takeoff_dialog.h"
#include "mission/command_value_slider.h"

namespace kestrix {
namespace {

// Sends real key presses after clearing the field. setText() would skip the handling of typed
// characters, which is part of what these tests check.
void type(CommandValueDialog& dialog, const QString& text) {
    dialog.field()->clear();
    QTest::keyClicks(dialog.field(), text);
}

TEST(TakeoffDialog, StartsEmptyWithTheErrorAndAcceptsOnlyAltitudesAboveZero) {
    // The screen is declared before the dialog so that it is destroyed after it. In the other
    // order the parent would delete a child that lives on the stack.
    QWidget screen;
    TakeoffDialog dialog(3, &screen);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("起飛"));
    EXPECT_EQ(dialog.field()->objectName(), QStringLiteral("takeoff-altitude-field"));
    EXPECT_EQ(dialog.slider()->objectName(), QStringLiteral("takeoff-altitude-slider"));
    EXPECT_TRUE(dialog.field()->text().isEmpty());
    EXPECT_EQ(dialog.messageLabel()->text(), QStringLiteral("請輸入大於 0 的高度"));
    EXPECT_FALSE(dialog.confirmButton()->isEnabled());
    // With no entry to follow, the slider rests at 1 m while the field stays empty, so its
    // position does not count as an answer.
    EXPECT_EQ(dialog.slider()->value(), 1.0);
    ASSERT_NE(dialog.findChild<QLabel*>(), nullptr);

    // "." cannot be read as a number, and the other two are numbers but not above zero. isHidden()
    // is used because the dialog is not shown here, so isVisible() would be false whatever the
    // label's own state.
    for (const char* invalid : {"0", ".", "0.0"}) {
        type(dialog, QString::fromLatin1(invalid));
        EXPECT_FALSE(dialog.confirmButton()->isEnabled()) << invalid;
        EXPECT_FALSE(dialog.messageLabel()->isHidden()) << invalid;
    }
    // Letters and signs are dropped as they are typed.
    type(dialog, QStringLiteral("-5a0x0"));
    // The minus sign, the a and the x are dropped, which leaves 5, 0 and 0.
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("500"));
    EXPECT_TRUE(dialog.confirmButton()->isEnabled());
    // The slider stops at 120 for an entry of 500, but the entry itself is not cut down: the
    // confirmed value below is still 500.
    EXPECT_EQ(dialog.slider()->value(), 120.0);

    bool answer = false;
    // The flag starts as false, so it can turn true only if Return confirms the dialog and the
    // callback runs.
    dialog.setOnAnswer([&](bool confirmed) { answer = confirmed; });
    QTest::keyClick(dialog.field(), Qt::Key_Return);
    EXPECT_TRUE(answer);
    EXPECT_EQ(dialog.value(), 500.0);
}

TEST(TakeoffDialog, EnterWithAnInvalidEntryKeepsTheDialogOpen) {
    QWidget screen;
    TakeoffDialog dialog(1, &screen);
    type(dialog, QStringLiteral("."));
    // Return must obey the same validity check as the button, or a keyboard user could confirm an
    // entry that has no usable altitude.
    QTest::keyClick(dialog.field(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isAnswered());
    dialog.confirmButton()->click();  // disabled: no effect
    EXPECT_FALSE(dialog.isAnswered());
}

TEST(ChangeAltitudeDialog, StartsAtTheCurrentAltitudeInWholeMetresOnlyAboveZero) {
    QWidget screen;
    struct Case {
        double altitude;
        const char* start;
        const char* header;
    };
    // 52.5 starts as 53 because the half is rounded up, while the header keeps the tenth. Zero and
    // below would be invalid starting entries, so the field stays empty and the dialog cannot be
    // confirmed until something is typed.
    for (const Case& c : {Case{52.5, "53", " #2 號機 目前高度 52.5 m（相對 Home）"},
                          Case{-0.3, "", " #2 號機 目前高度 -0.3 m（相對 Home）"},
                          Case{0.0, "", " #2 號機 目前高度 0.0 m（相對 Home）"}}) {
        ChangeAltitudeDialog dialog(QStringLiteral(" #2 號機 "), c.altitude, &screen);
        EXPECT_EQ(dialog.field()->text(), QString::fromUtf8(c.start)) << c.altitude;
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("change-altitude-header"))->text(),
                  QString::fromUtf8(c.header));
        EXPECT_EQ(dialog.confirmButton()->isEnabled(), c.altitude > 0) << c.altitude;
    }
}

TEST(ChangeSpeedDialog, ShowsTheSentValueOrTheRangeWithWhatWasTyped) {
    QWidget screen;
    // Hovering at 0.5 m/s: 1.8 km/h rounds to 2, below the range.
    ChangeSpeedDialog dialog(0.5, QStringLiteral(" #1 號機 "), &screen);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("change-speed-header"))->text(),
              QStringLiteral(" #1 號機 目前地速 1.8 km/h（0.5 m/s）"));
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("2"));
    // The message converts what is in the field, not the measured speed: 2 / 3.6 gives 0.56 m/s,
    // where the header still says 0.5.
    EXPECT_EQ(dialog.messageLabel()->text(),
              QStringLiteral("請輸入 18–72 km/h（5–20 m/s），目前 = 0.56 m/s"));
    // The entry of 2 lies under the slider's range, so the slider waits at its lower end without
    // correcting the field.
    EXPECT_EQ(dialog.slider()->value(), 18.0);
    EXPECT_FALSE(dialog.confirmButton()->isEnabled());

    struct Case {
        const char* typed;
        bool accepted;
    };
    // Both ends belong to the range: 18 and 72 km/h are exactly 5 and 20 m/s, and a tenth beyond
    // either end is refused.
    for (const Case& c : {Case{"72.0", true}, Case{"72.1", false}, Case{"17.9", false}, Case{"18", true}}) {
        type(dialog, QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog.confirmButton()->isEnabled(), c.accepted) << c.typed;
    }
    // An entry that is not a number has no converted value, so the message ends after the range.
    type(dialog, QStringLiteral("."));
    EXPECT_EQ(dialog.messageLabel()->text(), QStringLiteral("請輸入 18–72 km/h（5–20 m/s）"));

    type(dialog, QStringLiteral("36"));
    EXPECT_EQ(dialog.messageLabel()->text(), QStringLiteral("= 10.00 m/s（送出值）"));
    dialog.confirmButton()->click();
    // The answer is asserted first because the next line dereferences the value. That value is in
    // m/s, 36 / 3.6 = 10, and not the km/h that were typed.
    ASSERT_TRUE(dialog.confirmed());
    EXPECT_DOUBLE_EQ(*dialog.value(), 10.0);
}

TEST(ChangeSpeedDialog, UnknownSpeedAndSliderMovesWriteWholeKilometresPerHour) {
    QWidget screen;
    // Without a known speed there is nothing to convert, so the header says so and the field gets
    // no starting value.
    ChangeSpeedDialog dialog(std::nullopt, QStringLiteral(" #4 號機 "), &screen);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("change-speed-header"))->text(),
              QStringLiteral(" #4 號機 目前地速未知"));
    EXPECT_TRUE(dialog.field()->text().isEmpty());
    // The inner slider counts steps from zero, so moving it also checks the offset to the real
    // range and that a move fills the field.
    dialog.slider()->slider()->setValue(25);  // 18 + 25 steps of 1 km/h
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("43"));
    EXPECT_TRUE(dialog.confirmButton()->isEnabled());
}

TEST(DangerousCommandDialog, CancelHasTheFocusAndOnlyTheConfirmButtonConfirms) {
    QWidget screen;
    screen.show();
    {
        DangerousCommandDialog dialog(QStringLiteral("解鎖"), QStringLiteral("要對 #1 號機送出「解鎖」嗎？"),
                                      &screen);
        dialog.show();
        // focusWidget() names the child that holds the focus inside the dialog even when the
        // window is not active, so the check does not depend on the desktop.
        EXPECT_EQ(dialog.focusWidget(), dialog.cancelButton());
        dialog.reject();  // Escape or closing the window
        EXPECT_TRUE(dialog.isAnswered());
        EXPECT_FALSE(dialog.confirmed());
    }
    {
        // Starts as true, so the false expected at the end proves that the callback ran during
        // deletion.
        bool answer = true;
        auto* dialog = new DangerousCommandDialog(QStringLiteral("降落"), QStringLiteral("?"), &screen);
        dialog->setOnAnswer([&](bool confirmed) { answer = confirmed; });
        delete dialog;  // gone with its screen: answered as not confirmed
        EXPECT_FALSE(answer);
    }
}

}  // namespace
}  // namespace kestrix
