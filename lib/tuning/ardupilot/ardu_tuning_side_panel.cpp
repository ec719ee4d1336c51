/*
 * Builds the ArduCopter tuning column for one axis and keeps it in step with two streams. A tuning
 * state with a new axis replaces the whole content, while a changed clipboard only refreshes the
 * existing controls. A setup state goes straight to that same refresh, which hands the unlock
 * panel, the gains and the clipboard their current values. Edits leave through one shared gain
 * writer, and clipboard saves go to the tuning cubit.
 */
#include "tuning/ardupilot/ardu_tuning_side_panel.h"

#include <QVBoxLayout>

#include "tuning/ardupilot/ardu_tuning_gain.h"
#include "tuning/controls/tuning_clipboard.h"
#include "tuning/controls/tuning_side_column.h"
#include "tuning/controls/tuning_unlock_panel.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

namespace {

QString axisLabel(TuningAxis axis) {
    switch (axis) {
        case TuningAxis::roll: return QStringLiteral("橫滾");
        case TuningAxis::pitch: return QStringLiteral("俯仰");
        case TuningAxis::yaw: return QStringLiteral("偏航");
        case TuningAxis::horizontal: return QStringLiteral("horizontal");
        case TuningAxis::vertical: return QStringLiteral("vertical");
    }
    // Reached only by a value outside the cases above, which gets an empty label.
    return {};
}

}  // namespace

ArduTuningSidePanel::ArduTuningSidePanel(VehicleConfigBloc* setup, std::shared_ptr<PidTuningCubit> tuning,
                                         QWidget* parent)
    : QWidget(parent), _setup(setup), _tuning(std::move(tuning)) {
    setFixedWidth(kWidth);
    _column = tuningSideScroll(this, QStringLiteral("ardu-tuning-side-panel"));

    // The axis is still unset here, so this first call always builds the content, which also
    // renders the setup state. Listening starts only once the controls exist.
    renderTuning(_tuning->state());
    _tuningChanges = _tuning->stream().listen([this](const PidTuningState& state) { renderTuning(state); });
    _setupChanges = _setup->stream().listen([this](const VehicleConfigState& state) { renderSetup(state); });
}

void ArduTuningSidePanel::renderTuning(const PidTuningState& state) {
    // Called for every sample of a fast stream: only a new axis or clipboard touches anything.
    if (_axis != state.axis()) {
        _axis = state.axis();
        rebuild(state);
        return;
    }
    // The refresh stores the clipboard it shows, so the following samples compare equal and stop
    // here.
    if (state.clipboard != _clipboardValues) renderSetup(_setup->state());
}

void ArduTuningSidePanel::rebuild(const PidTuningState& state) {
    // A tap on one of the old axis labels may have led here: they go once that tap is over.
    if (_content) {
        // Hidden at once, because deletion waits for the event loop and the old controls would
        // otherwise show beside the new ones.
        _content->hide();
        _content->deleteLater();
    }
    // These pointers lead into the content being dropped, so they must go before the refresh at
    // the end walks the list.
    _gains.clear();
    _content = new QWidget(_column->parentWidget());
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // A copy for the clipboard callback, which thereby shares ownership of the cubit and does not
    // depend on this panel.
    auto tuning = _tuning;

    column->addWidget(tuningAxisChoice(state, tuning, QStringLiteral("選擇調整軸："), axisLabel,
                                       QStringLiteral("ardu-tuning-axis-"), _content));
    _unlock = tuningUnlockPanel(_setup, tuning, _content);
    column->addWidget(_unlock);
    const TuningGainWrite write = tuningGainWriter(_setup);
    const QList<TuningGain>& gains = state.axisSpec().gains;
    for (const TuningGain& gain : gains) {
        auto* control = new ArduTuningGain(gain, write, _content);
        column->addWidget(control);
        // The name is kept with the control because the refresh looks up each gain's view by it.
        _gains.append({gain.name, control});
    }
    _clipboard = new TuningClipboard(
        gains, QStringLiteral("剪貼簿中的數值："), QStringLiteral("存到剪貼簿"), QStringLiteral("從剪貼簿還原"),
        [tuning](const QMap<QString, double>& values) { tuning->saveClipboard(values); }, write, _content);
    column->addWidget(_clipboard);
    // Index 0 puts the new content ahead of whatever else the column holds.
    _column->insertWidget(0, _content);
    renderSetup(_setup->state());
}

void ArduTuningSidePanel::renderSetup(const VehicleConfigState& state) {
    // The second flag is true while changes are being applied or a calibration runs.
    if (_unlock) _unlock->setView(state.tuningUnlocked, state.applying || state.calibrating);
    for (const auto& [name, control] : _gains) control->setView(tuningGainView(state, name));
    if (_clipboard) {
        _clipboardValues = _tuning->state().clipboard;
        _clipboard->setView(_clipboardValues, state.params, state.canTune());
    }
}

}  // namespace kestrix
