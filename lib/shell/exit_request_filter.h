#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace kestrix {

class ApplicationShutdown;

// Watches the desktop window's close request: the first one is held back until the shared
// shutdown has finished and then granted; a request after the shutdown passes at once. The
// close is never refused.
class ExitRequestFilter : public QObject {
    Q_OBJECT

  public:
    // Installs itself on `window`, whose child it becomes. `shutdown` outlives the window.
    ExitRequestFilter(QWidget& window, ApplicationShutdown& shutdown);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void grant();
    static QCoro::Task<void> grantWhenDone(QFuture<void> done, QPointer<ExitRequestFilter> self);

    QPointer<QWidget> _window;
    ApplicationShutdown& _shutdown;
    bool _granted = false;
};

}  // namespace kestrix
