// MAVLink FTP downloads and component-metadata requests, fed frames and time by the test.
#include <gtest/gtest.h>

#include <numeric>

#include "component_metadata_request.h"
#include "core_error.h"
#include "engine_support.h"
#include "ftp_download.h"

namespace vantrel::test {
namespace {

const CommandTarget kVehicle{0, 1, 1};
using Op = ftp::Opcode;
using Err = ftp::Error;

// Fills a file with a pattern that shifts by one every 256 bytes: byte 0 is 0 and byte 256 is 1. A
// piece stored at a wrong offset is thus likely to show when the result is compared.
std::vector<std::uint8_t> content(std::size_t size) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    return out;
}

// Plays the vehicle for `FtpDownloads`: the sink keeps the requests, the helpers build answers to
// the newest one, and the reports that come back collect in `reports`. Time moves only through
// `time`, and a retry happens only on `poll`.
struct FtpField {
    RecordingSink sink;
    // With these limits a request that has waited 200 ms is due again, which the tests below rely
    // on.
    RoundTrips roundTrips{RetryTimeout::Limits{100ms, 10ms, 100ms}};
    FtpDownloads ftp{sink, roundTrips, FtpDownloads::Settings{}};
    ManualTime time;
    std::vector<FtpReport> reports;

    std::vector<ftp::Payload> requests() const {
        std::vector<ftp::Payload> out;
        for (const auto& m : sink.all<mav::FileTransferProtocol>()) {
            out.push_back(ftp::Payload::decode(m.payload));
        }
        return out;
    }
    // The last request alone: a long transfer must not decode every request again per answer.
    ftp::Payload last() const {
        for (auto it = sink.sent.rbegin(); it != sink.sent.rend(); ++it) {
            if (const auto m = it->message.decode<mav::FileTransferProtocol>()) {
                return ftp::Payload::decode(m->payload);
            }
        }
        ADD_FAILURE() << "no FTP request sent";
        return {};
    }

    void start(std::uint64_t id = 7, const std::string& path = "/a/b.json") {
        ftp.start(kVehicle, id, path, time.now);
    }

    void reply(ftp::Payload p) {
        mav::FileTransferProtocol m;
        m.target_system = 255;
        m.payload = p.encode();
        for (auto& r : ftp.onFrame(kVehicle, m, time.now)) {
            reports.push_back(std::move(r));
        }
    }
    void poll() {
        for (auto& r : ftp.poll(time.now)) {
            reports.push_back(std::move(r));
        }
    }

