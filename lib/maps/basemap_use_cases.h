/*
 * Wraps each base-map operation of the repository in a small callable, so that a caller can be
 * handed one operation instead of the whole repository. The objects share ownership of the
 * repository and pass results and failures on unchanged, without checks or caching of their own.
 * The repository pointer is dereferenced without a test, so it must not be null.
 */
#pragma once

#include <memory>
#include <optional>

#include "maps/basemap_repository.h"

namespace kestrix {

class GetSelectedBasemap {
  public:
    explicit GetSelectedBasemap(std::shared_ptr<BasemapRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<std::optional<BasemapKind>> operator()() const { return _repository->selected(); }

  private:
    std::shared_ptr<BasemapRepository> _repository;
};

class SelectBasemap {
  public:
    explicit SelectBasemap(std::shared_ptr<BasemapRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<void>> operator()(BasemapKind kind) const { return _repository->select(kind); }

  private:
    std::shared_ptr<BasemapRepository> _repository;
};

class OpenOfflineStreetMap {
  public:
    explicit OpenOfflineStreetMap(std::shared_ptr<BasemapRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<OpenedStreetMap>> operator()() const { return _repository->openStreetMap(); }

  private:
    std::shared_ptr<BasemapRepository> _repository;
};

class DownloadOfflineStreetMap {
  public:
    explicit DownloadOfflineStreetMap(std::shared_ptr<BasemapRepository> repository)
        : _repository(std::move(repository)) {}
    // Unlike the other operations this is no task: the Result is there at once and has to be
    // checked before progress is read from its stream.
    Result<Stream<MapPackDownloadProgress>> operator()() const { return _repository->downloadStreetMap(); }

  private:
    std::shared_ptr<BasemapRepository> _repository;
};

}  // namespace kestrix
