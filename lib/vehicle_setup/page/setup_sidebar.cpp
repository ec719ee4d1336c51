#include "vehicle_setup/page/setup_sidebar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vehicle_setup/power/power_section_panel.h"
#include "vehicle_setup/safety/safety_section_panel.h"
#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

namespace {

const QString kNotOpen = QStringLiteral("尚未開放");
const QString kLocked = QStringLiteral("校正進行中，請先完成或取消");

}  // namespace

bool sidebarIsArduPilot(const VehicleConfigState& state) {
    if (state.target.autopilot == AutopilotKind::arduPilot) return true;
    return state.target.autopilot == AutopilotKind::unknown && state.params.has("SYSID_THISMAV");
}

namespace {

QList<SidebarSubItem> safetyItems(const std::vector<SafetyFocus>& blocks) {
    QList<SidebarSubItem> items;
    for (const auto& focus : blocks) items.append({safetyBlockTitle(focus), std::nullopt, focus});
    return items;
}

QList<SidebarSubItem> safetyItems(const std::vector<SafetySection>& sections) {
    std::vector<SafetyFocus> blocks;
    for (SafetySection section : sections) blocks.push_back({0, section});
    return safetyItems(blocks);
}

QList<SidebarSubItem> safetyItems(const std::vector<SafetyBlock>& blocks) {
    std::vector<SafetyFocus> foci;
    for (const auto& block : blocks) foci.push_back({block.instance, block.section});
    return safetyItems(foci);
}

QList<SidebarSubItem> powerItems(const PowerConfig& power) {
    QList<SidebarSubItem> items;
    for (int instance : power.sections()) items.append({powerSectionTitle(instance), instance, std::nullopt});
    return items;
}

bool armingChecksOpen(const ArmingChecksConfig& config) {
    if (const auto* px4 = std::get_if<Px4ArmingChecksConfig>(&config)) return !px4->checks.empty();
    return std::holds_alternative<ArduPilotArmingChecksConfig>(config);
}

}  // namespace

QList<SidebarEntry> sidebarEntries(const VehicleConfigState& state, const SectionHosted& hosted) {
    const SafetyConfig safety = safetyOf(state);
    const auto* ardu = std::get_if<ArduPilotSafetyConfig>(&safety);
    const PowerConfig power = powerOf(state);
    const RtlConfig rtl = rtlOf(state);
    const bool armingChecks = armingChecksOpen(armingChecksOf(state));

    // A section opens when the page can show it and the vehicle has something to show there.
    auto entry = [&hosted](const char* label, std::optional<VehicleConfigSection> section, bool open = true,
                           QList<SidebarSubItem> subItems = {}) {
        if (section && (!open || !hosted(*section))) section.reset();
        if (!section) subItems.clear();
        return SidebarEntry{QString::fromUtf8(label), section, subItems};
    };
    using S = VehicleConfigSection;
    const auto powerEntry = entry("Power", S::power, power.supported(), powerItems(power));
    const auto rtlEntry = entry("RTL 返航", S::rtl, rtl.supported(), safetyItems(rtl.sections()));
    if (!sidebarIsArduPilot(state)) {
        const bool safetyOpen = !std::holds_alternative<UnsupportedSafetyConfig>(safety);
        const auto sections = std::visit([](const auto& c) { return c.sections(); }, safety);
        return {
            entry("Actuators", S::actuators),   entry("Airframe", std::nullopt),
            entry("Arming Checks", S::armingChecks, armingChecks), entry("Flight Behavior", std::nullopt),
            entry("Flight Modes", S::flightModes), entry("Joystick", std::nullopt),
            entry("PID Tuning", S::pidTuning),  powerEntry,
            entry("Radio", S::radio),           rtlEntry,
            entry("Safety", S::safety, safetyOpen, safetyItems(sections)),
            entry("Sensors", S::sensors),
        };
    }
    QList<SidebarEntry> list;
    if (state.params.has("ARSPD_TYPE")) list.append(entry("Airspeed", std::nullopt));
    list += {
        entry("Arming Checks", S::armingChecks, armingChecks),
        entry("Failsafes", S::failsafes, ardu != nullptr, ardu ? safetyItems(ardu->failsafeBlocks) : QList<SidebarSubItem>{}),
        entry("Flight Modes", S::flightModes),
        entry("Flight Safety", S::flightSafety, ardu && !ardu->flightSafetyBlocks.empty(),
              ardu ? safetyItems(ardu->flightSafetyBlocks) : QList<SidebarSubItem>{}),
        entry("Frame", S::frame),                entry("Gimbal", std::nullopt),
        entry("Joystick", std::nullopt),         entry("Logging", S::logging),
        entry("Motors", S::motors),              powerEntry,
        entry("Radio", S::radio),                entry("Remote Support", std::nullopt),
        rtlEntry,                                entry("Scripting", std::nullopt),
        entry("Sensors", S::sensors),            entry("Tuning", S::tuning),
    };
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
    const bool anyFocus = state.powerFocus || state.safetyFocus || state.tuningFocus;
    if (_built && entries == _entries && state.section == _selected && state.powerFocus == _powerFocus &&
        state.safetyFocus == _safetyFocus && anyFocus == _anyFocus)
        return;
    _entries = entries;
    _selected = state.section;
    _powerFocus = state.powerFocus;
    _safetyFocus = state.safetyFocus;
    _anyFocus = anyFocus;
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

    auto addSubItem = [this](VehicleConfigSection section, const SidebarSubItem& item) {
        auto* row = new QPushButton(this);
        row->setObjectName(QStringLiteral("sub-") + item.label);
        row->setFlat(true);
        const bool selected = item.safety ? item.safety == _safetyFocus : item.power == _powerFocus;
        // 10.5 pt against the rows' 11.5, so it follows the page's zoom.
        QFont small = font();
        small.setPointSizeF(font().pointSizeF() * 10.5 / 11.5);
        row->setFont(small);
        const int room = width() - 12 - 30;
        row->setText(QFontMetrics(small).elidedText(item.label, Qt::ElideRight, room));
        if (row->text() != item.label) row->setToolTip(item.label);
        row->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 2px 8px 2px 22px; border: none; %1 }")
                               .arg(selected ? QStringLiteral("color: #1E9BE9;") : QString()));
        connect(row, &QPushButton::clicked, this, [this, section, item] {
            if (!_locked)
                _bloc->add(VehicleConfigSectionSelected{section, item.power, std::nullopt, item.safety});
        });
        _rows->addWidget(row);
    };
    auto addRow = [this, &addSubItem](const SidebarEntry& entry) {
        auto* row = new QPushButton(entry.label, this);
        row->setObjectName(QStringLiteral("side-") + entry.label);
        row->setFlat(true);
        row->setCheckable(true);
        const bool selected =
            entry.section && *entry.section == _selected && (entry.subItems.isEmpty() || !_anyFocus);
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
        if (!entry.section || *entry.section != _selected) return;
        for (const auto& item : entry.subItems) addSubItem(*entry.section, item);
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
