// File downloads and component metadata end to end: the C interface against simulated PX4 and
// ArduPilot vehicles over loopback UDP.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "core_harness.h"
#include "delivery_lists.h"
#include "loopback_field.h"
#include "simvehicle/ftp_behaviour.h"
#include "simvehicle/simulator.h"

namespace vantrel::test {
namespace {

using kestrix::sim::Autopilot;
using kestrix::sim::ComponentMetadataBehaviour;
using kestrix::sim::FaultSettings;
using kestrix::sim::FtpBehaviour;
using kestrix::sim::SimulatorOptions;
using kestrix::sim::Vehicle;

// An owned copy of one event. The record it came from is freed inside the callback, so nothing
// here may point back into it.
struct FtpDelivery {
    KestrixFtpEvent head{};
    std::vector<std::uint8_t> data;
};

struct FileDeliveries {
    std::vector<FtpDelivery> ftp;
    std::vector<KestrixComponentMetadata> metadata;
};

// The FTP events and metadata answers of one core, copied out of their records.
class FileRecorder : public DeliveryLists<FileDeliveries> {
  public:
    // Passes this as the user pointer of both callbacks, so the recorder must stay at one address
    // while it is installed.
    explicit FileRecorder(KestrixHandle* handle) : _handle(handle) {
        EXPECT_EQ(kestrix_ftp_set_callback(handle, &FileRecorder::onFtp, this), KESTRIX_OK);
        EXPECT_EQ(kestrix_component_metadata_set_callback(handle, &FileRecorder::onMetadata, this),
                  KESTRIX_OK);
    }
    // Takes both callbacks out while the handle is still alive. Otherwise a late event would be
    // delivered to a destroyed recorder.
    ~FileRecorder() {
        kestrix_ftp_set_callback(_handle, nullptr, nullptr);
        kestrix_component_metadata_set_callback(_handle, nullptr, nullptr);
    }

    // Every event of the download up to its end, or none when it did not end in time.
    std::optional<std::vector<FtpDelivery>> download(std::uint64_t requestId,
                                                     std::chrono::milliseconds timeout) {
        // The wait ends on the DONE event of this request id, whatever its status, so a refused,
        // cancelled or timed-out download also returns its events.
        const bool ended = anyEvent(requestId, timeout,
                                    [](const FtpDelivery& d) { return d.head.kind == KESTRIX_FTP_DONE; });
        if (!ended) {
            return std::nullopt;
        }
        std::vector<FtpDelivery> events;
        // Events of other requests share the list and are skipped. Callers read back() as the DONE
        // event, so they depend on no further event arriving under the same id.
        for (const FtpDelivery& d : snapshot().ftp) {
            if (d.head.request_id == requestId) {
                events.push_back(d);
            }
        }
        return events;
    }
    // Accepts the first answer of whatever status or vehicle. A second request on the same
    // recorder would be given the old answer, so each request needs a fresh Field.
    std::optional<KestrixComponentMetadata> metadata(std::chrono::milliseconds timeout) {
        return first(
            &FileDeliveries::metadata, [](const KestrixComponentMetadata&) { return true; }, timeout);
    }
    // Waits until the download has reported some progress beyond nothing.
    bool progressed(std::uint64_t requestId, std::chrono::milliseconds timeout) {
        // A DONE event that counts bytes also matches, so true does not prove that the download is
        // still running.
        return anyEvent(requestId, timeout, [](const FtpDelivery& d) { return d.head.bytes_done > 0; });
    }

  private:
    // The predicate searches the whole list, so an event that arrived before the call counts as
    // well. An empty list matches nothing.
    bool anyEvent(std::uint64_t requestId, std::chrono::milliseconds timeout,
                  const std::function<bool(const FtpDelivery&)>& match) {
        return waitFor(
            [&](const FileDeliveries& d) {
                return std::ranges::any_of(
                    d.ftp, [&](const FtpDelivery& e) { return e.head.request_id == requestId && match(e); });
            },
            timeout);
    }

