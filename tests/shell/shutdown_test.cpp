#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <memory>

#include "core/service_registry.h"
#include "event_loop.h"
#include "native/kestrix_session.h"
#include "shell/application_shutdown.h"
#include "shell/exit_request_filter.h"
#include "shell/service_init.h"
#include "shell_test_support.h"
#include "video/live_video_panel.h"

namespace kestrix {
namespace {

using test::FakeCore;

// Registered beside the session: notes what the core had seen when the registry let it go.
struct ResetWitness {
    std::shared_ptr<FakeCore> core;
    // Points into the fixture because the witness is destroyed by the reset it observes. TearDown
    // resets the registry while the fixture's members still exist, so the pointer stays valid.
    std::vector<std::string>* seenAtReset;
    ~ResetWitness() { *seenAtReset = core->calls; }
};

class Shutdown : public test::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        _core = std::make_shared<FakeCore>();
        test::runInit(test::fakeCore(_core));
        ASSERT_TRUE(sl().isRegistered<KestrixSession>());
        // The temporary passed in runs the destructor as well, so the vector is written once here
        // and again when the registry drops its own copy.
        sl().registerSingleton<ResetWitness>(
            std::make_shared<ResetWitness>(ResetWitness{_core, &_seenAtReset}));
        // Start-up calls are dropped so that index 0 is the first call the shutdown makes.
        _core->calls.clear();
    }

    bool finished(const QFuture<void>& future) {
        // Blocking in waitForFinished would stop this thread's event loop, so the future is polled
        // while events run.
        return test::runUntil([&] { return future.isFinished(); });
    }

    std::shared_ptr<FakeCore> _core;
    std::vector<std::string> _seenAtReset;
    int _ended = 0;
    // Starts at -1 so that an exit with code 0 differs from no exit.
    int _exitCode = -1;
    // The end action is injected: it notes the code instead of ending the test process.
    ApplicationShutdown _shutdown{[this](int code) {
        ++_ended;
        _exitCode = code;
    }};
};

TEST_F(Shutdown, ClosesTheSessionThenEmptiesTheRegistryOnce) {
    const QFuture<void> first = _shutdown.disposeOnce();
    // Asked for before any event has run, so the two requests overlap.
    const QFuture<void> second = _shutdown.disposeOnce();
    ASSERT_TRUE(finished(first));
    EXPECT_TRUE(second.isFinished());

    // Bridges in their fixed order, then the core, all before the registry let go.
    ASSERT_FALSE(_seenAtReset.empty());
    EXPECT_EQ(_seenAtReset.back(), "kestrix_destroy");
    EXPECT_EQ(_seenAtReset[0], "kestrix_telemetry_set_callback remove");
    EXPECT_EQ(_seenAtReset[1], "kestrix_flight_mode_set_callback remove");
    EXPECT_EQ(_seenAtReset[2], "kestrix_link_set_event_callback remove");
    EXPECT_EQ(_seenAtReset[3], "kestrix_command_set_ack_callback remove");
    EXPECT_FALSE(sl().isRegistered<KestrixSession>());
    EXPECT_FALSE(sl().isRegistered<TransportStartup>());

    // A later call neither closes nor resets again.
    sl().registerSingleton<int>(std::make_shared<int>(7));
    EXPECT_TRUE(_shutdown.disposeOnce().isFinished());
    // Lets any work the extra call might have queued run before the counts are taken.
    test::drainEvents();
    EXPECT_EQ(_core->count("kestrix_destroy"), 1);
    EXPECT_TRUE(sl().isRegistered<int>());
}

TEST_F(Shutdown, AFailingSessionCloseStillEmptiesTheRegistry) {
    _core->statuses["kestrix_destroy"] = 5;
    const QFuture<void> done = _shutdown.disposeOnce();
    ASSERT_TRUE(finished(done));
    // waitForFinished rethrows an exception stored in the future, so this shows that the failed
    // close is not passed on to the caller. It needs a non-const future, hence the copy.
    EXPECT_NO_THROW(QFuture<void>(done).waitForFinished());
    EXPECT_EQ(_core->count("kestrix_destroy"), 1);
    EXPECT_FALSE(sl().isRegistered<KestrixSession>());
    EXPECT_FALSE(_seenAtReset.empty());
}

