// Mission transfers of the main data source against the fake core.
#include <gtest/gtest.h>

#include <QFuture>
#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "core/fake_clock.h"
#include "core/kestrix_exception.h"
#include "event_loop.h"
#include "failure_of.h"
#include "fake_core.h"
#include "mission/mission_item_codec.h"
#include "native/argument_error.h"
#include "native/mavlink_ffi_data_source.h"
#include "native/mavlink_transport.h"
#include "native/mission_item_record.h"
#include "task_outcome.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::failureOf;
using test::FakeCore;
using test::outcomeOf;
using test::settle;

// The fixture drives MavlinkFfiDataSource against a FakeCore and a FakeClock, which all its tests
// share with one session. Uploads and clears run the core's call on another thread and finish with
// its return, while a download is only requested and finishes when the core later reports an
// answer under the same request id. Tests start a transfer with settle when they must act while it
// is pending, and use outcomeOf when they only need its end. The last two tests build their own
// session to check that the core is not destroyed during an upload.
MissionPlan threePointPlan() {
    return MissionPlan::empty()
        .placeTakeoff({24.0, 121.0})
        .addWaypoint({24.001, 121.001})
        .addWaypoint({24.002, 121.0});
}

// A gate the fake core's upload waits at, so a test can see what happens meanwhile.
struct UploadGate {
    // A promise can be set only once, so one gate serves one upload. A second call of the hook
    // would throw std::future_error on the worker.
    std::promise<void> entered;
    std::promise<void> release;
    // Must stay declared after release, because its initializer takes the future from it.
    std::shared_future<void> released = release.get_future().share();

    // The hook captures the gate by pointer, so the gate has to outlive the core's call. The call
    // blocks until the test sets release; a test that forgets to do so hangs.
    std::function<void()> hook() {
        return [this] {
            entered.set_value();
            released.wait();
        };
    }
};

class MissionTransferTest : public ::testing::Test {
  protected:
    // Declaration order matters here: the session is made from the core, and the source from the
    // session and the clock. Destruction runs the other way, so the source goes before what it was
    // given.
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<KestrixSession> session = MavlinkTransport::withApi(core).createSession();
    FakeClock clock;
    MavlinkFfiDataSource source{session, clock};

    // Plays the core's part and reports a finished download. An empty list is passed as a null
    // array with count 0. The vehicle is fixed at link 1, system 2, even when the request named
    // another system, so an answer can find its request only by the id.
    void answerDownload(std::uint64_t requestId, std::int32_t status, const std::vector<MissionItem>& items) {
        KestrixMissionItem* records = nullptr;
        if (!items.empty()) {
            records =
                static_cast<KestrixMissionItem*>(core->allocate(items.size() * sizeof(KestrixMissionItem)));
            for (std::size_t i = 0; i < items.size(); ++i) writeMissionItem(items[i], records[i]);
        }
        core->missionDownload(core->handle, requestId, KestrixVehicleId{1, 2, 1, 0}, status, records,
                              static_cast<std::uint32_t>(items.size()), nullptr);
    }
};

TEST_F(MissionTransferTest, UploadHandsEveryItemToTheCoreOnAWorkerThreadUnderTheSharedCounter) {
    // This command takes request id 1, which leaves 2 for the upload if both draw from the same
    // counter.
    const auto sent = outcomeOf(source.sendMissionRun(MissionRunCommand::arm, 1, 2, 0, 0, 0, 0));
    ASSERT_TRUE(sent.finished);

    const auto upload = outcomeOf(source.uploadMission(false, 1, threePointPlan(), 2));
    ASSERT_TRUE(upload.finished) << failureOf(upload.error).second.toStdString();

    const auto uploads = core->missionUploads();
    ASSERT_EQ(uploads.size(), 1u);
    // The codec gets the same flag as the upload above, otherwise the expected items might not
    // correspond to the ones sent.
    const auto expected = missionPlanToItems(threePointPlan(), false);
    EXPECT_EQ(uploads[0].count, expected.size());
    ASSERT_EQ(uploads[0].items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The comparison below covers every byte of the record, so it starts zeroed. Bytes the
        // writer leaves alone would otherwise hold random values and could differ.
        KestrixMissionItem record{};
        writeMissionItem(expected[i], record);
        EXPECT_EQ(std::memcmp(&record, &uploads[0].items[i], sizeof record), 0) << "item " << i;
    }
    EXPECT_EQ(uploads[0].vehicle.link, 1);
    EXPECT_EQ(uploads[0].vehicle.system, 2);
    EXPECT_EQ(uploads[0].vehicle.component, 0);
    EXPECT_EQ(uploads[0].requestId, 2u);  // after the command's 1
    EXPECT_NE(uploads[0].thread, std::this_thread::get_id());
}

