/*
 * Turns a vehicle type and its parameters into the blocks of controls for failsafes, return to
 * launch and the fence. build calls one function per section; a section that does not apply to the
 * vehicle, or whose main parameter is absent, mostly returns nothing and is left out. Controls
 * carry the field they edit, their present state and, for toggles and radio options, the values a
 * choice stands for; no parameter is written here. Because those values are worked out from the
 * present parameters, the blocks have to be built again after a change.
 */
#include "vehicle_setup/safety/ardu_safety_blocks.h"

namespace kestrix {

namespace {

using Table = std::vector<std::pair<long long, QString>>;
using Bits = std::vector<std::pair<int, QString>>;
using Controls = std::vector<SafetyControl>;

QString t(const char* utf8) { return QString::fromUtf8(utf8); }

// A bit outside 0..63 gives an empty mask, since shifting by it would be undefined. maskBit then
// shows the toggle as off, and both of its values leave the parameter as it is.
long long bitMask(int bit) { return bit >= 0 && bit <= 63 ? (1LL << bit) : 0; }

// The same number means different things on each vehicle: 2 is RTL on a copter, Land on a plane
// and Hold on a rover. A table must therefore never be used for another vehicle's parameter.
const Table& batteryActions(ArduPilotVehicle vehicle) {
    static const Table copter = {{0, t("僅警告")},
                                 {1, t("Land")},
                                 {2, t("RTL")},
                                 {3, t("SmartRTL，不可用時 RTL")},
                                 {4, t("SmartRTL，不可用時 Land")},
                                 {5, t("強制終止")},
                                 {6, t("Auto 執行 DO_LAND_START／DO_RETURN_PATH_START，不可用時 RTL")},
                                 {7, t("Brake，不可用時 Land")}};
    static const Table plane = {{0, t("僅警告")},
                                {1, t("RTL")},
                                {2, t("Land")},
                                {3, t("強制終止")},
                                {4, t("QLand")},
                                {5, t("釋放降落傘")},
                                {6, t("Loiter 後 QLand")},
                                {7, t("AUTOLAND，不可用時 RTL")}};
    static const Table rover = {{0, t("僅警告")},
                                {1, t("RTL")},
                                {2, t("Hold")},
                                {3, t("SmartRTL")},
                                {4, t("SmartRTL，不可用時 Hold")},
                                {5, t("強制終止")},
                                {6, t("Loiter，不可用時 Hold")}};
    switch (vehicle) {
        case ArduPilotVehicle::copter:
            return copter;
        case ArduPilotVehicle::plane:
            return plane;
        case ArduPilotVehicle::rover:
            return rover;
    }
    // Reached only if the value is none of the enumerators; the function still has to return a
    // table.
    return copter;
}

// There is no row for 0, because 0 is the off state of the toggle above this choice and the group
// is built only when the parameter is not 0. A stored 2 has no row either and leaves every option
// unselected.
const Table cGround = {{1, t("RTL")},
                       {5, t("Land")},
                       {3, t("SmartRTL，不可用時 RTL")},
                       {4, t("SmartRTL，不可用時 Land")},
                       {6, t("Auto 執行 DO_LAND_START，不可用時 RTL")},
                       {7, t("Brake，不可用時 Land")}};
const Table cThr = {{1, t("一律 RTL")},
                    {3, t("一律 Land")},
                    {4, t("一律 SmartRTL，不可用時 RTL")},
                    {5, t("一律 SmartRTL，不可用時 Land")},
                    {6, t("Auto 執行 DO_LAND_START，不可用時 RTL")},
                    {7, t("一律 Brake，不可用時 Land")}};
// This table has a row for 0, unlike the copter's, because FS_ACTION is a parameter of its own:
// rover's throttle failsafe is switched by FS_THR_ENABLE, and the action can be none while that is
// on.
const Table rAct = {{0, t("不動作")},
                    {1, t("RTL")},
                    {2, t("Hold")},
                    {3, t("SmartRTL，不可用時 RTL")},
                    {4, t("SmartRTL，不可用時 Hold")},
                    {5, t("強制終止")},
                    {6, t("Loiter，不可用時 Hold")}};
const Table cEkf = {
    {1, t("需要定位的模式改 Land")}, {2, t("需要定位的模式改 AltHold")}, {3, t("所有模式都改 Land")}};
const Table rEkf = {{1, t("Hold")}, {2, t("僅回報")}};
const Table cDr = {{1, t("Land")},
                   {2, t("RTL")},
                   {3, t("SmartRTL，不可用時 RTL")},
                   {4, t("SmartRTL，不可用時 Land")},
                   {6, t("Auto 執行降落／返航路徑，不可用時 RTL")}};
const Table rCrash = {{1, t("Hold")}, {2, t("Hold 並上鎖")}};
const Table pShort = {{0, t("CIRCLE（已在 AUTO、GUIDED、LOITER 時不變更）")},
                      {1, t("CIRCLE")},
                      {2, t("FBWA 並收油門至零")},
                      {3, t("停用")},
                      {4, t("FBWB")}};
const Table pLong = {{0, t("繼續")},       {1, t("RTL")},  {2, t("滑翔")},
                     {3, t("開啟降落傘")}, {4, t("Auto")}, {5, t("AUTOLAND")}};
// Keys are signed, and here -1 is a real choice, so a negative value must not be treated as
// missing.
const Table pVtol = {{-1, t("僅警告")}, {0, t("QLand")}, {1, t("QRTL")}};
const Table fenceAutoenable = {{0, t("不自動啟用")},
                               {1, t("起飛時自動啟用")},
                               {2, t("起飛時自動啟用，降落時停用最低高度")},
                               {3, t("僅在解鎖時啟用")}};
const Table copterFenceAction = {{0, t("僅回報")},
                                 {1, t("RTL，不可用時 Land")},
                                 {2, t("一律 Land")},
                                 {3, t("SmartRTL，不可用時 RTL，再不行 Land")},
                                 {4, t("Brake，不可用時 Land")},
                                 {5, t("SmartRTL，不可用時 Land")}};
const Table planeFenceAction = {{0, t("僅回報")},
                                {1, t("RTL")},
                                {6, t("Guided")},
                                {7, t("Guided（油門直通）")},
                                {8, t("AUTOLAND，不可用時 RTL")}};

// The numbers are bit positions, not mask values: position 2 stands for 4 in FS_OPTIONS. They are
// turned into masks by bitMask.
const Bits cRcBits = {{0, t("處於 Auto 模式")}, {2, t("處於 Guided 模式")}, {3, t("降落中")}};
const Bits cGroundBits = {{1, t("處於 Auto 模式")}, {4, t("由飛手操控時")}};
// Position 3 is also in cRcBits, so the landing toggles in the RC, throttle, EKF and dead
// reckoning blocks all edit the same bit and change together.
const Bits landBits = {{3, t("降落中")}};

const QString kFsOptions = QStringLiteral("FS_OPTIONS");

// Holds the edited parameters and the vehicle type for one build.
class ArduBlocks {
  public:
    ArduBlocks(ArduPilotVehicle vehicle, const ParameterSet& params) : _vehicle(vehicle), _p(params) {}