TEST_F(Shutdown, WithoutASessionOnlyTheRegistryIsEmptied) {
    sl().reset();
    // Cleared after the reset, so that calls caused by dropping the session do not count.
    _core->calls.clear();
    sl().registerSingleton<int>(std::make_shared<int>(7));
    ASSERT_TRUE(finished(_shutdown.disposeOnce()));
    EXPECT_FALSE(sl().isRegistered<int>());
    EXPECT_TRUE(_core->calls.empty());
}

TEST_F(Shutdown, InstallerHandOffEndsTheProcessWithZeroAfterTheShutdown) {
    QCoro::Task<void> handOff = _shutdown.exitForInstaller();
    // The hand-off has only been started; the process may not end before the asynchronous shutdown
    // is done.
    EXPECT_EQ(_ended, 0);
    ASSERT_TRUE(test::runUntil([&] { return _ended > 0; }));
    EXPECT_EQ(_exitCode, 0);
    EXPECT_EQ(_core->count("kestrix_destroy"), 1);
    EXPECT_FALSE(sl().isRegistered<KestrixSession>());
}

// The desktop window with the exit listener on it.
class WindowClose : public Shutdown {
  protected:
    void SetUp() override {
        Shutdown::SetUp();
        _window = std::make_unique<QWidget>();
        new ExitRequestFilter(*_window, _shutdown);
        _window->show();
    }
    // Being a member of the derived fixture, the window is destroyed before the _shutdown its
    // filter was given.
    std::unique_ptr<QWidget> _window;
};

TEST_F(WindowClose, IsHeldUntilTheShutdownEndsThenGranted) {
    EXPECT_FALSE(_window->close());  // held back, not refused
    EXPECT_TRUE(_window->isVisible());
    EXPECT_TRUE(_shutdown.hasStarted());
    // The test does not call close() again: the window goes by itself once the shutdown ends.
    ASSERT_TRUE(test::runUntil([&] { return !_window->isVisible(); }));
    EXPECT_EQ(_core->count("kestrix_destroy"), 1);
    EXPECT_FALSE(sl().isRegistered<KestrixSession>());

    // Shown again and closed again: granted at once, nothing runs twice.
    _window->show();
    EXPECT_TRUE(_window->close());
    EXPECT_EQ(_core->count("kestrix_destroy"), 1);
}

TEST_F(WindowClose, AndInstallerHandOffShareOneShutdown) {
    QCoro::Task<void> handOff = _shutdown.exitForInstaller();
    EXPECT_FALSE(_window->close());
    // Waits for both effects, since either the process end or the window close may come first.
    ASSERT_TRUE(test::runUntil([&] { return _ended > 0 && !_window->isVisible(); }));
    EXPECT_EQ(_core->count("kestrix_destroy"), 1);
    EXPECT_EQ(_exitCode, 0);
}

TEST_F(WindowClose, IsGrantedWhenClosingTheSessionFails) {
    _core->statuses["kestrix_destroy"] = 5;
    _window->close();
    ASSERT_TRUE(test::runUntil([&] { return !_window->isVisible(); }));
    EXPECT_FALSE(sl().isRegistered<KestrixSession>());
}

// A player that notes when it is released, and what the core had seen by then.
class WitnessPlayer final : public VideoPlayer {
  public:
    std::shared_ptr<FakeCore> core;
    // Empty until the first dispose, which tells a player that was not released from one released
    // before any core call.
    std::optional<std::vector<std::string>> seenAtDispose;
    QCoro::Task<void> setPlayerProperty(QString, QString) override { co_return; }
    QCoro::Task<void> open(QString) override { co_return; }
    QWidget* view(QWidget* parent) override { return new QWidget(parent); }
    QFuture<void> dispose() override {
        // Keeps the first release only, so a later dispose cannot overwrite the record with calls
        // made since.
        if (!seenAtDispose) seenAtDispose = core->calls;
        return QtFuture::makeReadyFuture();
    }
};

TEST_F(Shutdown, ReleasesTheVideoPlayersBeforeTheSession) {
    auto player = std::make_shared<WitnessPlayer>();
    player->core = _core;
    // The panel is not handed to the shutdown, which has to reach the player without the test's
    // help.
    LiveVideoPanel panel(LiveVideoStream{QStringLiteral("tcp://127.0.0.1:1"), 5600}, [player] { return player; });
    ASSERT_TRUE(finished(_shutdown.disposeOnce()));
    ASSERT_TRUE(player->seenAtDispose);
    EXPECT_TRUE(player->seenAtDispose->empty());  // the session was still open
    EXPECT_FALSE(_core->calls.empty());
}

}  // namespace
}  // namespace kestrix