TEST_F(MissionTransferTest, UploadCompletesOnlyWhenTheCoresCallReturnsAndTheLoopRunsMeanwhile) {
    UploadGate gate;
    core->duringMissionUpload = gate.hook();
    // The transfer starts here and stays pending. Blocking on the gate in the next step works only
    // because the core is called on another thread; a call on this one would deadlock.
    auto waiting = settle(source.uploadMission(true, 1, threePointPlan(), 2));
    gate.entered.get_future().wait();

    // The event loop is free while the core transfers: other requests go through.
    EXPECT_TRUE(outcomeOf(source.sendMissionRun(MissionRunCommand::arm, 1, 2, 0, 0, 0, 0)).finished);
    test::drainEvents();
    // Draining the events first gives a completion that came too early the chance to show up. The
    // core's call is still held at the gate, so the task must not be ready.
    EXPECT_FALSE(waiting.isReady());

    gate.release.set_value();
    const auto upload = QCoro::waitFor(std::move(waiting));
    EXPECT_TRUE(upload.finished);
}

TEST_F(MissionTransferTest, ARefusedUploadFailsWithTheTextReadOnTheWorkerRightAfterTheCall) {
    // The fake returns this status from its upload function, and the error text is kept per core
    // handle.
    core->statuses["kestrix_mission_upload"] = 1;
    core->errorTexts[core->handle] = "vehicle rejected item 2 (MAV_MISSION_INVALID_PARAM1)";
    const auto upload = outcomeOf(source.uploadMission(false, 1, threePointPlan(), 2));
    EXPECT_EQ(failureOf(upload.error),
              std::make_pair(1, QStringLiteral("vehicle rejected item 2 (MAV_MISSION_INVALID_PARAM1)")));
    ASSERT_FALSE(core->errorQueryThreads.empty());
    // The most recent error query has to come from the thread that made the upload call, not from
    // the event loop's thread.
    EXPECT_EQ(core->errorQueryThreads.back(), core->missionUploads().back().thread);

    // Clearing goes through the same core function as uploading, so a status set for the upload
    // makes the clear fail too, with its number and text intact.
    core->statuses["kestrix_mission_upload"] = 3;
    core->errorTexts[core->handle] = "mission upload timed out";
    EXPECT_EQ(failureOf(outcomeOf(source.clearVehicleMission(1, 2)).error),
              std::make_pair(3, QStringLiteral("mission upload timed out")));
}

TEST_F(MissionTransferTest, EmptyListsAreRefusedBeforeTheCore) {
    // An empty plan is an argument error, not a way to clear the vehicle. Clearing has its own
    // method, which is allowed to send no items.
    const auto plan = outcomeOf(source.uploadMission(false, 1, MissionPlan::empty(), 2));
    try {
        std::rethrow_exception(plan.error);
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.name(), QStringLiteral("plan"));
        EXPECT_EQ(e.message(), QStringLiteral("must contain at least one item"));
    } catch (...) {
        ADD_FAILURE() << "not an argument error";
    }
    EXPECT_TRUE(core->missionUploads().empty());

    // The refused plan took no request id.
    ASSERT_TRUE(outcomeOf(source.clearVehicleMission(1, 2)).finished);
    // The clear gets id 1, the first of the counter, so the refusal happened before an id was
    // drawn.
    EXPECT_EQ(core->missionUploads().back().requestId, 1u);
}

