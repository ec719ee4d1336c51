/*
 * Turns changes of the update status into actions outside the holder: opening the dialog, passing
 * on a message or calling for the program's exit. It acts only when the status differs from the
 * last one seen.
 */
#include "update/update_prompt.h"

#include <QWidget>

#include "update/update_dialog.h"
#include "update/update_texts.h"

namespace kestrix {

// _status starts from the holder's present state, so a status reached before construction is not
// announced.
UpdatePrompt::UpdatePrompt(std::shared_ptr<UpdateHolder> holder, QWidget* host,
                           std::function<void(const QString&)> message, std::function<void()> exitForInstaller,
                           QObject* parent)
    : QObject(parent),
      _holder(std::move(holder)),
      _host(host),
      _message(std::move(message)),
      _exitForInstaller(std::move(exitForInstaller)),
      _status(_holder->state().status) {
    _subscription = _holder->stream().listen([this](const UpdateState& state) { onState(state); });
}

void UpdatePrompt::onState(const UpdateState& state) {
    // Successive download states differ only in their byte counts and stop here.
    if (state.status == _status) return;
    _status = state.status;
    switch (state.status) {
        case UpdateStatus::available:
            // An open dialog redraws itself, for example when the offer returns; the QPointer is
            // null once the host window is destroyed.
            if (!UpdateDialog::exists() && _host) {
                auto* dialog = new UpdateDialog(_holder, _host->window());
                // Deletion on close lowers the dialog count, which lets a later offer open again.
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->open();
            }
            break;
        case UpdateStatus::upToDate:
            if (!state.silent && _message)
                _message(QStringLiteral("目前已是最新版本（") + state.currentVersion + QStringLiteral("）"));
            break;
        case UpdateStatus::failed:
            // A failure with an update at hand is shown in the dialog instead.
            if (!state.update && !state.silent && _message)
                _message(QStringLiteral("檢查更新失敗：") + updateFailureText(state.failure));
            break;
        case UpdateStatus::installing:
            if (_exitForInstaller) _exitForInstaller();
            break;
        default:
            break;
    }
}

}  // namespace kestrix
