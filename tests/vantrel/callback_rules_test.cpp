// The callback rules of the core under load: removal waits for calls in flight, a removed
// callback is never called again, deliveries of one callback keep their order, and every record
// is released exactly once, whether the application or the core releases it. Core threads fire
// through the hooks of the test build while this thread installs and removes callbacks.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "kestrix_core.h"
#include "vantrel_testing.h"

namespace {

using vantrel::testing::Feed;
using vantrel::testing::Firehose;

// Stands in for the application's event loop: callbacks hand records over, this thread
// releases them.
class Releaser {
public:
    Releaser() : _thread([this] { run(); }) {}
    ~Releaser() { stop(); }

    void push(void* record) {
        {
            std::lock_guard lock(_mutex);
            _queue.push_back(record);
        }
        _wake.notify_one();
    }

    // The flag is set under the mutex so that the waiting thread cannot miss it between testing
    // the condition and going to sleep. The join returns after run() has emptied the queue, and
    // joinable() lets the destructor call this a second time.
    void stop() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        if (_thread.joinable()) {
            _thread.join();
        }
    }

private:
    // The lock is dropped around each release so that push() on a core thread does not wait for
    // it. _stopping is looked at only once the queue is empty, with the lock held, so records
    // queued before the stop are still released.
    void run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            while (!_queue.empty()) {
                void* record = _queue.front();
                _queue.pop_front();
                lock.unlock();
                kestrix_free_buffer(record);
                lock.lock();
            }
            if (_stopping) {
                return;
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<void*> _queue;
    bool _stopping = false;
    // Declared last because members are initialized in this order: the thread starts run() at
    // once, which needs the mutex, the queue and the flag in place.
    std::thread _thread;
};

struct Core {
    KestrixHandle* handle = nullptr;
    Core() {
        KestrixConfig config{};
        kestrix_config_init(&config);
        EXPECT_EQ(kestrix_create(&config, &handle), KESTRIX_OK);
    }
    ~Core() { destroy(); }
    void destroy() {
        if (handle != nullptr) {
            EXPECT_EQ(kestrix_destroy(handle), KESTRIX_OK);
            handle = nullptr;
        }
    }
};

// One installation of a callback, passed as the user pointer.
struct Installation {
    Releaser* releaser = nullptr;
    // Set once the removing call has returned, so a callback that reads true at its start was
    // called too late.
    std::atomic<bool> removed{false};
    std::atomic<long> calls{0};
};

std::atomic<long> lateCalls{0};
std::atomic<long> orderFaults{0};
std::array<std::atomic<std::int64_t>, 8> lastSequence{};

// Runs on core threads. Times within a slot must strictly increase: 5 after 5 counts as a fault,
// and so does a first time of 0, since SetUp() zeroes the slots. Systems 1 and 9 would share slot
// 1.
void onControlState(KestrixHandle*, KestrixControlState* state, void* user) {
    auto* installation = static_cast<Installation*>(user);
    if (installation->removed.load()) {
        lateCalls.fetch_add(1);
    }
    installation->calls.fetch_add(1);
    auto& last = lastSequence[state->vehicle.system % lastSequence.size()];
    if (state->time_us <= last.load()) {
        orderFaults.fetch_add(1);
    }
    last.store(state->time_us);
    // Last step, because the releaser may free the record as soon as it is queued; state must not
    // be read after this.
    installation->releaser->push(state);
}

// Gives up silently after two seconds, so a test has to check the counts itself. With calls at 0
// it returns at once.
void waitForCalls(const Installation& installation, long calls) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (installation.calls.load() < calls && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
}

class CallbackRules : public ::testing::Test {
protected:
    void SetUp() override {
        lateCalls = 0;
        orderFaults = 0;
        for (auto& last : lastSequence) {
            last = 0;
        }
        _allocatedBefore = vantrel::testing::recordsAllocated();
        _releasedBefore = vantrel::testing::recordsReleased();
    }
    long allocated() const { return vantrel::testing::recordsAllocated() - _allocatedBefore; }
    long released() const { return vantrel::testing::recordsReleased() - _releasedBefore; }

private:
    long _allocatedBefore = 0;
    long _releasedBefore = 0;
};

TEST_F(CallbackRules, RemovedCallbackIsNeverCalledWhileCoreThreadsFire) {
    Releaser releaser;
    Core core;
    // A deque keeps its elements in place while it grows at the end; the core is given their
    // addresses as user pointers, and the atomics in them could not be moved anyway.
    std::deque<Installation> installations;
    {
        Firehose firehose(core.handle, Feed::controlState, 3);
        for (int round = 0; round < 300; ++round) {
            Installation& installation = installations.emplace_back();
            installation.releaser = &releaser;
            ASSERT_EQ(kestrix_control_state_set_callback(core.handle, onControlState, &installation), KESTRIX_OK);
            // Rounds 0, 1 and 2 wait for 0, 1 and 2 calls, then the pattern repeats, so removal
            // also meets a callback that may not have run yet.
            waitForCalls(installation, round % 3);
            kestrix_control_state_set_callback(core.handle, nullptr, nullptr);
            // Only after the removal has returned: set earlier, it would make calls still in
            // flight count as late.
            installation.removed = true;
        }
        firehose.stop();
        EXPECT_GT(firehose.fired(), 300u);
    }
    // The core goes first, so that nothing is queued once the releaser has drained and ended. In
    // the other order a record could stay in the queue and released() would fall short.
    core.destroy();
    releaser.stop();

    long delivered = 0;
    for (const auto& installation : installations) {
        delivered += installation.calls.load();
    }
    EXPECT_GT(delivered, 0);
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_EQ(orderFaults.load(), 0);
    EXPECT_EQ(released(), allocated());
}

TEST_F(CallbackRules, ReplacingACallbackRetiresTheOldOneAtOnce) {
    Releaser releaser;
    Core core;
    Installation first;
    Installation second;
    first.releaser = second.releaser = &releaser;
    {
        Firehose firehose(core.handle, Feed::controlState, 2);
        kestrix_control_state_set_callback(core.handle, onControlState, &first);
        waitForCalls(first, 50);
        kestrix_control_state_set_callback(core.handle, onControlState, &second);
        // Both installations share one function, so the user pointer alone tells a late call for
        // the old one from a rightful call for the new one.
        first.removed = true;
        waitForCalls(second, 50);
        kestrix_control_state_set_callback(core.handle, nullptr, nullptr);
        second.removed = true;
    }
    core.destroy();
    releaser.stop();
    EXPECT_GE(first.calls.load(), 50);
    EXPECT_GE(second.calls.load(), 50);
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_EQ(released(), allocated());
}

TEST_F(CallbackRules, NoCallbackRunsAfterDestroyReturns) {
    Releaser releaser;
    Core core;
    Installation installation;
    installation.releaser = &releaser;
    Firehose firehose(core.handle, Feed::controlState, 0);
    kestrix_control_state_set_callback(core.handle, onControlState, &installation);
    waitForCalls(installation, 20);
    // Destroyed with the callback installed and the firehose not stopped; the pause below gives a
    // late call time to show up in lateCalls.
    core.destroy();
    installation.removed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    releaser.stop();
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_EQ(released(), allocated());
}

TEST_F(CallbackRules, DestroyFromACoreCallbackIsRefused) {
    Core core;
    int32_t status = KESTRIX_OK;
    // The refusal has to leave the handle usable, because the destructor of Core destroys it
    // afterwards and expects KESTRIX_OK.
    vantrel::testing::runOnIoThread(core.handle, [&] { status = kestrix_destroy(core.handle); });
    EXPECT_EQ(status, KESTRIX_ERR_INVALID_STATE);
}

std::atomic<int> selfRemovals{0};
void removeMyself(KestrixHandle* handle, KestrixVehicleState* state, void*) {
    // Removal waits for calls in flight, but here the call in flight is its own, so waiting for it
    // would never end. The record still has to be released afterwards.
    kestrix_telemetry_set_callback(handle, nullptr, nullptr);
    selfRemovals.fetch_add(1);
    kestrix_free_buffer(state);
}

TEST_F(CallbackRules, CallbackMayRemoveItself) {
    selfRemovals = 0;
    Core core;
    ASSERT_EQ(kestrix_telemetry_set_callback(core.handle, removeMyself, nullptr), KESTRIX_OK);
    vantrel::testing::runOnIoThread(core.handle, [&] {
        vantrel::testing::fireOnce(core.handle, Feed::telemetry, 0, 1);
        // Finds no callback any more, so the core has to release this record itself; hence one
        // removal but balanced counts.
        vantrel::testing::fireOnce(core.handle, Feed::telemetry, 0, 2);
    });
    EXPECT_EQ(selfRemovals.load(), 1);
    EXPECT_EQ(released(), allocated());
}

struct MissionSeen {
    std::uint64_t requestId = 0;
    std::uint32_t count = 0;
    bool itemsPresent = false;
    void* user = nullptr;
};
MissionSeen missionSeen;
void onMission(KestrixHandle*, std::uint64_t requestId, KestrixVehicleId, std::int32_t, KestrixMissionItem* items,
               std::uint32_t count, void* user) {
    missionSeen = {requestId, count, items != nullptr, user};
    kestrix_free_buffer(items);
}

std::vector<std::uint8_t> ftpData;
void onFtp(KestrixHandle*, KestrixFtpEvent* event, void*) {
    const std::uint8_t* data = KESTRIX_FTP_EVENT_DATA(event);
    ftpData.assign(data, data + event->data_size);
    kestrix_free_buffer(event);
}

TEST_F(CallbackRules, EveryKindOfRecordIsReleasedOnceWithOrWithoutACallback) {
    missionSeen = {};
    ftpData.clear();
    Core core;
    int marker = 0;
    // Without callbacks the core releases what it made.
    for (Feed feed : {Feed::telemetry, Feed::controlState, Feed::missionDownload, Feed::ftp}) {
        vantrel::testing::fireOnce(core.handle, feed, 0, 5);
    }
    EXPECT_EQ(released(), allocated());

    kestrix_mission_set_download_callback(core.handle, onMission, &marker);
    vantrel::testing::fireOnce(core.handle, Feed::missionDownload, 0, 8);  // 8 % 4 = 0 items
    EXPECT_EQ(missionSeen.requestId, 8u);
    EXPECT_EQ(missionSeen.count, 0u);
    EXPECT_TRUE(missionSeen.itemsPresent);
    EXPECT_EQ(missionSeen.user, &marker);
    vantrel::testing::fireOnce(core.handle, Feed::missionDownload, 0, 7);
    EXPECT_EQ(missionSeen.count, 3u);

    kestrix_ftp_set_callback(core.handle, onFtp, nullptr);
    vantrel::testing::fireOnce(core.handle, Feed::ftp, 0, 63);
    ASSERT_EQ(ftpData.size(), 63u);
    // The event holds as many bytes as the number fired, and the byte at offset 62 is 62, so a
    // shifted copy would show.
    EXPECT_EQ(ftpData[62], 62);
    EXPECT_EQ(released(), allocated());
}

}  // namespace
