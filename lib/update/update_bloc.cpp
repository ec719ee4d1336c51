#include "update/update_bloc.h"

namespace kestrix {

UpdateBloc::UpdateBloc(std::shared_ptr<UpdateRepository> repository, QString currentVersion)
    : UpdateHolder(UpdateState{.currentVersion = std::move(currentVersion)}), _repository(std::move(repository)) {
    on<UpdateCheckRequested>(&UpdateBloc::onCheck, EventConcurrency::droppable);
    on<UpdateAccepted>(&UpdateBloc::onAccepted, EventConcurrency::droppable);
    on<UpdateDownloadCancelled>(&UpdateBloc::onCancelled);
    on<UpdatePostponed>(&UpdateBloc::onPostponed);
    on<UpdateVersionSkipped>(&UpdateBloc::onSkipped);
}

UpdateBloc::~UpdateBloc() {
    if (_cancelDownload) *_cancelDownload = true;
}

void UpdateBloc::close() {
    if (_cancelDownload) *_cancelDownload = true;
    UpdateHolder::close();
}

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

UpdateState UpdateBloc::closedState() const {
    return UpdateState{.currentVersion = state().currentVersion, .attemptFailed = state().attemptFailed};
}

UpdateState UpdateBloc::failedState(Failure failure) const {
    UpdateState next = state();
    next.status = UpdateStatus::failed;
    next.failure = std::move(failure);
    next.attemptFailed = true;
    return next;
}

QCoro::Task<void> UpdateBloc::onCheck(UpdateCheckRequested event, Emitter<UpdateState> out) {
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
    const AppUpdateInfo info = state().update->info;
    {
        UpdateState next = state();
        next.status = UpdateStatus::downloading;
        next.received = 0;
        next.total = info.size;
        next.failure.reset();
        out(std::move(next));
    }
    auto cancelled = std::make_shared<bool>(false);
    _cancelDownload = cancelled;
    auto lastPercent = std::make_shared<qint64>(-1);
    auto progress = [this, out, lastPercent, cancelled](qint64 received, qint64 total) {
        if (*cancelled || out.isDone()) return;
        const qint64 percent = total < 1 ? 0 : received * 100 / total;
        if (percent == *lastPercent) return;
        *lastPercent = percent;
        UpdateState next = state();
        next.received = received;
        next.total = total;
        out(std::move(next));
    };
    const Result<QString> path = co_await _repository->download(info, progress, cancelled);
    if (_cancelDownload == cancelled) _cancelDownload.reset();
    // A cancel has already put the offer back.
    if (*cancelled || out.isDone()) co_return;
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

void UpdateBloc::onCancelled(const UpdateDownloadCancelled&, Emitter<UpdateState> out) {
    if (state().status != UpdateStatus::downloading || !_cancelDownload || *_cancelDownload) return;
    *_cancelDownload = true;
    UpdateState next = state();
    next.status = UpdateStatus::available;
    next.received = 0;
    next.total = 0;
    out(std::move(next));
}

void UpdateBloc::onPostponed(const UpdatePostponed&, Emitter<UpdateState> out) {
    const UpdateStatus status = state().status;
    if (state().canDefer() && (status == UpdateStatus::available || status == UpdateStatus::failed))
        out(closedState());
}

QCoro::Task<void> UpdateBloc::onSkipped(UpdateVersionSkipped, Emitter<UpdateState> out) {
    const UpdateStatus status = state().status;
    if (!state().update || state().update->required ||
        !(status == UpdateStatus::available || status == UpdateStatus::failed))
        co_return;
    const Result<void> skipped = co_await _repository->skipVersion(state().update->info.version);
    if (out.isDone()) co_return;
    if (!skipped) {
        // Not remembered: the offer stays and says why, rather than pretending it is skipped.
        UpdateState next = state();
        next.status = UpdateStatus::failed;
        next.failure = skipped.error();
        out(std::move(next));
        co_return;
    }
    out(closedState());
}

}  // namespace kestrix
