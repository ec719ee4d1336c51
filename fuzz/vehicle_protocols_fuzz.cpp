// The core's protocol engines against a vehicle that answers with whatever the fuzzer makes up:
// frames of the messages these protocols read, with arbitrary payloads, sequence numbers and
// senders, between jumps of a fake clock. Whatever the vehicle says, every transfer started
// must end: a mission upload and download, a parameter list and write, a file download, a
// component metadata request and a command.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <span>
#include <string>
#include <vector>

#include "command_sender.h"
#include "core_error.h"
#include "core_settings.h"
#include "event_sink.h"
#include "mavlink/mavlink.h"
#include "message_sink.h"
#include "vehicle_services.h"

namespace {

using namespace vantrel;
namespace mav = kestrix::mavlink;
using namespace std::chrono_literals;

// Takes every outgoing message and puts nothing on a link, so the engines hear no reply to what
// they send. All answers come from the fuzzer's bytes instead.
class CountingSink final : public MessageSink {
public:
    void send(const Route&, const Outgoing&) override { ++sent; }
    std::size_t sent = 0;
};

// Counts the ends of transfers; everything else is dropped.
class Ends final : public EventSink {
public:
    void linkStatus(const KestrixLinkStatus&) override {}
    void telemetry(const KestrixVehicleState&) override {}
    void rcChannels(const KestrixRcChannels&) override {}
    void flightMode(const KestrixFlightModeInfo&) override {}
    void commandAck(const KestrixCommandAck&) override {}
    // The result code is ignored: a download that fails or times out has ended just as one that
    // succeeds.
    void missionDownload(std::uint64_t, const KestrixVehicleId&, std::int32_t,
                         std::span<const KestrixMissionItem>) override {
        ++missionDownloads;
    }
    void paramValue(const KestrixParamValue&) override {}
    void paramList(const KestrixParamListResult&) override { ++paramLists; }
    void paramWrite(const KestrixParamWriteResult&) override { ++paramWrites; }
    void vehicleInfo(const KestrixVehicleInfo&) override {}
    void statusText(const KestrixStatusText&) override {}
    void calibration(const KestrixCalibrationEvent&) override {}
    void sysHealth(const KestrixSysHealth&) override {}
    void event(const KestrixEvent&) override {}
    // Only the closing event counts. A transfer that keeps reporting other kinds of event but
    // never finishes leaves ftpEnds at 0 and is caught at the end of the run.
    void ftpEvent(const KestrixFtpEvent& head, std::span<const std::uint8_t>) override {
        if (head.kind == KESTRIX_FTP_DONE) {
            ++ftpEnds;
        }
    }
    void componentMetadata(const KestrixComponentMetadata&) override { ++metadata; }
    void controlState(const KestrixControlState&) override {}

    // The final checks ask only whether each counter left 0, so a transfer that reports its end
    // twice still passes.
    int missionDownloads = 0;
    int paramLists = 0;
    int paramWrites = 0;
    int ftpEnds = 0;
    int metadata = 0;
};

// The fuzzer's bytes, read from the front; zeros once used up.
class Input {
public:
    explicit Input(std::span<const std::uint8_t> data) : _data(data) {}
    bool empty() const { return _at >= _data.size(); }
    // Reading past the end gives 0 and does not move _at, so callers can read a whole record
    // without checking what is left. Input cut off in the middle of a record simply ends in zeros.
    std::uint8_t byte() { return _at < _data.size() ? _data[_at++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }

private:
    std::span<const std::uint8_t> _data;
    std::size_t _at = 0;
};

// What a vehicle answers these protocols with.
constexpr std::array kAnswers = {
    mav::MissionRequest::kId,   mav::MissionRequestInt::kId, mav::MissionAck::kId,
    mav::MissionCount::kId,     mav::MissionItemInt::kId,    mav::MissionItem::kId,
    mav::ParamValue::kId,       mav::CommandAck::kId,        mav::FileTransferProtocol::kId,
    mav::AutopilotVersion::kId, mav::ComponentMetadata::kId, mav::ComponentInformation::kId,
    mav::StatusText::kId,       mav::Heartbeat::kId,
};

// Both vehicles sit on link 0 as component 1, so the system id is what tells them apart.
Vehicle vehicleOf(std::uint8_t system, bool ardupilot) {
    Vehicle vehicle;
    vehicle.key = VehicleKey{0, system};
    vehicle.component = 1;
    vehicle.mavType = mav::MavType::QUADROTOR;
    vehicle.mavAutopilot = ardupilot ? mav::MavAutopilot::ARDUPILOTMEGA : mav::MavAutopilot::PX4;
    return vehicle;
}

CommandTarget targetOf(const Vehicle& vehicle) {
    return CommandTarget{vehicle.key.link, vehicle.key.system, vehicle.component};
}

// The abort makes the fuzzer keep the input as a crash; the printed line tells which transfer
// hung.
[[noreturn]] void unfinished(const char* what) {
    std::fprintf(stderr, "a %s never ended\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(std::span<const std::uint8_t>(data, size));
    // The sinks are declared before the engines that report to them, so they are destroyed after
    // them.
    CountingSink sink;
    Ends ends;
    const CoreSettings settings;
    VehicleServices services(sink, ends, settings, [](const std::string&) {});
    CommandSender commands(sink, settings.gcsSystemId, settings.gcsComponentId, CommandSender::Settings{});
    // All time in the run is this value, moved forward by hand and passed to each call. A run
    // therefore repeats exactly and never waits.
    TimePoint now = TimePoint(std::chrono::hours(1000));

    // Bits 0 and 1 pick each vehicle's autopilot: a setup byte of 2 gives a PX4 uploader and an
    // ArduPilot downloader.
    const std::uint8_t setup = in.byte();
    const Vehicle uploader = vehicleOf(1, (setup & 1) != 0);
    const Vehicle downloader = vehicleOf(2, (setup & 2) != 0);

    // Everything starts at once, on two vehicles (one mission transfer each).
    std::vector<KestrixMissionItem> items(1 + in.byte() % 6);
    // There are 1 to 6 items: a byte of 13 gives 1 + 13 % 6 = 2. Sequence numbers run from 0
    // without gaps, and an input byte moves each coordinate by at most 0.00255 degrees.
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].seq = static_cast<std::uint32_t>(i);
        items[i].command = 16;
        items[i].frame = 3;
        items[i].autocontinue = 1;
        items[i].x = 24.0 + in.byte() * 1e-5;
        items[i].y = 121.0 + in.byte() * 1e-5;
        items[i].z = 30.0f;
    }
    // The upload reports its end through this future, not through Ends, so it is kept until the
    // checks after the silence.
    std::future<UploadResult> upload = services.startMissionUpload(uploader, items, 1, now);
    services.startMissionDownload(downloader, 2, now);
    services.requestParamList(uploader, now);
    services.writeParam(downloader, "MPC_XY_P", 0.95, mav::MavParamType::REAL32, now);
    services.ftp().startDownload(targetOf(downloader), 3, "/fs/microsd/params.bin", now);
    services.ftp().requestMetadata(targetOf(uploader), now);
    CommandRequest arm;
    arm.requestId = 4;
    arm.commandType = KESTRIX_COMMAND_ARM;
    arm.steps = {CommandStep{}};
    arm.steps[0].command = mav::MavCmd::COMPONENT_ARM_DISARM;
    arm.steps[0].param[0] = 1;
    commands.start(targetOf(uploader), std::move(arm), now);
    int commandEnds = 0;
    // An acknowledgement that says "in progress" leaves the command open; any other result, a
    // refusal or time-out included, counts as its end.
    const auto countFinal = [&](const std::vector<KestrixCommandAck>& acks) {
        for (const KestrixCommandAck& ack : acks) {
            commandEnds += ack.result != KESTRIX_RESULT_IN_PROGRESS ? 1 : 0;
        }
    };