    // Batteries come first, then the other failsafes in the order of the list; that order is the
    // order of the blocks in the result. Each function decides by itself whether its section
    // applies, so a new section needs just a function and a place in one of the two lists.
    ArduPilotSafetyConfig build() const {
        ArduPilotSafetyConfig config;
        config.vehicle = _vehicle;
        config.failsafeBlocks = batteries();
        for (const auto& block :
             {groundStation(), planeTriggers(), rc(), throttle(), ekf(), deadReckoning(), other()})
            if (block) config.failsafeBlocks.push_back(*block);
        for (const auto& block : {returnToLaunch(), fence()})
            if (block) config.flightSafetyBlocks.push_back(*block);
        return config;
    }

  private:
    bool copter() const { return _vehicle == ArduPilotVehicle::copter; }
    bool plane() const { return _vehicle == ArduPilotVehicle::plane; }
    bool rover() const { return _vehicle == ArduPilotVehicle::rover; }
    bool has(const QString& name) const { return _p.has(name); }

    EditableField raw(const QString& name) const { return safetyNumber(_p, name); }
    // A parameter without an integer value reads as 0, which the callers take as switched off or
    // as no bits set. Where a missing parameter must be told apart from a zero one, has is asked
    // first.
    long long integer(const QString& name) const { return _p.integer(name).value_or(0); }

