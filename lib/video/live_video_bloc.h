#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/bloc.h"
#include "core/clock.h"
#include "video/live_video_state.h"

namespace kestrix {

class GetLiveVideoReopenStream;
class GetVideoSettings;
class PrepareLiveVideo;
class ReleaseLiveVideo;

// Reads the stored video settings and starts or releases the relay; while ready, counts the
// players the relay asks for. A failed start is tried again every 5 s.
class LiveVideoBloc : public Bloc<LiveVideoState, LiveVideoEvent> {
  public:
    static constexpr Clock::Duration kRetryDelay = std::chrono::seconds(5);

    LiveVideoBloc(std::shared_ptr<GetLiveVideoReopenStream> reopenStream, std::shared_ptr<GetVideoSettings> getSettings,
                  std::shared_ptr<PrepareLiveVideo> prepare, std::shared_ptr<ReleaseLiveVideo> release,
                  Clock& clock = systemClock());
    ~LiveVideoBloc() override;

    // Cancels a pending retry, releases the relay and waits for it, then closes the holder.
    QCoro::Task<void> shutdown();
    // Closes at once; the relay is released in the background.
    void close() override;

  private:
    QCoro::Task<void> onRequested(LiveVideoRequested event, Emitter<LiveVideoState> emitter);
    QCoro::Task<void> play(LiveVideoStream stream, Emitter<LiveVideoState> emitter);
    void scheduleRetry();

    std::shared_ptr<GetLiveVideoReopenStream> _reopenStream;
    std::shared_ptr<GetVideoSettings> _getSettings;
    std::shared_ptr<PrepareLiveVideo> _prepare;
    std::shared_ptr<ReleaseLiveVideo> _release;
    Clock& _clock;
    TimerHandle _retry;
};

}  // namespace kestrix
