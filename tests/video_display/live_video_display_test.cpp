/*
 * Runs the live video panel end to end against a real player, a local RTP relay and an ffmpeg
 * process that sends a test pattern. Video travels from ffmpeg over UDP to the relay, and from
 * there over TCP to the player behind the panel. The test goes through waiting, playing, a dropped
 * relay and recovery, judging the picture by comparing screen grabs. A wrapper around the player
 * notes open and completion times on one clock, from which the reopening delay is measured. Waits
 * keep the Qt event loop running.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <vector>

#include <qcoro/qcorotask.h>

#include "screenshot_support.h"
#include "video/live_video_message.h"
#include "video/live_video_panel.h"
#include "video/mpv_player.h"
#include "video/mpv_video_view.h"
#include "video/rtp_h264_relay.h"

namespace kestrix {
namespace {

// Polls about every 20 ms through a nested event loop, so sockets, timers and painting go on while
// the test waits. The condition is evaluated once more after the deadline, so one that came true
// during the last slice still counts; it must therefore be harmless to call repeatedly.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

void pause(int ms) {
    waitUntil([] { return false; }, ms);
}

// Binding to port 0 lets the system pick a port; the probe closes on return, which frees the
// number for the relay.
quint16 freeUdpPort() {
    QUdpSocket probe;
    EXPECT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
    return probe.localPort();
}

// The real player, noting when it is opened.
class RecordingPlayer final : public VideoPlayer {
  public:
    RecordingPlayer() : _player(std::make_shared<MpvPlayer>(QStringLiteral("KESTRIX live video"), 2097152)) {
        connect(_player.get(), &VideoPlayer::videoWidthChanged, this, &VideoPlayer::videoWidthChanged);
        // The time is noted before the signal is passed on, so a listener that reopens at once
        // cannot be recorded ahead of the completion that caused it.
        connect(_player.get(), &VideoPlayer::completed, this, [this] {
            completions.push_back(clock.elapsed());
            emit completed();
        });
        connect(_player.get(), &VideoPlayer::errorOccurred, this, &VideoPlayer::errorOccurred);
        connect(_player.get(), &VideoPlayer::logRecord, this, &VideoPlayer::logRecord);
        clock.start();
    }
    QCoro::Task<void> setPlayerProperty(QString name, QString value) override {
        return _player->setPlayerProperty(std::move(name), std::move(value));
    }
    QCoro::Task<void> open(QString url) override {
        opens.push_back(clock.elapsed());
        return _player->open(std::move(url));
    }
    QWidget* view(QWidget* parent) override { return _player->view(parent); }
    QFuture<void> dispose() override { return _player->dispose(); }

    QElapsedTimer clock;
    std::vector<qint64> opens;
    std::vector<qint64> completions;

  private:
    std::shared_ptr<MpvPlayer> _player;
};

QImage grabWindow(QWidget& window) {
    return window.screen()->grabWindow(window.winId()).toImage();
}

// Share of pixels that differ noticeably between two pictures of one size.
double changedShare(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Pictures of different sizes count as wholly changed, which also keeps the loops from reading
    // past the smaller one.
    if (x.size() != y.size()) return 1.0;
    qint64 changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // Grey levels 100 and 124 count as equal, 100 and 125 as changed.
            if (std::abs(qGray(p[col]) - qGray(q[col])) > 24) ++changed;
        }
    }
    return double(changed) / (double(x.width()) * x.height());
}

TEST(LiveVideoDisplayTest, WaitsThenShowsMovingVideoAndReopensTwoSecondsAfterTheRelayDrops) {
    if (!videoViewsAvailable()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is needed (scripts/install-deps)";
    test::DarkTheme theme;

    RtpH264Relay relay;
    const quint16 udpPort = freeUdpPort();
    const auto tcpPort = QCoro::waitFor(relay.start(QStringLiteral("0.0.0.0"), udpPort));
    ASSERT_TRUE(tcpPort.has_value()) << tcpPort.error().toStdString();

    auto player = std::make_shared<RecordingPlayer>();
    QWidget window;
    window.resize(640, 360);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The factory hands out the same player every time, so the recorded times cover every open the
    // panel makes through it.
    auto* panel = new LiveVideoPanel(LiveVideoStream{QStringLiteral("tcp://127.0.0.1:%1").arg(*tcpPort), udpPort},
                                     [player] { return player; });
    column->addWidget(panel);
    window.show();
    ASSERT_TRUE(qobject_cast<MpvVideoView*>(panel->videoView()));
    pause(500);
    EXPECT_FALSE(panel->hasVideo());
    EXPECT_FALSE(panel->waitingMessage()->isHidden());
    EXPECT_EQ(panel->waitingMessage()->text(), QStringLiteral("等待影像…\nUDP %1").arg(udpPort));
    test::saveScreenshot(grabWindow(window), "live_video_waiting.png");

    QProcess source;
    // With -re the frames leave at 30 per second rather than as fast as they encode. A key frame
    // every 15 frames lets a player that joins midway start decoding within about half a second.
    source.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                          "testsrc2=size=640x360:rate=30", "-t", "20", "-c:v", "libx264", "-preset", "ultrafast",
                          "-tune", "zerolatency", "-g", "15", "-bf", "0", "-f", "rtp",
                          QStringLiteral("udp://127.0.0.1:%1").arg(udpPort)});
    ASSERT_TRUE(source.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return panel->hasVideo(); }, 10000)) << source.readAllStandardError().toStdString();
    EXPECT_TRUE(panel->waitingMessage()->isHidden());
    pause(500);
    const QImage first = grabWindow(window);
    pause(700);
    const QImage second = grabWindow(window);
    test::saveScreenshot(first, "live_video_playing.png");
    test::saveScreenshot(second, "live_video_playing_later.png");
    // A picture, not black, and moving.
    EXPECT_GT(changedShare(first, QImage(first.size(), QImage::Format_RGB32)), 0.5);
    // At 640x360 this asks for more than 2304 of 230400 pixels to change.
    EXPECT_GT(changedShare(first, second), 0.01);

    // The relay drops the player: the stream ends, the waiting text returns, and the player
    // opens again 2 s later.
    ASSERT_EQ(player->opens.size(), 1u);
    QCoro::waitFor(relay.stop());
    ASSERT_TRUE(waitUntil([&] { return !player->completions.empty(); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return player->opens.size() >= 2; }, 5000));
    // Index 1 is the first reopening, even if further attempts have followed: a completion at 4000
    // and an open at 6010 give 2010 ms.
    const qint64 delay = player->opens[1] - player->completions.front();
    EXPECT_GE(delay, 1990);
    EXPECT_LE(delay, 2300);
    EXPECT_FALSE(panel->hasVideo());

    // A new relay on the same port, a new stream: the picture returns.
    const auto again = QCoro::waitFor(relay.start(QStringLiteral("0.0.0.0"), udpPort));
    ASSERT_TRUE(again.has_value());
    // The same ffmpeg process is still sending to this UDP port, but the restarted relay may
    // listen on another TCP port, so the panel needs the new address.
    panel->setStream(LiveVideoStream{QStringLiteral("tcp://127.0.0.1:%1").arg(*again), udpPort});
    EXPECT_TRUE(waitUntil([&] { return panel->hasVideo(); }, 10000));

    source.kill();
    source.waitForFinished(3000);
    QCoro::waitFor(LiveVideoPanel::disposePlayers());
    QCoro::waitFor(relay.stop());
}

}  // namespace
}  // namespace kestrix
