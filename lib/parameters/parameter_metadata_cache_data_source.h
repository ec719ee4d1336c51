#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace kestrix {

// Vehicle metadata files kept on disk between runs, one file per key. Reads and writes run on
// a worker.
class ParameterMetadataCacheDataSource {
  public:
    using FolderProvider = std::function<QString()>;

    // The folder "param_meta_cache" under the application-support directory.
    static QString defaultFolder();

    explicit ParameterMetadataCacheDataSource(FolderProvider folder = defaultFolder);
    virtual ~ParameterMetadataCacheDataSource() = default;

    // The cached bytes, none when there is no such file. Throws std::invalid_argument for a key
    // that is not a safe file name, std::runtime_error when the file cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key);
    // Stores the bytes whole (a unique temporary file renamed into place, so concurrent writers
    // never mix); the same errors.
    virtual QCoro::Task<void> write(QString key, QByteArray bytes);

  private:
    QString pathOf(const QString& key) const;

    FolderProvider _folder;
};

}  // namespace kestrix
