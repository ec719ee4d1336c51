/*
 * Hands calls and frames to two engines, one for file downloads and one for component metadata,
 * and passes what they return to the event sink. The engines give their outcomes back as lists, so
 * an event goes out only after the engine's call has returned. Starting a download or a metadata
 * request emits no event by itself; outcomes come from later frames, polls, cancels or endings.
 */
#include "ftp_service.h"

#include "mavlink/messages.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

FtpService::FtpService(MessageSink& sink, EventSink& events, RoundTrips& roundTrips, RequestMessageSlots& slots,
                       std::uint8_t ourSystem, std::uint8_t ourComponent)
    : _events(events),
      _downloads(sink, roundTrips, FtpDownloads::Settings{}),
      _metadata(sink, slots, ourSystem, ourComponent, ComponentMetadataRequests::Settings{}) {}

void FtpService::startDownload(const CommandTarget& target, std::uint64_t requestId, const std::string& path,
                               TimePoint now) {
    _downloads.start(target, requestId, path, now);
}

void FtpService::cancelDownload(std::uint64_t requestId, TimePoint now) {
    // The cancelled download's end event reaches the sink before this returns; an unknown id
    // throws first and reports nothing.
    report(_downloads.cancel(requestId, now));
}

void FtpService::requestMetadata(const CommandTarget& target, TimePoint now) {
    _metadata.request(target, now);
}

bool FtpService::onFrame(const CommandTarget& from, const mav::Frame& frame, TimePoint now) {
    switch (frame.msgid) {
        case mav::FileTransferProtocol::kId:
            report(_downloads.onFrame(from, *frame.decode<mav::FileTransferProtocol>(), now));
            return true;
        case mav::ComponentMetadata::kId:
        case mav::ComponentInformation::kId:
            report(_metadata.onFrame(from, frame, now));
            return true;
        case mav::CommandAck::kId:
            // The result is false although the frame was used: true would tell the caller that no
            // other protocol needs it.
            report(_metadata.onFrame(from, frame, now));
            return false;  // acknowledgements are the commands' too
        default:
            return false;
    }
}

void FtpService::poll(TimePoint now) {
    report(_downloads.poll(now));
    report(_metadata.poll(now));
}

void FtpService::endVehicle(VehicleKey vehicle, std::int32_t status) {
    report(_downloads.endVehicle(vehicle, status));
    report(_metadata.endVehicle(vehicle, status));
}

void FtpService::endAll(std::int32_t status) {
    report(_downloads.endAll(status));
    report(_metadata.endAll(status));
}

// The list is owned here, so a file's bytes stay alive while the sink handles its event and are
// released on return.
void FtpService::report(std::vector<FtpReport> reports) {
    for (const FtpReport& r : reports) {
        _events.ftpEvent(r.head, r.data);
    }
}

void FtpService::report(const std::vector<KestrixComponentMetadata>& answers) {
    for (const auto& answer : answers) {
        _events.componentMetadata(answer);
    }
}

}  // namespace vantrel
