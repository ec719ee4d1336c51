// Vehicle files and component metadata over the real core: downloads from simulated PX4 and
// ArduPilot vehicles through the vehicle file data source, with progress, the file inline at
// the end and the operator's texts of failures.
#include <gtest/gtest.h>

#include <memory>

#include "event_wait.h"
#include "loopback_rig.h"
#include "native/vehicle_file_ffi_data_source.h"
#include "simvehicle/ftp_behaviour.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Runs each test once per autopilot. The listeners only collect events into vectors, and the tests
// wait on those vectors and pick out what belongs to their own request.
class FileTransferEndToEnd : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    FileTransferEndToEnd() {
        // The listeners are in place before the vehicle starts, so the vectors hold what arrives
        // from the beginning.
        subscriptions.push_back(
            files->transfers().listen([this](const FileTransferModel& t) { transfers.push_back(t); }));
        subscriptions.push_back(files->componentMetadata().listen(
            [this](const ComponentMetadataModel& m) { metadata.push_back(m); }));
        link = rig.connectAndStartVehicle();
        // Telemetry proves that the vehicle has been heard, so a test does not ask for a file
        // before there is someone to answer.
        EXPECT_TRUE(waitUntil([this] { return !rig.telemetry.empty(); }, 10s));
    }

    // The events of one download up to its end (none when it did not end in time).
    std::vector<FileTransferModel> download(std::uint64_t requestId, std::chrono::milliseconds limit = 30s) {
        // Searches everything collected so far, so a download that ended before this call is found
        // as well.
        const auto ended = [&] {
            return std::ranges::any_of(transfers,
                                       [&](const auto& t) { return t.requestId == requestId && t.done; });
        };
        std::vector<FileTransferModel> out;
        if (!waitUntil(ended, limit)) {
            return out;
        }
        // Keeps the order of arrival, which lets the tests take back() as the event that ended the
        // download.
        std::ranges::copy_if(transfers, std::back_inserter(out),
                             [&](const auto& t) { return t.requestId == requestId; });
        return out;
    }

    LoopbackRig rig{GetParam()};
    std::shared_ptr<VehicleFileFfiDataSource> files =
        std::make_shared<VehicleFileFfiDataSource>(rig.session());
    std::vector<FileTransferModel> transfers;
    std::vector<ComponentMetadataModel> metadata;
    // Members are destroyed in reverse order, so the subscriptions go before the vectors their
    // callbacks write to.
    std::vector<Subscription> subscriptions;
    int link = 0;
};

TEST_P(FileTransferEndToEnd, AMebibyteArrivesWithProgressAndWholeInTheLastEvent) {
    const auto id = files->startDownload(link, QString::fromLatin1(sim::kFtpTestFilePath), 1);
    // 1 << 42 is 4398046511104, far beyond 32 bits, so an id has to be carried in a 64-bit type
    // all the way.
    EXPECT_GT(id, std::uint64_t{1} << 42);
    const auto events = download(id);
    ASSERT_FALSE(events.empty());
    const FileTransferModel& end = events.back();
    EXPECT_FALSE(end.error);
    ASSERT_TRUE(end.data);
    const auto expected = sim::ftp_pattern(sim::kFtpTestFileSize);
    // The sizes must agree before the comparison below, which reads expected.size() bytes from
    // both buffers.
    ASSERT_EQ(end.data->size(), qsizetype(expected.size()));
    EXPECT_EQ(std::memcmp(end.data->constData(), expected.data(), expected.size()), 0);
    // Three events mean at least two before the end, so the loop below compares at least one pair
    // of progress values.
    ASSERT_GE(events.size(), 3u);
    std::uint32_t previous = 0;
    // Leaves out the last event, which alone may be done and carry data. Equal values of received
    // are accepted, falling ones are not.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_FALSE(events[i].done);
        EXPECT_FALSE(events[i].data);
        EXPECT_EQ(events[i].total, sim::kFtpTestFileSize);
        EXPECT_GE(events[i].received, previous);
        previous = events[i].received;
    }
}

TEST_P(FileTransferEndToEnd, AMissingFileIsNamedAsSuch) {
    const auto id = files->startDownload(link, QStringLiteral("/etc/extras/no_such_file.json"), 1);
    const auto events = download(id, 10s);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().error, QStringLiteral("飛控沒有這個檔案"));
    EXPECT_FALSE(events.back().data);
}

TEST_P(FileTransferEndToEnd, ACancelledDownloadSaysSo) {
    // Slowed before the start so that the transfer is still running when the cancellation comes;
    // at full speed it might already have ended.
    rig.withVehicle(
        [](sim::Vehicle& v) { v.set_ftp_behaviour(sim::FtpBehaviour{.packets_per_second = 200}); });
    const auto id = files->startDownload(link, QString::fromLatin1(sim::kFtpTestFilePath), 1);
    // Waits for the first bytes, so the cancellation meets a transfer under way and not one that
    // has yet to begin.
    ASSERT_TRUE(waitUntil(
        [&] { return std::ranges::any_of(transfers, [&](const auto& t) { return t.received > 0; }); }, 10s));
    files->cancelDownload(id);
    // A cancelled download still gets a closing event with done set; without it download() would
    // return nothing.
    const auto events = download(id, 5s);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().error, QStringLiteral("已取消"));
    EXPECT_FALSE(events.back().data);
}

TEST_P(FileTransferEndToEnd, ComponentMetadataNamesAFileTheVehicleServes) {
    files->requestComponentMetadata(link, 1);
    ASSERT_TRUE(waitUntil([&] { return !metadata.empty(); }, 6s));
    const ComponentMetadataModel& answer = metadata.front();
    EXPECT_EQ(answer.linkId, link);
    EXPECT_EQ(answer.systemId, 1);
    // An answer is expected from both autopilots, but here it is a refusal without a file to
    // fetch, so the rest of the test applies to PX4 alone.
    if (GetParam() == sim::Autopilot::ardupilot) {
        EXPECT_FALSE(answer.ok);  // ArduPilot offers neither message
        return;
    }
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.uri, QString::fromLatin1(sim::kGeneralMetadataUri));
    const auto path = ComponentMetadata::ftpPathOf(answer.uri);
    // A URI may have no FTP path, so the result is checked before it is used for the download.
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, QString::fromLatin1(sim::kGeneralMetadataPath));
    const auto events = download(files->startDownload(link, *path, 1), 10s);
    ASSERT_FALSE(events.empty());
    ASSERT_TRUE(events.back().data);
    const QByteArray& file = *events.back().data;
    // PX4 reports the CRC of the general file's JSON, not of the compressed file it serves.
    EXPECT_EQ(answer.crc, sim::px4_general_metadata_crc(std::vector<std::uint8_t>(file.begin(), file.end())));
    // Shows that the two checksums really differ, so the check above cannot pass by taking the CRC
    // of the served bytes.
    EXPECT_NE(answer.crc, sim::px4_crc32(std::vector<std::uint8_t>(file.begin(), file.end())));
}

INSTANTIATE_TEST_SUITE_P(Autopilots, FileTransferEndToEnd,
                         ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const auto& info) {
                             // The names become part of the test names, where GoogleTest takes
                             // only letters, digits and underscores.
                             return info.param == sim::Autopilot::px4 ? "Px4" : "ArduPilot";
                         });

}  // namespace
}  // namespace kestrix::e2e
