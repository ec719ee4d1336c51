#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "flight_view/command_dialog.h"

namespace kestrix {

// The plain confirmation of a command: "取消" or "確認送出". A stray Enter must not send, so
// "取消" has the focus at first unless told otherwise.
class DangerousCommandDialog : public CommandDialog {
    Q_OBJECT

  public:
    DangerousCommandDialog(const QString& title, const QString& message, QWidget* parent,
                           bool cancelFocused = true);

    QLabel* messageLabel() const { return _message; }

  private:
    QLabel* _message;
};

// True only when the operator pressed "確認送出".
QCoro::Task<bool> showDangerousCommandDialog(QWidget* parent, QString message, QString title);

}  // namespace kestrix
