/*
 * Serves gzip description sets and the translation table from application assets. load maps a
 * vehicle kind to an asset path and yields none for a kind without one; both loads fetch the bytes
 * through the injected reader and leave the decoding to a worker. readApplicationAsset is the
 * default reader and takes its files from the Qt resources.
 */
#include "parameters/parameter_metadata_asset_data_source.h"

#include <QFile>
#include <stdexcept>

#include "core/worker_task.h"
#include "parameters/parameter_metadata_decoding.h"

namespace kestrix {

QString ParameterMetadataAssetDataSource::assetOf(ParameterMetadataKind kind) {
    switch (kind) {
        case ParameterMetadataKind::arduCopter:
            return QStringLiteral("assets/param_meta/ardupilot_copter.json.gz");
        case ParameterMetadataKind::arduPlane:
            return QStringLiteral("assets/param_meta/ardupilot_plane.json.gz");
        case ParameterMetadataKind::arduRover:
            return QStringLiteral("assets/param_meta/ardupilot_rover.json.gz");
        case ParameterMetadataKind::px4:
            break;
    }
    return {};
}

ParameterMetadataAssetDataSource::ParameterMetadataAssetDataSource(AssetReader reader) : _reader(std::move(reader)) {}

QCoro::Task<std::optional<ParameterMetadata>> ParameterMetadataAssetDataSource::load(ParameterMetadataKind kind) {
    const QString path = assetOf(kind);
    if (path.isEmpty()) co_return std::nullopt;
    // The capture is initialised before the lambda goes to the worker, so the reader runs on the
    // calling thread and only the decoding moves off it.
    auto decoding = startOnWorker([bytes = _reader(path)] { return decodeParameterMetadata(bytes); });
    ParameterMetadata metadata = co_await awaitWorker(std::move(decoding));
    co_return metadata;
}

QCoro::Task<ParameterTranslations> ParameterMetadataAssetDataSource::loadTranslations() {
    const QString path = QString::fromLatin1(kTranslationAsset);
    auto decoding = startOnWorker([bytes = _reader(path)] { return decodeParameterTranslations(bytes); });
    ParameterTranslations table = co_await awaitWorker(std::move(decoding));
    co_return table;
}

QByteArray ParameterMetadataAssetDataSource::readApplicationAsset(const QString& path) {
    // The ":/" prefix selects the Qt resource system, so paths are given without a leading slash.
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read asset " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    return file.readAll();
}

}  // namespace kestrix
