/*
 * Carries an update from the check through the download to the installer, publishing a new state
 * at each step. The acceptance runs the transfer; a cancel or the closing of the holder only
 * signals it through the shared RunningDownload, whose flags then settle which handler publishes
 * next. A wait may end after the holder has closed, so the handlers test the emitter before they
 * touch the state again.
 */
#include "update/update_bloc.h"

#include <qcoro/qcorofuture.h>

namespace kestrix {

// Shared by the acceptance, its progress callback and the cancel, so it can outlive the holder.
// The flag tells at once whether the transfer is over, while the promise lets a cancel wait for
// that.
struct UpdateBloc::RunningDownload {
    std::shared_ptr<DownloadCancel> cancel = std::make_shared<DownloadCancel>();
    bool ended = false;
    QPromise<void> done;
};

UpdateBloc::UpdateBloc(std::shared_ptr<UpdateRepository> repository, QString currentVersion)
    : UpdateHolder(UpdateState{.currentVersion = std::move(currentVersion)}), _repository(std::move(repository)) {
    // Droppable: a second check or acceptance that comes while one of its kind runs is discarded,
    // not queued.
    on<UpdateCheckRequested>(&UpdateBloc::onCheck, EventConcurrency::droppable);
    on<UpdateAccepted>(&UpdateBloc::onAccepted, EventConcurrency::droppable);
    on<UpdateDownloadCancelled>(&UpdateBloc::onCancelled);
    on<UpdatePostponed>(&UpdateBloc::onPostponed);
    on<UpdateVersionSkipped>(&UpdateBloc::onSkipped);
}

UpdateBloc::~UpdateBloc() {
    // Closed first: the acceptance, woken by the cancel, then touches nothing of this holder.
    UpdateHolder::close();
    if (_download) _download->cancel->cancel();
}

void UpdateBloc::close() {
    UpdateHolder::close();
    if (_download) _download->cancel->cancel();
}

// A failure counts as an open prompt only with an offer behind it. A failed check has none, so a
// new check may run; a failed install keeps its offer.
bool UpdateBloc::promptOpen() const {
    switch (state().status) {
        case UpdateStatus::available:
        case UpdateStatus::downloading:
        case UpdateStatus::launching:
        case UpdateStatus::installing:
            return true;
        case UpdateStatus::failed:
            return state().update.has_value();
        default:
            return false;
    }
}

// Forgets the offer but keeps the mark of a failed attempt.
UpdateState UpdateBloc::closedState() const {
    return UpdateState{.currentVersion = state().currentVersion, .attemptFailed = state().attemptFailed};
}

// Built on the current state, so the offer survives and can be accepted again.
UpdateState UpdateBloc::failedState(Failure failure) const {
    UpdateState next = state();
    next.status = UpdateStatus::failed;
    next.failure = std::move(failure);
    next.attemptFailed = true;
    return next;
}

QCoro::Task<void> UpdateBloc::onCheck(UpdateCheckRequested event, Emitter<UpdateState> out) {
    // An offer or a running install is not replaced by a later check.
    if (promptOpen()) co_return;
    UpdateState checking{.status = UpdateStatus::checking,
                         .currentVersion = state().currentVersion,
                         .silent = event.silent,
                         .attemptFailed = state().attemptFailed};
    out(checking);
    const Result<std::optional<AvailableUpdate>> result =
        co_await checkForUpdate(*_repository, checking.currentVersion, !event.silent);
    if (out.isDone()) co_return;
    UpdateState next = checking;
    if (!result) {
        next.status = UpdateStatus::failed;
        next.failure = result.error();
    } else if (!*result) {
        next.status = UpdateStatus::upToDate;
    } else {
        next.status = UpdateStatus::available;
        next.update = **result;
    }
    out(std::move(next));
}

QCoro::Task<void> UpdateBloc::onAccepted(UpdateAccepted, Emitter<UpdateState> out) {
    const UpdateStatus status = state().status;
    if (!state().update || status == UpdateStatus::downloading || status == UpdateStatus::launching ||
        status == UpdateStatus::installing)
        co_return;
    // Copied, because the state is replaced while the download runs.
    const AppUpdateInfo info = state().update->info;
    {
        UpdateState next = state();
        next.status = UpdateStatus::downloading;
        next.received = 0;
        next.total = info.size;
        next.failure.reset();
        next.skipFailed = false;
        out(std::move(next));
    }
    auto running = std::make_shared<RunningDownload>();
    running->done.start();
    _download = running;
    // Below any real percentage, so the first report gets through even at 0.
    auto lastPercent = std::make_shared<qint64>(-1);
    auto progress = [this, out, lastPercent, running](qint64 received, qint64 total) {
        if (running->cancel->requested() || out.isDone()) return;
        // Whole percents keep small chunks from each causing a state: 1,500,000 of 4,000,000 bytes
        // gives 37, and 1,510,000 gives 37 again and is dropped. A total below 1 stays at 0.
        const qint64 percent = total < 1 ? 0 : received * 100 / total;
        if (percent == *lastPercent) return;
        *lastPercent = percent;
        UpdateState next = state();
        next.received = received;
        next.total = total;
        out(std::move(next));
    };
    std::shared_ptr<DownloadCancel> cancel = running->cancel;
    const Result<QString> path = co_await _repository->download(info, progress, cancel);
    // Marked before the emitter is tested, so a waiting cancel is released even when the holder
    // has closed.
    running->ended = true;
    running->done.finish();
    // The holder may be gone by now: nothing of it is touched before this.
    if (out.isDone()) co_return;
    if (_download == running) _download.reset();
    // A cancel puts the offer back itself.
    if (cancel->requested()) co_return;
    if (!path) {
        out(failedState(path.error()));
        co_return;
    }
    {
        UpdateState next = state();
        next.status = UpdateStatus::launching;
        out(std::move(next));
    }
    const Result<void> launched = co_await _repository->launchInstaller(info, *path);
    if (out.isDone()) co_return;
    if (!launched) {
        out(failedState(launched.error()));
        co_return;
    }
    UpdateState next = state();
    next.status = UpdateStatus::installing;
    out(std::move(next));
}

QCoro::Task<void> UpdateBloc::onCancelled(UpdateDownloadCancelled, Emitter<UpdateState> out) {
    if (state().status != UpdateStatus::downloading || !_download || _download->ended) co_return;
    // Held here, as the acceptance resets the member while this handler waits.
    std::shared_ptr<RunningDownload> running = _download;
    running->cancel->cancel();
    // Once the transfer has ended and its partial file is gone, the offer comes back; a new
    // acceptance is then never dropped as one that still runs.
    if (!running->ended) co_await running->done.future();
    if (out.isDone()) co_return;
    UpdateState next = state();
    next.status = UpdateStatus::available;
    next.received = 0;
    next.total = 0;
    out(std::move(next));
}

void UpdateBloc::onPostponed(const UpdatePostponed&, Emitter<UpdateState> out) {
    const UpdateStatus status = state().status;
    // Accepted only while nothing runs: a download is ended by a cancel, not by postponing.
    if (state().canDefer() && (status == UpdateStatus::available || status == UpdateStatus::failed))
        out(closedState());
}

QCoro::Task<void> UpdateBloc::onSkipped(UpdateVersionSkipped, Emitter<UpdateState> out) {
    const UpdateStatus status = state().status;
    // A required update cannot be skipped, nor can one that is already being downloaded or
    // installed.
    if (!state().update || state().update->required ||
        !(status == UpdateStatus::available || status == UpdateStatus::failed))
        co_return;
    const Result<void> skipped = co_await _repository->skipVersion(state().update->info.version);
    if (out.isDone()) co_return;
    if (!skipped) {
        // Not remembered: the offer stays and says why, rather than pretending it is skipped;
        // the retry then retries the skip, never an install.
        UpdateState next = state();
        // The mark of a failed attempt stays as it was, since no install was tried here.
        next.status = UpdateStatus::failed;
        next.failure = skipped.error();
        next.skipFailed = true;
        out(std::move(next));
        co_return;
    }
    out(closedState());
}

}  // namespace kestrix
