/*
 * Drives the live video state from settings to a playing stream. A request reads the settings,
 * prepares the stream, reports it as ready and then counts reopen requests until it is replaced or
 * the stream of requests ends. The handler checks its emitter after awaiting settings, release or
 * preparation, since a newer request may have taken over meanwhile. A failed preparation starts a
 * timer that adds the request again.
 */
#include "video/live_video_bloc.h"

#include "video/live_video_use_cases.h"

namespace kestrix {

namespace {

// Holding the shared pointer as a parameter keeps the use case alive until the release ends, even
// if the bloc is destroyed first.
QCoro::Task<void> releaseInBackground(std::shared_ptr<ReleaseLiveVideo> release) {
    QCoro::Task<void> releasing = release->call();
    co_await std::move(releasing);
}

LiveVideoState failed(const Failure& failure) {
    return LiveVideoState{LiveVideoStatus::failure, std::nullopt, failure.message, 0};
}

}  // namespace

LiveVideoBloc::LiveVideoBloc(std::shared_ptr<GetLiveVideoReopenStream> reopenStream,
                             std::shared_ptr<GetVideoSettings> getSettings, std::shared_ptr<PrepareLiveVideo> prepare,
                             std::shared_ptr<ReleaseLiveVideo> release, Clock& clock)
    : Bloc(LiveVideoState{}),
      _reopenStream(std::move(reopenStream)),
      _getSettings(std::move(getSettings)),
      _prepare(std::move(prepare)),
      _release(std::move(release)),
      _clock(clock) {
    // Restartable means a new request replaces the handler still running, so two streams are not
    // played side by side.
    on<LiveVideoRequested>(&LiveVideoBloc::onRequested, EventConcurrency::restartable);
}

// The timer callback captures this, so it must not outlive the object.
LiveVideoBloc::~LiveVideoBloc() { _retry.cancel(); }

// Unlike close(), this waits for the release to finish. Members are copied to locals first, and
// none is touched after the await.
QCoro::Task<void> LiveVideoBloc::shutdown() {
    _retry.cancel();
    std::shared_ptr<ReleaseLiveVideo> release = _release;
    std::shared_ptr<detail::StateCore<LiveVideoState>> holder = core();
    QCoro::Task<void> releasing = release->call();
    co_await std::move(releasing);
    // The holder may be gone by now; its core is not. Closing the core ends the state stream,
    // the running handler and any later event.
    holder->close();
}

void LiveVideoBloc::close() {
    // Keeps a second call from starting another release.
    if (isClosed()) return;
    _retry.cancel();
    Bloc::close();
    releaseInBackground(_release);
}

QCoro::Task<void> LiveVideoBloc::onRequested(LiveVideoRequested, Emitter<LiveVideoState> emitter) {
    _retry.cancel();
    // Tasks are named before they are awaited: GCC 12 mishandles temporaries of co_await.
    QCoro::Task<Result<VideoSettings>> reading = _getSettings->call();
    const Result<VideoSettings> settings = co_await std::move(reading);
    if (emitter.isDone()) co_return;
    if (!settings) {
        emitter(failed(settings.error()));
        co_return;
    }
    if (!settings->enabled) {
        QCoro::Task<void> releasing = _release->call();
        co_await std::move(releasing);
        if (emitter.isDone()) co_return;
        emitter(LiveVideoState{});
        co_return;
    }
    QCoro::Task<Result<LiveVideoStream>> preparing = _prepare->call(*settings);
    const Result<LiveVideoStream> stream = co_await std::move(preparing);
    if (emitter.isDone()) co_return;
    if (!stream) {
        emitter(failed(stream.error()));
        // Failed preparation is retried; failed reading of the settings, above, is not.
        scheduleRetry();
        co_return;
    }
    QCoro::Task<void> playing = play(*stream, emitter);
    co_await std::move(playing);
}

QCoro::Task<void> LiveVideoBloc::play(LiveVideoStream stream, Emitter<LiveVideoState> emitter) {
    // The count carries over from the current state, so a count of 2 stays 2 here and the next
    // reopen request makes it 3.
    emitter(LiveVideoState{LiveVideoStatus::ready, stream, std::nullopt, emitter.state().reopenCount});
    const Result<Stream<std::monostate>> requests = _reopenStream->call();
    // Without reopen requests the ready state simply stands.
    if (!requests) co_return;
    auto reopen = [emitter, stream](const std::monostate&) {
        emitter(LiveVideoState{LiveVideoStatus::ready, stream, std::nullopt, emitter.state().reopenCount + 1});
    };
    co_await emitter.onEach<std::monostate>(*requests, reopen);
}

void LiveVideoBloc::scheduleRetry() {
    // A weak pointer lets the core go while the timer is pending. The closed check covers a
    // shutdown that finished before the object was destroyed.
    std::weak_ptr<detail::StateCore<LiveVideoState>> holder = core();
    _retry = _clock.singleShot(kRetryDelay, [this, holder] {
        // The handle dies with the holder, so `this` is alive whenever this runs.
        if (auto alive = holder.lock(); alive && !alive->isClosed()) add(LiveVideoRequested{});
    });
}

}  // namespace kestrix
