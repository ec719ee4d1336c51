/*
 * Builds the safety page's settings from a vehicle's parameters and supplies the field makers that
 * the return page uses as well. buildSafetyConfig recognises the vehicle and returns PX4 settings,
 * ArduPilot blocks or an unsupported marker, and safetySections lists what any of these contains.
 * PX4 settings are optional groups, present only when a key parameter is reported, while ArduPilot
 * ones are lists of blocks. Fields carry the raw parameter value together with its scale and
 * limits, so conversion for display is left to whoever shows them.
 */
#include "vehicle_setup/safety/safety_config.h"
#include "vehicle_setup/core/autopilot_rules.h"

#include <algorithm>

#include "vehicle_setup/safety/ardu_safety_blocks.h"

namespace kestrix {

namespace {

using Table = std::vector<std::pair<long long, QString>>;

// A function-local static is built on the first call and shared by later ones, so it does not
// depend on the order in which globals are set up. The numbers have gaps, here at 1, and must not
// be renumbered.
const Table& lowBatteryActions() {
    static const Table t = {{0, QStringLiteral("Warning")},
                            {2, QStringLiteral("Land mode")},
                            {3, QStringLiteral("Return at critical level, land at emergency level")}};
    return t;
}

// There is no entry for 0, unlike the data link table, which offers it as Disabled. The numbers
// the two tables share mean the same action.
const Table& rcLossActions() {
    static const Table t = {{1, QStringLiteral("Hold mode")},
                            {2, QStringLiteral("Return mode")},
                            {3, QStringLiteral("Land mode")},
                            {5, QStringLiteral("Terminate")},
                            {6, QStringLiteral("Disarm")}};
    return t;
}

const Table& dataLinkLossActions() {
    static const Table t = {{0, QStringLiteral("Disabled")},    {1, QStringLiteral("Hold mode")},
                            {2, QStringLiteral("Return mode")}, {3, QStringLiteral("Land mode")},
                            {5, QStringLiteral("Terminate")},   {6, QStringLiteral("Disarm")}};
    return t;
}

// This numbering is its own: 2 is Hold here but Return in the two link-loss tables, and 5 is Land
// here but Terminate there. The tables can't be merged or swapped.
const Table& geofenceActions() {
    static const Table t = {{0, QStringLiteral("None")},      {1, QStringLiteral("Warning")},
                            {2, QStringLiteral("Hold mode")}, {3, QStringLiteral("Return mode")},
                            {4, QStringLiteral("Terminate")}, {5, QStringLiteral("Land mode")}};
    return t;
}

// Fills each group only if its key parameter is reported. The other fields of a group are built
// without a check, so a present group can hold a field whose parameter the vehicle lacks.
Px4SafetyConfig px4Safety(const ParameterSet& p) {
    auto has = [&](const char* name) { return p.has(QLatin1String(name)); };
    auto n = [](const char* name) { return QString::fromLatin1(name); };
    const QString m = QStringLiteral("m"), s = QStringLiteral("s");
    Px4SafetyConfig c;
    // The minimums are fractions, as stored: 0.12 is shown as 12%. They fall from low to critical
    // to emergency, but nothing here compares the three thresholds with each other.
    if (has("COM_LOW_BAT_ACT"))
        c.lowBattery = LowBatterySettings{safetyChoice(p, n("COM_LOW_BAT_ACT"), lowBatteryActions()),
                                          safetyPercent(p, n("BAT_LOW_THR"), 0.12),
                                          safetyPercent(p, n("BAT_CRIT_THR"), 0.05),
                                          safetyPercent(p, n("BAT_EMERGEN_THR"), 0.03)};
    if (has("CP_DIST")) c.objectDetection = safetyNumber(p, n("CP_DIST"), -1, 15, 1, 1, m);
    if (has("NAV_RCL_ACT"))
        c.rcLoss = LinkLossSettings{safetyChoice(p, n("NAV_RCL_ACT"), rcLossActions()),
                                    safetyNumber(p, n("COM_RC_LOSS_T"), 0, 35, 1, 1, s)};
    if (has("NAV_DLL_ACT"))
        c.dataLinkLoss = LinkLossSettings{safetyChoice(p, n("NAV_DLL_ACT"), dataLinkLossActions()),
                                          safetyNumber(p, n("COM_DL_LOSS_T"), 5, 300, 0, 1, s)};
    if (has("GF_ACTION"))
        c.geofence = GeofenceSettings{safetyChoice(p, n("GF_ACTION"), geofenceActions()),
                                      safetyNumber(p, n("GF_MAX_HOR_DIST"), 0, 10000, 0, 1, m),
                                      safetyNumber(p, n("GF_MAX_VER_DIST"), 0, 10000, 0, 1, m)};
    // One of two parameters is enough for this group, so landDelay can be without a value while
    // the altitude has one. ReturnSettings::arrival() allows for that.
    if (has("RTL_RETURN_ALT") || has("RTL_LAND_DELAY"))
        c.returnToLaunch = ReturnSettings{safetyNumber(p, n("RTL_RETURN_ALT"), 0, std::nullopt, 1, 1, m),
                                          safetyNumber(p, n("RTL_LAND_DELAY"), -1, std::nullopt, 1, 1, s),
                                          safetyNumber(p, n("RTL_DESCEND_ALT"), 0, std::nullopt, 1, 1, m)};
    if (has("COM_DISARM_LAND")) {
        LandModeSettings land{std::nullopt,
                              safetyNumber(p, n("COM_DISARM_LAND"), std::nullopt, std::nullopt, 1, 1, s)};
        // The landing speed is a separate optional, so a vehicle that reports only COM_DISARM_LAND
        // still gets this group, without a speed field.
        if (has("MPC_LAND_SPEED"))
            land.landSpeed =
                safetyNumber(p, n("MPC_LAND_SPEED"), 0.6, std::nullopt, 1, 1, QStringLiteral("m/s"));
        c.landMode = land;
    }
    return c;
}

}  // namespace

// Covers the sections of the safety page and of the return page. A new section needs a case here,
// otherwise its title is empty.
QString safetyBlockTitle(SafetySection section) {
    switch (section) {
        case SafetySection::lowBattery:
            return QStringLiteral("Low Battery Failsafe");
        case SafetySection::objectDetection:
            return QStringLiteral("Object Detection");
        case SafetySection::rcLoss:
            return QStringLiteral("RC/Joystick Loss Failsafe");
        case SafetySection::dataLinkLoss:
            return QStringLiteral("Data Link Loss Failsafe");
        case SafetySection::geofence:
            return QStringLiteral("Geofence Failsafe");
        case SafetySection::returnToLaunch:
            return QStringLiteral("Return to launch settings");
        case SafetySection::landMode:
            return QStringLiteral("Land Mode Settings");
        case SafetySection::batteryFailsafe:
            return QStringLiteral("電池失控保護");
        case SafetySection::groundStationFailsafe:
            return QStringLiteral("地面站失聯保護");
        case SafetySection::failsafeTriggers:
            return QStringLiteral("失控保護觸發條件");
        case SafetySection::rcFailsafe:
            return QStringLiteral("遙控器失控保護");
        case SafetySection::throttleFailsafe:
            return QStringLiteral("油門失控保護");
        case SafetySection::ekfFailsafe:
            return QStringLiteral("EKF 失控保護");
        case SafetySection::deadReckoningFailsafe:
            return QStringLiteral("航位推算失控保護");
        case SafetySection::otherFailsafeOptions:
            return QStringLiteral("其他失控保護選項");
        case SafetySection::arduPilotReturn:
            return QStringLiteral("返航設定");
        case SafetySection::arduPilotGeofence:
            return QStringLiteral("電子圍籬");
        case SafetySection::rtlHeading:
            return QStringLiteral("機頭方向");
        case SafetySection::rtlPath:
            return QStringLiteral("返航高度與路徑");
        case SafetySection::rtlSpeed:
            return QStringLiteral("返航速度");
        case SafetySection::rtlArrival:
            return QStringLiteral("抵達與降落");
        case SafetySection::smartRtl:
            return QStringLiteral("SmartRTL");
    }
    return {};
}

SafetyFocus safetyFocus(SafetySection section) { return {0, section}; }

// Gives the delay to store when the user picks an arrival behaviour; arrival() maps each result
// back to the same choice. The reverse does not hold: a stored delay of 25 s reads as
// loiterThenLand, which gives 60 here, so call this only when the choice changes or the user's own
// delay is lost.
double rtlArrivalValue(RtlArrival arrival) {
    switch (arrival) {
        case RtlArrival::landImmediately:
            return 0;
        case RtlArrival::loiterNoLand:
            return -1;
        case RtlArrival::loiterThenLand:
            return 60;
    }
    return 0;
}

// Sorts the stored delay by its sign: 0 lands at once, anything below 0 never lands, and anything
// above waits first, even 0.5 s. Without a stored value there is no answer.
std::optional<RtlArrival> ReturnSettings::arrival() const {
    if (!landDelay.value) return std::nullopt;
    if (*landDelay.value == 0) return RtlArrival::landImmediately;
    if (*landDelay.value < 0) return RtlArrival::loiterNoLand;
    return RtlArrival::loiterThenLand;
}

// Collects the editable fields in display order; labels have none. The return page drops blocks
// for which this is empty, so a new kind of control with a field must be added here, or a block
// made only of such controls would vanish.
std::vector<EditableField> SafetyBlock::fields() const {
    std::vector<EditableField> result;
    for (const auto& control : controls) {
        if (const auto* v = std::get_if<SafetyValue>(&control)) result.push_back(v->field);
        if (const auto* t = std::get_if<SafetyToggle>(&control)) result.push_back(t->field);
        if (const auto* r = std::get_if<SafetyRadioGroup>(&control)) result.push_back(r->field);
    }
    return result;
}

// The order of these tests is the order in which the sections are listed.
std::vector<SafetySection> Px4SafetyConfig::sections() const {
    std::vector<SafetySection> result;
    if (lowBattery) result.push_back(SafetySection::lowBattery);
    if (objectDetection) result.push_back(SafetySection::objectDetection);
    if (rcLoss) result.push_back(SafetySection::rcLoss);
    if (dataLinkLoss) result.push_back(SafetySection::dataLinkLoss);
    if (geofence) result.push_back(SafetySection::geofence);
    if (returnToLaunch) result.push_back(SafetySection::returnToLaunch);
    if (landMode) result.push_back(SafetySection::landMode);
    return result;
}

// Failsafe blocks come before flight-safety blocks, each list in its own order.
std::vector<SafetySection> ArduPilotSafetyConfig::sections() const {
    std::vector<SafetySection> result;
    for (const auto& b : failsafeBlocks) result.push_back(b.section);
    for (const auto& b : flightSafetyBlocks) result.push_back(b.section);
    return result;
}

// The lambda is instantiated for each alternative of SafetyConfig, so a type added to the variant
// must have a sections() method or this won't compile.
std::vector<SafetySection> safetySections(const SafetyConfig& config) {
    return std::visit([](const auto& c) { return c.sections(); }, config);
}

// The order of the tests matters, because a set may match several: THR_FAILSAFE is tried before
// FS_THR_ENABLE, so one with both is a plane. Keep it in step with buildRtlConfig. A vehicle not
// under ArduPilot rules goes to px4Safety without further tests, and if it reports none of the key
// parameters the result is a PX4 configuration with no sections.
SafetyConfig buildSafetyConfig(AutopilotKind kind, const ParameterSet& params) {
    const bool arduPilot = usesArduPilotRules(kind, params);
    if (!arduPilot) return px4Safety(params);
    if (params.has(QStringLiteral("FS_LEAK_ENABLE"))) return UnsupportedSafetyConfig{};
    if (params.has(QStringLiteral("MODE1"))) return arduPilotSafetyBlocks(ArduPilotVehicle::rover, params);
    if (params.has(QStringLiteral("THR_FAILSAFE")))
        return arduPilotSafetyBlocks(ArduPilotVehicle::plane, params);
    if (params.has(QStringLiteral("FS_THR_ENABLE")))
        return arduPilotSafetyBlocks(ArduPilotVehicle::copter, params);
    return UnsupportedSafetyConfig{};
}

// Neither the value nor the limits are scaled here. A delay stored as 5000 with scale 0.001 keeps
// 5000 as its value and is meant to be seen as 5.
EditableField safetyNumber(const ParameterSet& params, const QString& name, std::optional<double> min,
                           std::optional<double> max, int decimals, double scale,
                           std::optional<QString> unit) {
    EditableField field;
    field.name = name;
    field.value = params[name];
    // A scaled parameter needs decimal input even when no decimals are asked for, since a whole
    // stored number can become a fraction once scaled: 1250 at 0.01 is 12.5.
    field.kind = decimals != 0 || scale != 1 ? FieldKind::decimal : FieldKind::integer;
    field.min = min;
    field.max = max;
    field.decimals = decimals;
    field.scale = scale;
    field.unit = std::move(unit);
    return field;
}

// For thresholds stored as fractions. The upper limit of 0.5 is also a fraction, so users can go
// no higher than 50%.
EditableField safetyPercent(const ParameterSet& params, const QString& name, double min) {
    return safetyNumber(params, name, min, 0.5, 2, 100, QStringLiteral("%"));
}

EditableField safetyChoice(const ParameterSet& params, const QString& name, const Table& table) {
    EditableField field;
    field.name = name;
    field.value = params[name];
    field.kind = FieldKind::choice;
    field.choices = table;
    // Has to follow the assignment of the choices, because it works on that list. The table passed
    // in is const and shared between calls, so a choice that depends on the current value belongs
    // in the field, not in the table.
    offerCurrentChoice(field.choices, params.integer(name));
    return field;
}

}  // namespace kestrix
