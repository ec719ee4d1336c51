/*
 * Chooses between a loading text, a note for unsupported vehicles and the tuning body, from the
 * configuration's status and parameters. Each time the body appears, new tuning and autotune
 * cubits are made for the current target; closeBody() ends all three together.
 */
#include "tuning/px4/pid_tuning_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "tuning/autotune/autotune_cubit.h"
#include "tuning/controls/tuning_state_text.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/px4/pid_tuning_body.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/tuning_config/tuning_tables.h"

namespace kestrix {

PidTuningView::PidTuningView(VehicleConfigBloc* setup, TuningServices services, QWidget* parent)
    : QWidget(parent), _setup(setup), _services(std::move(services)) {
    setObjectName(QStringLiteral("pidTuningView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _text = tuningStateText(QStringLiteral("tuning-page-text"), this);
    column->addWidget(_text);
    follow(_setup->state());
    _changes = _setup->stream().listen([this](const VehicleConfigState& state) { follow(state); });
}

PidTuningView::~PidTuningView() {
    // The subscription goes first, so that no state change can call follow() and build a new body
    // during teardown.
    _changes = {};
    closeBody();
}

void PidTuningView::follow(const VehicleConfigState& state) {
    Shown shown = Shown::body;
    // Loading is tested first, since the parameters cannot be judged until they are read.
    if (state.status == VehicleConfigStatus::loading) {
        shown = Shown::loading;
    } else if (!pidTuningAvailable(state.params)) {
        shown = Shown::unsupported;
    }
    // Changes within the same view end here, so editing a parameter keeps the body, its samples
    // and its clipboard. A reload passes through loading and so does rebuild them.
    if (_shown == shown) return;
    _shown = shown;
    closeBody();
    _text->setVisible(shown != Shown::body);
    if (shown == Shown::loading) {
        showTuningLoading(_text);
        return;
    }
    if (shown == Shown::unsupported) {
        showTuningUnsupported(
            _text,
            QStringLiteral("這架載具沒有回報多旋翼控制器的增益參數；PID Tuning 目前只支援 PX4 多旋翼。"));
        return;
    }
    _tuning = std::make_shared<PidTuningCubit>(_services.repository, state.target, _services.setFlightMode);
    // Only the tuning cubit is started with the page; an autotune waits for the user's
    // confirmation in AutotunePanel.
    _tuning->start();
    _autotune = std::make_shared<AutotuneCubit>(_services.repository, state.target, *_services.clock);
    _body = new PidTuningBody(_setup, _tuning, _autotune, _services.telemetry, this);
    layout()->addWidget(_body);
}

void PidTuningView::closeBody() {
    // A tap in the body may have led here (the reload after an autotune): the body goes once
    // that tap is over.
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    _body = nullptr;
    // The hidden body still shares the cubits until it is deleted, so resetting the pointers alone
    // would not stop them; they are closed explicitly.
    if (_tuning) _tuning->close();
    if (_autotune) _autotune->close();
    _tuning.reset();
    _autotune.reset();
}

}  // namespace kestrix
