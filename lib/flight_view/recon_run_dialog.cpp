/*
 * Lets a coroutine wait for the settings dialog: askReconSettings creates it, suspends on
 * DialogClosed and reads the values after it closes, if it still exists.
 */
#include "flight_view/recon_run_dialog.h"

#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>

namespace kestrix {

namespace {

// Resumes once the dialog finished or was destroyed, whichever comes first.
struct DialogClosed {
    QPointer<QDialog> dialog;

    bool await_ready() const noexcept { return !dialog; }
    void await_suspend(std::coroutine_handle<> handle) {
        // One dialog can emit both signals, finished and later destroyed. Resuming the handle
        // twice would be undefined behaviour, so the shared flag lets only the first one through.
        auto resumed = std::make_shared<bool>(false);
        QObject::connect(dialog, &QDialog::finished, dialog, [handle, resumed] {
            if (std::exchange(*resumed, true)) return;
            handle.resume();
        });
        // Not inside the dialog's destructor: the flow goes on from the event loop.
        QObject::connect(dialog, &QObject::destroyed, [handle, resumed] {
            if (std::exchange(*resumed, true)) return;
            QTimer::singleShot(0, [handle] { handle.resume(); });
        });
        // Opened after both connections are made, so no closing goes unnoticed.
        dialog->open();
    }
    void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<std::optional<ReconSettings>> askReconSettings(QWidget* parent, int systemId,
                                                           ReconDialog::StandoffChanged onStandoffChanged) {
    QPointer<ReconDialog> dialog = new ReconDialog(systemId, std::move(onStandoffChanged), parent);
    DialogClosed closed{dialog.data()};
    co_await closed;
    // The guarded pointer is null when the dialog was destroyed with its parent; there are no
    // settings to read then.
    if (!dialog) co_return std::nullopt;
    std::optional<ReconSettings> settings = dialog->settings();
    dialog->deleteLater();
    co_return settings;
}

}  // namespace kestrix
