#pragma once

#include <memory>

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
    void onCancelled(const UpdateDownloadCancelled& event, Emitter<UpdateState> out);
    void onPostponed(const UpdatePostponed& event, Emitter<UpdateState> out);
    QCoro::Task<void> onSkipped(UpdateVersionSkipped event, Emitter<UpdateState> out);

    bool promptOpen() const;
    UpdateState closedState() const;
    UpdateState failedState(Failure failure) const;

    std::shared_ptr<UpdateRepository> _repository;
    // Set while a download runs; the downloader stops at its next chunk.
    std::shared_ptr<bool> _cancelDownload;
};

}  // namespace kestrix
