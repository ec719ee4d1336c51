// The delete question: its answers, the ways it is dismissed, its keyboard and its look over
// the window it darkens; and the hint banner's size and its transparency to the pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>

#include "mission/mission_delete_dialog.h"
#include "mission/mission_hint_banner.h"

namespace kestrix {
namespace {

// Handling one event can post another, hence several rounds. Deferred deletes are sent explicitly
// because processEvents() does not deliver them outside a running event loop, and a widget
// released with deleteLater() would still be found by the next check.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Turns the awaited result into a variable a test can look at: it stays empty until the question
// is answered. The coroutine writes through the reference after the caller has moved on, so the
// variable must still exist when the dialog closes.
QCoro::Task<void> ask(QWidget* context, std::optional<MissionDeleteChoice>& answer) {
    answer = co_await showMissionDeleteDialog(context);
}

// A plain white window with a text field that has the focus, and the question open over it.
struct DialogHarness {
    // Held by pointer so that a test can destroy the window while the question is open. The field
    // is a child of the window and dangles from then on.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* field = new QLineEdit(window.get());
    std::optional<MissionDeleteChoice> answer;
    // Optional so that the coroutine starts in the constructor body, once the window is shown,
    // active and has its focus set.
    std::optional<QCoro::Task<void>> asking;

    explicit DialogHarness(QSize size = {1000, 700}) {
        window->setAutoFillBackground(true);
        QPalette white = window->palette();
        white.setColor(QPalette::Window, Qt::white);
        window->setPalette(white);
        window->resize(size);
        field->setGeometry(10, 10, 200, 30);
        window->show();
        window->activateWindow();
        // A widget has the keyboard focus only in an active window, so the focus checks would fail
        // without this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        settle();
        // A QCoro task starts running at once, so this call already opens the question. The
        // context is the field, not the window, yet the dialog is expected to cover the whole
        // window.
        asking.emplace(ask(field, answer));
        settle();
    }
    // Looks the dialog up anew on each call, so it gives null once the dialog is deleted. It needs
    // a living window.
    MissionDeleteDialog* dialog() const { return window->findChild<MissionDeleteDialog*>(); }
};

TEST(MissionDeleteDialog, EachWayOfClosingGivesItsChoice) {
    struct Case {
        const char* what;
        std::function<void(DialogHarness&)> close;
        MissionDeleteChoice expected;
    };
    const Case cases[] = {
        {"first choice",
         [](DialogHarness& h) { QTest::mouseClick(h.dialog()->localOnlyButton(), Qt::LeftButton); },
         MissionDeleteChoice::localOnly},
        {"second choice",
         [](DialogHarness& h) { QTest::mouseClick(h.dialog()->localAndVehicleButton(), Qt::LeftButton); },
         MissionDeleteChoice::localAndVehicle},
        {"否", [](DialogHarness& h) { QTest::mouseClick(h.dialog()->cancelButton(), Qt::LeftButton); },
         MissionDeleteChoice::cancelled},
        {"tap on the darkened area",
         [](DialogHarness& h) {
             // The click goes to the native window, so Qt itself picks the widget that receives
             // it. The panel is 420 wide and centred, from about x 290 to 710, so x 20 is well
             // outside it.
             QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, QPoint(20, 650));
         },
         MissionDeleteChoice::cancelled},
        {"Escape", [](DialogHarness& h) { QTest::keyClick(h.dialog(), Qt::Key_Escape); },
         MissionDeleteChoice::cancelled},
        {"window closed and destroyed", [](DialogHarness& h) { h.window.reset(); },
         MissionDeleteChoice::cancelled},
    };
    for (const Case& c : cases) {
        DialogHarness h;
        ASSERT_NE(h.dialog(), nullptr) << c.what;
        ASSERT_TRUE(h.dialog()->isVisible()) << c.what;
        // Merely opening the question must not produce an answer.
        EXPECT_FALSE(h.answer) << c.what;
        c.close(h);
        settle();
        // Destroying the window has to resume the waiting coroutine with a cancellation too;
        // otherwise the answer would stay empty.
        EXPECT_EQ(h.answer, c.expected) << c.what;
        // After the case that destroys the window, neither the dialog lookup nor the field may be
        // used.
        if (h.window) {
            EXPECT_EQ(h.dialog(), nullptr) << c.what;
            // The focus goes back where it was.
            EXPECT_TRUE(h.field->hasFocus()) << c.what;
        }
    }
}

TEST(MissionDeleteDialog, ATapOnThePanelItselfAnswersNothing) {
    DialogHarness h;
    // The panel's geometry is relative to the dialog. The same point serves for a click on the
    // window because the dialog fills the window from its origin.
    const QRect panel = h.dialog()->panel()->geometry();
    // Between the question and the first choice lies only the panel's background.
    const QPoint onPanel(panel.center().x(),
                         h.dialog()->localOnlyButton()->mapTo(h.dialog(), QPoint(0, -10)).y());
    ASSERT_TRUE(panel.contains(onPanel));
    QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, onPanel);
    settle();
    EXPECT_FALSE(h.answer);
    EXPECT_TRUE(h.dialog()->isVisible());
}

