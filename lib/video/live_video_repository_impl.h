/*
 * Implements the live video repository on top of one shared relay, which does the receiving and
 * also supplies the reopen signals.
 */
#pragma once

#include <memory>

#include "video/live_video_repository.h"

namespace kestrix {

class RtpH264Relay;

class LiveVideoRepositoryImpl final : public LiveVideoRepository {
  public:
    explicit LiveVideoRepositoryImpl(std::shared_ptr<RtpH264Relay> relay);

    QCoro::Task<Result<LiveVideoStream>> prepare(VideoSettings settings) override;
    QCoro::Task<void> release() override;
    Result<Stream<std::monostate>> watchReopenRequests() override;

  private:
    // Shared ownership, so a start or stop still in progress can keep the relay alive by itself.
    std::shared_ptr<RtpH264Relay> _relay;
};

}  // namespace kestrix