    // Wraps a field as a control if the parameter exists. The caller builds the field before this
    // check runs, so name and field have to refer to the same parameter or the check guards the
    // wrong one.
    std::optional<SafetyControl> optional(const QString& label, const QString& name,
                                          const EditableField& field) const {
        if (!has(name)) return std::nullopt;
        return SafetyValue{label, field, true, false};
    }
    // Any value but 0 reads as on, while switching on writes 1. Where the parameter also holds the
    // action, off and on again loses the choice: FS_THR_ENABLE at 4 goes to 0 and then to 1, which
    // is the first row of cThr.
    SafetyToggle enabled(const QString& name, const QString& label = t("啟用")) const {
        return SafetyToggle{label, raw(name), integer(name) != 0, 1, 0, false};
    }
    // Builds one option per table row, each writing its key. It does not check that the parameter
    // exists, so callers do; a value without a row leaves all options unselected.
    SafetyRadioGroup action(const QString& name, const Table& table) const {
        SafetyRadioGroup group{t("動作："), raw(name), {}, false};
        const long long value = integer(name);
        for (const auto& [key, text] : table)
            group.options.push_back({text, static_cast<double>(key), value == key});
        return group;
    }
    // Both values are made from the whole parameter so that the other bits survive. With
    // FS_OPTIONS at 5, bit 3 gives 13 for on and 5 for off, and bit 2 gives 5 and 1. They are
    // fixed when the blocks are built: writing a second toggle from the same build would undo the
    // first.
    SafetyToggle maskBit(const QString& name, int bit, const QString& label, bool indented) const {
        const long long value = integer(name);
        const long long m = bitMask(bit);
        return SafetyToggle{label,
                            raw(name),
                            (value & m) != 0,
                            static_cast<double>(value | m),
                            static_cast<double>(value & ~m),
                            indented};
    }
    // Without FS_OPTIONS nothing is added, not even the heading, so no block shows a heading with
    // an empty list below it.
    void ignore(Controls& out, const Bits& bits) const {
        if (!has(kFsOptions)) return;
        out.push_back(SafetyLabel{t("以下情況不觸發："), false, false});
        for (const auto& [bit, text] : bits) out.push_back(maskBit(kFsOptions, bit, text, true));
    }
    // On a rover the enable parameter itself holds the Auto exception: 2 is on except in Auto, 1
    // is on everywhere. The toggle writes one or the other and never 0, so it cannot switch the
    // failsafe off; callers add it only when the parameter is not 0. Bit 0 of FS_OPTIONS means
    // Hold mode here, but Auto mode in the copter's list.
    void roverIgnore(Controls& out, const QString& name) const {
        out.push_back(SafetyLabel{t("以下情況不觸發："), false, false});
        out.push_back(SafetyToggle{t("處於 Auto 模式"), raw(name), integer(name) == 2, 2, 1, true});
        if (has(kFsOptions)) out.push_back(maskBit(kFsOptions, 0, t("處於 Hold 模式"), true));
    }
    static void add(Controls& out, const std::optional<SafetyControl>& control) {
        if (control) out.push_back(*control);
    }

