/*
 * Checks how LiveVideoPanel drives its player, using a fake that records calls and raises player
 * signals on demand. The panel opens its stream while being built, so the first open is already
 * recorded when a test starts. After that a test reports widths, ends or errors, moves the fake
 * clock, and looks at what was opened, whether the waiting text shows and whether a reopen is
 * pending. Players are disposed through a static call that is not tied to one panel.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/fake_clock.h"
#include "video/live_video_message.h"
#include "video/live_video_panel.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;

// Records what the panel asks of its player.
class FakePlayer final : public VideoPlayer {
  public:
    // Grows over all opens and is never cleared, so repeated settings show up as a larger count.
    std::vector<std::pair<QString, QString>> properties;
    std::vector<QString> opened;
    int disposals = 0;

    QCoro::Task<void> setPlayerProperty(QString name, QString value) override {
        properties.emplace_back(name, value);
        co_return;
    }
    QCoro::Task<void> open(QString url) override {
        opened.push_back(url);
        co_return;
    }
    // The parent owns the new widget, as usual in Qt; the fake keeps no pointer to it.
    QWidget* view(QWidget* parent) override { return new QWidget(parent); }
    QFuture<void> dispose() override {
        ++disposals;
        // Already finished, so waiting for the disposal does not depend on a real player closing
        // down.
        return QtFuture::makeReadyFuture();
    }
    void reportWidth(int width) { emit videoWidthChanged(width); }
    void reportCompleted() { emit completed(); }
    void reportError(const QString& text) { emit errorOccurred(text); }
    void reportLog(const QString& level) { emit logRecord(level, QStringLiteral("demux: gone")); }
};

// The factory hands the panel the same player the test holds, which lets a test raise signals and
// read the records. The panel is declared last and so destroyed first, before its clock.
struct PanelRig {
    FakeClock clock;
    std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
    std::unique_ptr<LiveVideoPanel> panel = std::make_unique<LiveVideoPanel>(
        LiveVideoStream{QStringLiteral("tcp://127.0.0.1:4000"), 5600}, [p = player] { return p; }, clock);
};

TEST(LiveVideoPanelTest, EveryOpenSetsTheSixteenPropertiesInOrderFirst) {
    PanelRig rig;
    ASSERT_EQ(rig.player->opened, std::vector<QString>{QStringLiteral("tcp://127.0.0.1:4000")});
    ASSERT_EQ(rig.player->properties.size(), 16u);
    // Compares names in the order of the panel's own table; the three values checked below are
    // written out, so a change to them in the table is noticed.
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(rig.player->properties[i].first, QString::fromLatin1(LiveVideoPanel::kPlayerProperties[i].first));
    }
    EXPECT_EQ(rig.player->properties.front(), std::make_pair(QStringLiteral("cache"), QStringLiteral("no")));
    EXPECT_EQ(rig.player->properties[10], std::make_pair(QStringLiteral("load-unsafe-playlists"), QStringLiteral("no")));
    EXPECT_EQ(rig.player->properties.back(), std::make_pair(QStringLiteral("demuxer-lavf-o"),
                                                            QStringLiteral("fflags=+nobuffer,protocol_whitelist=[tcp]")));

    // The waiting text until a width is reported.
    EXPECT_EQ(rig.panel->waitingMessage()->text(), QStringLiteral("等待影像…\nUDP 5600"));
    EXPECT_FALSE(rig.panel->waitingMessage()->isHidden());
    rig.player->reportWidth(640);
    EXPECT_TRUE(rig.panel->hasVideo());
    EXPECT_TRUE(rig.panel->waitingMessage()->isHidden());

    // An equal stream changes nothing; a new URL opens again at once, with the waiting text.
    rig.panel->setStream(LiveVideoStream{QStringLiteral("tcp://127.0.0.1:4000"), 5600});
    EXPECT_EQ(rig.player->opened.size(), 1u);
    EXPECT_TRUE(rig.panel->hasVideo());
    rig.panel->setStream(LiveVideoStream{QStringLiteral("tcp://127.0.0.1:4001"), 5600});
    ASSERT_EQ(rig.player->opened.size(), 2u);
    // Two opens of 16 properties each: the second open sets them all again.
    EXPECT_EQ(rig.player->properties.size(), 32u);
    EXPECT_FALSE(rig.panel->hasVideo());
}

TEST(LiveVideoPanelTest, EndErrorAndFatalLogTogetherReopenOnceTwoSecondsLater) {
    PanelRig rig;
    rig.player->reportWidth(640);
    rig.player->reportWidth(0);  // the stream ended: no picture
    rig.player->reportCompleted();
    rig.player->reportError(QStringLiteral("loading failed"));
    rig.player->reportLog(QStringLiteral("fatal"));
    rig.player->reportLog(QStringLiteral("warn"));
    // End, error and fatal log each ask for a reopen, yet they share one timer. With one timer
    // each, the player would be opened three more times.
    EXPECT_EQ(rig.clock.pendingTimers(), 1);
    EXPECT_FALSE(rig.panel->hasVideo());
    // 1999 ms and then 1 ms pin the delay to exactly two seconds.
    rig.clock.advance(1999ms);
    EXPECT_EQ(rig.player->opened.size(), 1u);
    rig.clock.advance(1ms);
    EXPECT_EQ(rig.player->opened.size(), 2u);
    EXPECT_FALSE(rig.panel->reopenPending());
    // A warning alone reopens nothing.
    rig.player->reportLog(QStringLiteral("warn"));
    EXPECT_FALSE(rig.panel->reopenPending());
}

TEST(LiveVideoPanelTest, PlayersAreDisposedOnceAndNeverReopenedAfter) {
    PanelRig rig;
    // Leaves a reopen timer pending, which the disposal has to cancel.
    rig.player->reportCompleted();
    QCoro::waitFor(LiveVideoPanel::disposePlayers());
    // The second call finds the player already disposed and must still complete.
    QCoro::waitFor(LiveVideoPanel::disposePlayers());
    EXPECT_EQ(rig.player->disposals, 1);
    EXPECT_EQ(rig.clock.pendingTimers(), 0);
    // A late signal from a disposed player must not start a new timer; 5 s is well past the
    // two-second delay.
    rig.player->reportError(QStringLiteral("late"));
    rig.clock.advance(5s);
    EXPECT_EQ(rig.player->opened.size(), 1u);
    // Destroying the panel must not dispose its player a second time.
    rig.panel.reset();
    EXPECT_EQ(rig.player->disposals, 1);
}

TEST(LiveVideoPanelTest, WithoutAPlayerAPlaceholderWaits) {
    FakeClock clock;
    // The factory returns a null pointer here, so the panel has to work without calling any
    // player.
    LiveVideoPanel panel(LiveVideoStream{QStringLiteral("tcp://127.0.0.1:4000"), 5601},
                         [] { return std::shared_ptr<VideoPlayer>(); }, clock);
    EXPECT_EQ(panel.videoView()->objectName(), QStringLiteral("live-video-placeholder"));
    EXPECT_EQ(panel.waitingMessage()->text(), QStringLiteral("等待影像…\nUDP 5601"));
    // Completes even though this panel has no player to dispose.
    QCoro::waitFor(LiveVideoPanel::disposePlayers());
}

}  // namespace
}  // namespace kestrix
