/*
 * Drives a slide control with synthetic mouse events sent to its window and checks when it
 * confirms. The fixture builds the control, and the press, move and release helpers share one
 * pointer position, so a test must call make first and press before moving. The callback only
 * counts, which lets the tests tell one confirmation from several.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>
#include <memory>

#include "core/slide_to_confirm.h"

namespace kestrix {
namespace {

// A control whose knob travels exactly 100 px, driven through its window like a real mouse.
class SlideToConfirmTest : public ::testing::Test {
protected:
    // The knob is a square as high as the control, so a width of 144 at height 44 leaves 144 - 44
    // = 100 px of travel, and each pixel is 0.01 of progress. A second call replaces the control
    // but keeps the confirmation count.
    void make(int width, int height = 44) {
        _slide = std::make_unique<SlideToConfirm>(QStringLiteral("滑動以解鎖"), [this] { ++_confirmations; },
                                                  QColor(0xE5, 0x39, 0x35), height);
        _slide->resize(width, height);
        _slide->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_slide.get()));
    }

    QWindow* window() const { return _slide->window()->windowHandle(); }
    QPoint at(QPoint local) const { return _slide->mapTo(_slide->window(), local); }
    QPoint knobCentre() const { return _slide->knob()->geometry().center(); }

    void press() {
        // Remembers the pointer, not the knob: later moves add to it even while the knob is held
        // at an end of the track.
        _grip = knobCentre();
        QTest::mousePress(window(), Qt::LeftButton, {}, at(_grip));
    }
    void moveBy(int dx) {
        _grip += QPoint(dx, 0);
        QTest::mouseMove(window(), at(_grip));
    }
    void release() { QTest::mouseRelease(window(), Qt::LeftButton, {}, at(_grip)); }
    void drag(int dx) {
        press();
        moveBy(dx);
        release();
    }

    std::unique_ptr<SlideToConfirm> _slide;
    int _confirmations = 0;
    QPoint _grip;
};

TEST_F(SlideToConfirmTest, ReleasedAtExactlyTheThresholdConfirmsOnce) {
    make(144);
    press();
    moveBy(50);
    EXPECT_DOUBLE_EQ(_slide->progress(), 0.5);
    EXPECT_EQ(_slide->knob()->x(), 50);
    // 50 + 42 = 92 px gives 0.92, but nothing is confirmed until the button is released.
    moveBy(42);
    EXPECT_DOUBLE_EQ(_slide->progress(), 0.92);
    EXPECT_EQ(_confirmations, 0);
    release();

    EXPECT_TRUE(_slide->isConfirmed());
    EXPECT_DOUBLE_EQ(_slide->progress(), 1.0);
    EXPECT_EQ(_slide->knob()->x(), 100);
    EXPECT_EQ(_confirmations, 1);

    // Confirmed for good: further drags change nothing.
    drag(-100);
    drag(100);
    EXPECT_TRUE(_slide->isConfirmed());
    EXPECT_DOUBLE_EQ(_slide->progress(), 1.0);
    EXPECT_EQ(_confirmations, 1);
}

TEST_F(SlideToConfirmTest, ReleasedShortOfTheThresholdSpringsBack) {
    make(144);
    drag(91);
    EXPECT_FALSE(_slide->isConfirmed());
    EXPECT_DOUBLE_EQ(_slide->progress(), 0.0);
    EXPECT_EQ(_slide->knob()->x(), 0);
    EXPECT_EQ(_confirmations, 0);

    // A second attempt in several moves still counts the whole way.
    press();
    for (int i = 0; i < 4; ++i) {
        moveBy(25);
    }
    release();
    EXPECT_TRUE(_slide->isConfirmed());
    EXPECT_EQ(_confirmations, 1);
}

TEST_F(SlideToConfirmTest, ProgressStaysWithinTheTrack) {
    make(144);
    press();
    moveBy(-60);
    EXPECT_DOUBLE_EQ(_slide->progress(), 0.0);
    // The pointer is now at -60 + 500 = 440 px, far past the 100 px end.
    moveBy(500);
    EXPECT_DOUBLE_EQ(_slide->progress(), 1.0);
    EXPECT_EQ(_slide->knob()->x(), 100);
    // Back from beyond the end counts from the end, not from where the pointer went.
    moveBy(-20);
    EXPECT_DOUBLE_EQ(_slide->progress(), 0.8);
    release();
    EXPECT_FALSE(_slide->isConfirmed());
}

TEST_F(SlideToConfirmTest, ATrackNoWiderThanTheKnobNeverConfirms) {
    // The travel is 44 - 44 = 0 and 30 - 44 = -14 px, so progress has no valid divisor and must
    // stay 0.
    for (int width : {44, 30}) {
        make(width);
        drag(200);
        EXPECT_FALSE(_slide->isConfirmed()) << width;
        EXPECT_DOUBLE_EQ(_slide->progress(), 0.0) << width;
        EXPECT_EQ(_confirmations, 0) << width;
    }
}

TEST_F(SlideToConfirmTest, ExposesTheKnobAndTheLabel) {
    make(200, 36);
    EXPECT_EQ(_slide->knob()->objectName(), "slide-to-confirm-knob");
    EXPECT_EQ(_slide->knob()->size(), QSize(36, 36));
    EXPECT_EQ(_slide->height(), 36);
    EXPECT_EQ(_slide->accessibleName(), "滑動以解鎖");
    EXPECT_EQ(_slide->accessibleDescription(), "向右拖曳到底以確認");
}

}  // namespace
}  // namespace kestrix
