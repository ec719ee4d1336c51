/*
 * Drives LiveVideoBloc through its real use cases, with stored settings in memory and a clock
 * moved by hand. A test sets the settings, adds LiveVideoRequested, and waits on the bloc's state
 * or on the number of settings reads. Retry delays pass only when the fake clock advances, while
 * coroutines and sockets still need the Qt event loop, so tests alternate between the two. Some
 * tests use the real relay repository and real UDP ports, others a scripted one. The error texts
 * of the address field are checked separately, without a bloc.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QUdpSocket>
#include <vector>

#include "core/fake_clock.h"
#include "video/live_video_bloc.h"
#include "video/live_video_repository_impl.h"
#include "video/live_video_use_cases.h"
#include "video/rtp_h264_relay.h"
#include "video/video_settings_issue_text.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;

// Returns whatever a test last put in video and counts the reads. Each attempt of the bloc reads
// the settings once, so the count tells how many attempts were started, even when the published
// state stays the same.
class StoredVideoSettings final : public SettingsRepository {
  public:
    Result<VideoSettings> video = VideoSettings{};
    int videoReads = 0;

    QCoro::Task<Result<ConnectionSettings>> getConnectionSettings() override { co_return ConnectionSettings{}; }
    QCoro::Task<Result<void>> saveConnectionSettings(ConnectionSettings) override { co_return Result<void>{}; }
    QCoro::Task<Result<VideoSettings>> getVideoSettings() override {
        ++videoReads;
        Result<VideoSettings> copy = video;
        co_return copy;
    }
    QCoro::Task<Result<void>> saveVideoSettings(VideoSettings) override { co_return Result<void>{}; }
};

// Stands in for the relay where only the reopen signals matter.
class ScriptedLiveVideo final : public LiveVideoRepository {
  public:
    // Broadcast, so that a signal can be added with nobody listening, as happens after video is
    // switched off.
    StreamController<std::monostate> playerWanted{StreamOptions{.broadcast = true}};
    int releases = 0;

    QCoro::Task<Result<LiveVideoStream>> prepare(VideoSettings) override {
        co_return LiveVideoStream{QStringLiteral("tcp://127.0.0.1:4242"), 5600};
    }
    QCoro::Task<void> release() override {
        ++releases;
        co_return;
    }
    Result<Stream<std::monostate>> watchReopenRequests() override { return playerWanted.stream(); }
};

// Wires one bloc to a repository and records each state it publishes. Clock and settings have
// default initializers, so they exist before the constructor body builds the bloc from them.
// Destruction runs in reverse: subscription goes before states, which its listener writes to, and
// clock goes last.
struct Rig {
    explicit Rig(std::shared_ptr<LiveVideoRepository> repository) : repository(std::move(repository)) {
        // The parameter hides the member and is empty after the move, hence this->repository here.
        bloc = std::make_shared<LiveVideoBloc>(std::make_shared<GetLiveVideoReopenStream>(this->repository),
                                               std::make_shared<GetVideoSettings>(settings),
                                               std::make_shared<PrepareLiveVideo>(this->repository),
                                               std::make_shared<ReleaseLiveVideo>(this->repository), clock);
        subscription = bloc->stream().listen([this](const LiveVideoState& state) { states.push_back(state); });
    }
    // Blocks until the bloc has shut down, while the members it works with are still alive.
    ~Rig() { QCoro::waitFor(bloc->shutdown()); }

    void enable(QString address) { settings->video = VideoSettings{true, VideoSource::udpH264, std::move(address)}; }
    // Runs the event loop for up to 5000 ms of real time, whatever the fake clock says. False
    // means the time ran out, so callers assert the result.
    bool waitFor(std::function<bool(const LiveVideoState&)> test) {
        return QTest::qWaitFor([&] { return test(bloc->state()); }, 5000);
    }
    // For attempts that end in an unchanged state, where waiting on the state would return at once
    // and prove nothing.
    bool waitForReads(int reads) {
        return QTest::qWaitFor([&] { return settings->videoReads >= reads; }, 5000);
    }

    FakeClock clock;
    std::shared_ptr<StoredVideoSettings> settings = std::make_shared<StoredVideoSettings>();
    std::shared_ptr<LiveVideoRepository> repository;
    std::shared_ptr<LiveVideoBloc> bloc;
    std::vector<LiveVideoState> states;
    Subscription subscription;
};

// Port 0 lets the system choose a free port. The probe closes on return, which frees the number
// for the caller to bind.
quint16 freeUdpPort() {
    QUdpSocket probe;
    EXPECT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
    return probe.localPort();
}

TEST(VideoSettingsIssueTextTest, ErrorLineOfTheAddressField) {
    // Spaces around the address are accepted. Without a colon the format text appears; with one,
    // each half is judged alone, so "a:b" gets both complaints in one line.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {" 239.1.2.3:5600 ", std::nullopt},
        {"0.0.0.0:5600", std::nullopt},
        {"a:b", QStringLiteral("IP 位址格式錯誤；埠號須為 1–65535")},
        {"0.0.0.0", QStringLiteral("格式應為「IP:埠」，例如 0.0.0.0:5600")},
        {"localhost:5600", QStringLiteral("IP 位址格式錯誤")},
        {"1.2.3.4:0", QStringLiteral("埠號須為 1–65535")},
    };
    for (const auto& [address, text] : cases) {
        const VideoSettings on{true, VideoSource::udpH264, QString::fromUtf8(address)};
        EXPECT_EQ(videoUdpUrlErrorText(on), text) << address;
        // With video off nothing is shown, even for an unusable address.
        EXPECT_EQ(videoUdpUrlErrorText(on.copyWith(false)), std::nullopt) << address;
    }
}

TEST(LiveVideoBlocTest, InvalidAddressFailsAndIsTriedAgainEveryFiveSeconds) {
    Rig rig(std::make_shared<LiveVideoRepositoryImpl>(std::make_shared<RtpH264Relay>()));
    rig.enable(QStringLiteral("0.0.0.0"));
    rig.bloc->add(LiveVideoRequested{});
    ASSERT_TRUE(rig.waitFor([](const LiveVideoState& s) { return s.status == LiveVideoStatus::failure; }));
    EXPECT_EQ(rig.bloc->state(),
              (LiveVideoState{LiveVideoStatus::failure, std::nullopt, QStringLiteral("影像 UDP 位址無效：0.0.0.0"), 0}));
    EXPECT_EQ(rig.settings->videoReads, 1);

    // 4999 ms and then 1 ms pin the retry to exactly 5000 ms after the failure.
    rig.clock.advance(4999ms);
    // Gives the event loop a chance to run a retry that came too early; without it the unchanged
    // count would prove little.
    QTest::qWait(20);
    EXPECT_EQ(rig.settings->videoReads, 1);
    rig.clock.advance(1ms);
    ASSERT_TRUE(rig.waitForReads(2));
    // The read is counted at the start of an attempt. This wait lets the attempt fail and set its
    // next timer before the clock moves; otherwise the 5 s could pass with no timer to fire.
    QTest::qWait(20);
    rig.clock.advance(5s);
    ASSERT_TRUE(rig.waitForReads(3));
    EXPECT_EQ(rig.bloc->state().status, LiveVideoStatus::failure);
    // The same failure is not published again.
    EXPECT_EQ(rig.states.size(), 1u);
}

TEST(LiveVideoBlocTest, BusyPortFailsUntilItIsFreed) {
    const quint16 port = freeUdpPort();
    auto holder = std::make_unique<QUdpSocket>();
    // The holder takes the port before the bloc tries, so the first attempt must fail.
    ASSERT_TRUE(holder->bind(QHostAddress::AnyIPv4, port));

    Rig rig(std::make_shared<LiveVideoRepositoryImpl>(std::make_shared<RtpH264Relay>()));
    rig.enable(QStringLiteral("0.0.0.0:%1").arg(port));
    rig.bloc->add(LiveVideoRequested{});
    ASSERT_TRUE(rig.waitFor([](const LiveVideoState& s) { return s.status == LiveVideoStatus::failure; }));
    const QString prefix = QStringLiteral("無法接收 UDP %1 影像：").arg(port);
    ASSERT_TRUE(rig.bloc->state().error);
    EXPECT_TRUE(rig.bloc->state().error->startsWith(prefix)) << rig.bloc->state().error->toStdString();
    // The reason after the prefix comes from outside the test and may vary, so only its presence
    // is checked.
    EXPECT_GT(rig.bloc->state().error->size(), prefix.size());

    // Frees the port before the clock reaches the retry, which then binds it.
    holder.reset();
    rig.clock.advance(5s);
    ASSERT_TRUE(rig.waitFor([](const LiveVideoState& s) { return s.status == LiveVideoStatus::ready; }))
        << rig.bloc->state().error.value_or(QString()).toStdString();
    const LiveVideoState ready = rig.bloc->state();
    ASSERT_TRUE(ready.stream);
    EXPECT_TRUE(ready.stream->url.startsWith(QStringLiteral("tcp://127.0.0.1:")));
    EXPECT_EQ(ready.stream->udpPort, port);
    EXPECT_EQ(ready.error, std::nullopt);
    EXPECT_EQ(ready.reopenCount, 0);
    // Ready: no more retries.
    rig.clock.advance(10s);
    QTest::qWait(20);
    // One read for the failed attempt and one for the successful retry. The 10 s above would have
    // covered two more.
    EXPECT_EQ(rig.settings->videoReads, 2);
}

TEST(LiveVideoBlocTest, EachPlayerWantedSignalRaisesTheReopenCount) {
    auto live = std::make_shared<ScriptedLiveVideo>();
    Rig rig(live);
    rig.enable(QStringLiteral("0.0.0.0:5600"));
    rig.bloc->add(LiveVideoRequested{});
    ASSERT_TRUE(rig.waitFor([](const LiveVideoState& s) { return s.status == LiveVideoStatus::ready; }));
    EXPECT_EQ(rig.bloc->state().reopenCount, 0);
    for (int count = 1; count <= 3; ++count) {
        live->playerWanted.add(std::monostate{});
        // Each count is awaited before the next signal goes out, so a lost or doubled signal fails
        // at its own step.
        ASSERT_TRUE(rig.waitFor([count](const LiveVideoState& s) { return s.reopenCount == count; })) << count;
        EXPECT_EQ(rig.bloc->state().status, LiveVideoStatus::ready);
    }
    // A new request that ends ready again keeps the count; switching video off starts it again.
    rig.bloc->add(LiveVideoRequested{});
    // The state is equal before and after this request, so the second read is the only sign that
    // it was handled.
    ASSERT_TRUE(rig.waitForReads(2));
    QTest::qWait(20);
    EXPECT_EQ(rig.bloc->state().reopenCount, 3);
    live->playerWanted.add(std::monostate{});
    ASSERT_TRUE(rig.waitFor([](const LiveVideoState& s) { return s.reopenCount == 4; }));

    rig.settings->video = VideoSettings{};
    rig.bloc->add(LiveVideoRequested{});
    ASSERT_TRUE(rig.waitFor([](const LiveVideoState& s) { return s.status == LiveVideoStatus::off; }));
    EXPECT_EQ(rig.bloc->state(), LiveVideoState{});
    // One release for three requests: the two that ended ready released nothing, only switching
    // off did.
    EXPECT_EQ(live->releases, 1);
    // The cancelled handler no longer counts.
    live->playerWanted.add(std::monostate{});
    QTest::qWait(20);
    // Comparing with the whole default state also catches a count raised from 0 or a status that
    // left off.
    EXPECT_EQ(rig.bloc->state(), LiveVideoState{});
}

TEST(LiveVideoBlocTest, UnreadableSettingsFailWithoutRetry) {
    Rig rig(std::make_shared<ScriptedLiveVideo>());
    rig.settings->video = fail(Failure::unknownNative(QStringLiteral("讀取即時影像設定失敗：disk")));
    rig.bloc->add(LiveVideoRequested{});
    ASSERT_TRUE(rig.waitFor([](const LiveVideoState& s) { return s.status == LiveVideoStatus::failure; }));
    EXPECT_EQ(rig.bloc->state().error, QStringLiteral("讀取即時影像設定失敗：disk"));
    // Unlike a bad address or a busy port, a failed settings read leaves no retry timer behind.
    EXPECT_EQ(rig.clock.pendingTimers(), 0);
}

TEST(LiveVideoBlocTest, ShutdownCancelsAPendingRetryAndReleases) {
    Rig rig(std::make_shared<LiveVideoRepositoryImpl>(std::make_shared<RtpH264Relay>()));
    rig.enable(QStringLiteral("a:b"));
    rig.bloc->add(LiveVideoRequested{});
    ASSERT_TRUE(rig.waitFor([](const LiveVideoState& s) { return s.status == LiveVideoStatus::failure; }));
    EXPECT_EQ(rig.clock.pendingTimers(), 1);
    // The rig's destructor calls shutdown again, so a second call on a closed bloc has to complete
    // as well.
    QCoro::waitFor(rig.bloc->shutdown());
    EXPECT_TRUE(rig.bloc->isClosed());
    EXPECT_EQ(rig.clock.pendingTimers(), 0);
    // Twice the retry delay: a timer that survived would have raised the read count to 2.
    rig.clock.advance(10s);
    QTest::qWait(20);
    EXPECT_EQ(rig.settings->videoReads, 1);
}

}  // namespace
}  // namespace kestrix
