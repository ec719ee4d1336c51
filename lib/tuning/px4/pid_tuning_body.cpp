/*
 * Lays out the tuning page from top to bottom: intro, armed notice, tabs, an optional settings
 * row, then the chart beside the side panel. The child widgets share one tuning cubit, so a
 * controller picked in one place reaches the others through its stream. The body itself reacts to
 * just two things: the configuration's armed and unlocked flags, and a change of controller, which
 * replaces the settings row.
 */
#include "tuning/px4/pid_tuning_body.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "tuning/controls/tuning_controls.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/px4/tuning_chart_area.h"
#include "tuning/px4/tuning_settings_row.h"
#include "tuning/px4/tuning_side_panel.h"
#include "tuning/px4/tuning_tabs.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

namespace {

// Intro, notice and tabs take places 0, 1 and 2, so inserting at 3 pushes the chart row down.
// Adding or removing a widget above it means changing this number.
constexpr int kSettingsRowIndex = 3;

}  // namespace

PidTuningBody::PidTuningBody(VehicleConfigBloc* setup, std::shared_ptr<PidTuningCubit> tuning,
                             std::shared_ptr<AutotuneCubit> autotune, std::shared_ptr<TelemetryBloc> telemetry,
                             QWidget* parent)
    : QWidget(parent), _setup(setup), _tuning(tuning) {
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 12, 16, 12);
    _column->setSpacing(10);
    auto* intro = new QLabel(QStringLiteral("調整角速率、姿態、速度與位置控制器的增益。"), this);
    intro->setWordWrap(true);
    _column->addWidget(intro);
    _armedNotice = new TuningNotice(
        QStringLiteral("載具已解鎖：每一格增益變更都會立即寫入飛控並生效，請一次只調一格、確認反應後再繼續。"), this);
    _armedNotice->setObjectName(QStringLiteral("tuning-armed-notice"));
    _column->addWidget(_armedNotice);
    _column->addWidget(new TuningTabs(tuning, this));
    // The settings row goes here, at kSettingsRowIndex, for controllers that have settings.

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    _chartArea = new TuningChartArea(tuning, std::move(telemetry), setup->state().target.systemId, this);
    row->addWidget(_chartArea, 1);
    row->addWidget(new TuningSidePanel(setup, tuning, std::move(autotune), this));
    _column->addLayout(row, 1);

    auto renderNotice = [this](const VehicleConfigState& state) {
        _armedNotice->setVisible(state.armed && state.tuningUnlocked);
    };
    renderNotice(setup->state());
    renderController(tuning->state().controller);
    _setupChanges = setup->stream().listen(renderNotice);
    _tuningChanges =
        tuning->stream().listen([this](const PidTuningState& state) { renderController(state.controller); });
}

void PidTuningBody::renderController(TuningController controller) {
    // The stream also reports changes that leave the controller alone; rebuilding then would throw
    // away the row while it is in use.
    if (_controller == controller) return;
    _controller = controller;
    if (_settings) {
        // Deletion waits for the event loop, so the old row is hidden at once to leave its space
        // to the new one.
        _settings->hide();
        _settings->deleteLater();
    }
    _settings = nullptr;
    // The names come from the cubit, not from the argument, so its state must already hold the new
    // controller when this runs.
    const QStringList names = _tuning->state().controllerSpec().settings;
    if (names.isEmpty()) return;
    _settings = new TuningSettingsRow(_setup, names, this);
    _column->insertWidget(kSettingsRowIndex, _settings);
}

}  // namespace kestrix