TEST_F(MissionTransferTest, ClearSendsANullArrayOfNoItems) {
    ASSERT_TRUE(outcomeOf(source.clearVehicleMission(4, 9)).finished);
    const auto uploads = core->missionUploads();
    ASSERT_EQ(uploads.size(), 1u);
    // With no items the core receives a null pointer and count 0, not a pointer to an empty array.
    EXPECT_TRUE(uploads[0].itemsWereNull);
    EXPECT_EQ(uploads[0].count, 0u);
    EXPECT_EQ(uploads[0].vehicle.link, 4);
    EXPECT_EQ(uploads[0].vehicle.system, 9);
}

TEST_F(MissionTransferTest, DownloadsAreMatchedByRequestIdWhateverTheOrder) {
    const auto items = missionPlanToItems(threePointPlan(), false);
    // Both downloads are pending at once and take ids 1 and 2 in the order they were started.
    auto first = settle(source.downloadMission(false, 1, 2));
    auto second = settle(source.downloadMission(false, 1, 3));
    ASSERT_EQ(core->missionDownloads.size(), 2u);
    EXPECT_EQ(core->missionDownloads[0].requestId, 1u);
    EXPECT_EQ(core->missionDownloads[1].requestId, 2u);
    EXPECT_EQ(core->missionDownloads[1].vehicle.system, 3);
    EXPECT_EQ(core->missionDownloads[1].vehicle.component, 0);

    answerDownload(77, 0, {});  // somebody else's
    // The later request is answered first. If answers were handed out in order of asking, the
    // first download would end with the empty plan.
    answerDownload(2, 0, {});
    answerDownload(1, 0, items);
    answerDownload(1, 3, {});  // a second answer changes nothing

    const auto firstOutcome = QCoro::waitFor(std::move(first));
    const auto secondOutcome = QCoro::waitFor(std::move(second));
    ASSERT_TRUE(firstOutcome.value) << failureOf(firstOutcome.error).second.toStdString();
    // Decoding the items gives back a plan equal to the one they were encoded from.
    EXPECT_EQ(*firstOutcome.value, threePointPlan());
    ASSERT_TRUE(secondOutcome.value);
    // Status 0 without items is a success that yields an empty plan, unlike an upload of one.
    EXPECT_EQ(secondOutcome.value->length(), 0);
}

TEST_F(MissionTransferTest, DownloadStatusesBecomeTheirErrors) {
    // Only status 3 has a text of its own. The number is passed on as it came, even for a value
    // such as 42 that has no special treatment.
    const struct {
        std::int32_t status;
        int expectedStatus;
        const char* message;
    } cases[] = {
        {1, 1, "mission download failed"},    {2, 2, "mission download failed"},
        {3, 3, "mission download timed out"}, {4, 4, "mission download failed"},
        {5, 5, "mission download failed"},    {7, 7, "mission download failed"},
        {42, 42, "mission download failed"},
    };
    // Mirrors the source's counter: each download draws the next id, so the loop answers 1 to 7
    // and the extra download below it 8.
    std::uint64_t requestId = 0;
    for (const auto& c : cases) {
        auto download = settle(source.downloadMission(false, 1, 2));
        answerDownload(++requestId, c.status, {});
        const auto outcome = QCoro::waitFor(std::move(download));
        EXPECT_EQ(failureOf(outcome.error), std::make_pair(c.expectedStatus, QString::fromLatin1(c.message)))
            << "status " << c.status;
    }
    // Status 4 is no "unsupported" here: the download's own table makes it internal.
    auto download = settle(source.downloadMission(false, 1, 2));
    answerDownload(++requestId, 4, {});
    EXPECT_THROW(std::rethrow_exception(QCoro::waitFor(std::move(download)).error), KestrixInternalException);
}

