#include "vehicle_setup/flight_modes/flight_modes_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/flow_layout.h"
#include "parameters/parameters_bloc.h"
#include "parameters/parameters_relay.h"
#include "telemetry/flight_mode_display_name.h"
#include "vehicle_setup/controls/config_choice_field.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/controls/section_frame.h"
#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/radio/icon_notice.h"
#include "vehicle_setup/radio/raw_channel_monitor.h"

namespace kestrix {

namespace {

constexpr QRgb kActive = 0xFFFFE600;
using setup_colors::kAmber;
constexpr int kHighSwitch = 1800;  // µs: an option switch above this is on

QLabel* greyText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
    label->setWordWrap(true);
    return label;
}

QWidget* titled(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionTitle(title, box));
    column->addWidget(new ConfigPanel(content, box));
    return box;
}

void setLabelColor(QLabel* label, std::optional<QRgb> color) {
    label->setStyleSheet(color ? QStringLiteral("color: %1;").arg(QColor::fromRgba(*color).name()) : QString());
}

}  // namespace

QString flightModePositionText(std::optional<int> channel, std::optional<int> pwm, std::optional<int> position) {
    if (!channel) return QStringLiteral("尚未指派模式通道");
    if (!pwm || !position) return QStringLiteral("CH%1 沒有訊號").arg(*channel);
    return QStringLiteral("開關位置：Flight Mode %1（CH%2 %3 µs）").arg(*position).arg(*channel).arg(*pwm);
}

