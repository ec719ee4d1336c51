// The file-transfer records, models and data source against the fake core.
#include <gtest/gtest.h>

#include "core/kestrix_exception.h"
#include "event_loop.h"
#include "fake_core.h"
#include "native/mavlink_transport.h"
#include "native/vehicle_file_ffi_data_source.h"
#include "stream_collector.h"

namespace kestrix {
namespace {

using test::Collector;
using test::FakeCore;

// Builds the fixed part of a transfer event: request 9 from link 2, system 7, component 1, with 10
// of 20 bytes done. Value initialisation leaves data_size at 0, so the result announces no file
// bytes. A test that wants some must assign this head first and set data_size afterwards, because
// the assignment overwrites the whole record.
KestrixFtpEvent head(std::int32_t kind, std::int32_t status, std::uint8_t nak = 0) {
    KestrixFtpEvent record{};
    record.request_id = 9;
    record.vehicle = KestrixVehicleId{2, 7, 1, 0};
    record.kind = kind;
    record.status = status;
    record.bytes_done = 10;
    record.bytes_total = 20;
    record.nak_error = nak;
    return record;
}

// Turns the outcome of validate() into a string so that accepted and refused requests fit one
// table. An empty result means nothing was thrown. Only the invalid-argument exception is caught,
// so an exception of another type still fails the test.
QString validationMessage(const FtpDownloadRequest& request) {
    try {
        request.validate();
    } catch (const KestrixInvalidArgumentException& e) {
        return e.message();
    }
    return {};
}

// Each row breaks at most one rule, so the message identifies the check that refused it. Lengths
// count characters, and the refused character is reported in hexadecimal.
TEST(FtpDownloadRequest, PathsMustBeShortPrintableAscii) {
    struct Case {
        std::uint64_t requestId;
        QString path;
        QString message;  // empty: accepted
    };
    // The rows sit on both sides of each limit: 238 characters pass and 239 do not, while '~'
    // (0x7E) is the last accepted code and 0x7F is already refused. The last row pairs a good path
    // with request id 0, which leaves the id as the only reason for the refusal.
    const Case cases[] = {
        {1, QString(238, QLatin1Char('a')), {}},
        {1, QStringLiteral("/~tilde"), {}},
        {1, QStringLiteral("@PARAM/param.pck?withdefaults=1"), {}},
        {1, QString(239, QLatin1Char('a')), QStringLiteral("path must be 1..238 characters, got 239")},
        {1, QString(), QStringLiteral("path must be 1..238 characters, got 0")},
        {1, QStringLiteral("/a\tb"), QStringLiteral("path must be printable ASCII; found code unit 0x9")},
        {1, QStringLiteral("/caf\u00e9"),
         QStringLiteral("path must be printable ASCII; found code unit 0xe9")},
        {1, QStringLiteral("/a\u007fb"),
         QStringLiteral("path must be printable ASCII; found code unit 0x7f")},
        {0, QStringLiteral("/x"),
         QStringLiteral("requestId must be non-zero so the events can be correlated")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(validationMessage(FtpDownloadRequest{c.requestId, c.path}), c.message);
    }
}

// Absent data and empty data mean different things here. Progress and failed events have no data
// at all, while a successful end has data even when the file is empty.
TEST(FtpEvent, OnlyASuccessfulEndCarriesTheFile) {
    // A progress event has no data and no error text, whatever its status.
    const FtpEvent progress = FtpEvent::fromNative(head(KESTRIX_FTP_PROGRESS, 3));
    EXPECT_EQ(progress.kind, FtpEventKind::progress);
    EXPECT_FALSE(progress.data);
    const FileTransferModel progressModel = FileTransferModel::fromNative(progress);
    EXPECT_FALSE(progressModel.done);
    EXPECT_FALSE(progressModel.error);
    EXPECT_EQ(progressModel.received, 10u);
    EXPECT_EQ(progressModel.total, 20u);
    EXPECT_EQ(progressModel.requestId, 9u);

    // Status 0 with data_size 0 is a finished transfer of an empty file. The ASSERT has to come
    // before the dereference that follows, since the data is optional.
    const FtpEvent empty = FtpEvent::fromNative(head(KESTRIX_FTP_DONE, 0));
    EXPECT_TRUE(empty.isSuccess());
    ASSERT_TRUE(empty.data);
    EXPECT_TRUE(empty.data->isEmpty());
    EXPECT_EQ(empty.vehicle, (VehicleId{2, 7, 1}));
    const FileTransferModel emptyModel = FileTransferModel::fromNative(empty);
    EXPECT_TRUE(emptyModel.done);
    // Comparing with an empty array also proves that data is present, because an absent value
    // would not compare equal to it.
    EXPECT_EQ(emptyModel.data, QByteArray());
    EXPECT_FALSE(emptyModel.error);

    // A kind number without a matching enumerator gives an event with no kind rather than an
    // exception.
    EXPECT_FALSE(FtpEvent::fromNative(head(7, 0)).kind);
}

// The size limit is inclusive: 16777216 bytes are read, and 16777217 raise an internal error.
TEST(FtpEvent, AFileOfTheLimitIsReadAndOneByteMoreIsRefused) {
    // The file bytes follow the record directly in memory, so one block must hold both. The vector
    // zeroes it, and its last byte is also the last byte of a file of the maximum size.
    std::vector<std::uint8_t> block(sizeof(KestrixFtpEvent) + KESTRIX_FTP_MAX_FILE_SIZE);
    auto* record = reinterpret_cast<KestrixFtpEvent*>(block.data());
    *record = head(KESTRIX_FTP_DONE, 0);
    record->data_size = KESTRIX_FTP_MAX_FILE_SIZE;
    // A marker in the final byte shows that the copy reaches the very end. A copy that is one byte
    // short, or that starts at the wrong offset, would not end in 0x5A.
    block.back() = 0x5A;
    const FtpEvent event = FtpEvent::fromNative(*record);
    ASSERT_TRUE(event.data);
    EXPECT_EQ(event.data->size(), qsizetype{KESTRIX_FTP_MAX_FILE_SIZE});
    EXPECT_EQ(event.data->back(), 0x5A);

    // The block is not enlarged to match, so the announced size now runs one byte past the
    // allocation. The conversion therefore has to compare the size with the limit before it copies
    // anything.
    record->data_size = KESTRIX_FTP_MAX_FILE_SIZE + 1;
    try {
        FtpEvent::fromNative(*record);
        FAIL() << "accepted";
    } catch (const KestrixInternalException& e) {
        EXPECT_EQ(e.status(), 10);
        EXPECT_EQ(e.message(),
                  QStringLiteral("FTP event reports 16777217 bytes, more than KESTRIX_FTP_MAX_FILE_SIZE "
                                 "(16777216)"));
    }
}

// The text follows from the status and, for status 4 alone, from the refusal code as well. A
// failed end is still done, but it carries an error in place of data.
TEST(FileTransferModel, AFailedEndGetsTheOperatorsText) {
    struct Case {
        std::int32_t status;
        std::uint8_t nak;
        QString text;
        bool fileNotFound;
    };
    // Code 10 under status 4 means the file does not exist, while code 2 under the same status is
    // quoted in the text. Statuses 5 and 42 fall back to a general text with their number. The
    // last row also carries code 10 and must not count as file not found, which proves that the
    // status is looked at first.
    const Case cases[] = {
        {2, 0, QStringLiteral("連線中斷"), false},
        {3, 0, QStringLiteral("飛控沒有回應"), false},
        {4, 10, QStringLiteral("飛控沒有這個檔案"), true},
        {4, 2, QStringLiteral("飛控拒絕讀取（MAV_FTP_ERR 2）"), false},
        {5, 0, QStringLiteral("傳輸失敗（狀態 5）"), false},
        {6, 0, QStringLiteral("檔案太大"), false},
        {8, 0, QStringLiteral("已取消"), false},
        {9, 0, QStringLiteral("記憶體不足"), false},
        {42, 10, QStringLiteral("傳輸失敗（狀態 42）"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const FtpEvent event = FtpEvent::fromNative(head(KESTRIX_FTP_DONE, c.status, c.nak));
        EXPECT_EQ(event.isFileNotFound(), c.fileNotFound);
        EXPECT_FALSE(event.data);
        const FileTransferModel model = FileTransferModel::fromNative(event);
        EXPECT_TRUE(model.done);
        EXPECT_FALSE(model.data);
        EXPECT_EQ(model.error, c.text);
    }
}

// The path is what remains after the scheme and an optional bracketed prefix, given a leading
// slash if it has none.
TEST(ComponentMetadata, FtpPathOfAUri) {
    struct Case {
        QString uri;
        std::optional<QString> path;
    };
    // The first row shows that the part after the scheme is not taken as a host: "a" stays in the
    // path. An unclosed bracket, a bare root, an empty remainder, another scheme and an empty
    // string all give no path instead of a guess.
    const Case cases[] = {
        {QStringLiteral("mftp://a/b.json"), QStringLiteral("/a/b.json")},
        {QStringLiteral("mftp://[;comp=1]/a/b.json"), QStringLiteral("/a/b.json")},
        {QStringLiteral("mftp://[;comp=1]a/b.json"), QStringLiteral("/a/b.json")},
        {QStringLiteral("mftp:///etc/extras/component_general.json.xz"),
         QStringLiteral("/etc/extras/component_general.json.xz")},
        {QStringLiteral("mftp://[;comp=1/a/b.json"), std::nullopt},
        {QStringLiteral("mftp:///"), std::nullopt},
        {QStringLiteral("mftp://"), std::nullopt},
        {QStringLiteral("https://example.com/a/b.json"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        EXPECT_EQ(ComponentMetadata::ftpPathOf(c.uri), c.path);
    }
}

// Covers both steps, from native record to value and from value to model. The zeroed status counts
// as ok.
TEST(ComponentMetadata, ReadsTheRecordIntoTheModel) {
    KestrixComponentMetadata record{};
    record.vehicle = KestrixVehicleId{3, 5, 1, 0};
    record.crc = 0xCAFEF00D;
    std::memset(record.uri, 'u', 100);  // a full field with its NUL in byte 100
    const ComponentMetadataModel model =
        ComponentMetadataModel::fromNative(ComponentMetadata::fromNative(record));
    EXPECT_EQ(model.linkId, 3);
    EXPECT_EQ(model.systemId, 5);
    EXPECT_TRUE(model.ok);
    EXPECT_EQ(model.crc, 0xCAFEF00Du);
    EXPECT_EQ(model.uri, QString(100, QLatin1Char('u')));
    // Only the status changes between the two conversions, so ok depends on it and not on whether
    // a URI or checksum is filled in.
    record.status = 4;
    EXPECT_FALSE(ComponentMetadataModel::fromNative(ComponentMetadata::fromNative(record)).ok);
}

// ---- the data source ---------------------------------------------------------------------------

class FileSourceTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<KestrixSession> session = MavlinkTransport::withApi(core).createSession();
    VehicleFileFfiDataSource source{session};
};

// The arguments are link, path and system. The component is not passed in; the source fills in 0
// for it.
TEST_F(FileSourceTest, RequestsTakeIdsAbove2To42AndAddressComponentZero) {
    EXPECT_TRUE(session->ftpBridge().isStarted());
    const std::uint64_t first = source.startDownload(2, QStringLiteral("/etc/extras/parameters.json"), 7);
    const std::uint64_t second = source.startDownload(2, QStringLiteral("/b"), 7);
    // Ids start just above 2 to the power 42, so the first is 4398046511105 and the next is one
    // higher.
    EXPECT_EQ(first, (std::uint64_t{1} << 42) + 1);
    EXPECT_EQ(second, first + 1);
    source.cancelDownload(first);
    source.requestComponentMetadata(2, 7);

    ASSERT_EQ(core->ftpDownloads.size(), 2u);
    EXPECT_EQ(core->ftpDownloads[0].requestId, first);
    EXPECT_EQ(core->ftpDownloads[0].path, "/etc/extras/parameters.json");
    EXPECT_EQ(core->ftpDownloads[0].vehicle.link, 2);
    EXPECT_EQ(core->ftpDownloads[0].vehicle.system, 7);
    EXPECT_EQ(core->ftpDownloads[0].vehicle.component, 0);
    EXPECT_EQ(core->ftpCancels, std::vector<std::uint64_t>{first});
    ASSERT_EQ(core->metadataRequests.size(), 1u);
    EXPECT_EQ(core->metadataRequests[0].system, 7);
    EXPECT_EQ(core->metadataRequests[0].component, 0);
}

// The id is drawn before the path is checked. The refused call uses up 2^42 + 1, so the next
// accepted one gets 2^42 + 2. Callers must not expect ids without gaps.
TEST_F(FileSourceTest, AnInvalidPathIsRefusedBeforeTheCoreButUsesAnId) {
    EXPECT_THROW(source.startDownload(0, QStringLiteral("/a\tb"), 1), KestrixInvalidArgumentException);
    EXPECT_TRUE(core->ftpDownloads.empty());
    EXPECT_EQ(source.startDownload(0, QStringLiteral("/ok"), 1), (std::uint64_t{1} << 42) + 2);
}

// The fake core returns the status stored under a function's name and the text stored under its
// handle. Each status selects its own exception type: 5 is busy, 1 an invalid argument and 2 not
// connected.
TEST_F(FileSourceTest, RefusalsThrowTheirStatusWithTheCoresText) {
    core->statuses["kestrix_ftp_download"] = 5;
    core->errorTexts[core->handle] = "vehicle 1 on link 0 is already sending a file";
    try {
        source.startDownload(0, QStringLiteral("/a"), 1);
        ADD_FAILURE() << "no error";
    } catch (const KestrixBusyException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("vehicle 1 on link 0 is already sending a file"));
    }
    core->statuses["kestrix_ftp_cancel"] = 1;
    EXPECT_THROW(source.cancelDownload(5), KestrixInvalidArgumentException);
    core->statuses["kestrix_component_metadata_request"] = 2;
    EXPECT_THROW(source.requestComponentMetadata(0, 1), KestrixNotConnectedException);
}

TEST_F(FileSourceTest, EventsBecomeModelsAndAnOversizedEndAnErrorEvent) {
    Collector<FileTransferModel> transfers(source.transfers());
    Collector<ComponentMetadataModel> metadata(source.componentMetadata());

    // Records come from the core's own allocator so that their release can be counted later. This
    // one gets 3 extra bytes for the file contents behind the record.
    auto* done = static_cast<KestrixFtpEvent*>(core->allocate(sizeof(KestrixFtpEvent) + 3));
    *done = head(KESTRIX_FTP_DONE, 0);
    done->data_size = 3;
    std::memcpy(KESTRIX_FTP_EVENT_DATA(done), "xyz", 3);
    // Only the record itself is allocated here, although it announces more than the maximum.
    // Reading the contents before checking the size would run past the allocation.
    auto* oversized = core->newRecord<KestrixFtpEvent>();
    *oversized = head(KESTRIX_FTP_DONE, 0);
    oversized->data_size = KESTRIX_FTP_MAX_FILE_SIZE + 1;
    auto* answer = core->newRecord<KestrixComponentMetadata>();
    answer->vehicle = KestrixVehicleId{0, 1, 1, 0};
    std::strcpy(answer->uri, "mftp://[;comp=1]/etc/extras/component_general.json");
    answer->crc = 77;
    core->ftp(core->handle, done, nullptr);
    core->ftp(core->handle, oversized, nullptr);
    core->componentMetadata(core->handle, answer, nullptr);
    // The callbacks were called directly above, and the listeners get their results once the event
    // loop has run. The checks have to wait for this call.
    test::drainEvents();

    ASSERT_EQ(transfers.values.size(), 1u);
    EXPECT_EQ(transfers.values[0].data, QByteArray("xyz"));
    // A record that cannot be converted becomes an error on the transfers stream, so it neither
    // disappears nor throws back into the core's callback.
    ASSERT_EQ(transfers.errors.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(transfers.errors[0]), KestrixInternalException);
    ASSERT_EQ(metadata.values.size(), 1u);
    EXPECT_EQ(metadata.values[0].uri, QStringLiteral("mftp://[;comp=1]/etc/extras/component_general.json"));
    EXPECT_EQ(metadata.values[0].crc, 77u);
    // Each record must be handed back exactly once, including the one that was refused. A count of
    // 0 would be a leak and a count of 2 a double release.
    EXPECT_EQ(core->releasesOf(done), 1);
    EXPECT_EQ(core->releasesOf(oversized), 1);
    EXPECT_EQ(core->releasesOf(answer), 1);
}

// The feature check runs in the data source's constructor, before a callback is registered, so an
// old core is left untouched.
TEST(FileSourceOldCore, ACoreWithoutFileTransferRefusesTheDataSource) {
    auto core = std::make_shared<FakeCore>(0x0000000F);  // ABI 0.15
    auto session = MavlinkTransport::withApi(core).createSession();
    EXPECT_THROW(VehicleFileFfiDataSource{session}, KestrixUnsupportedException);
    EXPECT_EQ(core->count("kestrix_ftp_set_callback set"), 0);
    // The session still offers the bridge, and code can reach it without a data source. Its three
    // calls therefore refuse by themselves, and the last two checks show that no request got
    // through to the core.
    EXPECT_THROW(
        session->ftpBridge().download(VehicleId{0, 1, 0}, FtpDownloadRequest{1, QStringLiteral("/a")}),
        KestrixUnsupportedException);
    EXPECT_THROW(session->ftpBridge().cancel(1), KestrixUnsupportedException);
    EXPECT_THROW(session->ftpBridge().requestComponentMetadata(VehicleId{0, 1, 0}),
                 KestrixUnsupportedException);
    EXPECT_TRUE(core->ftpDownloads.empty());
    EXPECT_TRUE(core->metadataRequests.empty());
}

}  // namespace
}  // namespace kestrix