    // The callback owns the record it is given. The payload is reached through the record, so both
    // header and bytes must be copied before kestrix_free_buffer.
    static void onFtp(KestrixHandle*, KestrixFtpEvent* record, void* user) {
        FtpDelivery d;
        d.head = *record;
        const std::uint8_t* data = KESTRIX_FTP_EVENT_DATA(record);
        // A data_size of 0, as in progress events, leaves the vector empty.
        d.data.assign(data, data + record->data_size);
        kestrix_free_buffer(record);
        static_cast<FileRecorder*>(user)->add(&FileDeliveries::ftp, std::move(d));
    }
    static void onMetadata(KestrixHandle*, KestrixComponentMetadata* record, void* user) {
        static_cast<FileRecorder*>(user)->keep(&FileDeliveries::metadata, record);
    }

    // Not owned; kept to remove the callbacks in the destructor.
    KestrixHandle* _handle;
};

// Runs at the wall clock's pace.
struct Field : LoopbackField {
    explicit Field(Autopilot autopilot, FaultSettings faults = {}) : LoopbackField(SimulatorOptions{}) {
        fly(autopilot, 1, faults);
    }

    // Returns just the status of starting the download. How the transfer went arrives later
    // through the recorder under the same request id.
    std::int32_t download(std::uint64_t requestId, const char* path) {
        const KestrixVehicleId id = vehicle();
        return kestrix_ftp_download(core.handle(), &id, requestId, path);
    }