TEST(MissionDeleteDialog, NoAnswerHasTheFocusAndTabStaysInTheDialog) {
    DialogHarness h;
    MissionDeleteDialog* dialog = h.dialog();
    // The focus rests on the dialog itself and not on a button, so a key pressed by habit cannot
    // pick an answer that deletes something.
    EXPECT_TRUE(dialog->hasFocus());
    EXPECT_FALSE(h.field->hasFocus());
    // Enter answers nothing: there is no default button.
    QTest::keyClick(dialog, Qt::Key_Return);
    settle();
    EXPECT_FALSE(h.answer);

    // The first button is listed again at the end: three Tabs visit the answers and the fourth
    // must wrap round instead of reaching the text field behind the dialog.
    const QWidget* order[] = {dialog->localOnlyButton(), dialog->localAndVehicleButton(),
                              dialog->cancelButton(), dialog->localOnlyButton()};
    for (const QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), dialog->cancelButton());
    // Space presses the focused answer.
    QTest::keyClick(dialog->cancelButton(), Qt::Key_Tab);
    // The Tab before this moved the focus from the last button round to the first, so Space is
    // expected to give the local-only answer.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_EQ(h.answer, MissionDeleteChoice::localOnly);
}

TEST(MissionDeleteDialog, DarkensTheWindowAndKeepsThePanelInItsBounds) {
    struct Case {
        QSize window;
        int panelWidth;
    };
    // In the wide window the panel has its full 420 pixels; at 400 it shrinks to 320, which leaves
    // 40 on either side.
    const Case cases[] = {{{1000, 700}, 420}, {{400, 700}, 320}};
    for (const Case& c : cases) {
        DialogHarness h(c.window);
        const QRect panel = h.dialog()->panel()->geometry();
        EXPECT_EQ(h.dialog()->geometry(), h.window->rect());
        EXPECT_EQ(panel.width(), c.panelWidth);
        EXPECT_EQ(panel.center().x(), h.window->rect().center().x());
        EXPECT_GE(panel.top(), 24);
        EXPECT_LE(panel.bottom(), c.window.height() - 24);
        // White under black at 55 % leaves 45 % of it.
        const QImage shot = h.window->grab().toImage();
        // A pixel near the lower right corner lies outside the panel, so it shows just the dark
        // layer over the white window.
        const QColor corner = shot.pixelColor(c.window.width() - 3, c.window.height() - 3);
        // 255 * 0.45 = 114.75; the tolerance of 2 allows for rounding. Equal red and blue rule out
        // a tint.
        EXPECT_NEAR(corner.red(), 115, 2);
        EXPECT_EQ(corner.red(), corner.blue());
        // The window growing takes the layer along.
        h.window->resize(c.window + QSize(100, 100));
        settle();
        EXPECT_EQ(h.dialog()->geometry(), h.window->rect());
    }
}

