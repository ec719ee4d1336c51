/*
 * Renders the tuning controls from three streams: the tuning state decides which controls exist,
 * the setup state fills them, and the autotune state only enables or disables the manual choice. A
 * change of controller, axis or method throws the whole content away and builds it again; other
 * changes update the existing widgets through renderSetup() and renderMethod(). The pointers to
 * optional controls are null while their control is absent, and the render methods rely on that.
 */
#include "tuning/px4/tuning_side_panel.h"

#include <QVBoxLayout>

#include "core/flow_layout.h"
#include "tuning/autotune/autotune_cubit.h"
#include "tuning/controls/tuning_clipboard.h"
#include "tuning/controls/tuning_gain_stepper.h"
#include "tuning/controls/tuning_radio_choice.h"
#include "tuning/controls/tuning_side_column.h"
#include "tuning/controls/tuning_unlock_panel.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/px4/autotune_panel.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

namespace {

QString axisLabel(TuningAxis axis) {
    switch (axis) {
        case TuningAxis::roll: return QStringLiteral("Roll");
        case TuningAxis::pitch: return QStringLiteral("Pitch");
        case TuningAxis::yaw: return QStringLiteral("Yaw");
        case TuningAxis::horizontal: return QStringLiteral("Horizontal");
        case TuningAxis::vertical: return QStringLiteral("Vertical");
    }
    return {};
}

// Only these two controllers get the method choice; for the others rebuild() leaves _useAuto and
// _useManual null.
bool offersAutotune(TuningController controller) {
    return controller == TuningController::rate || controller == TuningController::attitude;
}

}  // namespace

TuningSidePanel::TuningSidePanel(VehicleConfigBloc* setup, std::shared_ptr<PidTuningCubit> tuning,
                                 std::shared_ptr<AutotuneCubit> autotune, QWidget* parent)
    : QWidget(parent), _setup(setup), _tuning(std::move(tuning)), _autotune(std::move(autotune)) {
    setFixedWidth(kWidth);
    _column = tuningSideScroll(this, QStringLiteral("tuning-side-panel"));
    // Held to the panel's width: long texts wrap instead of widening it.
    _column->parentWidget()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The first render builds the controls from the current state, before any listener can ask to
    // update them.
    renderTuning(_tuning->state());
    _tuningChanges = _tuning->stream().listen([this](const PidTuningState& state) { renderTuning(state); });
    _setupChanges = _setup->stream().listen([this](const VehicleConfigState& state) { renderSetup(state); });
    _autotuneChanges = _autotune->stream().listen([this](const AutotuneState&) { renderMethod(); });
}

void TuningSidePanel::renderTuning(const PidTuningState& state) {
    // Called for every sample of a fast stream: only a new controller, axis, method or
    // clipboard touches anything.
    const Shape shape{state.controller, state.axis(), state.showsAutotune()};
    // _shape is empty at first, so the first call always rebuilds.
    if (_shape != shape) {
        _shape = shape;
        rebuild(state);
        return;
    }
    // The clipboard lives in the tuning state, so a save is noticed here and not through the setup
    // stream.
    if (_clipboard && state.clipboard != _clipboardValues) renderSetup(_setup->state());
}

void TuningSidePanel::rebuild(const PidTuningState& state) {
    // A tap on one of the old controls may have led here: they go once that tap is over.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    // The old widgets live until the event loop deletes them, so each pointer is dropped now; a
    // control the new shape lacks would otherwise be updated later through a dangling pointer.
    _useAuto = _useManual = nullptr;
    _unlock = nullptr;
    _steppers.clear();
    _clipboard = nullptr;
    _clipboardValues.clear();

    _content = new QWidget(_column->parentWidget());
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The callbacks below hold this shared pointer, and so keep the cubit alive, without capturing
    // the panel.
    auto tuning = _tuning;

    if (offersAutotune(state.controller)) {
        auto* method = new QWidget(_content);
        auto* flow = new FlowLayout(method, 12, 4);
        flow->setCentredLines(true);
        _useAuto = new TuningRadioChoice(QStringLiteral("Use auto-tuning"), [tuning] { tuning->setAutoTuning(true); },
                                         method);
        _useAuto->setObjectName(QStringLiteral("tuning-use-auto"));
        _useManual = new TuningRadioChoice(QStringLiteral("Use manual tuning"),
                                           [tuning] { tuning->setAutoTuning(false); }, method);
        _useManual->setObjectName(QStringLiteral("tuning-use-manual"));
        _useAuto->setSelected(state.showsAutotune());
        _useManual->setSelected(!state.showsAutotune());
        flow->addWidget(_useAuto);
        flow->addWidget(_useManual);
        column->addWidget(method);
    }

    column->addWidget(tuningAxisChoice(state, tuning, QStringLiteral("Select Tuning:"), axisLabel,
                                       QStringLiteral("tuning-axis-"), _content));

    VehicleConfigBloc* setup = _setup;
    if (state.showsAutotune()) {
        column->addWidget(new AutotunePanel(_autotune, setup, _content));
    } else {
        _unlock = tuningUnlockPanel(setup, tuning, _content);
        column->addWidget(_unlock);
        const TuningGainWrite write = tuningGainWriter(setup);
        const QList<TuningGain>& gains = state.axisSpec().gains;
        for (const TuningGain& gain : gains) {
            auto* stepper = new TuningGainStepper(gain, write, _content);
            column->addWidget(stepper);
            _steppers.append({gain.name, stepper});
        }
        _clipboard = new TuningClipboard(
            gains, QStringLiteral("Clipboard Values:"), QStringLiteral("Save To Clipboard"),
            QStringLiteral("Restore From Clipboard"),
            [tuning](const QMap<QString, double>& values) { tuning->saveClipboard(values); }, write, _content);
        column->addWidget(_clipboard);
    }
    // The old content may still be in the column, hidden and taking no room; the new one goes in
    // at the front.
    _column->insertWidget(0, _content);
    // The controls were built without the vehicle's state, so both renders must follow every
    // rebuild.
    renderSetup(_setup->state());
    renderMethod();
}

void TuningSidePanel::renderSetup(const VehicleConfigState& state) {
    if (_unlock) _unlock->setView(state.tuningUnlocked, state.applying || state.calibrating);
    for (const auto& [name, stepper] : _steppers) stepper->setView(tuningGainView(state, name));
    if (_clipboard) {
        // Remembered so that renderTuning() can tell a changed clipboard from a repeated sample.
        _clipboardValues = _tuning->state().clipboard;
        _clipboard->setView(_clipboardValues, state.params, state.canTune());
    }
}

void TuningSidePanel::renderMethod() {
    // Manual tuning cannot be chosen while an autotune runs; rebuild() calls this too, since a
    // fresh button starts enabled.
    if (_useManual) _useManual->setEnabled(_autotune->state().status != AutotuneStatus::running);
}

}  // namespace kestrix