    std::vector<SafetyBlock> batteries() const {
        std::vector<SafetyBlock> blocks;
        // Counts the batteries that are shown, not the parameter number: with BATT and BATT3 in
        // use and BATT2 off, BATT3 gets position 2.
        int position = 0;
        for (int n = 1; n <= 9; ++n) {
            // The first battery's prefix has no number, so the names run BATT, BATT2 and on to
            // BATT9.
            const QString prefix = n == 1 ? QStringLiteral("BATT") : QStringLiteral("BATT%1").arg(n);
            const QString monitor = prefix + QStringLiteral("_MONITOR");
            // A monitor of 0 means the battery is not in use, and it gets no block and no
            // position.
            if (!has(monitor) || integer(monitor) == 0) continue;
            SafetyBlock block{SafetySection::batteryFailsafe, {}, ++position};
            auto p = [&](const char* suffix) { return prefix + QLatin1String(suffix); };
            // The monitor is on but the battery's other parameters are not there yet. Their
            // absence is recognised by the capacity, and the block then holds just a notice that
            // the flight controller must be restarted.
            if (has(p("_CAPACITY"))) {
                const Table& actions = batteryActions(_vehicle);
                // Low and critical use the same action table but separate parameters. Each control
                // is checked by itself, so one missing parameter drops one row and not the block.
                add(block.controls,
                    optional(t("低電量動作"), p("_FS_LOW_ACT"), safetyChoice(_p, p("_FS_LOW_ACT"), actions)));
                add(block.controls, optional(t("臨界電量動作"), p("_FS_CRT_ACT"),
                                             safetyChoice(_p, p("_FS_CRT_ACT"), actions)));
                const QString volt = QStringLiteral("V"), mah = QStringLiteral("mAh");
                add(block.controls, optional(t("低電壓門檻"), p("_LOW_VOLT"),
                                             safetyNumber(_p, p("_LOW_VOLT"), 0, std::nullopt, 1, 1, volt)));
                add(block.controls, optional(t("臨界電壓門檻"), p("_CRT_VOLT"),
                                             safetyNumber(_p, p("_CRT_VOLT"), 0, std::nullopt, 1, 1, volt)));
                add(block.controls, optional(t("低電量剩餘容量門檻"), p("_LOW_MAH"),
                                             safetyNumber(_p, p("_LOW_MAH"), 0, std::nullopt, 0, 1, mah)));
                add(block.controls, optional(t("臨界電量剩餘容量門檻"), p("_CRT_MAH"),
                                             safetyNumber(_p, p("_CRT_MAH"), 0, std::nullopt, 0, 1, mah)));
            } else {
                block.controls.push_back(
                    SafetyLabel{t("需要重新開機飛控，這顆電池的設定才會出現。"), true, false});
            }
            blocks.push_back(block);
        }
        return blocks;
    }

    // Plane reads a differently spelled enable parameter, without the final E, and its value picks
    // the trigger condition. On a copter the value picks the action, and on a rover it only tells
    // whether Auto mode is exempt.
    std::optional<SafetyBlock> groundStation() const {
        const QString timeoutName = QStringLiteral("FS_GCS_TIMEOUT");
        const EditableField timeout = safetyNumber(_p, timeoutName, 2, 120, 0, 1, QStringLiteral("s"));
        SafetyBlock block{SafetySection::groundStationFailsafe, {}, 0};
        if (plane()) {
            const QString name = QStringLiteral("FS_GCS_ENABL");
            if (!has(name)) return std::nullopt;
            block.controls.push_back(enabled(name));
            if (integer(name) != 0) {
                const long long value = integer(name);
                // Built by hand instead of through action, because the heading speaks of the
                // trigger condition and not of the action.
                SafetyRadioGroup group{t("觸發條件："), raw(name), {}, false};
                const Table options = {{1, t("心跳中斷")},
                                       {2, t("心跳中斷或遠端 RSSI 過低")},
                                       {3, t("心跳中斷（AUTO 模式也觸發）")}};
                for (const auto& [key, text] : options)
                    group.options.push_back({text, static_cast<double>(key), value == key});
                block.controls.push_back(group);
            }
            return block;
        }
        const QString name = QStringLiteral("FS_GCS_ENABLE");
        if (!has(name)) return std::nullopt;
        block.controls.push_back(enabled(name));
        // While the failsafe is off the block consists of the toggle alone; the details appear
        // when the blocks are built again with it on.
        if (integer(name) != 0) {
            add(block.controls, optional(t("逾時"), timeoutName, timeout));
            if (copter()) {
                block.controls.push_back(action(name, cGround));
                ignore(block.controls, cGroundBits);
            } else {
                roverIgnore(block.controls, name);
            }
        }
        return block;
    }

