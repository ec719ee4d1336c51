#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/stream.h"
#include "update/update_bloc.h"

class QWidget;

namespace kestrix {

// Watches the update holder over the whole program: opens the update dialog over `host` for an
// offer, reports the result of a check the operator asked for, and ends the program once the
// installer has taken over.
class UpdatePrompt : public QObject {
    Q_OBJECT

  public:
    UpdatePrompt(std::shared_ptr<UpdateHolder> holder, QWidget* host, std::function<void(const QString&)> message,
                 std::function<void()> exitForInstaller, QObject* parent = nullptr);

  private:
    void onState(const UpdateState& state);

    std::shared_ptr<UpdateHolder> _holder;
    QPointer<QWidget> _host;
    std::function<void(const QString&)> _message;
    std::function<void()> _exitForInstaller;
    UpdateStatus _status;
    Subscription _subscription;
};

}  // namespace kestrix
