/*
 * Thin callable objects that each expose one repository operation, so that callers depend on a
 * single action instead of a whole repository. Two work on the stored settings and three on the
 * relay: the settings read by one are the input for preparing the stream. Results and failures
 * pass through unchanged.
 */
#pragma once

#include <memory>
#include <variant>

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "core/settings_repository.h"
#include "video/live_video_repository.h"

namespace kestrix {

class GetVideoSettings {
  public:
    explicit GetVideoSettings(std::shared_ptr<SettingsRepository> repository) : _repository(std::move(repository)) {}
    // A plain function that hands on the repository's task. It adds no coroutine frame, so the
    // returned task does not itself keep this object or its repository reference alive.
    QCoro::Task<Result<VideoSettings>> call() const { return _repository->getVideoSettings(); }

  private:
    std::shared_ptr<SettingsRepository> _repository;
};

class SaveVideoSettings {
  public:
    explicit SaveVideoSettings(std::shared_ptr<SettingsRepository> repository) : _repository(std::move(repository)) {}
    QCoro::Task<Result<void>> call(VideoSettings settings) const {
        return _repository->saveVideoSettings(std::move(settings));
    }

  private:
    std::shared_ptr<SettingsRepository> _repository;
};

class PrepareLiveVideo {
  public:
    explicit PrepareLiveVideo(std::shared_ptr<LiveVideoRepository> repository) : _repository(std::move(repository)) {}
    QCoro::Task<Result<LiveVideoStream>> call(VideoSettings settings) const {
        // The settings are taken by value and moved on, so the caller's copy is independent of the
        // running start.
        return _repository->prepare(std::move(settings));
    }

  private:
    std::shared_ptr<LiveVideoRepository> _repository;
};

class ReleaseLiveVideo {
  public:
    explicit ReleaseLiveVideo(std::shared_ptr<LiveVideoRepository> repository) : _repository(std::move(repository)) {}
    QCoro::Task<void> call() const { return _repository->release(); }

  private:
    std::shared_ptr<LiveVideoRepository> _repository;
};

// Returned at once; nothing to wait for.
class GetLiveVideoReopenStream {
  public:
    explicit GetLiveVideoReopenStream(std::shared_ptr<LiveVideoRepository> repository)
        : _repository(std::move(repository)) {}
    // A Result and not a task: the caller can check for failure and subscribe without suspending.
    Result<Stream<std::monostate>> call() const { return _repository->watchReopenRequests(); }

  private:
    std::shared_ptr<LiveVideoRepository> _repository;
};

}  // namespace kestrix