    // Answers the last request.
    ftp::Payload answerTo(const ftp::Payload& request, std::uint8_t opcode = Op::ACK) const {
        ftp::Payload p;
        p.seq = static_cast<std::uint16_t>(request.seq + 1);
        // The vehicle hands out session 3 when it opens a file; later answers repeat the session
        // that the request named, so a request with a wrong session would show in the tests.
        p.session = request.opcode == Op::OPENFILERO ? 3 : request.session;
        p.opcode = opcode;
        p.reqOpcode = request.opcode;
        p.offset = request.offset;
        return p;
    }
    // Confirms the open request. The file size travels as four bytes, lowest first: 1000 is sent
    // as 232, 3, 0, 0.
    void ackOpen(std::uint32_t size) {
        auto p = answerTo(last());
        p.size = 4;
        for (int i = 0; i < 4; ++i) {
            p.data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        reply(p);
    }
    void nak(std::uint8_t error, std::uint8_t errnoByte = 0) {
        auto p = answerTo(last(), Op::NAK);
        // The second byte is only counted when there is an errno to report.
        p.size = errnoByte != 0 ? 2 : 1;
        p.data[0] = error;
        p.data[1] = errnoByte;
        reply(p);
    }
    // One data packet of the file: a burst packet (with its sequence number) or a read answer.
    void data(const std::vector<std::uint8_t>& file, std::uint32_t offset, std::uint16_t seqAhead = 1,
              bool complete = false) {
        const ftp::Payload request = last();
        auto p = answerTo(request);
        // A burst answers one request with many packets, numbered 1, 2, 3 and so on after it, so a
        // lost packet is simulated by leaving out its number.
        p.seq = static_cast<std::uint16_t>(request.seq + seqAhead);
        p.offset = offset;
        // A read gets at most what it asked for, a burst packet as much as fits. Near the end only
        // the rest is left: at offset 956 of 1000 bytes that is 44. `offset` must not exceed the
        // file size, or the subtraction wraps around.
        const std::size_t want = request.opcode == Op::READFILE ? request.size : ftp::kMaxData;
        const std::size_t count = std::min<std::size_t>(want, file.size() - offset);
        std::copy_n(file.begin() + offset, count, p.data.begin());
        p.size = static_cast<std::uint8_t>(count);
        p.burstComplete = complete ? 1 : 0;
        reply(p);
    }

    // Needs at least one report; call it only after something was reported.
    const FtpReport& end() const { return reports.back(); }
};

// Follows one whole download of 1000 bytes in pieces of 239, at offsets 0, 239, 478, 717 and 956,
// from opening the file through a lost packet to the confirmed end of the session.
TEST(FtpDownloads, BurstsReReadsAHoleBurstsTheTailAndClosesTheSession) {
    FtpField f;
    const auto file = content(1000);
    f.start(7, "@PARAM/param.pck?withdefaults=1");
    const auto open = f.last();
    EXPECT_EQ(open.opcode, Op::OPENFILERO);
    EXPECT_EQ(std::string(open.data.begin(), open.data.begin() + open.size),
              "@PARAM/param.pck?withdefaults=1");

    f.ackOpen(1000);
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0].head.kind, KESTRIX_FTP_PROGRESS);
    EXPECT_EQ(f.reports[0].head.bytes_total, 1000u);
    auto burst = f.last();
    EXPECT_EQ(burst.opcode, Op::BURSTREADFILE);
    EXPECT_EQ(burst.session, 3);
    EXPECT_EQ(burst.offset, 0u);

    // The burst's second packet is lost; the vehicle ends the burst after its third.
    f.data(file, 0, 1);
    // Number 3 at offset 478 leaves out number 2, so bytes 239 to 477 are missing. The burst is
    // over, so the hole is requested by a plain read of exactly 239 bytes.
    f.data(file, 478, 3, true);
    auto read = f.last();
    EXPECT_EQ(read.opcode, Op::READFILE);
    EXPECT_EQ(read.offset, 239u);
    EXPECT_EQ(read.size, 239);
    // With the hole filled, bytes 0 to 716 are there, and the untouched tail from 717 on is
    // fetched with a new burst.
    f.data(file, 239);
    burst = f.last();
    EXPECT_EQ(burst.opcode, Op::BURSTREADFILE);
    EXPECT_EQ(burst.offset, 717u);
    f.data(file, 717, 1);
    EXPECT_EQ(f.reports.back().head.kind, KESTRIX_FTP_PROGRESS);
    f.data(file, 956, 2, true);

    const auto& end = f.end();
    EXPECT_EQ(end.head.kind, KESTRIX_FTP_DONE);
    EXPECT_EQ(end.head.status, KESTRIX_OK);
    EXPECT_EQ(end.head.request_id, 7u);
    EXPECT_EQ(end.head.bytes_done, 1000u);
    EXPECT_EQ(end.head.data_size, 1000u);
    EXPECT_EQ(end.data, file);
    const auto bye = f.last();
    EXPECT_EQ(bye.opcode, Op::TERMINATESESSION);
    EXPECT_EQ(bye.session, 3);
    EXPECT_FALSE(f.ftp.running(kVehicle.key()));
    // The closing is asked again until the vehicle confirms it.
    const auto sent = f.requests().size();
    // The download itself has ended by now, but the unconfirmed closing request is still repeated,
    // with its old sequence number.
    f.time.advance(200ms);
    f.poll();
    ASSERT_EQ(f.requests().size(), sent + 1);
    EXPECT_EQ(f.last().seq, bye.seq);
    // After this confirmation nothing may be sent any more, however much time passes.
    f.reply(f.answerTo(bye));
    f.time.advance(1s);
    f.poll();
    EXPECT_EQ(f.requests().size(), sent + 1);
    // Progress must not go backwards, even though the hole was filled after later bytes had
    // arrived.
    std::uint32_t previous = 0;
    for (const auto& r : f.reports) {
        EXPECT_GE(r.head.bytes_done, previous);
        previous = r.head.bytes_done;
    }
}

