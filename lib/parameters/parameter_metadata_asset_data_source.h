#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "parameters/parameter_metadata.h"

namespace kestrix {

// The ArduPilot descriptions and the translation table shipped with the application.
class ParameterMetadataAssetDataSource {
  public:
    // Reads an application asset by its path ("assets/param_meta/…"); throws when it cannot.
    using AssetReader = std::function<QByteArray(const QString& path)>;

    static QString assetOf(ParameterMetadataKind kind);  // empty for px4
    static constexpr const char* kTranslationAsset = "assets/param_meta/param_translations_zh_TW.json.gz";

    explicit ParameterMetadataAssetDataSource(AssetReader reader = readApplicationAsset);
    virtual ~ParameterMetadataAssetDataSource() = default;

    // The asset's descriptions (source bundled), none for px4. Decoded on a worker; throws.
    virtual QCoro::Task<std::optional<ParameterMetadata>> load(ParameterMetadataKind kind);
    // The translation table, decoded on a worker; throws.
    virtual QCoro::Task<ParameterTranslations> loadTranslations();

    // The assets compiled into the application.
    static QByteArray readApplicationAsset(const QString& path);

  private:
    AssetReader _reader;
};

}  // namespace kestrix
