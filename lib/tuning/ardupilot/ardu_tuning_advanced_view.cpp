/*
 * Shows a loading text, an unsupported text or the tuning body, depending on the vehicle
 * configuration state. render() runs once in the constructor and again for each new state, but
 * swaps the content only when the kind of display changes. Opening the body creates and starts a
 * PidTuningCubit that the chart area and side panel share; closeBody() takes both down again.
 */
#include "tuning/ardupilot/ardu_tuning_advanced_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "tuning/ardupilot/ardu_tuning_chart_area.h"
#include "tuning/ardupilot/ardu_tuning_side_panel.h"
#include "tuning/controls/tuning_controls.h"
#include "tuning/controls/tuning_state_text.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/tuning_config/tuning_tables.h"

namespace kestrix {

ArduTuningAdvancedView::ArduTuningAdvancedView(VehicleConfigBloc* setup, TuningServices services, QWidget* parent)
    : QWidget(parent), _setup(setup), _services(std::move(services)) {
    setObjectName(QStringLiteral("arduTuningAdvancedView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    _text = tuningStateText(QStringLiteral("ardu-tuning-page-text"), this);
    column->addWidget(_text);
    render(_setup->state());
    // Subscribed after the first render, when the widgets that render() touches exist.
    _changes = _setup->stream().listen([this](const VehicleConfigState& state) { render(state); });
}

ArduTuningAdvancedView::~ArduTuningAdvancedView() {
    // The subscription goes first, so that no state change can render into a view being taken
    // down.
    _changes = {};
    closeBody();
}

void ArduTuningAdvancedView::render(const VehicleConfigState& state) {
    Shown shown = Shown::body;
    // Loading is tested before the parameters, so a download in progress is not reported as an
    // unsupported vehicle.
    if (state.status == VehicleConfigStatus::loading) {
        shown = Shown::loading;
    } else if (!arduCopterTuningAvailable(state.params)) {
        shown = Shown::unsupported;
    }
    // States that keep the same kind of display leave the body and its cubit alone. A pass through
    // loading closes them, and the next body gets a new cubit with the target of that state.
    if (_shown != shown) {
        _shown = shown;
        closeBody();
        _text->setVisible(shown != Shown::body);
        if (shown == Shown::loading) {
            showTuningLoading(_text);
        } else if (shown == Shown::unsupported) {
            showTuningUnsupported(
                _text, QStringLiteral(
                           "這架載具沒有回報多旋翼的角度與角速率控制器參數；進階調參只支援 ArduCopter。"));
        } else {
            _tuning = std::make_shared<PidTuningCubit>(_services.repository, state.target, nullptr,
                                                       arduCopterTuningSpecs());
            _tuning->start();
            _body = new QWidget(this);
            auto* column = new QVBoxLayout(_body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(10);
            column->addWidget(new QLabel(QStringLiteral("進階角速率控制器 PID 調參，搭配即時遙測圖表。"), _body));
            _armedNotice = new TuningNotice(
                QStringLiteral("載具已解鎖：每次選取的增益都會立即寫入飛控並生效，請一次只調一格、確認反應後再繼續。"),
                _body);
            _armedNotice->setObjectName(QStringLiteral("ardu-tuning-armed-notice"));
            column->addWidget(_armedNotice);
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            row->addWidget(new ArduTuningChartArea(_tuning, _body), 1);
            row->addWidget(new ArduTuningSidePanel(_setup, _tuning, _body));
            column->addLayout(row, 1);
            layout()->addWidget(_body);
        }
    }
    // Outside the test above, so that arming or unlocking shows the notice without rebuilding the
    // body.
    if (_armedNotice) _armedNotice->setVisible(state.armed && state.tuningUnlocked);
}

// Also runs when no body is open; deleting a null pointer does nothing.
void ArduTuningAdvancedView::closeBody() {
    // The body's controls go first: they listen to the holder.
    delete _body;
    _body = nullptr;
    // The notice was a child of the body and died with it; render() tests this pointer on every
    // state.
    _armedNotice = nullptr;
    if (_tuning) _tuning->close();
    _tuning.reset();
}

}  // namespace kestrix