TEST(FtpDownloads, ABurstThatGoesQuietIsFollowedByTheRest) {
    FtpField f;
    const auto file = content(600);
    f.start();
    f.ackOpen(600);
    f.data(file, 0, 1);
    f.data(file, 239, 2);  // the last packet, with the completion, never comes
    // 478 of 600 bytes have arrived and no packet marked the burst as complete, so only the
    // passing time shows that it stopped. The next burst starts at 478 and does not repeat what is
    // there.
    f.time.advance(200ms);
    f.poll();
    const auto burst = f.last();
    EXPECT_EQ(burst.opcode, Op::BURSTREADFILE);
    EXPECT_EQ(burst.offset, 478u);
    f.data(file, 478, 1, true);
    EXPECT_EQ(f.end().head.status, KESTRIX_OK);
    EXPECT_EQ(f.end().data, file);
}

TEST(FtpDownloads, AVehicleWithoutBurstsIsReadPieceByPieceUpToItsEnd) {
    FtpField f;
    const auto file = content(500);
    f.start();
    f.ackOpen(700);  // announces more than it has
    // The refused burst does not end the download: it goes on with plain reads from offset 0, one
    // piece per request.
    f.nak(Err::UNKNOWNCOMMAND);
    // The pieces are 239, 239 and 22 bytes long. The short last one is not taken as the end,
    // because 700 bytes were announced.
    for (std::uint32_t offset : {0u, 239u, 478u}) {
        const auto read = f.last();
        ASSERT_EQ(read.opcode, Op::READFILE);
        ASSERT_EQ(read.offset, offset);
        f.data(file, offset);
    }
    EXPECT_EQ(f.last().offset, 500u);
    // The end-of-file answer at offset 500 completes the download with the 500 bytes received; the
    // announced size does not make it a failure.
    f.nak(Err::EOF_);
    EXPECT_EQ(f.end().head.status, KESTRIX_OK);
    EXPECT_EQ(f.end().data, file);
}

TEST(FtpDownloads, ALateSecondAnswerToARepeatedReadIsNotTakenForTheNextRead) {
    FtpField f;
    const auto file = content(600);
    f.start();
    f.ackOpen(600);
    f.nak(Err::UNKNOWNCOMMAND);
    const auto first = f.last();
    f.time.advance(200ms);
    f.poll();
    // The repeat has the number of the first request, so the vehicle's two answers look alike and
    // can only be told from an answer to the next read.
    ASSERT_EQ(f.last().seq, first.seq);
    // The vehicle answers both copies; the second answer comes after the next read went out.
    f.data(file, 0);
    // Built from the first read: it has that read's number plus one and offset 0, while the read
    // now waiting is for offset 239.
    auto late = f.answerTo(first);
    std::copy_n(file.begin(), 239, late.data.begin());
    late.size = 239;
    ASSERT_EQ(f.last().offset, 239u);
    f.reply(late);
    // The late answer changes nothing: the read for 239 is still the last request and the progress
    // stays at 239 bytes.
    EXPECT_EQ(f.last().offset, 239u);
    EXPECT_EQ(f.reports.back().head.bytes_done, 239u);
    f.data(file, 239);
    f.data(file, 478);
    EXPECT_EQ(f.end().head.status, KESTRIX_OK);
    EXPECT_EQ(f.end().data, file);
}

TEST(FtpDownloads, APlainReadOfTheLargestFileCostsTheSameForEveryPiece) {
    // Work per answer that grows with what is still missing makes this take hours.
    FtpField f;
    const auto file = content(KESTRIX_FTP_MAX_FILE_SIZE);
    f.start();
    f.ackOpen(KESTRIX_FTP_MAX_FILE_SIZE);
    f.nak(Err::UNKNOWNCOMMAND);
    // Real time, unlike the manual clock that drives the download: the limit catches work per
    // piece that grows with the file.
    const auto budget = std::chrono::steady_clock::now() + 20s;
    while (f.ftp.running(kVehicle.key())) {
        const auto read = f.last();
        ASSERT_EQ(read.opcode, Op::READFILE);
        ASSERT_LT(std::chrono::steady_clock::now(), budget) << "still reading at offset " << read.offset;
        // Keeps only the newest request, which `data` needs to build its answer.
        f.sink.sent.erase(f.sink.sent.begin(), std::prev(f.sink.sent.end()));  // keeps memory flat
        f.data(file, read.offset);
    }
    EXPECT_EQ(f.end().head.status, KESTRIX_OK);
    EXPECT_TRUE(f.end().data == file);
}

