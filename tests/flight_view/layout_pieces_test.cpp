/*
 * Checks the smaller layout parts of the flight view: where the fleet panel and the command bar go
 * on the right edge, how a view behaves in the corner, and how a failure banner shows its text.
 * The placement rules are first tested as plain arithmetic on sizes and then once more through a
 * layout that moves real child widgets. The expected rectangles follow from a margin of 8 px to
 * the area's edges and between the two pieces.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "flight_view/failure_banner.h"
#include "flight_view/picture_in_picture_swap.h"
#include "flight_view/right_edge_layout.h"

namespace kestrix {
namespace {

TEST(RightEdgeLayoutTest, PanelTopRightAndBarAtTheBottom) {
    // The panel's left edge is 1000 - 8 - 200 = 792. The bar's is 1000 - 8 - 400 = 592 and its top
    // is 600 - 8 - 80 = 512.
    const auto placement = placeRightEdge(QSize(1000, 600), QSize(200, 300), QSize(400, 80));
    EXPECT_EQ(placement.fleet, QRect(792, 8, 200, 300));
    // 300 px panel: the bar's top (512) lies well below the panel's bottom (308).
    EXPECT_EQ(placement.commands, QRect(592, 512, 400, 80));
}

TEST(RightEdgeLayoutTest, BarMovesLeftOfATallPanel) {
    // Panel 500 high in an area 600 high, bar 80 high: the bar's top (512) is less than 8 px
    // below the panel's bottom (508).
    const auto placement = placeRightEdge(QSize(1000, 600), QSize(200, 500), QSize(400, 80));
    EXPECT_EQ(placement.commands, QRect(992 - 200 - 8 - 400, 512, 400, 80));
    // Exactly 8 px below the panel is clear.
    const auto clear = placeRightEdge(QSize(1000, 600), QSize(200, 496), QSize(400, 80));
    EXPECT_EQ(clear.commands->right() + 1, 992);
}

TEST(RightEdgeLayoutTest, NoPanelOrNoBar) {
    // With an empty panel there is nothing to avoid, so even a bar 580 high stays on the right,
    // its top at 600 - 8 - 580 = 12.
    const auto noPanel = placeRightEdge(QSize(1000, 600), QSize(0, 0), QSize(400, 580));
    EXPECT_EQ(noPanel.commands, QRect(592, 12, 400, 580));
    EXPECT_FALSE(placeRightEdge(QSize(1000, 600), QSize(200, 300), std::nullopt).commands);
    // The limit is the area less 8 px on both sides, held at zero: a width of 10 would otherwise
    // give -6.
    EXPECT_EQ(rightEdgeLimit(QSize(10, 600)), QSize(0, 584));
    EXPECT_EQ(rightEdgeLimit(QSize(600, 15)), QSize(584, 0));
}

// A widget with a chosen size hint, so that the expected geometry does not depend on fonts or
// style.
class Sized : public QWidget {
  public:
    Sized(QSize hint, QWidget* parent) : QWidget(parent), _hint(hint) {}
    QSize sizeHint() const override { return _hint; }

  private:
    QSize _hint;
};

TEST(RightEdgeLayoutTest, PlacesRealChildrenWithinTheirLimits) {
    QWidget area;
    area.resize(1000, 600);
    area.show();
    auto* fleet = new Sized(QSize(200, 900), &area);  // taller than the area: held to 584
    auto* bar = new Sized(QSize(400, 80), &area);
    fleet->show();
    bar->show();
    RightEdgeLayout layout(&area, fleet);
    layout.setCommands(bar);
    EXPECT_EQ(fleet->geometry(), QRect(792, 8, 200, 584));
    // The panel reaches down to 592, past the bar's top at 512, so the bar moves to its left: 792
    // - 8 - 400 = 384.
    EXPECT_EQ(bar->geometry(), QRect(384, 512, 400, 80));
    layout.setCommands(nullptr);
    // The layout is not called here; it has to notice the new size itself. The area is visible, so
    // its resize event arrives at once.
    area.resize(800, 600);
    EXPECT_EQ(fleet->geometry(), QRect(592, 8, 200, 584));
}

TEST(PictureInPictureSwapTest, CornerViewSwapsOnATapAndMainViewIsInteractive) {
    int swaps = 0;
    auto* map = new QWidget;
    PictureInPictureSwap swap(map, "切換為主畫面地圖", true, [&] { ++swaps; });
    swap.resize(356, 200);
    swap.show();
    EXPECT_FALSE(swap.swapTarget()->isVisible());
    EXPECT_FALSE(map->testAttribute(Qt::WA_TransparentForMouseEvents));

    swap.setPip(true);
    EXPECT_TRUE(swap.swapTarget()->isVisible());
    EXPECT_EQ(swap.swapTarget()->objectName(), "pip-swap");
    EXPECT_EQ(swap.swapTarget()->toolTip(), "切換為主畫面地圖");
    // In the corner the map lets mouse events pass, so a tap swaps the views instead of moving the
    // map.
    EXPECT_TRUE(map->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(swap.swapTarget(), Qt::LeftButton, {}, QPoint(100, 150));
    EXPECT_EQ(swaps, 1);
}

TEST(FailureBannerTest, ShowsItsMessage) {
    FailureBanner banner("連線逾時，請確認設備已開機且位址正確");
    EXPECT_EQ(banner.message(), "連線逾時，請確認設備已開機且位址正確");
    banner.setMessage("x");
    EXPECT_EQ(banner.message(), "x");
    // A vehicle's words are never read as markup.
    banner.setMessage("<img src=x> <b>PreArm</b>");
    const auto* label = banner.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    // A QLabel guesses the format of its text by default and would render these tags.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(banner.message(), "<img src=x> <b>PreArm</b>");
}

}  // namespace
}  // namespace kestrix