    std::optional<SafetyBlock> planeTriggers() const {
        if (!plane()) return std::nullopt;
        SafetyBlock block{SafetySection::failsafeTriggers, {}, 0};
        const QString thr = QStringLiteral("THR_FAILSAFE");
        // Only 1 counts as on, unlike in enabled, where any value but 0 does. The threshold below
        // follows the same test.
        const bool on = integer(thr) == 1;
        block.controls.push_back(SafetyToggle{t("油門 PWM 門檻"), raw(thr), on, 1, 0, false});
        if (on)
            add(block.controls, optional(t("PWM 門檻"), QStringLiteral("THR_FS_VALUE"),
                                         safetyNumber(_p, QStringLiteral("THR_FS_VALUE"), 925, 2200, 0, 1,
                                                      QStringLiteral("PWM"))));
        add(block.controls, optional(t("短時失控保護動作"), QStringLiteral("FS_SHORT_ACTN"),
                                     safetyChoice(_p, QStringLiteral("FS_SHORT_ACTN"), pShort)));
        add(block.controls, optional(t("長時失控保護動作"), QStringLiteral("FS_LONG_ACTN"),
                                     safetyChoice(_p, QStringLiteral("FS_LONG_ACTN"), pLong)));
        add(block.controls,
            optional(t("長時失控保護逾時"), QStringLiteral("FS_LONG_TIMEOUT"),
                     safetyNumber(_p, QStringLiteral("FS_LONG_TIMEOUT"), 1, 300, 1, 1, QStringLiteral("s"))));
        // Q_TRANS_FAIL, the timeout, decides for both VTOL rows, so a plane without it shows
        // neither the action nor the timeout.
        if (has(QStringLiteral("Q_TRANS_FAIL"))) {
            block.controls.push_back(SafetyValue{t("VTOL 轉換失敗動作"),
                                                 safetyChoice(_p, QStringLiteral("Q_TRANS_FAIL_ACT"), pVtol),
                                                 true, false});
            block.controls.push_back(SafetyValue{
                t("VTOL 轉換失敗逾時"),
                safetyNumber(_p, QStringLiteral("Q_TRANS_FAIL"), 0, 20, 0, 1, QStringLiteral("s")), true,
                false});
        }
        return block;
    }

    // The RC failsafe has no switch here, so a fixed label says it is always enabled; what can be
    // edited are the exceptions in FS_OPTIONS.
    std::optional<SafetyBlock> rc() const {
        if (!copter()) return std::nullopt;
        SafetyBlock block{SafetySection::rcFailsafe, {SafetyLabel{t("一律啟用"), false, false}}, 0};
        ignore(block.controls, cRcBits);
        return block;
    }

    // On a copter FS_THR_ENABLE is switch and action in one, so action reads the same name as the
    // toggle. On a rover it is the switch with the Auto exception, and the action comes from
    // FS_ACTION.
    std::optional<SafetyBlock> throttle() const {
        const QString name = QStringLiteral("FS_THR_ENABLE");
        if (plane() || !has(name)) return std::nullopt;
        const QString valueName = QStringLiteral("FS_THR_VALUE");
        const EditableField threshold = safetyNumber(_p, valueName, 910, 1100, 0, 1, QStringLiteral("PWM"));
        SafetyBlock block{SafetySection::throttleFailsafe, {enabled(name)}, 0};
        if (integer(name) == 0) return block;
        if (copter()) {
            block.controls.push_back(SafetyValue{t("PWM 門檻"), threshold, true, false});
            block.controls.push_back(action(name, cThr));
            ignore(block.controls, cRcBits);
        } else {
            add(block.controls, optional(t("PWM 門檻"), valueName, threshold));
            add(block.controls,
                optional(t("逾時"), QStringLiteral("FS_TIMEOUT"),
                         safetyNumber(_p, QStringLiteral("FS_TIMEOUT"), 1, 100, 1, 1, QStringLiteral("s"))));
            // action builds a group even for an absent parameter, so the check has to stand here.
            if (has(QStringLiteral("FS_ACTION")))
                block.controls.push_back(action(QStringLiteral("FS_ACTION"), rAct));
            roverIgnore(block.controls, name);
        }
        return block;
    }

    // FS_EKF_ACTION is both switch and action. Switching on writes 1, which is Land in modes that
    // need a position on a copter and Hold on a rover.
    std::optional<SafetyBlock> ekf() const {
        const QString name = QStringLiteral("FS_EKF_ACTION");
        if (plane() || !has(name)) return std::nullopt;
        SafetyBlock block{SafetySection::ekfFailsafe, {enabled(name)}, 0};
        if (integer(name) == 0) return block;
        add(block.controls, optional(t("門檻"), QStringLiteral("FS_EKF_THRESH"),
                                     safetyNumber(_p, QStringLiteral("FS_EKF_THRESH"), 0, 1, 3)));
        if (copter()) {
            block.controls.push_back(action(name, cEkf));
            ignore(block.controls, landBits);
        } else {
            block.controls.push_back(action(name, rEkf));
        }
        return block;
    }

