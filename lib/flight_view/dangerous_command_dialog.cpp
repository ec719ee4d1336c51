/*
 * Fills the shared command dialog with a title and a message, and sets where the keyboard focus
 * starts. The awaitable function shows it and returns the answer.
 */
#include "flight_view/dangerous_command_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrix {

DangerousCommandDialog::DangerousCommandDialog(const QString& title, const QString& message, QWidget* parent,
                                               bool cancelFocused)
    : CommandDialog(parent) {
    setObjectName(QStringLiteral("dangerous-command-dialog"));
    setWindowTitle(title);
    titleLabel()->setText(title);
    _message = commandDialogText(message, this);
    _message->setObjectName(QStringLiteral("dangerous-command-message"));
    contentColumn()->addWidget(_message);
    if (cancelFocused) {
        cancelButton()->setFocus();
    } else {
        // Nothing focused: only a deliberate click answers.
        cancelButton()->setFocusPolicy(Qt::ClickFocus);
        // Click focus takes both buttons out of the Tab chain, so Tab followed by Space cannot
        // press one.
        confirmButton()->setFocusPolicy(Qt::ClickFocus);
        setFocusPolicy(Qt::StrongFocus);
        setFocus();
    }
}

QCoro::Task<bool> showDangerousCommandDialog(QWidget* parent, QString message, QString title) {
    // Nothing is deleted here: the dialog removes itself once answered, or goes with its parent
    // and answers false.
    DialogAnswer answer{new DangerousCommandDialog(title, message, parent)};
    co_return co_await answer;
}

}  // namespace kestrix
