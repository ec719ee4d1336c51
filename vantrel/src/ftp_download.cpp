/*
 * Downloads files from vehicles over MAVLink FTP without blocking, at most one per vehicle at a
 * time. start sends the open request; after that onFrame passes each matching reply to onReply,
 * which stores the bytes and lets next ask for what is still missing, by burst or by single reads,
 * until the file is whole. poll has to be called regularly, because lost requests, bursts that go
 * quiet and unanswered session closings are handled only there. Sequence numbers and round-trip
 * timing are kept per vehicle. Progress and results go back to the caller as lists of reports.
 */
#include "ftp_download.h"

#include <algorithm>
#include <new>

#include "core_error.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

// Whether `reply` could be the answer to `request`: replies carry the next sequence number, and
// a burst's packets the numbers after it.
bool followsSeq(std::uint16_t request, std::uint16_t reply, bool burst) {
    // The 16-bit difference survives wrap-around: request 65535 and reply 0 give 1. In a burst, a
    // difference of 0x8000 or more means an older packet: request 10 and reply 9 give 65535, which
    // is refused.
    const auto ahead = static_cast<std::uint16_t>(reply - request);
    return burst ? ahead >= 1 && ahead < 0x8000 : ahead == 1;
}

// Reads the first four bytes, lowest first, so 0x10 0x27 0 0 gives 10000. The caller must make
// sure that four bytes are there.
std::uint32_t readLe32(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    return value;
}

// Counts the first sending too, so a closing goes out at most three times before it is dropped.
constexpr int kClosingAttempts = 3;

}  // namespace

FtpDownloads::FtpDownloads(MessageSink& sink, RoundTrips& roundTrips, Settings settings)
    : _sink(sink), _roundTrips(roundTrips), _settings(settings) {}

bool FtpDownloads::running(VehicleKey vehicle) const {
    return std::ranges::any_of(_downloads,
                               [&](const auto& entry) { return entry.second.target.key() == vehicle; });
}

void FtpDownloads::start(const CommandTarget& target, std::uint64_t requestId, const std::string& path,
                         TimePoint now) {
    // One download per vehicle is what lets onFrame find the download from the sender alone, as
    // replies carry no request id.
    if (running(target.key())) {
        fail(KESTRIX_ERR_BUSY, describeVehicle(target.key()) + " is already sending a file");
    }
    if (_downloads.contains(requestId)) {
        fail(KESTRIX_ERR_INVALID_ARGUMENT,
             "an FTP download with request id " + std::to_string(requestId) + " is already running");
    }
    Download d;
    d.target = target;
    d.requestId = requestId;
    // Must be set before send, which reads the timeout to work out the deadline.
    d.timeout = &_roundTrips.of(target.key());
    ftp::Payload open;
    open.seq = nextSeq(target.key());
    open.opcode = ftp::Opcode::OPENFILERO;
    // The limit keeps the copy below inside the payload's data array.
    open.size = static_cast<std::uint8_t>(std::min(path.size(), ftp::kMaxData));
    std::copy_n(path.begin(), open.size, open.data.begin());
    send(d, open, now);
    _downloads.emplace(requestId, std::move(d));
}

std::vector<FtpReport> FtpDownloads::cancel(std::uint64_t requestId, TimePoint now) {
    const auto it = _downloads.find(requestId);
    if (it == _downloads.end()) {
        fail(KESTRIX_ERR_INVALID_ARGUMENT, "no FTP download with request id " + std::to_string(requestId));
    }
    std::vector<FtpReport> out;
    // The session is closed and the report made while the entry still exists; erasing it first
    // would leave both with a dangling reference.
    terminate(it->second, now);
    out.push_back(end(it->second, KESTRIX_ERR_CANCELED));
    _downloads.erase(it);
    return out;
}

std::uint16_t FtpDownloads::nextSeq(VehicleKey vehicle) { return ++_seq[vehicle]; }

void FtpDownloads::transmit(const CommandTarget& target, const ftp::Payload& payload) {
    mav::FileTransferProtocol m;
    m.target_system = target.system;
    m.target_component = target.component;
    m.payload = payload.encode();
    _sink.sendMessage(Route{target.link, target.system}, m);
}

void FtpDownloads::send(Download& d, const ftp::Payload& request, TimePoint now) {
    d.request = request;
    d.attempts = 1;
    d.sentAt = now;
    d.deadline = now + d.timeout->current();
    transmit(d.target, request);
}