    // FS_DR_ENABLE also names the action, so switching on starts with 1, Land. The landing
    // exception is the FS_OPTIONS bit that the RC, throttle and EKF blocks show too.
    std::optional<SafetyBlock> deadReckoning() const {
        const QString name = QStringLiteral("FS_DR_ENABLE");
        if (!copter() || !has(name)) return std::nullopt;
        SafetyBlock block{SafetySection::deadReckoningFailsafe, {enabled(name)}, 0};
        if (integer(name) == 0) return block;
        add(block.controls, optional(t("逾時"), QStringLiteral("FS_DR_TIMEOUT"),
                                     safetyNumber(_p, QStringLiteral("FS_DR_TIMEOUT"), 0, 120)));
        block.controls.push_back(action(name, cDr));
        ignore(block.controls, landBits);
        return block;
    }

    std::optional<SafetyBlock> other() const {
        const QString crash = QStringLiteral("FS_CRASH_CHECK");
        if (copter()) {
            SafetyBlock block{SafetySection::otherFailsafeOptions, {}, 0};
            if (has(crash)) block.controls.push_back(enabled(crash, t("墜機偵測保護")));
            if (has(QStringLiteral("FS_VIBE_ENABLE")))
                block.controls.push_back(enabled(QStringLiteral("FS_VIBE_ENABLE"), t("振動失控保護")));
            // Here the FS_OPTIONS bit is an extra effect of a failsafe and not an exception to
            // one, so it stands without the heading that ignore adds and without an indent.
            if (has(kFsOptions))
                block.controls.push_back(maskBit(kFsOptions, 5, t("觸發任何失控保護時釋放夾爪"), false));
            return block;
        }
        if (!rover() || !has(crash)) return std::nullopt;
        SafetyBlock block{SafetySection::otherFailsafeOptions, {enabled(crash, t("墜機偵測保護"))}, 0};
        // For a rover the value above 0 also picks between Hold and Hold with disarming; the
        // copter's crash check is a plain switch.
        if (integer(crash) != 0) block.controls.push_back(action(crash, rCrash));
        return block;
    }

    std::optional<SafetyBlock> returnToLaunch() const {
        if (copter()) return copterReturn();
        if (plane()) return planeReturn();
        return std::nullopt;
    }

    std::optional<SafetyBlock> copterReturn() const {
        const QString altM = QStringLiteral("RTL_ALT_M"), alt = QStringLiteral("RTL_ALT");
        if (!has(altM) && !has(alt)) return std::nullopt;
        const QString m = QStringLiteral("m");
        // The metre parameter wins if both exist. The limits are in the parameter's own unit and
        // the scale turns them into metres: 300000 times 0.01 is the same 3000 m.
        const EditableField altitude = has(altM) ? safetyNumber(_p, altM, 0, 3000, 1, 1, m)
                                                 : safetyNumber(_p, alt, 0, 300000, 1, 0.01, m);
        // An altitude of 0 means returning at the present height. With no value at all this is
        // false, and the second option also tests for a value, so neither is selected.
        const bool current = altitude.value && *altitude.value == 0;
        const EditableField loiter =
            safetyNumber(_p, QStringLiteral("RTL_LOIT_TIME"), 0, 60000, 1, 0.001, QStringLiteral("s"));
        const bool loitering = loiter.value && *loiter.value > 0;
        SafetyBlock block{SafetySection::arduPilotReturn, {}, 0};
        // The second option stands for 15 m in the parameter's own unit: 15 / 1 writes 15 to
        // RTL_ALT_M, 15 / 0.01 writes 1500 to RTL_ALT.
        block.controls.push_back(
            SafetyRadioGroup{std::nullopt,
                             altitude,
                             {{t("以目前高度返航"), 0, current},
                              {t("以指定高度返航"), 15 / altitude.scale, altitude.value && !current}},
                             false});
        block.controls.push_back(SafetyValue{t("返航高度"), altitude, !current, false});
        // The time is stored in milliseconds and shown in seconds, so switching on writes 5000 for
        // 5 s, and 0 means no loitering.
        block.controls.push_back(SafetyToggle{t("在 Home 上空盤旋"), loiter, loitering, 5000, 0, false});
        block.controls.push_back(SafetyValue{t("盤旋時間"), loiter, loitering, false});
        const EditableField finalAlt =
            has(QStringLiteral("RTL_ALT_FINAL_M"))
                ? safetyNumber(_p, QStringLiteral("RTL_ALT_FINAL_M"), 0, 10, 1, 1, m)
                : safetyNumber(_p, QStringLiteral("RTL_ALT_FINAL"), 0, 1000, 1, 0.01, m);
        block.controls.push_back(SafetyValue{t("最終降落階段高度"), finalAlt, true, false});
        const QString ms = QStringLiteral("m/s");
        // Both variants allow the same speeds: 30 to 200 at a scale of 0.01 is 0.3 to 2 m/s. When
        // changing a limit, change it in both units.
        const EditableField landSpeed =
            has(QStringLiteral("LAND_SPD_MS"))
                ? safetyNumber(_p, QStringLiteral("LAND_SPD_MS"), 0.3, 2, 1, 1, ms)
                : safetyNumber(_p, QStringLiteral("LAND_SPEED"), 30, 200, 2, 0.01, ms);
        block.controls.push_back(SafetyValue{t("最終降落階段下降速度"), landSpeed, true, false});
        return block;
    }

