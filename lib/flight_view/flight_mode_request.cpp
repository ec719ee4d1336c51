/*
 * Asks the user to confirm a mode change: it builds a dialog whose text names the target and the
 * mode, then suspends the coroutine until the answer arrives and returns it.
 */
#include "flight_view/flight_mode_request.h"

#include "flight_view/dangerous_command_dialog.h"

namespace kestrix {

QCoro::Task<bool> showFlightModeConfirmation(QWidget* parent, QString target, QString modeDisplayName) {
    auto* dialog = new DangerousCommandDialog(QStringLiteral("確認切換飛行模式"),
                                              QStringLiteral("要將") + target + QStringLiteral("切換為 ") +
                                                  modeDisplayName + QStringLiteral(" 嗎？"),
                                              parent, false);
    dialog->setObjectName(QStringLiteral("flight-mode-confirmation"));
    DialogAnswer answer{dialog};
    co_return co_await answer;
}

}  // namespace kestrix