    // As a member of the derived struct it is built after the base that holds the core, but before
    // the constructor body calls fly(), so no event of the vehicle is missed. It is also destroyed
    // before the core, while the handle is still valid.
    FileRecorder recorder{core.handle()};
};

// One parameter set. The behaviour is applied to the vehicle's FTP side, while the faults go to
// fly(). The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
struct Variant {
    const char* name;
    Autopilot autopilot;
    FtpBehaviour behaviour;
    FaultSettings faults;
};

class Downloads : public ::testing::TestWithParam<Variant> {};

TEST_P(Downloads, TheTestFileArrivesWholeWithProgressOnTheWay) {
    Field f(GetParam().autopilot, GetParam().faults);
    // Has to be set before the download starts, or the first packets would follow the default
    // behaviour.
    f.onVehicle([&](Vehicle& v) { v.set_ftp_behaviour(GetParam().behaviour); });
    ASSERT_EQ(f.download(11, kestrix::sim::kFtpTestFilePath.data()), KESTRIX_OK) << f.core.lastError();
    // A second download is turned away by the return value while the first is running. Request 11
    // must still complete below, so the refusal may not disturb it.
    EXPECT_EQ(f.download(12, "/other"), KESTRIX_ERR_BUSY);

    const auto events = f.recorder.download(11, 30s);
    ASSERT_TRUE(events.has_value());
    const FtpDelivery& end = events->back();
    EXPECT_EQ(end.head.status, KESTRIX_OK);
    EXPECT_EQ(end.head.bytes_total, kestrix::sim::kFtpTestFileSize);
    EXPECT_EQ(end.head.bytes_done, kestrix::sim::kFtpTestFileSize);
    EXPECT_EQ(end.head.data_size, kestrix::sim::kFtpTestFileSize);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both buffers in full.
    EXPECT_TRUE(end.data == kestrix::sim::ftp_pattern(kestrix::sim::kFtpTestFileSize));
    EXPECT_EQ(end.head.vehicle.system, 1);
    // Three events mean at least two progress reports before the DONE event.
    ASSERT_GE(events->size(), 3u);
    // Stops before the last event, which is DONE: with three events it checks 0 and 1. The file's
    // bytes come with the end alone, so progress events must be empty.
    for (std::size_t i = 0; i + 1 < events->size(); ++i) {
        EXPECT_EQ((*events)[i].head.kind, KESTRIX_FTP_PROGRESS);
        EXPECT_TRUE((*events)[i].data.empty());
        EXPECT_EQ((*events)[i].head.bytes_total, kestrix::sim::kFtpTestFileSize);
    }
    // The session is closed again.
    for (int i = 0; i < 100 && f.onVehicle([](Vehicle& v) { return v.open_ftp_sessions(); }) != 0; ++i) {
        // DONE may be reported before the vehicle has closed its session, so the count is polled
        // up to 100 times, about one second in all. The check after the loop decides.
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(f.onVehicle([](Vehicle& v) { return v.open_ftp_sessions(); }), 0u);
}

// The dropping variants lose packets through the FTP behaviour, whereas the two lossy ones set a 3
// percent loss in the faults. All of them must deliver the same complete file.
INSTANTIATE_TEST_SUITE_P(
    Vehicles, Downloads,
    ::testing::Values(
        Variant{"Px4Bursts", Autopilot::px4, FtpBehaviour{}, {}},
        Variant{"ArduPilotShortBursts", Autopilot::ardupilot, FtpBehaviour{.burst_packets = 80}, {}},
        Variant{"Px4LosingBurstPackets", Autopilot::px4, FtpBehaviour{.drop_every = 97}, {}},
        Variant{"ArduPilotLosingBurstPackets",
                Autopilot::ardupilot,
                FtpBehaviour{.burst_packets = 80, .drop_every = 80},
                {}},
        Variant{"PlainReads", Autopilot::px4, FtpBehaviour{.bursts = false}, {}},
        Variant{"Px4OverALossyLink", Autopilot::px4, FtpBehaviour{}, FaultSettings{.loss_percent = 3}},
        Variant{"ArduPilotOverALossyLink", Autopilot::ardupilot, FtpBehaviour{.burst_packets = 80},
                FaultSettings{.loss_percent = 3}}),
    [](const auto& info) { return std::string(info.param.name); });

class Files : public ::testing::TestWithParam<Autopilot> {};

TEST_P(Files, AMissingFileIsRefusedWithItsCode) {
    Field f(GetParam());
    // Starting succeeds because the path is well formed; the refusal comes from the vehicle and is
    // seen in the DONE event, with the vehicle's own code in nak_error.
    ASSERT_EQ(f.download(21, "/no/such/file.json"), KESTRIX_OK) << f.core.lastError();
    const auto events = f.recorder.download(21, 10s);
    ASSERT_TRUE(events.has_value());
    EXPECT_EQ(events->back().head.status, KESTRIX_ERR_UNSUPPORTED);
    EXPECT_EQ(events->back().head.nak_error, 10);
    EXPECT_EQ(events->back().head.data_size, 0u);
}

TEST_P(Files, ACancelledDownloadEndsCancelled) {
    Field f(GetParam());
    // Slows the vehicle to one packet every 5 ms so that the transfer is still under way when the
    // cancel is sent.
    f.onVehicle([](Vehicle& v) { v.set_ftp_behaviour(FtpBehaviour{.packets_per_second = 200}); });
    ASSERT_EQ(f.download(31, kestrix::sim::kFtpTestFilePath.data()), KESTRIX_OK) << f.core.lastError();
    // Waiting for received bytes makes the cancel hit a running transfer rather than one that is
    // still opening.
    ASSERT_TRUE(f.recorder.progressed(31, 10s));
    ASSERT_EQ(kestrix_ftp_cancel(f.core.handle(), 31), KESTRIX_OK) << f.core.lastError();
    const auto events = f.recorder.download(31, 5s);
    ASSERT_TRUE(events.has_value());
    EXPECT_EQ(events->back().head.status, KESTRIX_ERR_CANCELED);
    EXPECT_EQ(events->back().head.data_size, 0u);
    // Once ended, the id is no longer known, so a repeated cancel is an argument error.
    EXPECT_EQ(kestrix_ftp_cancel(f.core.handle(), 31), KESTRIX_ERR_INVALID_ARGUMENT);
    // A new download may start at once.
    ASSERT_EQ(f.download(32, kestrix::sim::kGeneralMetadataPath.data()), KESTRIX_OK) << f.core.lastError();
    const auto next = f.recorder.download(32, 10s);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->back().head.status, KESTRIX_OK);
}

TEST_P(Files, ASilentVehicleTimesOut) {
    Field f(GetParam());
    f.onVehicle([](Vehicle& v) { v.set_ftp_behaviour(FtpBehaviour{.silent = true}); });
    ASSERT_EQ(f.download(41, "/x"), KESTRIX_OK) << f.core.lastError();
    // The 10 s limit must stay above the time the core takes to give up, or the wait would return
    // nothing instead of the timeout status.
    const auto events = f.recorder.download(41, 10s);
    ASSERT_TRUE(events.has_value());
    EXPECT_EQ(events->back().head.status, KESTRIX_ERR_TIMEOUT);
}

INSTANTIATE_TEST_SUITE_P(Vehicles, Files, ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return info.param == Autopilot::px4 ? "Px4" : "ArduPilot"; });

TEST(ComponentMetadata, APx4VehicleNamesItsGeneralMetadataFileAndItsCrc) {
    // The first pass sets the behaviour to {true, true}, the second to {false, true}. Both must
    // give the same answer, and each pass builds its own Field so that no earlier answer is found.
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "COMPONENT_INFORMATION" : "COMPONENT_METADATA");
        Field f(Autopilot::px4);
        const std::string general = R"({"version":1,"metadataTypes":[]})";
        const std::vector<std::uint8_t> file(general.begin(), general.end());
        f.onVehicle([&](Vehicle& v) {
            v.set_component_metadata_behaviour(ComponentMetadataBehaviour{!older, true});
            v.add_ftp_file(std::string(kestrix::sim::kGeneralMetadataPath), file);
        });
        const KestrixVehicleId id = f.vehicle();
        ASSERT_EQ(kestrix_component_metadata_request(f.core.handle(), &id), KESTRIX_OK) << f.core.lastError();
        const auto answer = f.recorder.metadata(6s);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->status, KESTRIX_OK);
        EXPECT_STREQ(answer->uri, kestrix::sim::kGeneralMetadataUri.data());
        // The expected value is computed over the very bytes stored on the vehicle, so the text
        // above can change without touching this line.
        EXPECT_EQ(answer->crc, kestrix::sim::px4_crc32(file));
        EXPECT_EQ(answer->vehicle.system, 1);
    }
}