    std::optional<SafetyBlock> planeReturn() const {
        const QString m = QStringLiteral("m");
        const EditableField altitude =
            has(QStringLiteral("RTL_ALTITUDE"))
                ? safetyNumber(_p, QStringLiteral("RTL_ALTITUDE"), -1, std::nullopt, 0, 1, m)
                : safetyNumber(_p, QStringLiteral("ALT_HOLD_RTL"), -1, std::nullopt, 0, 0.01, m);
        // If neither altitude parameter has a value there is nothing to choose from, so this one
        // test replaces a check of both names.
        if (!altitude.value) return std::nullopt;
        // On a plane a negative altitude means the present height, and 0 is a fixed altitude; on a
        // copter 0 has that role.
        const bool current = *altitude.value < 0;
        SafetyBlock block{SafetySection::arduPilotReturn, {}, 0};
        // A fixed altitude starts at 100 m, written as 100 or, for the parameter in hundredths, as
        // 10000. The -1 is not scaled because its sign alone carries the meaning.
        block.controls.push_back(SafetyRadioGroup{
            t("返航高度："),
            altitude,
            {{t("以目前高度返航"), -1, current}, {t("以指定高度返航"), 100 / altitude.scale, !current}},
            false});
        block.controls.push_back(SafetyValue{t("返航高度"), altitude, !current, false});
        if (has(QStringLiteral("RTL_RADIUS"))) {
            block.controls.push_back(SafetyValue{
                t("盤旋半徑"), safetyNumber(_p, QStringLiteral("RTL_RADIUS"), -32767, 32767, 0, 1, m), true,
                false});
            block.controls.push_back(
                SafetyLabel{t("0 = 使用航點盤旋半徑（WP_LOITER_RAD），負值 = 逆時針盤旋"), false, false});
        }
        add(block.controls, optional(t("RTL 後自動降落"), QStringLiteral("RTL_AUTOLAND"),
                                     safetyChoice(_p, QStringLiteral("RTL_AUTOLAND"), rtlAutolandChoices())));
        return block;
    }

