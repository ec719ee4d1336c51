#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "kestrix_core.h"
#include "native/vehicle_id.h"

namespace kestrix {

// What an FTP event reports (ABI numbers).
enum class FtpEventKind {
    progress = 0,
    done = 1,
};

// No kind for a number that names none.
std::optional<FtpEventKind> ftpEventKindFromAbi(std::int32_t number);

// The MAVLink FTP error code of a file that does not exist.
constexpr int kFtpFileNotFound = 10;

// One download to start: the vehicle file `path` under `requestId`.
struct FtpDownloadRequest {
    std::uint64_t requestId = 0;
    QString path;

    // KestrixInvalidArgumentException at the first broken rule: a request id of 0, a path of
    // no or more than 238 characters (the longest MAVLink FTP carries with its NUL), a
    // character outside printable ASCII.
    void validate() const;
};

// One report of a download: progress, or its end. Only a successful end carries the file.
struct FtpEvent {
    std::uint64_t requestId = 0;
    VehicleId vehicle;
    std::optional<FtpEventKind> kind;
    std::int32_t status = 0;
    std::uint32_t bytesDone = 0;
    std::uint32_t bytesTotal = 0;
    int nak = 0;        // MAVLink FTP error code of a refusal, 0 for none
    int nakDetail = 0;  // its second byte (errno)
    std::optional<QByteArray> data;

    bool operator==(const FtpEvent&) const = default;

    bool isSuccess() const { return kind == FtpEventKind::done && status == 0; }
    bool isFileNotFound() const {
        return kind == FtpEventKind::done && status == 4 && nak == kFtpFileNotFound;
    }

    // Reads the record and, for a successful end, the file behind its head (the record must be
    // the core's whole allocation). A file above KESTRIX_FTP_MAX_FILE_SIZE is refused with
    // KestrixInternalException (status 10).
    static FtpEvent fromNative(const KestrixFtpEvent& record);
};

}  // namespace kestrix