TEST(ComponentMetadata, AnArduPilotVehicleRefusesBothMessages) {
    Field f(Autopilot::ardupilot);
    const KestrixVehicleId id = f.vehicle();
    // The request itself is accepted; the refusal arrives as an answer with an empty uri.
    ASSERT_EQ(kestrix_component_metadata_request(f.core.handle(), &id), KESTRIX_OK) << f.core.lastError();
    const auto answer = f.recorder.metadata(6s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, KESTRIX_ERR_UNSUPPORTED);
    EXPECT_STREQ(answer->uri, "");
}

TEST(FtpRequests, AreRefusedForAnUnknownVehicleOrABadPath) {
    Field f(Autopilot::px4);
    // The link is real but no vehicle has system id 9 on it, so the lookup fails on the vehicle
    // and not on the link.
    const KestrixVehicleId unknown{f.link, 9, 0, 0};
    EXPECT_EQ(kestrix_ftp_download(f.core.handle(), &unknown, 1, "/x"), KESTRIX_ERR_NOT_CONNECTED);
    EXPECT_EQ(kestrix_component_metadata_request(f.core.handle(), &unknown), KESTRIX_ERR_NOT_CONNECTED);
    // An empty path, a path with a tab character and a request id of 0 are each refused by the
    // return value, although the vehicle is connected.
    EXPECT_EQ(f.download(1, ""), KESTRIX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(f.download(1, "/tab\there"), KESTRIX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(f.download(0, "/x"), KESTRIX_ERR_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace vantrel::test