// Runs one download per case into a different end and checks the single final report, including
// that a failed download hands over no data.
TEST(FtpDownloads, EndsWithTheOutcomeTheVehicleOrTheLinkGave) {
    struct Case {
        const char* what;
        std::function<void(FtpField&)> act;
        std::int32_t status;
        std::uint8_t nak;
        std::uint8_t detail;
        bool terminated;
    };
    // `terminated` is true just where the open request had been confirmed: only then is there a
    // session on the vehicle to close. `nak` and `detail` stay 0 where no refusal came from the
    // vehicle.
    const Case cases[] = {
        {"missing file", [](FtpField& f) { f.nak(Err::FILENOTFOUND); }, KESTRIX_ERR_UNSUPPORTED, 10, 0,
         false},
        {"errno", [](FtpField& f) { f.nak(Err::FAILERRNO, 13); }, KESTRIX_ERR_UNSUPPORTED, 2, 13, false},
        {"refused read",
         [](FtpField& f) {
             f.ackOpen(100);
             f.nak(Err::FAIL);
         },
         KESTRIX_ERR_UNSUPPORTED, 1, 0, true},
        {"too large", [](FtpField& f) { f.ackOpen(KESTRIX_FTP_MAX_FILE_SIZE + 1); },
         KESTRIX_ERR_BUFFER_TOO_SMALL, 0, 0, true},
        {"silent",
         [](FtpField& f) {
             // Ten seconds without an answer are more than the retries last; polling each second
             // lets every due repeat go out until the download gives up.
             for (int i = 0; i < 10; ++i) {
                 f.time.advance(1s);
                 f.poll();
             }
         },
         KESTRIX_ERR_TIMEOUT, 0, 0, false},
        {"cancelled", [](FtpField& f) { f.reports = f.ftp.cancel(7, f.time.now); }, KESTRIX_ERR_CANCELED, 0,
         0, false},
        {"cancelled reading",
         [](FtpField& f) {
             // The file is open from here on, so cancelling has to close the session as well,
             // unlike in the case before.
             f.ackOpen(100);
             f.reports = f.ftp.cancel(7, f.time.now);
         },
         KESTRIX_ERR_CANCELED, 0, 0, true},
        {"vehicle lost",
         [](FtpField& f) { f.reports = f.ftp.endVehicle(kVehicle.key(), KESTRIX_ERR_NOT_CONNECTED); },
         KESTRIX_ERR_NOT_CONNECTED, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpField f;
        f.start();
        c.act(f);
        ASSERT_FALSE(f.reports.empty());
        EXPECT_EQ(f.end().head.kind, KESTRIX_FTP_DONE);
        EXPECT_EQ(f.end().head.status, c.status);
        EXPECT_EQ(f.end().head.nak_error, c.nak);
        EXPECT_EQ(f.end().head.nak_detail, c.detail);
        EXPECT_EQ(f.end().head.data_size, 0u);
        EXPECT_TRUE(f.end().data.empty());
        // Looks at the newest request: without a session it is still the one that opened the file.
        EXPECT_EQ(f.last().opcode == Op::TERMINATESESSION, c.terminated);
        EXPECT_FALSE(f.ftp.running(kVehicle.key()));
    }
}

TEST(FtpDownloads, ASilentVehicleIsAskedAgainWithTheSameSequenceNumber) {
    FtpField f;
    f.start();
    f.time.advance(1s);
    f.poll();
    const auto sent = f.requests();
    ASSERT_EQ(sent.size(), 2u);
    // A repeat keeps its number, so an answer to either copy fits the waiting request.
    EXPECT_EQ(sent[1].seq, sent[0].seq);
    EXPECT_EQ(sent[1].opcode, Op::OPENFILERO);
    // A stale answer (wrong sequence number) is ignored.
    auto stale = f.answerTo(sent[0]);
    // The right answer would have the request's number plus 1; this one has plus 6.
    stale.seq = static_cast<std::uint16_t>(stale.seq + 5);
    f.reply(stale);
    EXPECT_TRUE(f.reports.empty());
}

TEST(FtpDownloads, TheLargestFileIsAcceptedAndAnEmptyOneEndsAtOnce) {
    FtpField f;
    f.start();
    // Exactly the maximum is still accepted; the "too large" case above uses one byte more and is
    // refused.
    f.ackOpen(KESTRIX_FTP_MAX_FILE_SIZE);
    EXPECT_TRUE(f.ftp.running(kVehicle.key()));
    EXPECT_EQ(f.last().opcode, Op::BURSTREADFILE);

    FtpField empty;
    empty.start();
    // With no bytes to fetch, the confirmed open already completes the download, and the session
    // is closed without any read.
    empty.ackOpen(0);
    EXPECT_EQ(empty.end().head.kind, KESTRIX_FTP_DONE);
    EXPECT_EQ(empty.end().head.status, KESTRIX_OK);
    EXPECT_EQ(empty.end().head.data_size, 0u);
    EXPECT_EQ(empty.last().opcode, Op::TERMINATESESSION);
}

TEST(FtpDownloads, OneDownloadPerVehicleAndCancelNeedsARunningOne) {
    FtpField f;
    f.start(7);
    try {
        // The same vehicle still has download 7 running, so the start throws; `FAIL` is reached
        // only if it does not.
        f.start(8);
        FAIL() << "a second download started";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.status(), KESTRIX_ERR_BUSY);
    }
    try {
        f.ftp.cancel(99, f.time.now);
        FAIL() << "an unknown download was cancelled";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.status(), KESTRIX_ERR_INVALID_ARGUMENT);
    }
    // Id 8 is free again because the refused start left nothing behind. The two reports of
    // `endAll` are 7 on the first vehicle and 8 on the second.
    f.ftp.start(CommandTarget{0, 2, 1}, 8, "/x", f.time.now);  // another vehicle may
    EXPECT_EQ(f.ftp.endAll(KESTRIX_ERR_CANCELED).size(), 2u);
}