// Repeats the same request with the same sequence number, so a late answer to the first sending
// still counts. The timeout is told first, because send takes the new deadline from it. The
// attempt count is saved because send sets it back to 1.
void FtpDownloads::sendAgain(Download& d, TimePoint now) {
    const int attempts = d.attempts + 1;
    d.timeout->timedOut();
    send(d, d.request, now);
    d.attempts = attempts;
}

// Closes the vehicle's session if one is open; a second call does nothing. Given a time, it also
// queues the closing so that poll repeats it until it is answered. Without one, it is sent once
// and forgotten.
void FtpDownloads::terminate(Download& d, std::optional<TimePoint> now) {
    if (!d.sessionOpen) {
        return;
    }
    d.sessionOpen = false;
    ftp::Payload bye;
    bye.seq = nextSeq(d.target.key());
    bye.session = d.session;
    bye.opcode = ftp::Opcode::TERMINATESESSION;
    transmit(d.target, bye);
    if (now) {
        _closing.push_back(Closing{d.target, bye, *now + d.timeout->current(), 1});
    }
}

void FtpDownloads::store(Download& d, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    if (offset >= d.total) {
        return;
    }
    // Bytes past the end of the file are cut off: 200 bytes at offset 900 of a 1000-byte file
    // store 100.
    const std::size_t count = std::min<std::size_t>(bytes.size(), d.total - offset);
    for (std::size_t i = 0; i < count; ++i) {
        // Counting a byte only on first arrival keeps done equal to the number of marks in
        // received, even when packets come twice or overlap.
        if (!d.received[offset + i]) {
            d.received[offset + i] = true;
            d.data[offset + i] = bytes[i];
            ++d.done;
        }
    }
}

// Asks for the first missing stretch, or returns true when there is none. If bytes 200 to 299 of
// 1000 are missing, firstMissing is 200 and done is 900, so a single read of those 100 bytes is
// sent, as far as one read can hold them.
bool FtpDownloads::next(Download& d, TimePoint now) {
    while (d.firstMissing < d.total && d.received[d.firstMissing]) {
        ++d.firstMissing;
    }
    if (d.firstMissing >= d.total) {
        return true;
    }
    // Every byte below firstMissing has come, so the rest of the file is missing exactly when
    // nothing else has. The hole is looked at no further than one read: scanning it to its end
    // on every answer made a plain read of a large file quadratic.
    const bool restMissing = d.done == d.firstMissing;
    // Written as the smaller of two lengths added to the start, so the end cannot pass the file's
    // size.
    const std::uint32_t readEnd =
        d.firstMissing + std::min<std::uint32_t>(ftp::kMaxData, d.total - d.firstMissing);
    std::uint32_t gapEnd = d.firstMissing;
    while (gapEnd < readEnd && !d.received[gapEnd]) {
        ++gapEnd;
    }
    ftp::Payload request;
    request.seq = nextSeq(d.target.key());
    request.session = d.session;
    request.offset = d.firstMissing;
    if (restMissing && !d.plainReads) {
        // The rest of the file is missing: one burst brings it faster than reads.
        request.opcode = ftp::Opcode::BURSTREADFILE;
        request.size = static_cast<std::uint8_t>(ftp::kMaxData);
        d.phase = Phase::bursting;
        d.burstHeard = false;
    } else {
        request.opcode = ftp::Opcode::READFILE;
        request.size = static_cast<std::uint8_t>(gapEnd - d.firstMissing);
        d.phase = Phase::reading;
    }
    send(d, request, now);
    return false;
}

void FtpDownloads::shorten(Download& d, std::uint32_t offset) {
    if (offset >= d.total) {
        return;
    }
    d.total = offset;
    d.data.resize(d.total);
    d.received.resize(d.total);
    // Counted again because bytes beyond the new end may already have been stored and must no
    // longer count.
    d.done = static_cast<std::uint32_t>(std::count(d.received.begin(), d.received.end(), true));
}

bool FtpDownloads::answers(const Download& d, const ftp::Payload& reply) const {
    if ((reply.opcode != ftp::Opcode::ACK && reply.opcode != ftp::Opcode::NAK) ||
        reply.reqOpcode != d.request.opcode) {
        return false;
    }
    const bool burst = d.request.opcode == ftp::Opcode::BURSTREADFILE;
    if (!followsSeq(d.request.seq, reply.seq, burst)) {
        return false;
    }
    // While opening, the session number is not known yet; the reply is what brings it.
    return d.phase == Phase::opening || reply.session == d.session;
}

