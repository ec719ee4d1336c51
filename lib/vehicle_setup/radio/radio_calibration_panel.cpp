/*
 * Turns the setup page's state, the calibration's state and the RC signal into a prompt box and a
 * row of buttons. The buttons only call the calibration cubit; its new state comes back through
 * the stream and triggers render, which sets the visibility, texts and enabling again from
 * scratch. The setup stream triggers the same render, so arming or a change in pending edits also
 * reaches the panel. RC status comes in separately through setRcStatus.
 */
#include "vehicle_setup/radio/radio_calibration_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vehicle_setup/controls/calibration_button.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/radio/live_telemetry.h"
#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/radio/rc_calibration_prompt.h"

namespace kestrix {

// The first matching reason wins: an armed vehicle without a signal reports only the arming. The
// text becomes the tooltip of the disabled Calibrate button.
std::optional<QString> radioCalibrationBlockedReason(bool armed, bool signal, bool canEdit) {
    if (armed) return QStringLiteral("載具已解鎖，不能校正");
    if (!signal) return QStringLiteral("尚未收到遙控器訊號（RC_CHANNELS）");
    if (!canEdit) return QStringLiteral("參數尚未讀取完成或正在寫入");
    return std::nullopt;
}

RadioCalibrationPanel::RadioCalibrationPanel(VehicleConfigBloc* setup, RadioCalibrationCubit* radio, QWidget* parent)
    : QWidget(parent), _setup(setup), _radio(radio) {
    setObjectName("radioCalibrationPanel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _prompt = new QFrame(this);
    _prompt->setObjectName("radio-calibration-prompt");
    auto* promptColumn = new QVBoxLayout(_prompt);
    promptColumn->setContentsMargins(12, 10, 12, 10);
    promptColumn->setSpacing(4);
    _stepLine = new QLabel(_prompt);
    _stepLine->setObjectName("radioCalibrationStep");
    _stepLine->setStyleSheet(QStringLiteral("color: #9A9A9A; background: transparent;"));
    promptColumn->addWidget(_stepLine);
    _promptText = new QLabel(_prompt);
    _promptText->setObjectName("radioCalibrationPrompt");
    _promptText->setWordWrap(true);
    _promptText->setStyleSheet(QStringLiteral("background: transparent;"));
    promptColumn->addWidget(_promptText);
    column->addWidget(_prompt);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    _calibrate = new CalibrationButton(QStringLiteral("Calibrate"), this);
    _calibrate->setObjectName("radio-calibrate");
    _close = new CalibrationButton(QStringLiteral("OK"), this);
    _close->setObjectName("radio-close");
    _cancel = new CalibrationButton(QStringLiteral("Cancel"), this);
    _cancel->setObjectName("radio-cancel");
    _next = new CalibrationButton(QStringLiteral("Next"), this);
    _next->setObjectName("radio-next");
    // This list sets the order from left to right. Hidden buttons take up no room, so the visible
    // ones always begin at the left edge.
    for (CalibrationButton* b : {_calibrate, _close, _cancel, _next}) buttons->addWidget(b);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(_calibrate, &QPushButton::clicked, this, [this] {
        // Starts from the last stored status, or from an empty sample if none has been set.
        _radio->start(_rc ? _rc->channels : RcSample{});
    });
    connect(_close, &QPushButton::clicked, this, [this] { _radio->dismiss(); });
    connect(_cancel, &QPushButton::clicked, this, [this] { _radio->cancel(); });
    connect(_next, &QPushButton::clicked, this, [this] { _radio->next(); });

    // The listeners ignore the state they are handed, as render reads both current states itself.
    // The direct call below draws the state that existed before subscribing.
    _setupStates = _setup->stream().listen([this](const VehicleConfigState&) { render(); });
    _radioStates = _radio->stream().listen([this](const RadioCalibrationState&) { render(); });
    render();
}

void RadioCalibrationPanel::setRcStatus(const std::optional<RcStatus>& rc) {
    // Stored on every call so that Calibrate starts with the latest channels, while the redraw is
    // limited to the signal appearing or vanishing, the only part of the status that render uses.
    _rc = rc;
    const bool signal = rcReceived(rc);
    if (signal == _signal) return;
    _signal = signal;
    render();
}

void RadioCalibrationPanel::render() {
    const VehicleConfigState& setup = _setup->state();
    const RadioCalibrationState& radio = _radio->state();
    // Blocks only the start of a run; Cancel and Next do not depend on it.
    const auto reason = radioCalibrationBlockedReason(setup.armed, _signal, setup.canEdit());
    const auto step = radio.step;
    const bool final = step && (*step == RcCalStep::done || *step == RcCalStep::failed);

    _prompt->setVisible(step.has_value());
    if (step) {
        const bool failed = *step == RcCalStep::failed;
        // Red border for a failed run, blue for any other step. The selector must match the
        // prompt's object name, which also keeps the border off the labels inside.
        _prompt->setStyleSheet(QStringLiteral("#radio-calibration-prompt { background: #1A1D22; border: 1px solid %1;"
                                              " border-radius: 6px; }")
                                   .arg(failed ? QStringLiteral("#E53935") : QStringLiteral("#1E9BE9")));
        const auto number = rcCalStepNumber(*step);
        // A step without a number hides the progress line but still shows its prompt text.
        _stepLine->setVisible(number.has_value());
        if (number) _stepLine->setText(QStringLiteral("步驟 %1 / %2").arg(*number).arg(kRcCalStepCount));
        // Stays at its default until there is a result. It is worked out anew on each render,
        // because the pending edits and the armed flag can change while the result is on screen.
        RcCalibrationOutcome outcome;
        if (radio.result) {
            outcome = rcCalibrationOutcome(*radio.result, setup.params, setup.target.autopilot, setup.pending,
                                           setup.armed);
        }
        _promptText->setText(
            rcCalibrationPrompt(step, radio.stickMode, radio.centeredThrottle, radio.message, outcome));
    }

    // Exactly one group shows: Calibrate without a step, Cancel and Next during a run, OK once it
    // is done or failed.
    _calibrate->setVisible(!step);
    _calibrate->setEnabled(!reason);
    // An empty text clears the tooltip left by an earlier reason.
    _calibrate->setToolTip(reason.value_or(QString()));
    _close->setVisible(final);
    _cancel->setVisible(step && !final);
    _next->setVisible(step && !final);
    _next->setEnabled(radio.canProceed);
}

}  // namespace kestrix