// ---- component metadata ------------------------------------------------------------------------

struct MetadataField {
    RecordingSink sink;
    // Shared by whoever requests messages from a vehicle. A refusal names only the command, not
    // the message asked for, so one request at a time is what lets it be matched.
    RequestMessageSlots slots;
    // 255 is our own system here, which is why `refuse` uses it unless told otherwise.
    ComponentMetadataRequests requests{sink, slots, 255, 190, ComponentMetadataRequests::Settings{}};
    ManualTime time;
    std::vector<KestrixComponentMetadata> answers;

    // The ids of the requested messages in the order they were asked for: 397 is the newer
    // metadata message, 395 the older one.
    std::vector<float> asked() const {
        std::vector<float> out;
        for (const auto& m : sink.all<mav::CommandLong>()) {
            EXPECT_EQ(m.command, mav::MavCmd::REQUEST_MESSAGE);
            out.push_back(m.param1);
        }
        return out;
    }
    template <class M>
    void frame(const M& m) {
        for (const auto& a : requests.onFrame(kVehicle, *FrameOf(m), time.now)) {
            answers.push_back(a);
        }
    }
    void refuse(std::uint8_t toSystem = 255) {
        mav::CommandAck ack;
        ack.command = mav::MavCmd::REQUEST_MESSAGE;
        ack.result = mav::MavResult::UNSUPPORTED;
        ack.target_system = toSystem;
        frame(ack);
    }
    void wait() {
        // Just past the time one try gets. Each message is tried twice, so two calls use up one
        // message.
        time.advance(1001ms);
        for (const auto& a : requests.poll(time.now)) {
            answers.push_back(a);
        }
    }
};

