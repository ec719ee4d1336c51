#pragma once

// Test hooks of the static test build of the core (vantrel_testing). Not part of libvantrel.so.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "kestrix_core.h"

namespace vantrel::testing {

// Callback records the core handed out and got back (kestrix_free_buffer or its own release
// when no callback was installed).
long recordsAllocated();
long recordsReleased();

// Runs `work` on the core's I/O thread and waits for it.
void runOnIoThread(KestrixHandle* handle, std::function<void()> work);

// How long a link stays connected without a heartbeat (3 s by default): lets a test see a link
// go down without waiting seconds.
void setHeartbeatWindow(KestrixHandle* handle, std::chrono::milliseconds window);

// How long a silent vehicle stays known (30 s by default).
void setVehicleTimeout(KestrixHandle* handle, std::chrono::milliseconds timeout);

// How long a mission download may take before it fails with status 3 (30 s by default).
void setMissionDownloadTimeout(KestrixHandle* handle, std::chrono::milliseconds timeout);
// The mission protocol's waits: for an item asked for, and for any other answer (250 ms and
// 1500 ms by default).
void setMissionTimeouts(KestrixHandle* handle, std::chrono::milliseconds item, std::chrono::milliseconds other);

// CPU time the core's I/O thread has used so far.
std::chrono::nanoseconds ioThreadCpuTime(KestrixHandle* handle);

// Good MAVLink frames the core has received on a link so far.
std::uint64_t framesReceived(KestrixHandle* handle, std::uint8_t link);

// The kinds of delivery the hooks can make.
enum class Feed {
    telemetry,        // KestrixVehicleState: vehicle.system = producer, time_us = sequence
    controlState,     // KestrixControlState: vehicle.system = producer, time_us = sequence
    missionDownload,  // request id = sequence, vehicle.system = producer, sequence % 4 items
    ftp,              // KestrixFtpEvent: request id = sequence, vehicle.system = producer, sequence % 64 data bytes
};

// Makes one delivery of `feed` on the calling thread, through the installed callback; with none
// installed the core releases the record itself.
void fireOnce(KestrixHandle* handle, Feed feed, std::uint8_t producer, std::uint64_t sequence);

// Producers inside the core: the I/O thread (producer 0) and `extraThreads` threads of the
// core (producers 1..n) deliver records of `feed` with rising sequences until stop().
// Stop before the core is destroyed; the I/O thread's producer ends with the core at the latest.
class Firehose {
public:
    // `pause` spaces each producer's deliveries (none: as fast as it can).
    Firehose(KestrixHandle* handle, Feed feed, int extraThreads,
             std::chrono::microseconds pause = std::chrono::microseconds(0));
    ~Firehose();
    Firehose(const Firehose&) = delete;
    Firehose& operator=(const Firehose&) = delete;

    void stop();
    // Deliveries made so far, over all producers.
    std::uint64_t fired() const;

    struct Shared;

private:
    std::shared_ptr<Shared> _shared;
    std::vector<std::thread> _threads;
};

}  // namespace vantrel::testing
