/*
 * Checks download requests before they reach the core and turns the core's FTP records into events
 * that own their data. The file bytes lie directly behind the record's head, so they are read only
 * for a successful end and only after their size has been checked.
 */
#include "native/ftp_event.h"

#include "core/kestrix_exception.h"

namespace kestrix {

namespace {
constexpr int kMaxPathLength = 238;
}  // namespace

std::optional<FtpEventKind> ftpEventKindFromAbi(std::int32_t number) {
    switch (number) {
        case 0:
            return FtpEventKind::progress;
        case 1:
            return FtpEventKind::done;
        default:
            return std::nullopt;
    }
}

void FtpDownloadRequest::validate() const {
    if (requestId == 0) {
        throw KestrixInvalidArgumentException(
            QStringLiteral("requestId must be non-zero so the events can be correlated"));
    }
    // The size counts UTF-16 code units; it equals the byte count sent once the loop below has
    // ruled out everything but ASCII.
    if (path.isEmpty() || path.size() > kMaxPathLength) {
        throw KestrixInvalidArgumentException(
            QStringLiteral("path must be 1..") + QString::number(kMaxPathLength) +
            QStringLiteral(" characters, got ") + QString::number(path.size()));
    }
    for (const QChar c : path) {
        const ushort code = c.unicode();
        // For example, é has code 233 and is refused with "0xe9" in the message; a tab (9) is
        // refused as well.
        if (code < 32 || code > 126) {
            throw KestrixInvalidArgumentException(
                QStringLiteral("path must be printable ASCII; found code unit 0x") +
                QString::number(code, 16));
        }
    }
}

FtpEvent FtpEvent::fromNative(const KestrixFtpEvent& record) {
    FtpEvent event;
    // An unknown number leaves the kind empty and the event is still returned, with no data and
    // neither isSuccess nor isFileNotFound true.
    event.kind = ftpEventKindFromAbi(record.kind);
    if (event.kind == FtpEventKind::done && record.status == 0) {
        if (record.data_size > KESTRIX_FTP_MAX_FILE_SIZE) {
            throw KestrixInternalException(QStringLiteral("FTP event reports ") +
                                           QString::number(record.data_size) +
                                           QStringLiteral(" bytes, more than KESTRIX_FTP_MAX_FILE_SIZE (") +
                                           QString::number(KESTRIX_FTP_MAX_FILE_SIZE) + QStringLiteral(")"));
        }
        // An empty file still sets data, to an empty array, so it differs from a progress or
        // failed event, where data stays unset. The other branch copies the bytes, so the event
        // outlives the record.
        event.data = record.data_size == 0
                         ? QByteArray()
                         : QByteArray(reinterpret_cast<const char*>(KESTRIX_FTP_EVENT_DATA(&record)),
                                      static_cast<qsizetype>(record.data_size));
    }
    event.requestId = record.request_id;
    event.vehicle = VehicleId::fromNative(record.vehicle);
    event.status = record.status;
    event.bytesDone = record.bytes_done;
    event.bytesTotal = record.bytes_total;
    event.nak = record.nak_error;
    event.nakDetail = record.nak_detail;
    return event;
}

}  // namespace kestrix