TEST_F(MissionTransferTest, ASilentVehicleTimesOutAfterThirtySecondsAndALateAnswerIsDropped) {
    auto download = settle(source.downloadMission(true, 1, 2));
    // One millisecond short of the limit the download must still be pending; the next step brings
    // the clock to exactly 30000 ms.
    clock.advance(29999ms);
    test::drainEvents();
    EXPECT_FALSE(download.isReady());
    clock.advance(1ms);
    const auto outcome = QCoro::waitFor(std::move(download));
    EXPECT_EQ(failureOf(outcome.error), std::make_pair(3, QStringLiteral("mission download timed out")));

    // The request already ended with the timeout, so its id no longer matches anything and no
    // timer may be left behind.
    answerDownload(1, 0, {});
    test::drainEvents();
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(MissionTransferTest, ARefusedDownloadRequestFailsAtOnceWithTheCoresText) {
    // Here the request call itself fails, so no answer has to arrive. The text comes from the
    // core, whereas a status reported in an answer gets a fixed message.
    core->statuses["kestrix_mission_download"] = 5;
    core->errorTexts[core->handle] = "a mission transfer with vehicle 2 is running";
    const auto outcome = outcomeOf(source.downloadMission(false, 1, 2));
    EXPECT_EQ(failureOf(outcome.error),
              std::make_pair(5, QStringLiteral("a mission transfer with vehicle 2 is running")));
    // A timeout left running for a request that was refused would show up here.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(MissionTransferTest, UndecodableItemsPassTheCodecsErrorUnchanged) {
    // A land item on its own cannot be turned into a plan. The answer has status 0, so the failure
    // comes from decoding and must keep its exception type instead of becoming a core status.
    MissionItem land;
    land.command = mav::kCmdNavLand;
    land.frame = mav::kFrameGlobalRelativeAltInt;
    auto download = settle(source.downloadMission(false, 1, 2));
    answerDownload(1, 0, {land});
    const auto outcome = QCoro::waitFor(std::move(download));
    EXPECT_THROW(std::rethrow_exception(outcome.error), MissionNotRepresentableException);
}

TEST(MissionTransferSession, CloseWaitsForARunningUploadBeforeDestroyingTheCore) {
    auto core = std::make_shared<FakeCore>();
    auto session = MavlinkTransport::withApi(core).createSession();
    auto source = std::make_unique<MavlinkFfiDataSource>(session);
    UploadGate gate;
    core->duringMissionUpload = gate.hook();
    auto upload = settle(source->clearVehicleMission(1, 2));
    gate.entered.get_future().wait();

    // The close is asked for while the core's call is held at the gate, so it can only be pending
    // at this point.
    QFuture<void> closed = session->close();
    test::drainEvents();
    EXPECT_FALSE(closed.isFinished());
    EXPECT_EQ(core->count("kestrix_destroy"), 0);
    // Requests made once the close has begun are refused rather than reaching the core.
    EXPECT_EQ(failureOf(outcomeOf(source->clearVehicleMission(1, 2)).error).first, 7);
    // The core saw just the first clear. The refused one also never ran the hook, which could not
    // be entered twice.
    EXPECT_EQ(core->missionUploads().size(), 1u);

    gate.release.set_value();
    // Once the upload is let go, the close completes without an error and destroys the core
    // exactly once.
    EXPECT_EQ(test::await(closed), nullptr);
    EXPECT_EQ(core->count("kestrix_destroy"), 1);
    EXPECT_TRUE(QCoro::waitFor(std::move(upload)).finished);
}

TEST(MissionTransferSession, ASessionDroppedWithoutCloseLetsTheUploadReturnFirst) {
    auto core = std::make_shared<FakeCore>();
    auto session = MavlinkTransport::withApi(core).createSession();
    auto source = std::make_unique<MavlinkFfiDataSource>(session);
    std::atomic<bool> returned = false;
    std::atomic<bool> returnedBeforeDestroy = false;
    // The sleep keeps the core's call running long enough for the test to drop the session in the
    // middle of it. Both flags are atomic because the hook runs on the worker.
    core->duringMissionUpload = [&] {
        std::this_thread::sleep_for(50ms);
        returned = true;
    };
    auto upload = settle(source->clearVehicleMission(1, 2));
    while (core->missionUploads().empty()) std::this_thread::yield();
    // The source was built with the session, so it goes first; the reset after it then drops the
    // test's own reference.
    source.reset();
    session.reset();  // destroys the core
    // Read directly after the reset: it is true only if dropping the session waited for the
    // running call to return.
    returnedBeforeDestroy = returned.load();
    EXPECT_TRUE(returnedBeforeDestroy);
    EXPECT_EQ(core->count("kestrix_destroy"), 1);
    test::drainEvents();
}

}  // namespace
}  // namespace kestrix
