#pragma once

#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

#include "parameters/parameters_bloc.h"
#include "parameters/vehicle_parameter_session.h"

class QLabel;
class QPushButton;

namespace kestrix {

class ParametersView;

// Writes `count` changes after a slide; true when confirmed.
QCoro::Task<bool> confirmParameterApply(QWidget* parent, const ParameterSetupState& state);

// The parameters page of one vehicle opened on its own: the page, and below it the strip of
// pending edits with discard and apply. It owns its state holder and session and closes them
// when it goes.
class ParametersPage : public QWidget {
    Q_OBJECT
  public:
    using Say = std::function<void(const QString&)>;
    ParametersPage(std::shared_ptr<ParametersBloc> parameters, std::unique_ptr<VehicleParameterSession> session,
                   Say say, QWidget* parent = nullptr);
    ~ParametersPage() override;

    ParametersView* view() const { return _view; }
    VehicleParameterSession& session() const { return *_session; }
    // What "套用…" does after the dialog.
    QCoro::Task<void> applyNow();

  signals:
    void finished();

  private:
    void renderBar(const ParameterSetupState& state);
    QCoro::Task<void> confirmAndApply();

    std::shared_ptr<ParametersBloc> _parameters;
    std::unique_ptr<VehicleParameterSession> _session;
    ParametersView* _view;
    QWidget* _bar;
    QLabel* _pendingLine;
    QLabel* _failureLine;
    QPushButton* _discard;
    QPushButton* _apply;
    std::optional<Failure> _writeFailure;
    Subscription _subscription;
};

// The operator's words for a failed write.
QString parameterWriteFailureText(const Failure& failure);

}  // namespace kestrix