    std::optional<SafetyBlock> fence() const {
        const QString enable = QStringLiteral("FENCE_ENABLE");
        if (rover() || !has(enable)) return std::nullopt;
        const QString type = QStringLiteral("FENCE_TYPE");
        const long long types = integer(type);
        const QString m = QStringLiteral("m");
        // FENCE_TYPE holds mask values: 1 maximum altitude, 2 circle, 4 areas, 8 minimum altitude.
        auto typeSwitch = [&](long long maskValue, const QString& label) {
            return SafetyToggle{label,
                                raw(type),
                                (types & maskValue) != 0,
                                static_cast<double>(types | maskValue),
                                static_cast<double>(types & ~maskValue),
                                false};
        };
        SafetyBlock block{SafetySection::arduPilotGeofence, {enabled(enable)}, 0};
        if (integer(enable) == 0) return block;
        block.controls.push_back(typeSwitch(1, t("最高高度限制")));
        if (types & 1)
            block.controls.push_back(SafetyValue{
                t("最高高度"), safetyNumber(_p, QStringLiteral("FENCE_ALT_MAX"), 10, 1000, 0, 1, m), true,
                true});
        block.controls.push_back(typeSwitch(8, t("最低高度限制")));
        if ((types & 8) && has(QStringLiteral("FENCE_ALT_MIN")))
            block.controls.push_back(SafetyValue{
                t("最低高度"), safetyNumber(_p, QStringLiteral("FENCE_ALT_MIN"), -100, 100, 0, 1, m), true,
                true});
        block.controls.push_back(typeSwitch(2, t("以 Home 為中心的圓形")));
        if (types & 2)
            block.controls.push_back(SafetyValue{
                t("圓形半徑"), safetyNumber(_p, QStringLiteral("FENCE_RADIUS"), 30, 10000, 0, 1, m), true,
                true});
        block.controls.push_back(typeSwitch(4, t("包含／排除區域（圓形與多邊形）")));
        block.controls.push_back(SafetyValue{t("圍籬緩衝距離"),
                                             safetyNumber(_p, QStringLiteral("FENCE_MARGIN"), 1, 10, 1, 1, m),
                                             true, false});
        add(block.controls, optional(t("自動啟用"), QStringLiteral("FENCE_AUTOENABLE"),
                                     safetyChoice(_p, QStringLiteral("FENCE_AUTOENABLE"), fenceAutoenable)));
        const QString actionName = QStringLiteral("FENCE_ACTION");
        // The two vehicles share just 0 and 1 for the same kind of action; 6 to 8 exist for planes
        // alone, and 2 to 5 for copters alone.
        block.controls.push_back(SafetyValue{
            t("越界動作"), safetyChoice(_p, actionName, plane() ? planeFenceAction : copterFenceAction), true,
            false});
        if (plane()) {
            const long long fenceAction = integer(actionName);
            const QString retAlt = QStringLiteral("FENCE_RET_ALT");
            // The fence's own return altitude is offered for the two actions that can end in RTL:
            // 1, and 8 when AUTOLAND is not available.
            if (has(retAlt) && (fenceAction == 1 || fenceAction == 8)) {
                const double fenceReturn = _p[retAlt].value_or(0);
                const double rtlAltitude = _p[QStringLiteral("RTL_ALTITUDE")].value_or(0);
                // 0 means no altitude of its own. Switching on starts from the normal return
                // altitude, so an RTL_ALTITUDE of 120 writes 120; if that is missing, 0 or
                // negative, 100 is written instead.
                block.controls.push_back(SafetyToggle{t("自訂返航高度"), raw(retAlt), fenceReturn > 0,
                                                      rtlAltitude > 0 ? rtlAltitude : 100, 0, true});
                if (fenceReturn > 0)
                    block.controls.push_back(
                        SafetyValue{t("返航高度"), safetyNumber(_p, retAlt, 0, 32767, 0, 1, m), true, true});
            }
            const QString rally = QStringLiteral("FENCE_RET_RALLY");
            // The rally point choice is tied to plain RTL, so action 8 shows the altitude toggle
            // but not this one.
            if (has(rally) && fenceAction == 1)
                block.controls.push_back(
                    SafetyToggle{t("返回最近的集結點"), raw(rally), integer(rally) != 0, 1, 0, true});
        }
        return block;
    }

    ArduPilotVehicle _vehicle;
    // A reference, not a copy: the parameters must outlive the builder. arduPilotSafetyBlocks
    // keeps to this by creating and using the builder in one expression.
    const ParameterSet& _p;
};

}  // namespace

// The table lives in the function and is built on the first call, so callers in other files can
// use it at any time and may keep the reference for the life of the program.
const std::vector<std::pair<long long, QString>>& rtlAutolandChoices() {
    static const Table table = {{0, t("停用")},
                                {1, t("飛回 Home 後依 DO_LAND_START 任務點降落")},
                                {2, t("直接執行 DO_LAND_START 降落程序")},
                                {3, t("僅用於重飛（Go Around）")},
                                {4, t("直接執行 DO_RETURN_PATH_START 降落程序")}};
    return table;
}

// States and values are worked out during the call, so the result does not follow later changes to
// params; call it again after an edit.
ArduPilotSafetyConfig arduPilotSafetyBlocks(ArduPilotVehicle vehicle, const ParameterSet& params) {
    return ArduBlocks(vehicle, params).build();
}

}  // namespace kestrix
