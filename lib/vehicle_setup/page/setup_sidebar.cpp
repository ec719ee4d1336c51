#include "vehicle_setup/page/setup_sidebar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vehicle_setup/setup_colors.h"
#include "vehicle_setup/vehicle_config_bloc.h"

namespace kestrix {

namespace {

const QString kNotOpen = QStringLiteral("尚未開放");
const QString kLocked = QStringLiteral("校正進行中，請先完成或取消");

}  // namespace

bool sidebarIsArduPilot(const VehicleConfigState& state) {
    if (state.target.autopilot == AutopilotKind::arduPilot) return true;
    return state.target.autopilot == AutopilotKind::unknown && state.params.has("SYSID_THISMAV");
}

QList<SidebarEntry> sidebarEntries(const VehicleConfigState& state, const SectionHosted& hosted) {
    auto entry = [&hosted](const char* label, std::optional<VehicleConfigSection> section) {
        if (section && !hosted(*section)) section.reset();
        return SidebarEntry{QString::fromUtf8(label), section};
    };
    using S = VehicleConfigSection;
    if (!sidebarIsArduPilot(state)) {
        return {
            entry("Actuators", S::actuators),   entry("Airframe", std::nullopt),
            entry("Arming Checks", S::armingChecks), entry("Flight Behavior", std::nullopt),
            entry("Flight Modes", S::flightModes), entry("Joystick", std::nullopt),
            entry("PID Tuning", S::pidTuning),  entry("Power", S::power),
            entry("Radio", S::radio),           entry("RTL 返航", S::rtl),
            entry("Safety", S::safety),         entry("Sensors", S::sensors),
        };
    }
    QList<SidebarEntry> list;
    if (state.params.has("ARSPD_TYPE")) list.append(entry("Airspeed", std::nullopt));
    list += {
        entry("Arming Checks", S::armingChecks), entry("Failsafes", S::failsafes),
        entry("Flight Modes", S::flightModes),   entry("Flight Safety", S::flightSafety),
        entry("Frame", S::frame),                entry("Gimbal", std::nullopt),
        entry("Joystick", std::nullopt),         entry("Logging", S::logging),
        entry("Motors", S::motors),              entry("Power", S::power),
        entry("Radio", S::radio),                entry("Remote Support", std::nullopt),
        entry("RTL 返航", S::rtl),               entry("Scripting", std::nullopt),
        entry("Sensors", S::sensors),            entry("Tuning", S::tuning),
    };
    const SafetyConfig safety = safetyOf(state);
    const auto* ardu = std::get_if<ArduPilotSafetyConfig>(&safety);
    if (ardu && ardu->vehicle == ArduPilotVehicle::copter) list.append(entry("Tuning - Advanced", S::tuningAdvanced));
    return list;
}

SetupSidebar::SetupSidebar(VehicleConfigBloc* bloc, SectionHosted hosted, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _hosted(std::move(hosted)) {
    setObjectName("setupSidebar");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    _rows = new QVBoxLayout(content);
    _rows->setContentsMargins(6, 8, 6, 8);
    _rows->setSpacing(2);
    scroll->setWidget(content);
}

void SetupSidebar::render(const VehicleConfigState& state) {
    const auto entries = sidebarEntries(state, _hosted);
    if (_built && entries == _entries && state.section == _selected) return;
    _entries = entries;
    _selected = state.section;
    rebuild();
}

void SetupSidebar::setCalibrationLocked(bool locked) {
    if (locked == _locked) return;
    _locked = locked;
    if (_built) rebuild();
}

void SetupSidebar::rebuild() {
    _built = true;
    while (QLayoutItem* item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* search = new QLineEdit(this);
    search->setPlaceholderText(QStringLiteral("Search configuration..."));
    search->setReadOnly(true);
    search->setFocusPolicy(Qt::NoFocus);
    search->setFixedHeight(22);
    search->setStyleSheet("QLineEdit { background: white; color: #9A9A9A; border-radius: 11px; padding: 0 8px; }");
    _rows->addWidget(search);

    auto addRow = [this](const SidebarEntry& entry) {
        auto* row = new QPushButton(entry.label, this);
        row->setObjectName(QStringLiteral("side-") + entry.label);
        row->setFlat(true);
        row->setCheckable(true);
        const bool selected = entry.section && *entry.section == _selected;
        const bool clickable = entry.section && !_locked;
        row->setChecked(selected);
        row->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        QString style = QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; border: none;"
                                       " border-radius: 4px; }");
        if (selected) style += QStringLiteral("QPushButton { background: #1E9BE9; color: white; }");
        if (!clickable && !selected) style += QStringLiteral("QPushButton { color: rgba(255,255,255,0.45); }");
        row->setStyleSheet(style);
        if (!clickable) row->setToolTip(entry.section ? kLocked : kNotOpen);
        if (clickable) {
            const VehicleConfigSection section = *entry.section;
            connect(row, &QPushButton::clicked, this, [this, section] {
                if (!_locked) _bloc->add(VehicleConfigSectionSelected{section, std::nullopt, std::nullopt});
            });
        } else {
            // Keeps its look and tooltip but does nothing.
            connect(row, &QPushButton::clicked, row, [row, selected] { row->setChecked(selected); });
        }
        _rows->addWidget(row);
    };

    addRow({QStringLiteral("Summary"), VehicleConfigSection::summary});
    for (const auto& entry : _entries) addRow(entry);
    _rows->addSpacing(12);
    addRow({QStringLiteral("Parameters"),
            _hosted(VehicleConfigSection::parameters) ? std::optional(VehicleConfigSection::parameters)
                                                      : std::nullopt});
    addRow({QStringLiteral("Firmware"), std::nullopt});
    _rows->addStretch(1);
}

}  // namespace kestrix
