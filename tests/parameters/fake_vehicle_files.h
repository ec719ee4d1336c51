#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/stream.h"
#include "native/vehicle_file_data_source.h"
#include "parameters/metadata_http_data_source.h"

namespace kestrix::test {

// A vehicle that serves files from a table over "FTP": each download reports its progress in
// three steps and ends with the file, or with "飛控沒有這個檔案". The first events come inside
// startDownload, before the caller knows the id, as a fast core may deliver them. Paths in
// `silent` never answer.
class FakeVehicleFiles final : public VehicleFileDataSource {
  public:
    QHash<QString, QByteArray> files;
    QStringList silent;
    // Paths whose download breaks the transfer stream itself, an error no operator text names.
    QStringList broken;
    QStringList downloads;
    std::vector<std::uint64_t> cancelled;
    int metadataRequests = 0;
    // The component metadata answer; none: no answer at all.
    std::optional<ComponentMetadataModel> metadataAnswer;
    std::exception_ptr startError;

    std::uint64_t startDownload(int, const QString& path, int) override {
        if (startError) std::rethrow_exception(startError);
        downloads << path;
        const std::uint64_t id = ++_counter;
        if (silent.contains(path)) return id;
        if (broken.contains(path)) {
            postToEventLoop([this] { transfer.addError(std::runtime_error("transfer stream broke")); });
            return id;
        }
        const QByteArray file = files.value(path);
        const auto total = static_cast<std::uint32_t>(file.size());
        if (!files.contains(path)) {
            FileTransferModel end;
            end.requestId = id;
            end.done = true;
            end.error = QStringLiteral("飛控沒有這個檔案");
            transfer.add(end);
            return id;
        }
        transfer.add(FileTransferModel{id, false, total / 2, total, {}, {}});
        postToEventLoop([this, id, file, total] {
            transfer.add(FileTransferModel{id + 1000, false, 1, 2, {}, {}});  // another download's
            transfer.add(FileTransferModel{id, false, total, total, {}, {}});
            FileTransferModel end;
            end.requestId = id;
            end.done = true;
            end.data = file;
            transfer.add(end);
        });
        return id;
    }
    void cancelDownload(std::uint64_t requestId) override { cancelled.push_back(requestId); }
    Stream<FileTransferModel> transfers() override { return transfer.stream(); }

    void requestComponentMetadata(int linkId, int systemId) override {
        ++metadataRequests;
        if (!metadataAnswer) return;
        ComponentMetadataModel answer = *metadataAnswer;
        answer.linkId = linkId;
        answer.systemId = systemId;
        postToEventLoop([this, answer] { metadata.add(answer); });
    }
    Stream<ComponentMetadataModel> componentMetadata() override { return metadata.stream(); }

    StreamController<FileTransferModel> transfer{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<ComponentMetadataModel> metadata{StreamOptions{.broadcast = true, .sync = true}};

  private:
    std::uint64_t _counter = std::uint64_t{1} << 42;
};

// Web files from a table; other URIs fail as a server would with 404.
class FakeWeb final : public MetadataHttpDataSource {
  public:
    QHash<QString, QByteArray> files;
    QStringList requests;

    QCoro::Task<QByteArray> get(QString uri) override {
        requests << uri;
        if (!files.contains(uri)) throw std::runtime_error("HTTP 404 (" + uri.toStdString() + ")");
        co_return files.value(uri);
    }
};

}  // namespace kestrix::test