void FtpDownloads::progress(Download& d, std::vector<FtpReport>& out) {
    // An empty file counts as 100 percent, which avoids dividing by zero. The 64-bit product is
    // needed because done * 100 passes 32 bits from about 43 million bytes.
    const int percent = d.total == 0 ? 100 : static_cast<int>(std::uint64_t{d.done} * 100 / d.total);
    if (percent <= d.reportedPercent) {
        return;
    }
    d.reportedPercent = percent;
    out.push_back(event(d, KESTRIX_FTP_PROGRESS));
}

FtpReport FtpDownloads::event(const Download& d, std::int32_t kind) {
    FtpReport report;
    report.head.request_id = d.requestId;
    report.head.vehicle = d.target.id();
    report.head.kind = kind;
    report.head.bytes_done = d.done;
    report.head.bytes_total = d.total;
    return report;
}

FtpReport FtpDownloads::end(Download& d, std::int32_t status, std::uint8_t nak, std::uint8_t nakDetail) {
    FtpReport report = event(d, KESTRIX_FTP_DONE);
    report.head.status = status;
    report.head.nak_error = nak;
    report.head.nak_detail = nakDetail;
    return report;
}

FtpReport FtpDownloads::finish(Download& d, TimePoint now) {
    // Ends the session before the report is built. The data is moved out of d, which the caller
    // must then erase.
    terminate(d, now);
    FtpReport report = end(d, KESTRIX_OK);
    report.head.data_size = d.total;
    report.data = std::move(d.data);
    return report;
}

// Takes one reply that answers has accepted. True means that the final report is in out and the
// caller must erase the download; this method does not do it, since d lives in that map.
bool FtpDownloads::onReply(Download& d, const ftp::Payload& reply, TimePoint now,
                           std::vector<FtpReport>& out) {
    const bool nak = reply.opcode == ftp::Opcode::NAK;
    const std::uint8_t error = nak && reply.size >= 1 ? reply.data[0] : std::uint8_t{ftp::Error::FAIL};
    const std::uint8_t errnoByte = nak && reply.size >= 2 ? reply.data[1] : std::uint8_t{0};
    // Only a reply to a request sent once gives a true round trip: after a repeat, nobody knows
    // which sending it answers. Later packets of a burst are left out as well, since they measure
    // the vehicle's pacing.
    const bool firstAnswer = d.attempts == 1 && !(d.phase == Phase::bursting && d.burstHeard);
    if (firstAnswer) {
        d.timeout->measured(now - d.sentAt);
    }
    switch (d.phase) {
        case Phase::opening: {
            if (nak) {
                out.push_back(end(d, KESTRIX_ERR_UNSUPPORTED, error, errnoByte));
                return true;
            }
            if (reply.size < 4) {
                return false;  // no size: wait for a sound answer
            }
            d.session = reply.session;
            d.sessionOpen = true;
            d.total = readLe32(reply.bytes());
            // Checked before any memory is taken, since the size comes from the vehicle. The
            // session is already open by now, so it has to be closed on this way out.
            if (d.total > KESTRIX_FTP_MAX_FILE_SIZE) {
                terminate(d, now);
                out.push_back(end(d, KESTRIX_ERR_BUFFER_TOO_SMALL));
                return true;
            }
            try {
                d.data.resize(d.total);
                d.received.assign(d.total, false);
            } catch (const std::bad_alloc&) {
                terminate(d, now);
                d.data = {};
                d.received = {};
                out.push_back(end(d, KESTRIX_ERR_NO_MEMORY));
                return true;
            }
            progress(d, out);
            break;
        }
        case Phase::bursting:
            if (nak) {
                // The vehicle does not know bursts. The flag stays set for the rest of this
                // download, and next then asks for the same place with plain reads.
                if (error == ftp::Error::UNKNOWNCOMMAND) {
                    d.plainReads = true;
                } else if (error == ftp::Error::EOF_) {
                    // With no packet before it, the end of file means that the file stops at the
                    // burst's start. After packets it just ends the burst, and next fetches any
                    // holes.
                    if (!d.burstHeard) {
                        shorten(d, d.request.offset);
                    }
                } else {
                    terminate(d, now);
                    out.push_back(end(d, KESTRIX_ERR_UNSUPPORTED, error, errnoByte));
                    return true;
                }
                break;
            }
            if (d.burstHeard) {
                d.longestGap = std::max(d.longestGap, now - d.lastPacket);
            }
            d.burstHeard = true;
            d.lastPacket = now;
            store(d, reply.offset, reply.bytes());
            progress(d, out);
            // For pauses of 40 and 70 ms and a timeout of 150 ms, the new deadline is 210 ms away.
            if (reply.burstComplete == 0 && d.done < d.total) {
                // The vehicle paces its bursts: a few of its longest pauses, and at least a
                // round trip, before the rest counts as lost.
                d.deadline = now + std::max(d.timeout->current(), d.longestGap * 3);
                return false;
            }
            break;
        case Phase::reading:
            if (nak) {
                if (error != ftp::Error::EOF_) {
                    terminate(d, now);
                    out.push_back(end(d, KESTRIX_ERR_UNSUPPORTED, error, errnoByte));
                    return true;
                }
                shorten(d, d.request.offset);
            } else if (reply.size == 0) {
                shorten(d, d.request.offset);
            } else {
                // The sequence number has already tied the reply to this one read, so its bytes
                // belong at the requested offset. Burst packets share one request and need their
                // own offsets.
                store(d, d.request.offset, reply.bytes());
                progress(d, out);
            }
            break;
    }
    if (next(d, now)) {
        // Shortening a file can complete it without new bytes: 600 of 1000 is 60 percent, but 600
        // of 600 is 100, and that is reported before the end.
        progress(d, out);
        out.push_back(finish(d, now));
        return true;
    }
    return false;
}

