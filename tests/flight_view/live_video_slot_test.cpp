/*
 * Tests how the page's live video slot follows the states pushed by a fake bloc: hidden when off,
 * in the corner with a message on failure, and with a panel when ready. VideoPage joins the page
 * to that bloc and to a player factory that opens nothing, so the states come from push() alone.
 * One test walks a page through the states, the other swaps video and map between the corner and
 * the full view. The steps of a test build on each other, since each push or click starts from
 * what the one before it left.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "fake_holders.h"
#include "flight_view/live_video_overlay.h"
#include "flight_view/map_area.h"
#include "flight_view/map_zoom_buttons.h"
#include "flight_view/map_page.h"
#include "flight_view/picture_in_picture_swap.h"
#include "screenshot_support.h"
#include "video/live_video_message.h"
#include "video/live_video_panel.h"

namespace kestrix {
namespace {

using testing_support::PageOverFakes;

class FakeLiveVideoBloc : public Bloc<LiveVideoState, LiveVideoEvent> {
  public:
    FakeLiveVideoBloc() : Bloc(LiveVideoState{}) {
        on<LiveVideoRequested>([this](const LiveVideoRequested&, Emitter<LiveVideoState>) { ++requests; });
    }
    void push(LiveVideoState state) { emitState(std::move(state)); }
    int requests = 0;
};

// A player that shows nothing and opens nothing.
class SilentPlayer final : public VideoPlayer {
  public:
    // These coroutines finish at once, and dispose() returns a future that is already finished, so
    // nothing that waits for this player is held up.
    QCoro::Task<void> setPlayerProperty(QString, QString) override { co_return; }
    QCoro::Task<void> open(QString) override { co_return; }
    QWidget* view(QWidget* parent) override { return new QWidget(parent); }
    QFuture<void> dispose() override { return QtFuture::makeReadyFuture(); }
};

struct VideoPage : PageOverFakes {
    VideoPage() {
        page.setLiveVideo(video, [] { return std::make_shared<SilentPlayer>(); });
        QApplication::processEvents();
    }
    // Waits for the panels' players to be disposed while the page still exists: the base that
    // holds it is destroyed only after this body.
    ~VideoPage() { QCoro::waitFor(LiveVideoPanel::disposePlayers()); }
    LiveVideoOverlay* slot() const { return page.videoSlot(); }
    // The box is placed from the parent's bottom edge: 200 px high with its top 208 px above that
    // edge, it leaves 8 px under it.
    QRect corner() const { return QRect(316, page.mapSlot()->parentWidget()->height() - 208, 356, 200); }
    std::shared_ptr<FakeLiveVideoBloc> video = std::make_shared<FakeLiveVideoBloc>();
};

const LiveVideoStream kStream{QStringLiteral("tcp://127.0.0.1:4000"), 5600};

TEST(LiveVideoSlotTest, OffShowsNothingFailureAndReadyShowInTheCorner) {
    VideoPage h;
    EXPECT_TRUE(h.slot()->isHidden());
    EXPECT_EQ(h.page.mapSlot()->geometry(), QRect(QPoint(0, 0), h.page.mapSlot()->parentWidget()->size()));

    h.video->push(LiveVideoState{LiveVideoStatus::failure, std::nullopt, std::nullopt, 0});
    ASSERT_FALSE(h.slot()->isHidden());
    EXPECT_EQ(h.slot()->geometry(), h.corner());
    ASSERT_TRUE(h.slot()->message());
    EXPECT_EQ(h.slot()->message()->text(), QStringLiteral("即時影像無法啟動"));
    // Qt writes the alpha first in an eight-digit colour, so this is opaque #ffb300.
    EXPECT_TRUE(h.slot()->message()->styleSheet().contains(QStringLiteral("#ffffb300")));
    EXPECT_TRUE(h.slot()->swap()->isPip());
    test::DarkTheme theme;
    h.video->push(LiveVideoState{LiveVideoStatus::failure, std::nullopt, QStringLiteral("影像 UDP 位址無效：0.0.0.0"), 0});
    EXPECT_EQ(h.slot()->message()->text(), QStringLiteral("影像 UDP 位址無效：0.0.0.0"));
    test::saveScreenshot(h.page.grab().toImage(), "main_screen_video_failure.png");

    h.video->push(LiveVideoState{LiveVideoStatus::ready, kStream, std::nullopt, 0});
    EXPECT_FALSE(h.slot()->message());
    // A QPointer turns null when its object is destroyed, so a replaced panel can be told from a
    // kept one without touching freed memory.
    QPointer<LiveVideoPanel> first = h.slot()->panel();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->waitingMessage()->text(), QStringLiteral("等待影像…\nUDP 5600"));
    test::saveScreenshot(h.page.grab().toImage(), "main_screen_video_waiting.png");
    // Each reopen count is a new panel; the same count keeps it.
    h.video->push(LiveVideoState{LiveVideoStatus::ready, kStream, std::nullopt, 1});
    EXPECT_TRUE(first.isNull());
    QPointer<LiveVideoPanel> second = h.slot()->panel();
    // Only the port differs, 5601 for 5600, with the count still at 1: a changed stream alone does
    // not replace the panel.
    h.video->push(LiveVideoState{LiveVideoStatus::ready, LiveVideoStream{kStream.url, 5601}, std::nullopt, 1});
    EXPECT_EQ(h.slot()->panel(), second.data());

    h.video->push(LiveVideoState{});
    EXPECT_TRUE(h.slot()->isHidden());
    EXPECT_TRUE(second.isNull());
}

TEST(LiveVideoSlotTest, SwapBringsTheVideoToTheMainViewUntilItGoesOff) {
    VideoPage h;
    h.video->push(LiveVideoState{LiveVideoStatus::ready, kStream, std::nullopt, 0});
    QTest::mouseClick(h.slot()->swap()->swapTarget(), Qt::LeftButton);
    EXPECT_TRUE(h.page.videoPrimary());
    EXPECT_EQ(h.slot()->geometry(), QRect(QPoint(0, 0), h.page.mapSlot()->parentWidget()->size()));
    EXPECT_FALSE(h.slot()->swap()->isPip());
    EXPECT_EQ(h.page.mapSlot()->geometry(), h.corner());
    EXPECT_TRUE(h.page.mapSlot()->isPip());
    EXPECT_EQ(h.page.mapSlot()->swapTarget()->toolTip(), QStringLiteral("切換為主畫面地圖"));
    // The corner map has no controls of its own.
    EXPECT_FALSE(h.page.mapArea()->zoomButtons()->isVisibleTo(h.page.mapArea()));
    test::DarkTheme theme;
    test::saveScreenshot(h.page.grab().toImage(), "main_screen_video_main.png");

    // Planning keeps the map as the main view; leaving it brings the video back.
    h.page.showMenu(LogoMenu::missionPlanning);
    EXPECT_FALSE(h.page.videoPrimary());
    EXPECT_EQ(h.page.mapSlot()->geometry(), QRect(QPoint(0, 0), h.page.mapSlot()->parentWidget()->size()));
    // No click comes between, so the swap made before planning must have been remembered while the
    // map was the main view.
    h.page.showMenu(LogoMenu::none);
    EXPECT_TRUE(h.page.videoPrimary());

    // The map's own swap target swaps back.
    QTest::mouseClick(h.page.mapSlot()->swapTarget(), Qt::LeftButton);
    EXPECT_FALSE(h.page.videoPrimary());
    EXPECT_TRUE(h.page.mapArea()->zoomButtons()->isVisibleTo(h.page.mapArea()));
    QTest::mouseClick(h.slot()->swap()->swapTarget(), Qt::LeftButton);
    EXPECT_TRUE(h.page.videoPrimary());
    // Video going off clears the choice: it does not come back as the main view by itself.
    h.video->push(LiveVideoState{});
    EXPECT_FALSE(h.page.videoPrimary());
    h.video->push(LiveVideoState{LiveVideoStatus::ready, kStream, std::nullopt, 0});
    EXPECT_FALSE(h.page.videoPrimary());
}

}  // namespace
}  // namespace kestrix
