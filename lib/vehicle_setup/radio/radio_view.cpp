/*
 * Builds the radio section once in the constructor, then pushes state into it. The setup stream
 * and the telemetry stream both end in refresh(), which compares the stick mapping and RC status
 * with what was pushed last and updates the parts when either differs. Setup changes also switch
 * the loading and armed display, while telemetry entries reuse the stored mapping. refresh()
 * dereferences the widgets, so they have to exist before either subscription starts.
 */
#include "vehicle_setup/radio/radio_view.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/flow_layout.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/controls/section_frame.h"
#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/radio/attitude_controls.h"
#include "vehicle_setup/radio/icon_notice.h"
#include "vehicle_setup/radio/radio_calibration_feed.h"
#include "vehicle_setup/radio/radio_calibration_panel.h"
#include "vehicle_setup/radio/raw_channel_monitor.h"
#include "vehicle_setup/radio/stick_modes.h"

namespace kestrix {

namespace {

// Callers cast layout() back to QVBoxLayout, so the layout installed here has to stay of that
// type.
QWidget* fixedColumn(int width, QWidget* parent) {
    auto* column = new QWidget(parent);
    column->setFixedWidth(width);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return column;
}

}  // namespace

RadioView::RadioView(VehicleConfigBloc* setup, RadioCalibrationCubit* radio, LiveTelemetry telemetry, QWidget* parent)
    : QWidget(parent), _setup(setup), _telemetry(std::move(telemetry)) {
    setObjectName("radioView");
    // The telemetry parameter was moved from in the initializer list, so the body reads the member
    // instead.
    _feed = std::make_unique<RadioCalibrationFeed>(setup->state().target.systemId, _telemetry.changes, *radio, *setup);

    const SectionFrame frame = sectionFrame(this);
    _loading = frame.loading;
    _scroll = frame.scroll;

    auto* body = new QWidget(_scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    _armed = new IconNotice(QColor::fromRgba(setup_colors::kFailed), NoticeIcon::warning,
                            QStringLiteral("載具已解鎖，參數無法修改。上鎖後即可操作。"), body);
    column->addWidget(_armed);
    auto* intro = new QLabel(QStringLiteral("撥動遙控器的搖桿或開關，對應的通道會亮起，可用來確認通道對應。"
                                            "按 Calibrate 依提示校正遙控器。"),
                             body);
    intro->setWordWrap(true);
    column->addWidget(intro);
    _noSignal = new IconNotice(QColor::fromRgba(0xFFFFB300), NoticeIcon::noSignal,
                               QStringLiteral("尚未收到遙控器訊號（RC_CHANNELS）"), body);
    _noSignal->setObjectName("noSignalNotice");
    column->addWidget(_noSignal);

    auto* columns = new QWidget(body);
    auto* wrap = new FlowLayout(columns, 24, 16);
    QWidget* left = fixedColumn(360, columns);
    auto* leftLayout = static_cast<QVBoxLayout*>(left->layout());
    leftLayout->addWidget(new SectionTitle(QStringLiteral("Attitude Controls"), left));
    _attitude = new AttitudeControls(left);
    leftLayout->addWidget(new ConfigPanel(_attitude, left));
    _sticks = new StickModes(radio, left);
    leftLayout->addWidget(new ConfigPanel(_sticks, left));
    _calibration = new RadioCalibrationPanel(setup, radio, left);
    leftLayout->addWidget(_calibration);
    leftLayout->addStretch(1);
    wrap->addWidget(left);
    QWidget* right = fixedColumn(440, columns);
    auto* rightLayout = static_cast<QVBoxLayout*>(right->layout());
    rightLayout->addWidget(new SectionTitle(QStringLiteral("Raw Channel Monitor"), right));
    _monitor = new RawChannelMonitor(setup, right);
    rightLayout->addWidget(new ConfigPanel(_monitor, right));
    rightLayout->addStretch(1);
    wrap->addWidget(right);
    column->addWidget(columns);
    column->addStretch(1);
    _scroll->setWidget(body);

    // Subscribing comes last because both callbacks use the widgets made above. The explicit
    // refresh(true) fills the page without waiting for a stream entry and stores the first
    // mapping, which later telemetry refreshes build on.
    _setupStates = _setup->stream().listen([this](const VehicleConfigState&) { refresh(true); });
    _live = _telemetry.changes.listen([this](const TelemetryState&) { refresh(false); });
    refresh(true);
}

// Defined here, where RadioCalibrationFeed is a complete type: the header only forward-declares
// it, and the unique_ptr needs the full type to delete it.
RadioView::~RadioView() = default;

void RadioView::refresh(bool setupChanged) {
    const VehicleConfigState& s = _setup->state();
    // A telemetry refresh starts from the mapping of the last setup change; the empty pair stands
    // in until one has been stored.
    std::pair<int, RadioMapping> mapping = _mapping.value_or(std::pair<int, RadioMapping>{});
    if (setupChanged) {
        const bool loading = s.status == VehicleConfigStatus::loading;
        _loading->setVisible(loading);
        _scroll->setVisible(!loading);
        _armed->setVisible(s.armed);
        // The system id is part of the compared pair, so switching to another vehicle with an
        // identical mapping still counts as a change.
        mapping = {s.target.systemId, radioMapping(s.editedParams(), s.target.autopilot)};
    }
    // Only what the parts show is compared, so a telemetry entry touches the live parts alone.
    const TelemetryState live = _telemetry.current ? _telemetry.current() : TelemetryState{};
    const std::optional<RcStatus> rc = rcStatusOf(live, s.target.systemId);
    // The test for a stored mapping lets the first call through even when the mapping and RC
    // status equal their defaults.
    if (_mapping && mapping == *_mapping && rc == _rc) return;
    _mapping = mapping;
    _rc = rc;
    _noSignal->setVisible(!rcReceived(rc));
    _attitude->setInputs(mapping.second, rc);
    _sticks->setInputs(mapping.second, rc);
    _calibration->setRcStatus(rc);
    _monitor->setInputs(rc, mapping.second, {});
}

}  // namespace kestrix