FlightModesView::FlightModesView(VehicleConfigBloc* bloc, LiveTelemetry telemetry, ParametersBloc* parameters,
                                 ParameterSetupSource* setupSource, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _telemetry(std::move(telemetry)), _parameters(parameters) {
    setObjectName("flightModesView");
    const SectionFrame frame = sectionFrame(this);
    _loading = frame.loading;
    _scroll = frame.scroll;

    // Only ArduPilot names its channel options in the parameter descriptions.
    if (_parameters && setupSource && bloc->state().target.autopilot != AutopilotKind::px4) {
        _relay = new ParametersRelay(*_parameters, *setupSource, this);
    }
    if (_parameters) {
        _metadata = _parameters->state().metadata;
        _metadataChanges = _parameters->stream().listen([this](const ParametersState& s) {
            if (s.metadata == _metadata) return;
            _metadata = s.metadata;
            refresh(true);
        });
    }
    _setup = _bloc->stream().listen([this](const VehicleConfigState&) { refresh(true); });
    _live = _telemetry.changes.listen([this](const TelemetryState&) { refresh(false); });
    refresh(true);
}

FlightModesView::~FlightModesView() = default;

void FlightModesView::refresh(bool setupChanged) {
    // The settings follow the parameters only; a telemetry entry changes the live parts.
    if (setupChanged || !_in) {
        const VehicleConfigState& s = _bloc->state();
        Inputs fresh;
        fresh.loading = s.status == VehicleConfigStatus::loading;
        fresh.armed = s.armed;
        fresh.systemId = s.target.systemId;
        fresh.kind = s.target.autopilot;
        fresh.edited = s.editedParams();
        fresh.optionNamesLoaded = !_metadata.isEmpty();
        fresh.settings = flightModeSettings(fresh.edited, fresh.kind, s.target.availableModes, rcOptionNames(_metadata));
        _in = std::move(fresh);
    }
    Inputs& in = *_in;
    in.rc.reset();
    in.reportedMode = kNoFlightMode;
    in.reportedKind = AutopilotKind::unknown;
    const TelemetryState live = _telemetry.current ? _telemetry.current() : TelemetryState{};
    if (const DroneStatus* drone = live.vehicles.find(in.systemId)) {
        in.rc = drone->rc;
        in.reportedMode = drone->flightMode;
        in.reportedKind = drone->autopilot;
    }

    Shape shape{in.loading, in.armed, rcReceived(in.rc), in.settings.supported(), in.settings.arduPilot, {}, {},
                in.optionNamesLoaded};
    for (const auto& sw : in.settings.switches) shape.switches.push_back(sw.field.name);
    for (const auto& option : in.settings.options) shape.options.push_back(option.channel);
    if (shape != _shape) {
        _shape = shape;
        rebuild(in);
    } else {
        updateFields(in);
    }
    updateLive(in);
}

void FlightModesView::rebuild(const Inputs& in) {
    _loading->setVisible(in.loading);
    _scroll->setVisible(!in.loading);
    delete _body;
    _body = nullptr;
    _fields.clear();
    _slotLabels = {};
    _position = _current = nullptr;
    _monitor = nullptr;
    _optionLabels.clear();
    if (in.loading) return;

    _body = new QWidget(_scroll);
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    if (in.armed) {
        column->addWidget(new IconNotice(QColor::fromRgba(setup_colors::kFailed), NoticeIcon::warning,
                                         QStringLiteral("載具已解鎖，參數無法修改。上鎖後即可操作。"), _body));
    }
    auto* intro = new QLabel(
        QStringLiteral("設定遙控器的飛行模式開關與功能開關。撥動開關時，右側對應的通道會亮起，開關目前所在的模式以黃色標示。"),
        _body);
    intro->setWordWrap(true);
    column->addWidget(intro);
    if (!rcReceived(in.rc)) {
        auto* notice = new IconNotice(QColor::fromRgba(kAmber), NoticeIcon::noSignal,
                                      QStringLiteral("尚未收到遙控器訊號（RC_CHANNELS）"), _body);
        notice->setObjectName("noSignalNotice");
        column->addWidget(notice);
    }
    if (!in.settings.supported()) {
        auto* unsupported = greyText(QStringLiteral("這架載具沒有回報飛行模式參數。"), _body);
        unsupported->setObjectName("flightModesUnsupported");
        column->addWidget(unsupported);
    }

    auto* columns = new QWidget(_body);
    auto* wrap = new FlowLayout(columns, 24, 16);

    auto* first = new QWidget(columns);
    first->setFixedWidth(320);
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    firstLayout->setSpacing(8);
    firstLayout->addWidget(titled(QStringLiteral("Flight Mode Settings"), modeSlots(in, first), first));
    _current = new QLabel(first);
    _current->setObjectName("flight-mode-current");
    firstLayout->addWidget(_current);
    firstLayout->addStretch(1);
    wrap->addWidget(first);

    auto* second = new QWidget(columns);
    second->setFixedWidth(460);
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    secondLayout->setSpacing(8);
    if (!in.settings.switches.empty()) {
        secondLayout->addWidget(titled(QStringLiteral("Switch Settings"), switches(in, second), second));
        secondLayout->addSpacing(8);
    }
    _monitor = new RawChannelMonitor(_bloc, second);
    secondLayout->addWidget(titled(QStringLiteral("Channel Monitor"), _monitor, second));
    secondLayout->addStretch(1);
    wrap->addWidget(second);

    if (!in.settings.options.empty()) {
        auto* third = new QWidget(columns);
        third->setFixedWidth(380);
        auto* thirdLayout = new QVBoxLayout(third);
        thirdLayout->setContentsMargins(0, 0, 0, 0);
        thirdLayout->addWidget(titled(QStringLiteral("Switch Options"), switchOptions(in, third), third));
        thirdLayout->addStretch(1);
        wrap->addWidget(third);
    }
    column->addWidget(columns);
    column->addStretch(1);
    _scroll->setWidget(_body);
}

QWidget* FlightModesView::fieldRow(const QString& key, const QString& label, const EditableField& field,
                                   int labelWidth, int controlWidth, QLabel** labelOut, QWidget* parent) {
    auto* row = new QWidget(parent);
    if (!key.isEmpty()) row->setObjectName(key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* text = new QLabel(row);
    text->setFixedWidth(labelWidth);
    text->setText(text->fontMetrics().elidedText(label, Qt::ElideRight, labelWidth));
    layout->addWidget(text);
    auto* control = new ConfigChoiceField(_bloc, field, controlWidth, true, row);
    _fields.push_back(control);
    layout->addWidget(control);
    if (labelOut) *labelOut = text;
    return row;
}

QWidget* FlightModesView::modeSlots(const Inputs& in, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldRow({}, QStringLiteral("Mode Channel"), in.settings.modeChannel, 110, 170, nullptr, box));
    for (int i = 1; i <= 6; ++i) {
        column->addWidget(fieldRow(QStringLiteral("flight-mode-slot-%1").arg(i), QStringLiteral("Flight Mode %1").arg(i),
                                   in.settings.modeSlots[i - 1], 110, 170, &_slotLabels[i - 1], box));
    }
    _position = greyText({}, box);
    _position->setObjectName("flight-mode-position");
    column->addWidget(_position);
    return box;
}

QWidget* FlightModesView::switches(const Inputs& in, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const auto& sw : in.settings.switches) {
        auto* row = new QWidget(box);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(row);
        text->setMinimumWidth(40);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->setText(sw.label);
        layout->addWidget(text, 1);
        auto* control = new ConfigChoiceField(_bloc, sw.field, 130, true, row);
        _fields.push_back(control);
        layout->addWidget(control);
        column->addWidget(row);
    }
    return box;
}