TEST(ComponentMetadataRequests, TheNewerMessageAnswers) {
    MetadataField f;
    f.requests.request(kVehicle, f.time.now);
    mav::ComponentMetadata m;
    m.file_crc = 0xDEADBEEF;
    mav::set_text(m.uri, "mftp://[;comp=1]/etc/extras/component_general.json");
    f.frame(m);
    ASSERT_EQ(f.answers.size(), 1u);
    EXPECT_EQ(f.answers[0].status, KESTRIX_OK);
    EXPECT_EQ(f.answers[0].crc, 0xDEADBEEFu);
    EXPECT_STREQ(f.answers[0].uri, "mftp://[;comp=1]/etc/extras/component_general.json");
    EXPECT_EQ(f.answers[0].vehicle.system, 1);
    // One request was enough; the older message is not asked for when the newer one answers.
    EXPECT_EQ(f.asked(), std::vector<float>{397});
}

TEST(ComponentMetadataRequests, ARefusalOrSilenceFallsBackToTheOlderMessage) {
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "silent");
        MetadataField f;
        f.requests.request(kVehicle, f.time.now);
        if (refused) {
            // A refusal moves on to the older message at once, without a second try.
            f.refuse();
        } else {
            // The first wait repeats 397, the second gives it up and asks for 395.
            f.wait();
            f.wait();
        }
        EXPECT_EQ(f.asked().back(), 395);
        mav::ComponentInformation info;
        info.general_metadata_file_crc = 42;
        // A full field has no NUL: all 100 characters are kept.
        info.general_metadata_uri.fill('u');
        f.frame(info);
        ASSERT_EQ(f.answers.size(), 1u);
        EXPECT_EQ(f.answers[0].status, KESTRIX_OK);
        EXPECT_EQ(f.answers[0].crc, 42u);
        EXPECT_EQ(std::string(f.answers[0].uri), std::string(100, 'u'));
    }
}

TEST(ComponentMetadataRequests, AVehicleWithNeitherMessageGetsAFailedAnswer) {
    MetadataField refusing;
    refusing.requests.request(kVehicle, refusing.time.now);
    refusing.refuse();
    // The first refusal was for 397 and led to 395; this one is for 395, and with nothing left to
    // ask the request fails as unsupported.
    refusing.refuse();
    ASSERT_EQ(refusing.answers.size(), 1u);
    EXPECT_EQ(refusing.answers[0].status, KESTRIX_ERR_UNSUPPORTED);
    EXPECT_EQ(refusing.asked(), (std::vector<float>{397, 395}));

    MetadataField silent;
    silent.requests.request(kVehicle, silent.time.now);
    // The waits lead in turn to the second 397, the first 395, the second 395 and the time-out,
    // which is reported once.
    for (int i = 0; i < 4; ++i) {
        silent.wait();
    }
    ASSERT_EQ(silent.answers.size(), 1u);
    EXPECT_EQ(silent.answers[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_EQ(silent.asked(), (std::vector<float>{397, 397, 395, 395}));
}

TEST(ComponentMetadataRequests, OnlyARefusalOfItsOwnRequestToUsCounts) {
    MetadataField f;
    // The core's own request for the home position is in flight: ours waits its turn.
    ASSERT_TRUE(f.slots.take(kVehicle.key(), mav::HomePosition::kId, f.time.now, 1s));
    f.requests.request(kVehicle, f.time.now);
    EXPECT_TRUE(f.asked().empty());
    f.refuse();  // the home position is refused, not the metadata
    // Frees the slot; the waiting request goes out on a later `poll`, not from this call.
    f.slots.answered(kVehicle.key(), mav::HomePosition::kId);
    EXPECT_TRUE(f.answers.empty());
    f.time.advance(50ms);
    f.requests.poll(f.time.now);
    EXPECT_EQ(f.asked(), std::vector<float>{397});
    // Another ground station's refusal is not ours either.
    f.refuse(254);
    EXPECT_EQ(f.asked(), std::vector<float>{397});
    // Same refusal, now addressed to us and with our request in flight: it counts, and the older
    // message is asked for. That is a fallback and not yet an answer, so `answers` stays empty.
    f.refuse();
    EXPECT_EQ(f.asked(), (std::vector<float>{397, 395}));
    EXPECT_TRUE(f.answers.empty());
}

}  // namespace
}  // namespace vantrel::test