    // The vehicles' answers, between jumps of the clock.
    std::array<std::uint8_t, mav::kMaxPayloadSize> payload{};
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        // The low two bits choose between a clock jump and a frame; bits 4 and 5 choose the
        // sender. For example, 0x31 is a frame (49 % 4 = 1) from the uploader with a component id
        // taken from the input.
        if (op % 4 == 0) {
            // A jump is 0 to 2040 ms in steps of 8 ms. Both engines are polled at the same time
            // value, since neither drives the other.
            now += std::chrono::milliseconds(in.byte() * 8);
            services.poll(now);
            countFinal(commands.poll(now));
            continue;
        }
        const Vehicle& from = (op & 0x10) != 0 ? uploader : downloader;
        const std::uint32_t msgid = kAnswers[in.byte() % kAnswers.size()];
        // The result is used without a null test, so an id added to kAnswers must be one the
        // message table knows.
        const mav::MessageInfo* info = mav::find_message_info(msgid);
        // The remainder runs from 0 to max_length inclusive, so empty, shortened and full payloads
        // all occur and none is longer than its message allows.
        const std::size_t length = in.byte() % (info->max_length + 1u);
        for (std::size_t i = 0; i < length; ++i) {
            payload[i] = in.byte();
        }
        // The frame is built directly rather than parsed from bytes, so the fuzzer does not have
        // to find a valid checksum before it reaches the protocol code.
        mav::Frame frame;
        frame.msgid = msgid;
        frame.sysid = from.key.system;
        frame.compid = (op & 0x20) != 0 ? in.byte() : from.component;
        frame.seq = in.byte();
        frame.payload = {payload.data(), length};
        // The services see every frame first; only a command acknowledgement they did not take
        // goes to the command sender. The id is tested before the decoded message is dereferenced.
        if (!services.onFrame(from, frame, now) && msgid == mav::CommandAck::kId) {
            countFinal(commands.onAck(targetOf(from), *frame.decode<mav::CommandAck>(), now));
        }
    }

    // Then silence: every transfer must end on its own time-outs.
    for (int i = 0; i < 3000; ++i) {
        // 3000 steps of 100 ms make 300 s of fake silence. Small steps give each retry its own
        // poll, where one big jump could fire only the first. An engine whose retries together
        // last longer than this would be reported as hung.
        now += 100ms;
        services.poll(now);
        countFinal(commands.poll(now));
    }
    // A zero wait only looks at the state and does not block. The result is never fetched, so a
    // failed upload passes as long as it has ended.
    if (upload.wait_for(0s) != std::future_status::ready) unfinished("mission upload");
    if (ends.missionDownloads == 0) unfinished("mission download");
    if (ends.paramLists == 0) unfinished("parameter list download");
    if (ends.paramWrites == 0) unfinished("parameter write");
    if (ends.ftpEnds == 0) unfinished("file download");
    if (ends.metadata == 0) unfinished("component metadata request");
    if (commandEnds == 0) unfinished("command");
    return 0;
}