QWidget* FlightModesView::switchOptions(const Inputs& in, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const auto& option : in.settings.options) {
        QLabel* label = nullptr;
        column->addWidget(fieldRow(QStringLiteral("switch-option-%1").arg(option.channel),
                                   QStringLiteral("Channel option %1").arg(option.channel), option.field, 150, 190,
                                   &label, box));
        _optionLabels[option.channel] = label;
    }
    if (!in.optionNamesLoaded) {
        auto* loading = greyText(QStringLiteral("正在載入選項名稱…"), box);
        loading->setObjectName("optionNamesLoading");
        column->addWidget(loading);
    }
    column->addWidget(greyText(QStringLiteral("開關撥到高位（PWM > 1800 µs）時，標籤以黃色標示。"), box));
    return box;
}

void FlightModesView::updateFields(const Inputs& in) {
    std::vector<EditableField> fields{in.settings.modeChannel};
    fields.insert(fields.end(), in.settings.modeSlots.begin(), in.settings.modeSlots.end());
    for (const auto& sw : in.settings.switches) fields.push_back(sw.field);
    for (const auto& option : in.settings.options) fields.push_back(option.field);
    if (fields.size() != _fields.size()) return;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (_fields[i]->field() != fields[i]) _fields[i]->setField(fields[i]);
    }
}

void FlightModesView::updateLive(const Inputs& in) {
    if (in.loading || !_position) return;
    const auto channel = in.settings.modeChannelNumber();
    const auto pwm = rcLivePwm(in.rc, channel);
    const auto active = activeFlightModeSlot(in.settings, in.edited, pwm);
    for (int i = 1; i <= 6; ++i) {
        setLabelColor(_slotLabels[i - 1], active == i ? std::optional(kActive) : std::nullopt);
    }
    _position->setText(flightModePositionText(channel, pwm, active));

    QString shown = kNoFlightMode;
    QString tip;
    if (!in.reportedMode.isEmpty() && in.reportedMode != kNoFlightMode) {
        const AutopilotKind kind = in.reportedKind == AutopilotKind::unknown ? in.kind : in.reportedKind;
        shown = flightModeDisplayName(in.reportedMode, kind);
        if (shown != in.reportedMode) tip = QStringLiteral("飛控回報 ") + in.reportedMode;
    }
    _current->setText(QStringLiteral("飛控目前模式：") + shown);
    _current->setToolTip(tip);

    for (const auto& [n, label] : _optionLabels) {
        const auto v = rcLivePwm(in.rc, n);
        setLabelColor(label, v && *v > kHighSwitch ? std::optional(kActive) : std::nullopt);
    }
    if (_monitor) {
        _monitor->setInputs(in.rc, radioMapping(in.edited, in.kind), in.settings.channelLabels());
    }
}

}  // namespace kestrix