TEST(MissionDeleteDialog, ChoicesAreYellowAndOrangeAndBrightenUnderTheMouse) {
    DialogHarness h;
    MissionDeleteChoiceButton* local = h.dialog()->localOnlyButton();
    MissionDeleteChoiceButton* vehicle = h.dialog()->localAndVehicleButton();
    EXPECT_EQ(local->title(), "是，只有刪除本機");
    EXPECT_EQ(local->subtitle(), "僅清除地圖與任務清單上的航點");
    EXPECT_EQ(vehicle->title(), "是，刪除本機+飛控電腦上的資料");
    EXPECT_EQ(vehicle->subtitle(), "同時清除本機與飛控內的任務");
    EXPECT_EQ(h.dialog()->cancelButton()->text(), "否");
    EXPECT_FALSE(local->isDanger());
    EXPECT_TRUE(vehicle->isDanger());
    // rgb() leaves out the opacity, so the colour is compared exactly and the opacity separately
    // with a tolerance. The comparison for the vehicle button takes in both and so demands an
    // opaque border.
    EXPECT_EQ(local->borderColor().rgb(), QColor(0xFF, 0xE0, 0x00).rgb());
    EXPECT_NEAR(local->borderColor().alphaF(), 0.75, 0.01);
    EXPECT_EQ(vehicle->borderColor(), QColor(0xFF, 0x8C, 0x00));

    struct Case {
        MissionDeleteChoiceButton* button;
        double resting, hovered;
    };
    // The fill is the border's colour at low opacity. The button that also deletes from the
    // vehicle is stronger both at rest and under the mouse.
    for (const Case& c : {Case{local, 0.06, 0.14}, Case{vehicle, 0.12, 0.22}}) {
        EXPECT_NEAR(c.button->fillColor().alphaF(), c.resting, 0.01);
        EXPECT_EQ(c.button->fillColor().rgb(), c.button->borderColor().rgb());
        QTest::mouseMove(h.window->windowHandle(), c.button->mapTo(h.window.get(), QPoint(30, 10)));
        settle();
        EXPECT_TRUE(c.button->hovered());
        QTest::qWait(260);  // the fill follows within 200 ms
        EXPECT_NEAR(c.button->fillColor().alphaF(), c.hovered, 0.01);
        // Leaving the button must bring the resting fill back, and the next button then starts
        // without the mouse on it.
        QTest::mouseMove(h.window->windowHandle(), QPoint(5, 5));
        settle();
        EXPECT_FALSE(c.button->hovered());
        QTest::qWait(260);
        EXPECT_NEAR(c.button->fillColor().alphaF(), c.resting, 0.01);
    }
    EXPECT_FALSE(h.answer);  // hovering answers nothing
}

TEST(MissionHintBanner, OneLineWhenThereIsRoomWrappedWhenNarrow) {
    MissionHintBanner banner(QStringLiteral("請在地圖上點擊任一點作為起飛點"));
    const QSize line = banner.sizeHint();
    // At its preferred width the text fits on one line; at half that width it has to wrap and
    // needs more height.
    EXPECT_EQ(banner.heightForWidth(line.width()), line.height());
    EXPECT_GT(banner.heightForWidth(line.width() / 2), line.height());
    banner.setText(QStringLiteral("航點已上傳"));
    // The shorter text must give a narrower hint, so a size worked out for the old text may not be
    // kept.
    EXPECT_LT(banner.sizeHint().width(), line.width());
}

TEST(MissionHintBanner, PointerEventsGoToWhatLiesBeneath) {
    QWidget window;
    window.resize(400, 200);
    int presses = 0;
    struct Beneath : QWidget {
        std::function<void()> onPress;
        using QWidget::QWidget;
        void mousePressEvent(QMouseEvent*) override { onPress(); }
    };
    auto* beneath = new Beneath(&window);
    beneath->onPress = [&] { ++presses; };
    beneath->setGeometry(window.rect());
    // Created after its sibling, the banner is stacked above it, so without transparency it would
    // take the click.
    auto* banner = new MissionHintBanner(QStringLiteral("航點已上傳"), &window);
    banner->setGeometry(50, 50, 300, 40);
    window.show();
    settle();
    // The point (100, 70) is inside the banner, which spans x 50 to 350 and y 50 to 90. childAt()
    // skips widgets that are transparent to the mouse, so it finds the one below.
    EXPECT_EQ(window.childAt(QPoint(100, 70)), beneath);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 70));
    settle();
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace kestrix
