#pragma once

#include <memory>

#include <QPromise>

#include "core/bloc.h"
#include "update/update_state.h"

namespace kestrix {

using UpdateHolder = Bloc<UpdateState, UpdateEvent>;

// The whole update path for the life of the program: check, offer, download with progress and
// cancel, hand-off, and whether an attempt failed in this run.
class UpdateBloc : public UpdateHolder {
  public:
    UpdateBloc(std::shared_ptr<UpdateRepository> repository, QString currentVersion);
    ~UpdateBloc() override;

    // Stops a running download (its partial file is removed) and closes the holder.
    void close() override;

  private:
    QCoro::Task<void> onCheck(UpdateCheckRequested event, Emitter<UpdateState> out);
    QCoro::Task<void> onAccepted(UpdateAccepted event, Emitter<UpdateState> out);
    QCoro::Task<void> onCancelled(UpdateDownloadCancelled event, Emitter<UpdateState> out);
    void onPostponed(const UpdatePostponed& event, Emitter<UpdateState> out);
    QCoro::Task<void> onSkipped(UpdateVersionSkipped event, Emitter<UpdateState> out);

    bool promptOpen() const;
    UpdateState closedState() const;
    UpdateState failedState(Failure failure) const;

    struct RunningDownload;

    std::shared_ptr<UpdateRepository> _repository;
    // Present while a download is waited for: the cancel hook and when it ended.
    std::shared_ptr<RunningDownload> _download;
};

}  // namespace kestrix
