#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "native/component_metadata.h"
#include "native/ftp_event.h"

namespace kestrix {

// One report of a vehicle file download as the vehicle-parameter side takes it. `received`
// and `total` mean something only while total is above 0; `data` is the whole file of a
// successful end (empty for an empty file), `error` the operator's text of a failed end.
struct FileTransferModel {
    std::uint64_t requestId = 0;
    bool done = false;
    std::uint32_t received = 0;
    std::uint32_t total = 0;
    std::optional<QByteArray> data;
    std::optional<QString> error;

    bool operator==(const FileTransferModel&) const = default;

    static FileTransferModel fromNative(const FtpEvent& event);
};

// A vehicle's component-metadata answer: `ok` when it named a location.
struct ComponentMetadataModel {
    int linkId = 0;
    int systemId = 0;
    bool ok = false;
    QString uri;
    std::uint32_t crc = 0;

    bool operator==(const ComponentMetadataModel&) const = default;

    static ComponentMetadataModel fromNative(const ComponentMetadata& metadata);
};

}  // namespace kestrix
