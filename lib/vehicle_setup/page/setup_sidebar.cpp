/*
 * Turns the setup state into the rows of the left column and turns clicks back into section
 * selections. sidebarEntries() works out the list for the PX4-style or ArduPilot rules as plain
 * values; render() compares that list and the selection with what it last stored and calls
 * rebuild() only on a difference. rebuild() throws away the old rows and makes new ones from the
 * stored fields, so a change to those fields shows only after it runs. A click changes nothing
 * here directly: it sends an event to the bloc, and the new look comes with a later render().
 */
#include "vehicle_setup/page/setup_sidebar.h"
#include "vehicle_setup/core/autopilot_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vehicle_setup/logging/logging_section_panel.h"
#include "vehicle_setup/power/power_section_panel.h"
#include "vehicle_setup/safety/safety_section_panel.h"
#include "vehicle_setup/sensors/sensors_panel_texts.h"
#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/tuning_config/tuning_tables.h"

namespace kestrix {

namespace {

const QString kNotOpen = QStringLiteral("尚未開放");
const QString kLocked = QStringLiteral("校正進行中，請先完成或取消");

}  // namespace

bool sidebarIsArduPilot(const VehicleConfigState& state) {
    return usesArduPilotRules(state.target.autopilot, state.params);
}

namespace {

// The other two overloads convert their input to SafetyFocus values and end here, so titles and
// focus values are made in one place. The focus goes in the third slot of SidebarSubItem, with the
// power slot left empty.
QList<SidebarSubItem> safetyItems(const std::vector<SafetyFocus>& blocks) {
    QList<SidebarSubItem> items;
    for (const auto& focus : blocks) items.append({safetyBlockTitle(focus), std::nullopt, focus});
    return items;
}

// Sections listed without an instance get instance 0, and the focus in the state must carry the
// same 0 for the row to show as selected.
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

// The instance number serves both as the source of the title and as the focus sent on a click, so
// instance 0 is a real focus and not the same as none.
QList<SidebarSubItem> powerItems(const PowerConfig& power) {
    QList<SidebarSubItem> items;
    for (int instance : power.sections()) items.append({powerSectionTitle(instance), instance, std::nullopt});
    return items;
}

QString tuningSectionTitle(ArduTuningSection section) {
    switch (section) {
        case ArduTuningSection::flightResponse: return QStringLiteral("飛行響應");
        case ArduTuningSection::autoTune: return QStringLiteral("自動調參（AutoTune）");
        case ArduTuningSection::inFlightTuning: return QStringLiteral("飛行中調參");
    }
    return {};
}

// The section goes in the fourth slot, with power and safety empty. Filling an earlier slot as
// well would make rebuild() compare the row with the wrong focus.
QList<SidebarSubItem> tuningItems(const QList<ArduTuningSection>& sections) {
    QList<SidebarSubItem> items;
    for (ArduTuningSection section : sections)
        items.append({tuningSectionTitle(section), std::nullopt, std::nullopt, section});
    return items;
}


QList<SidebarSubItem> sensorsItems(const SensorsConfig& sensors) {
    QList<SidebarSubItem> items;
    for (SensorsSection section : sensorsSections(sensors))
        items.append({sensorsSectionTitle(section, sensors), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                      section});
    return items;
}

QList<SidebarSubItem> loggingItems(const LoggingConfig& logging) {
    QList<SidebarSubItem> items;
    for (LoggingSection section : logging.sections())
        items.append({loggingSectionTitle(section), std::nullopt, std::nullopt, std::nullopt, section});
    return items;
}

// PX4 checks open only if at least one check was found, ArduPilot checks open whenever that
// configuration is held, and any other alternative stays closed.
bool armingChecksOpen(const ArmingChecksConfig& config) {
    if (const auto* px4 = std::get_if<Px4ArmingChecksConfig>(&config)) return !px4->checks.empty();
    return std::holds_alternative<ArduPilotArmingChecksConfig>(config);
}

}  // namespace

// The configurations are derived from the state once at the top, then one of two lists is built.
// Nothing is cached, so equal states and an unchanged `hosted` give equal lists, which render()
// relies on to skip work.
QList<SidebarEntry> sidebarEntries(const VehicleConfigState& state, const SectionHosted& hosted) {
    const SafetyConfig safety = safetyOf(state);
    const auto* ardu = std::get_if<ArduPilotSafetyConfig>(&safety);
    const PowerConfig power = powerOf(state);
    const RtlConfig rtl = rtlOf(state);
    const bool armingChecks = armingChecksOpen(armingChecksOf(state));
    const LoggingConfig logging = loggingOf(state);
    const SensorsConfig sensors = sensorsOf(state);
    const bool sensorsOpen = !std::holds_alternative<UnsupportedSensorsConfig>(sensors);

    // A section opens when the page can show it and the vehicle has something to show there.
    auto entry = [&hosted](const char* label, SetupIcon icon, std::optional<VehicleConfigSection> section,
                           bool open = true, std::optional<QList<SidebarSubItem>> subItems = std::nullopt) {
        // Read before the sub-items are dropped below, so a closed row still carries its chevron.
        // With power unsupported, the Power entry ends with no section, no sub-items and
        // expandable true.
        const bool expandable = subItems.has_value();
        // Clearing the section is what closes a row: rebuild() then dims it and gives it the
        // tooltip for entries that are not open. `hosted` is asked only for sections that passed
        // the vehicle's own test.
        if (section && (!open || !hosted(*section))) section.reset();
        if (!section) subItems.reset();
        return SidebarEntry{QString::fromUtf8(label), section, subItems.value_or(QList<SidebarSubItem>{}), icon,
                            expandable};
    };
    using S = VehicleConfigSection;
    using I = SetupIcon;
    // Power and RTL are the same in both lists, so they are made once before the branch.
    const auto powerEntry = entry("Power", I::batteryStd, S::power, power.supported(), powerItems(power));
    const auto rtlEntry = entry("RTL 返航", I::uTurnLeft, S::rtl, rtl.supported(), safetyItems(rtl.sections()));
    if (!sidebarIsArduPilot(state)) {
        const bool safetyOpen = !std::holds_alternative<UnsupportedSafetyConfig>(safety);
        // The visitor calls sections() on whichever alternative is held, so every alternative of
        // SafetyConfig must offer it with the same return type, the unsupported one included.
        const auto sections = std::visit([](const auto& c) { return c.sections(); }, safety);
        return {
            entry("Actuators", I::flightTakeoff, S::actuators),
            entry("Airframe", I::blurOn, std::nullopt),
            entry("Arming Checks", I::verifiedUser, S::armingChecks, armingChecks),
            entry("Flight Behavior", I::tune, std::nullopt),
            entry("Flight Modes", I::viewWeek, S::flightModes),
            entry("Joystick", I::sportsEsports, std::nullopt),
            entry("PID Tuning", I::tune, S::pidTuning, pidTuningAvailable(state.params)),
            powerEntry,
            entry("Radio", I::settingsInputAntenna, S::radio),
            rtlEntry,
            entry("Safety", I::healthAndSafety, S::safety, safetyOpen, safetyItems(sections)),
            entry("Sensors", I::sensors, S::sensors, sensorsOpen, sensorsItems(sensors)),
        };
    }
    const QList<ArduTuningSection> tuning = arduTuningOf(state).sections();
    QList<SidebarEntry> list;
    // Airspeed and ESC are left out altogether when the vehicle lacks them, unlike most rows here,
    // which stay in the list and are dimmed.
    if (state.params.has("ARSPD_TYPE")) list.append(entry("Airspeed", I::air, std::nullopt));
    list.append(entry("Arming Checks", I::verifiedUser, S::armingChecks, armingChecks));
    if (escOf(state).supported()) list.append(entry("ESC", I::speed, S::esc));
    // `ardu` is null when the safety configuration is not ArduPilot's, so each use tests it first.
    // Failsafes opens even with an empty block list, while Flight Safety needs at least one block.
    // Sensors passes no sub-items in this list and therefore has no chevron.
    list += {
        entry("Failsafes", I::healthAndSafety, S::failsafes, ardu != nullptr,
              ardu ? safetyItems(ardu->failsafeBlocks) : QList<SidebarSubItem>{}),
        entry("Flight Modes", I::viewWeek, S::flightModes),
        entry("Flight Safety", I::healthAndSafety, S::flightSafety, ardu && !ardu->flightSafetyBlocks.empty(),
              ardu ? safetyItems(ardu->flightSafetyBlocks) : QList<SidebarSubItem>{}),
        entry("Frame", I::blurOn, S::frame),
        entry("Gimbal", I::videocam, std::nullopt),
        entry("Joystick", I::sportsEsports, std::nullopt),
        entry("Logging", I::listAlt, S::logging, logging.supported(), loggingItems(logging)),
        entry("Motors", I::flightTakeoff, S::motors),
        powerEntry,
        entry("Radio", I::settingsInputAntenna, S::radio),
        entry("Remote Support", I::supportAgent, std::nullopt),
        rtlEntry,
        entry("Scripting", I::folder, std::nullopt),
        entry("Sensors", I::sensors, S::sensors, sensorsOpen),
        entry("Tuning", I::tune, S::tuning, !tuning.isEmpty(), tuningItems(tuning)),
    };
    // Only copters get this row. It is dimmed rather than left out when the tuning parameters are
    // not available, and being last in the alphabet it can simply be appended.
    if (ardu && ardu->vehicle == ArduPilotVehicle::copter)
        list.append(entry("Tuning - Advanced", I::tune, S::tuningAdvanced, arduCopterTuningAvailable(state.params)));
    return list;
}

// Only the scrolling frame is made here. The rows need a state, so the column stays empty until
// the first render().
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

// The _built test lets the first call through even if the state equals the members' initial
// values. Later calls with the same entries, section and focus return early, which keeps the
// existing buttons alive across unrelated state changes.
void SetupSidebar::render(const VehicleConfigState& state) {
    const auto entries = sidebarEntries(state, _hosted);
    // Each optional is tested for being present, not for its value, so a power focus on instance 0
    // counts as a focus.
    const bool anyFocus = state.powerFocus || state.safetyFocus || state.tuningFocus || state.loggingFocus ||
                          state.sensorsFocus;
    if (_built && entries == _entries && state.section == _selected && state.powerFocus == _powerFocus &&
        state.safetyFocus == _safetyFocus && state.tuningFocus == _tuningFocus &&
        state.loggingFocus == _loggingFocus && state.sensorsFocus == _sensorsFocus && anyFocus == _anyFocus)
        return;
    // rebuild() reads these members and not the state, so they must be stored before it is called.
    _entries = entries;
    _selected = state.section;
    _powerFocus = state.powerFocus;
    _safetyFocus = state.safetyFocus;
    _tuningFocus = state.tuningFocus;
    _loggingFocus = state.loggingFocus;
    _sensorsFocus = state.sensorsFocus;
    _anyFocus = anyFocus;
    rebuild();
}

// Labels are cut to fit when the rows are made, so a new width needs new rows; a change of height
// alone does not. Before the first render() there is nothing to redo.
void SetupSidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_built && event->size().width() != event->oldSize().width()) rebuild();
}