std::vector<FtpReport> FtpDownloads::onFrame(const CommandTarget& from,
                                             const mav::FileTransferProtocol& message, TimePoint now) {
    std::vector<FtpReport> out;
    const ftp::Payload reply = ftp::Payload::decode(message.payload);
    // Handled before the downloads are searched, because by the time this answer arrives the
    // download itself is usually gone.
    if (reply.reqOpcode == ftp::Opcode::TERMINATESESSION) {
        std::erase_if(_closing, [&](const Closing& c) {
            return c.target.key() == from.key() && followsSeq(c.request.seq, reply.seq, false);
        });
        return out;
    }
    const auto it = std::ranges::find_if(_downloads, [&](const auto& entry) {
        return entry.second.target.key() == from.key() && entry.second.target.component == from.component;
    });
    if (it == _downloads.end()) {
        return out;
    }
    if (!answers(it->second, reply)) {
        return out;
    }
    if (onReply(it->second, reply, now, out)) {
        _downloads.erase(it);
    }
    return out;
}

std::vector<FtpReport> FtpDownloads::poll(TimePoint now) {
    std::vector<FtpReport> out;
    std::erase_if(_closing, [&](Closing& c) {
        if (now < c.deadline) {
            return false;
        }
        // The closing was already sent once by terminate, so two repeats follow, and the entry
        // goes at the deadline after the third sending.
        if (c.attempts >= kClosingAttempts) {
            return true;
        }
        ++c.attempts;
        transmit(c.target, c.request);
        c.deadline = now + _roundTrips.of(c.target.key()).current();
        return false;
    });
    for (auto it = _downloads.begin(); it != _downloads.end();) {
        Download& d = it->second;
        bool ended = false;
        if (now >= d.deadline) {
            // Packets did arrive, so repeating the whole burst would be wasteful. next makes a new
            // request for what is missing, with a fresh attempt count.
            if (d.phase == Phase::bursting && d.burstHeard) {
                // The burst went quiet before its last packet: read what it left out.
                if (next(d, now)) {
                    progress(d, out);
                    out.push_back(finish(d, now));
                    ended = true;
                }
            } else if (d.attempts >= _settings.attempts) {
                terminate(d, now);
                out.push_back(end(d, KESTRIX_ERR_TIMEOUT));
                ended = true;
            } else {
                sendAgain(d, now);
            }
        }
        // erase returns the following entry, so the loop goes on correctly after removing one.
        it = ended ? _downloads.erase(it) : std::next(it);
    }
    return out;
}

// Sends nothing to the vehicle, not even for open sessions, and drops its waiting closings and
// sequence counter with it.
std::vector<FtpReport> FtpDownloads::endVehicle(VehicleKey vehicle, std::int32_t status) {
    std::vector<FtpReport> out;
    for (auto it = _downloads.begin(); it != _downloads.end();) {
        if (it->second.target.key() == vehicle) {
            out.push_back(end(it->second, status));
            it = _downloads.erase(it);
        } else {
            ++it;
        }
    }
    _seq.erase(vehicle);
    std::erase_if(_closing, [&](const Closing& c) { return c.target.key() == vehicle; });
    return out;
}

std::vector<FtpReport> FtpDownloads::endAll(std::int32_t status) {
    std::vector<FtpReport> out;
    for (auto& [id, d] : _downloads) {
        // No time is passed, so each open session gets one closing message and nothing is queued
        // for poll.
        terminate(d, std::nullopt);
        out.push_back(end(d, status));
    }
    _downloads.clear();
    return out;
}

}  // namespace vantrel