// The lock affects dimming, tooltips and which click handler a row gets, so the rows are remade.
// Before the first render() only the flag is kept, and the first rebuild() picks it up.
void SetupSidebar::setCalibrationLocked(bool locked) {
    if (locked == _locked) return;
    _locked = locked;
    if (_built) rebuild();
}

void SetupSidebar::rebuild() {
    _built = true;
    // Deleting a layout item does not delete its widget, so both are deleted. Spacing and stretch
    // items have no widget, and deleting null does nothing.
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

    // Compares the item with the stored focus of its own kind, so a safety item is never matched
    // against the power focus. The caller adds these rows only under the selected section, which
    // is why the section itself is not compared.
    auto addSubItem = [this](VehicleConfigSection section, const SidebarSubItem& item) {
        auto* row = new QPushButton(this);
        row->setObjectName(QStringLiteral("sub-") + item.label);
        row->setFlat(true);
        // The kind of a sub-item is its first present focus.
        const bool selected = item.safety    ? item.safety == _safetyFocus
                              : item.power   ? item.power == _powerFocus
                              : item.logging ? item.logging == _loggingFocus
                              : item.tuning  ? item.tuning == _tuningFocus
                                             : item.sensors == _sensorsFocus;
        // 10.5 pt against the rows' 11.5, so it follows the page's zoom.
        QFont small = font();
        small.setPointSizeF(font().pointSizeF() * 10.5 / 11.5);
        row->setFont(small);
        // 12 is the column's left and right margin of 6 each and 30 is the padding of 22 and 8 in
        // the style below, so a sidebar 200 wide leaves 158 for the text. Changing either there
        // means changing it here.
        const int room = width() - 12 - 30;
        row->setText(QFontMetrics(small).elidedText(item.label, Qt::ElideRight, room));
        if (row->text() != item.label) row->setToolTip(item.label);
        row->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 2px 8px 2px 22px; border: none; %1 }")
                               .arg(selected ? QStringLiteral("color: #1E9BE9;") : QStringLiteral("color: #C8C8C8;")));
        // Section and item are captured by value because _entries, which the item comes from, is
        // replaced on a later render(). The event takes tuning before safety, the reverse of their
        // order in SidebarSubItem.
        connect(row, &QPushButton::clicked, this, [this, section, item] {
            if (!_locked)
                _bloc->add(VehicleConfigSectionSelected{section, item.power, item.tuning, item.safety, item.logging,
                                                        item.sensors});
        });
        _rows->addWidget(row);
    };
    auto addRow = [this, &addSubItem](const SidebarEntry& entry) {
        auto* row = new QPushButton(this);
        row->setObjectName(QStringLiteral("side-") + entry.label);
        row->setFlat(true);
        row->setCheckable(true);
        // With a focus set, the highlight moves from the section's row to the sub-item: Power with
        // focus 1 leaves the Power row plain and marks only its item for instance 1. A section
        // without sub-items keeps the highlight regardless.
        const bool selected =
            entry.section && *entry.section == _selected && (entry.subItems.isEmpty() || !_anyFocus);
        const bool clickable = entry.section && !_locked;
        // The selected row is never dimmed, so the current section stays readable while
        // calibration locks the others.
        const bool dimmed = !clickable && !selected;
        row->setChecked(selected);
        row->setAccessibleName(entry.label);
        row->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        QString style = QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; border: none;"
                                       " border-radius: 4px; }");
        if (selected) style += QStringLiteral("QPushButton { background: #1E9BE9; color: white; }");
        if (dimmed) style += QStringLiteral("QPushButton { color: rgba(255,255,255,0.45); }");
        if (!selected && !dimmed) style += QStringLiteral("QPushButton { color: #E6E6E6; }");
        row->setStyleSheet(style);
        QColor ink = selected ? QColor(Qt::white) : QColor(0xE6, 0xE6, 0xE6);
        // The icon is painted with this colour, so the 0.45 has to match the text colour in the
        // dimmed style above.
        if (dimmed) ink.setAlphaF(0.45);
        const int iconSize = qRound(QFontMetrics(font()).height() * 1.1);
        row->setIcon(setupIcon(entry.icon, ink, iconSize));
        row->setIconSize(QSize(iconSize, iconSize));
        // The label on one line, cut short of the chevron.
        const int chevron = entry.expandable ? iconSize : 0;
        // Takes off the column margins (12), the padding (16), the icon, a further 6 and the
        // chevron: at width 220 with 20-pixel icons, an expandable row keeps 146. The floor of 20
        // below covers a sidebar that is still very narrow.
        const int room = width() - 12 - 16 - iconSize - 6 - chevron;
        row->setText(QFontMetrics(font()).elidedText(entry.label, Qt::ElideRight, std::max(room, 20)));
        if (entry.expandable) {
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 4, 0);
            line->addStretch(1);
            auto* mark = new QLabel(row);
            mark->setObjectName(QStringLiteral("chevron"));
            // The chevron follows the selected section and ignores the focus, so it stays open
            // when a sub-item holds the highlight.
            const bool open = entry.section && *entry.section == _selected;
            mark->setPixmap(setupIcon(open ? SetupIcon::expandMore : SetupIcon::chevronRight, ink, iconSize)
                                .pixmap(iconSize, iconSize));
            // The label lies on top of the button and would otherwise receive the clicks meant for
            // it.
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(mark);
        }
        // A row that has a section can be unclickable only because of the lock, so the section
        // alone decides which text applies.
        if (!clickable) row->setToolTip(entry.section ? kLocked : kNotOpen);
        if (clickable) {
            const VehicleConfigSection section = *entry.section;
            connect(row, &QPushButton::clicked, this, [this, section] {
                // The event names no block, so clicking the section's own row asks for the section
                // as a whole.
                if (!_locked) _bloc->add(VehicleConfigSectionSelected{section, std::nullopt, std::nullopt});
            });
        } else {
            // Keeps its look and tooltip but does nothing.
            connect(row, &QPushButton::clicked, row, [row, selected] { row->setChecked(selected); });
        }
        _rows->addWidget(row);
        // Sub-items appear only under the selected section. Testing for a missing section first
        // keeps the comparison from reading an empty optional.
        if (!entry.section || *entry.section != _selected) return;
        for (const auto& item : entry.subItems) addSubItem(*entry.section, item);
    };

    // Summary, Parameters and Firmware are added here and not by sidebarEntries(). Summary opens
    // without asking `_hosted`, Parameters asks it, and Firmware has no section and so is always
    // dimmed.
    addRow({QStringLiteral("Summary"), VehicleConfigSection::summary, {}, SetupIcon::send});
    for (const auto& entry : _entries) addRow(entry);
    _rows->addSpacing(12);
    addRow({QStringLiteral("Parameters"),
            _hosted(VehicleConfigSection::parameters) ? std::optional(VehicleConfigSection::parameters)
                                                      : std::nullopt,
            {},
            SetupIcon::settingsSuggest});
    addRow({QStringLiteral("Firmware"), std::nullopt, {}, SetupIcon::systemUpdateAlt});
    _rows->addStretch(1);
}

}  // namespace kestrix
