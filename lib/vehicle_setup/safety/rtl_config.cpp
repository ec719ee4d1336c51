/*
 * Turns the parameters a vehicle reports into the blocks of its return-to-launch page, for PX4 and
 * ArduPilot. buildRtlConfig picks the firmware from which parameters are present and hands a Rows
 * reader to the function for that firmware. Rows makes a control from a parameter name, or nothing
 * when the name is not reported, and Builder gathers the remaining controls into one block per
 * section, in the order they are added. config() then drops the blocks without a field, so a
 * section is listed only if it has something to edit.
 */
#include "vehicle_setup/safety/rtl_config.h"
#include "vehicle_setup/core/autopilot_rules.h"
#include "vehicle_setup/safety/ardu_safety_blocks.h"

namespace kestrix {

namespace {

using Table = std::vector<std::pair<long long, QString>>;

// The labels hold Chinese text, so they must be read as UTF-8. The Latin-1 helpers further down
// are for parameter names, which are plain ASCII.
QString t(const char* utf8) { return QString::fromUtf8(utf8); }

// Each pair is a number the parameter can hold and its label. The position of an entry carries no
// meaning: the second entry of rtlConeAng is 25, not 1.
const Table mpcYawMode = {{0, t("朝向航點")},
                          {1, t("朝向 Home")},
                          {2, t("背向 Home")},
                          {3, t("沿飛行軌跡方向")},
                          {4, t("先轉向航點再飛")}};
const Table rtlType = {{0, t("直線飛回最近的安全點（Home 或集結點）")},
                       {1, t("直線飛回 Home 以外最近的安全點（任務降落點或集結點）")},
                       {2, t("沿任務路徑飛往任務降落點，沒有則沿任務反向飛回 Home")},
                       {3, t("直線飛往最近的目的地（Home、任務降落起點或集結點）")}};
const Table rtlConeAng = {
    {0, t("停用（一律爬升到返航高度）")},      {25, t("25°")}, {45, t("45°")}, {65, t("65°")}, {75, t("75°")},
    {90, t("90°（只爬升到 RTL_DESCEND_ALT）")}};
const Table rtlPldMd = {
    {0, t("不使用")}, {1, t("有機會才用（Opportunistic）")}, {2, t("必須使用（Required）")}};
const Table wpYawBehavior = {{0, t("永遠不改變機頭方向")},
                             {1, t("朝向下一個航點（RTL 時朝向 Home）")},
                             {2, t("朝向下一個航點，但 RTL 除外")},
                             {3, t("沿 GPS 航跡方向")}};
const Table rtlAltType = {{0, t("相對 Home 高度")}, {1, t("地形高度（需測距儀或地形資料）")}};
const Table qRtlMode = {{0, t("停用（以固定翼方式 RTL 盤旋）")},
                        {1, t("接近 Home 時切換為 QRTL 垂直降落")},
                        {2, t("VTOL 進場：盤旋下降後迎風轉換並 QRTL")},
                        {3, t("一律直接 QRTL")}};

using Row = std::optional<SafetyControl>;

// Leaves a row out when the vehicle does not report its parameter.
class Rows {
  public:
    // Keeps a reference, so the ParameterSet must outlive this object. buildRtlConfig meets this
    // by using its Rows only within the call.
    explicit Rows(const ParameterSet& params) : _p(params) {}

    bool has(const QString& name) const { return _p.has(name); }
    // A missing parameter reads as 0, which is also a real setting for many of them. Callers for
    // whom the difference matters must ask has() first.
    long long integer(const QString& name) const { return _p.integer(name).value_or(0); }

    // The field is an argument and so is built before the presence test. Building a field for an
    // unreported name therefore has to work; its result is simply thrown away here. The name must
    // be the one the field was built with, or the test guards the wrong parameter.
    Row value(const QString& label, const QString& name, const EditableField& field) const {
        if (!has(name)) return std::nullopt;
        return SafetyValue{label, field, true, false};
    }
    // The limits are in the parameter's own unit, before scaling. RTL_LOIT_TIME passes 0 to 60000
    // with scale 0.001, which the user sees as 0 to 60 s.
    EditableField number(const QString& name, double min, std::optional<double> max = std::nullopt,
                         int decimals = 0, double scale = 1,
                         std::optional<QString> unit = std::nullopt) const {
        return safetyNumber(_p, name, min, max, decimals, scale, std::move(unit));
    }
    Row choice(const QString& label, const QString& name, const Table& table) const {
        return value(label, name, safetyChoice(_p, name, table));
    }
    // Shows one bit of a bitmask as a toggle. Both possible results are worked out from the
    // current value, so the other bits survive either way: with a value of 5 and bit 2 the mask is
    // 4, the toggle is on, switching on gives 5 and switching off gives 1. These results go stale
    // if the parameter changes, so the control must then be built again.
    Row bit(const QString& label, const QString& name, int bit) const {
        if (!has(name)) return std::nullopt;
        const long long v = integer(name);
        // Shifting by a negative count or by 64 and more is undefined, so such a bit gets an empty
        // mask: the toggle reads off and both results equal the current value.
        const long long m = bit >= 0 && bit <= 63 ? (1LL << bit) : 0;
        return SafetyToggle{label,
                            safetyNumber(_p, name),
                            (v & m) != 0,
                            static_cast<double>(v | m),
                            static_cast<double>(v & ~m),
                            false};
    }
    // Any value other than 0 counts as on, but switching on writes 1, so a stored 2 is not
    // restored after switching off and on.
    Row toggle(const QString& label, const QString& name) const {
        if (!has(name)) return std::nullopt;
        return SafetyToggle{label, safetyNumber(_p, name), integer(name) != 0, 1, 0, false};
    }
    // Reads a length from whichever of two names the vehicle reports, preferring the one in
    // metres. The other holds centimetres, so its limit grows by 100 and its scale is 0.01: with a
    // maximum of 3000, RTL_ALT may go up to 300000, and a stored 1500 shows as 15 m. If neither is
    // reported, value() leaves the row out.
    Row metres(const QString& label, const QString& newName, const QString& oldName, double max) const {
        const QString m = QStringLiteral("m");
        if (has(newName)) return value(label, newName, number(newName, 0, max, 1, 1, m));
        return value(label, oldName, number(oldName, 0, max * 100, 1, 0.01, m));
    }
    // The same choice between two names for speeds. The cm/s form keeps two decimals, enough to
    // show a step of 1 cm/s as 0.01 m/s.
    Row metresPerSecond(const QString& label, const QString& newName, const QString& oldName,
                        double max) const {
        const QString ms = QStringLiteral("m/s");
        if (has(newName)) return value(label, newName, number(newName, 0, max, 1, 1, ms));
        return value(label, oldName, number(oldName, 0, max * 100, 2, 0.01, ms));
    }

  private:
    const ParameterSet& _p;
};

struct Builder {
    SafetySection section;
    std::vector<SafetyControl> controls;

    Builder& add(const Row& row) {
        if (row) controls.push_back(*row);
        return *this;
    }
    // Unlike add(), this appends without any test, so callers check that the parameter the note
    // explains is present. The two flags are passed in the opposite order to the one SafetyLabel
    // stores them in.
    Builder& note(const QString& text, bool indented = false, bool warning = false) {
        controls.push_back(SafetyLabel{text, warning, indented});
        return *this;
    }
    SafetyBlock done() const { return SafetyBlock{section, controls, 0}; }
};

// Makes a row without a presence test, for callers that have already made it.
Row rowOf(const QString& label, const EditableField& field) { return SafetyValue{label, field, true, false}; }

// Shared by the three ArduPilot builders, which place these rows in their path block.
// RALLY_LIMIT_KM has no upper limit here.
void rally(const Rows& r, Builder& b) {
    b.add(r.value(t("集結點有效距離"), QStringLiteral("RALLY_LIMIT_KM"),
                  r.number(QStringLiteral("RALLY_LIMIT_KM"), 0, std::nullopt, 1, 1, QStringLiteral("km"))));
    b.add(r.toggle(t("Home 也算返航點"), QStringLiteral("RALLY_INCL_HOME")));
}

// Shared by copter and rover. When no SRTL parameter is reported the block comes out empty and
// config() removes it, so callers add it without a check.
SafetyBlock smartRtl(const Rows& r) {
    Builder b{SafetySection::smartRtl, {}};
    b.add(r.value(t("路徑點數上限"), QStringLiteral("SRTL_POINTS"),
                  r.number(QStringLiteral("SRTL_POINTS"), 0, 500)));
    if (r.has(QStringLiteral("SRTL_POINTS"))) b.note(t("0 = 停用 SmartRTL；修改後需重新開機飛控。"), true);
    b.add(r.value(t("路徑記錄精度"), QStringLiteral("SRTL_ACCURACY"),
                  r.number(QStringLiteral("SRTL_ACCURACY"), 0, 10, 1, 1, QStringLiteral("m"))));
    // Bit 2 has the value 4; the rest of SRTL_OPTIONS is kept when this is switched.
    b.add(r.bit(t("忽略飛手 yaw 輸入"), QStringLiteral("SRTL_OPTIONS"), 2));
    return b.done();
}

// Builds the PX4 blocks. The multicopter flag decides whether there is a heading block and which
// speed and landing rows are tried; the path block and the other arrival rows are common to both
// kinds.
std::vector<SafetyBlock> px4(const Rows& r, bool multicopter) {
    const QString m = QStringLiteral("m"), ms = QStringLiteral("m/s");
    auto metresRow = [&](const char* label, const char* name) {
        return r.value(t(label), QLatin1String(name),
                       r.number(QLatin1String(name), 0, std::nullopt, 1, 1, m));
    };
    auto speedRow = [&](const char* label, const char* name, double min = 0) {
        return r.value(t(label), QLatin1String(name),
                       r.number(QLatin1String(name), min, std::nullopt, 1, 1, ms));
    };
    std::vector<SafetyBlock> blocks;
    if (multicopter) {
        Builder b{SafetySection::rtlHeading, {}};
        b.add(r.choice(t("機頭方向"), QStringLiteral("MPC_YAW_MODE"), mpcYawMode));
        // Bit 0 of COM_RC_OVERRIDE, so a stored 3 becomes 2 when this is switched off.
        b.add(r.bit(t("自動模式（含 RTL）允許搖桿接管"), QStringLiteral("COM_RC_OVERRIDE"), 0));
        if (r.has(QStringLiteral("MPC_YAW_MODE")))
            b.note(
                t("此參數與 Mission 共用，PX4 沒有「RTL 除外」選項。抵達 Home 上空後，機頭會轉回 Home "
                  "記錄的方向再下降。允許搖桿接管時，RTL 中動到搖桿會直接切到 Position 模式，中止 RTL。"));
        blocks.push_back(b.done());
    }
    {
        Builder b{SafetySection::rtlPath, {}};
        b.add(r.choice(t("返航策略"), QStringLiteral("RTL_TYPE"), rtlType));
        b.add(metresRow("返航高度", "RTL_RETURN_ALT"));
        b.add(metresRow("不爬升的距離", "RTL_MIN_DIST"));
        if (r.has(QStringLiteral("RTL_MIN_DIST")))
            b.note(t("離 Home 小於此距離時，不爬升到返航高度。"), true);
        b.add(r.choice(t("返航錐角"), QStringLiteral("RTL_CONE_ANG"), rtlConeAng));
        blocks.push_back(b.done());
    }
    {
        Builder b{SafetySection::rtlSpeed, {}};
        if (multicopter) {
            b.add(speedRow("水平巡航速度", "MPC_XY_CRUISE"));
            b.add(speedRow("爬升速度", "MPC_Z_V_AUTO_UP"));
            b.add(speedRow("下降速度", "MPC_Z_V_AUTO_DN"));
        } else {
            b.add(speedRow("巡航空速", "FW_AIRSPD_TRIM"));
        }
        blocks.push_back(b.done());
    }
    {
        Builder b{SafetySection::rtlArrival, {}};
        b.add(metresRow("抵達後下降到", "RTL_DESCEND_ALT"));
        // The lower limit is -1 because that value means never landing, as the note below tells
        // the user.
        b.add(
            r.value(t("懸停多久才降落"), QStringLiteral("RTL_LAND_DELAY"),
                    r.number(QStringLiteral("RTL_LAND_DELAY"), -1, std::nullopt, 1, 1, QStringLiteral("s"))));
        if (r.has(QStringLiteral("RTL_LAND_DELAY"))) b.note(t("0 = 立即降落；-1 = 不降落，持續懸停。"), true);
        if (multicopter) {
            b.add(metresRow("開始減速的高度", "MPC_LAND_ALT1"));
            b.add(metresRow("切換為降落速度的高度", "MPC_LAND_ALT2"));
            // The floor of 0.6 m/s matches the one px4Safety sets for the same parameter. Change
            // both together, or the two pages will accept different speeds.
            b.add(speedRow("最後階段降落速度", "MPC_LAND_SPEED", 0.6));
        }
        b.add(r.choice(t("精準降落"), QStringLiteral("RTL_PLD_MD"), rtlPldMd));
        blocks.push_back(b.done());
    }
    return blocks;
}

// Builds the ArduCopter blocks. Many settings are known under two names with different units,
// which metres() and metresPerSecond() sort out.
std::vector<SafetyBlock> arduCopter(const Rows& r) {
    auto n = [](const char* name) { return QString::fromLatin1(name); };
    // A note belongs to a row that may appear under either name, so it has to be shown when one of
    // the two is present.
    auto either = [&](const char* a, const char* b) { return r.has(n(a)) || r.has(n(b)); };
    std::vector<SafetyBlock> blocks;
    {
        Builder b{SafetySection::rtlHeading, {}};
        b.add(r.choice(t("機頭方向"), n("WP_YAW_BEHAVIOR"), wpYawBehavior));
        // The warning appears only for the value 2, the choice that leaves RTL out of the
        // automatic heading.
        if (r.has(n("WP_YAW_BEHAVIOR")) && r.integer(n("WP_YAW_BEHAVIOR")) == 2)
            b.note(t("目前設定為「RTL 除外」：返航時機頭維持原方向。要朝向 Home 請改為 1 或 3。"), false,
                   true);
        b.add(r.bit(t("忽略飛手 yaw 輸入"), n("RTL_OPTIONS"), 2));
        if (r.has(n("WP_YAW_BEHAVIOR")))
            b.note(
                t("此參數與 AUTO 任務共用。RTL 中動到 yaw 搖桿會改由飛手控制機頭，除非勾選「忽略飛手 yaw "
                  "輸入」。抵達 Home 上空後，機頭會轉回解鎖時的方向（設為 0 時不轉）。離 Home "
                  "很近時不會自動轉向。"));
        blocks.push_back(b.done());
    }
    {
        Builder b{SafetySection::rtlPath, {}};
        b.add(r.metres(t("返航高度"), n("RTL_ALT_M"), n("RTL_ALT"), 3000));
        if (either("RTL_ALT_M", "RTL_ALT")) b.note(t("高於此高度時以目前高度返航。"), true);
        b.add(r.choice(t("高度基準"), n("RTL_ALT_TYPE"), rtlAltType));
        b.add(r.metres(t("最少爬升高度"), n("RTL_CLIMB_MIN_M"), n("RTL_CLIMB_MIN"), 30));
        b.add(r.value(t("返航錐面斜率"), n("RTL_CONE_SLOPE"), r.number(n("RTL_CONE_SLOPE"), 0, 10, 1)));
        if (r.has(n("RTL_CONE_SLOPE")))
            b.note(t("離 Home 越近，需要爬升的高度越低。0 = 停用，1 = 平緩，3 = 陡峭。"), true);
        rally(r, b);
        blocks.push_back(b.done());
    }
    {
        Builder b{SafetySection::rtlSpeed, {}};
        b.add(r.metresPerSecond(t("返航水平速度"), n("RTL_SPEED_MS"), n("RTL_SPEED"), 20));
        if (either("RTL_SPEED_MS", "RTL_SPEED")) b.note(t("0 = 沿用航點水平速度。"), true);
        b.add(r.metresPerSecond(t("航點水平速度"), n("WP_SPD"), n("WPNAV_SPEED"), 20));
        b.add(r.metresPerSecond(t("爬升速度"), n("WP_SPD_UP"), n("WPNAV_SPEED_UP"), 10));
        b.add(r.metresPerSecond(t("下降速度"), n("WP_SPD_DN"), n("WPNAV_SPEED_DN"), 10));
        blocks.push_back(b.done());
    }
    {
        Builder b{SafetySection::rtlArrival, {}};
        // Milliseconds shown as seconds.
        b.add(r.value(t("抵達後懸停時間"), n("RTL_LOIT_TIME"),
                      r.number(n("RTL_LOIT_TIME"), 0, 60000, 1, 0.001, QStringLiteral("s"))));
        // The centimetre form is limited to 1000 here, which is the same 10 m as the metre form.
        b.add(r.metres(t("最終高度"), n("RTL_ALT_FINAL_M"), n("RTL_ALT_FINAL"), 10));
        if (either("RTL_ALT_FINAL_M", "RTL_ALT_FINAL"))
            b.note(t("0 = 直接降落；大於 0 = 停在該高度懸停。"), true);
        b.add(r.metresPerSecond(t("高空段下降速度"), n("LAND_SPD_HIGH_MS"), n("LAND_SPEED_HIGH"), 5));
        if (either("LAND_SPD_HIGH_MS", "LAND_SPEED_HIGH")) b.note(t("0 = 沿用下降速度。"), true);
        b.add(r.metres(t("切換為低速的高度"), n("LAND_ALT_LOW_M"), n("LAND_ALT_LOW"), 100));
        b.add(r.metresPerSecond(t("最後階段降落速度"), n("LAND_SPD_MS"), n("LAND_SPEED"), 2));
        b.add(r.toggle(t("降落時允許飛手微調位置"), n("LAND_REPOSITION")));
        blocks.push_back(b.done());
    }
    blocks.push_back(smartRtl(r));
    return blocks;
}

// Builds the ArduPlane blocks. Altitude and cruise airspeed each have two names whose scales
// differ by 100, and the first one reported wins.
std::vector<SafetyBlock> arduPlane(const Rows& r) {
    auto n = [](const char* name) { return QString::fromLatin1(name); };
    const QString m = QStringLiteral("m"), ms = QStringLiteral("m/s");
    std::vector<SafetyBlock> blocks;
    {
        Builder b{SafetySection::rtlPath, {}};
        if (r.has(n("RTL_ALTITUDE")))
            b.add(rowOf(t("返航高度"), r.number(n("RTL_ALTITUDE"), -1, std::nullopt, 0, 1, m)));
        else
            b.add(r.value(t("返航高度"), n("ALT_HOLD_RTL"),
                          r.number(n("ALT_HOLD_RTL"), -1, std::nullopt, 0, 0.01, m)));
        if (r.has(n("RTL_ALTITUDE")) || r.has(n("ALT_HOLD_RTL"))) b.note(t("-1 = 以目前高度返航。"), true);
        // Here the parameter is in whole metres with a limit of 30. ArduCopter uses the same name
        // for centimetres, where 30 m is stored as 3000, so this row can't go through metres().
        b.add(r.value(t("最少爬升高度"), n("RTL_CLIMB_MIN"), r.number(n("RTL_CLIMB_MIN"), 0, 30, 0, 1, m)));
        rally(r, b);
        blocks.push_back(b.done());
    }
    {
        Builder b{SafetySection::rtlSpeed, {}};
        if (r.has(n("AIRSPEED_CRUISE")))
            b.add(rowOf(t("巡航空速"), r.number(n("AIRSPEED_CRUISE"), 0, std::nullopt, 1, 1, ms)));
        else
            b.add(r.value(t("巡航空速"), n("TRIM_ARSPD_CM"),
                          r.number(n("TRIM_ARSPD_CM"), 0, std::nullopt, 1, 0.01, ms)));
        blocks.push_back(b.done());
    }
    {
        Builder b{SafetySection::rtlArrival, {}};
        // The sign gives the direction of the circle, so the range must reach below zero: -80 is a
        // counter-clockwise circle of 80 m.
        b.add(r.value(t("盤旋半徑"), n("RTL_RADIUS"), r.number(n("RTL_RADIUS"), -32767, 32767, 0, 1, m)));
        if (r.has(n("RTL_RADIUS"))) b.note(t("0 = 使用 WP_LOITER_RAD；負值 = 逆時針盤旋。"), true);
        b.add(r.choice(t("RTL 後自動降落"), n("RTL_AUTOLAND"), rtlAutolandChoices()));
        b.add(r.choice(t("VTOL 返航方式"), n("Q_RTL_MODE"), qRtlMode));
        b.add(r.value(t("QRTL 返航高度"), n("Q_RTL_ALT"), r.number(n("Q_RTL_ALT"), 1, 200, 0, 1, m)));
        blocks.push_back(b.done());
    }
    return blocks;
}

// Builds the ArduRover blocks. The path block holds nothing but the rally rows, so it disappears
// when neither rally parameter is reported.
std::vector<SafetyBlock> arduRover(const Rows& r) {
    auto n = [](const char* name) { return QString::fromLatin1(name); };
    const QString ms = QStringLiteral("m/s");
    std::vector<SafetyBlock> blocks;
    Builder path{SafetySection::rtlPath, {}};
    rally(r, path);
    blocks.push_back(path.done());
    Builder speed{SafetySection::rtlSpeed, {}};
    // RTL_SPEED is in m/s on a rover but in cm/s on a copter. A stored 5 means 5 m/s here, while
    // the copter builder would show it as 0.05 m/s, so the vehicle type must be settled before
    // this name is read.
    speed.add(r.value(t("返航速度"), n("RTL_SPEED"), r.number(n("RTL_SPEED"), 0, 100, 1, 1, ms)));
    if (r.has(n("RTL_SPEED"))) speed.note(t("0 = 沿用 WP_SPEED 或 CRUISE_SPEED。"), true);
    speed.add(r.value(t("航點速度"), n("WP_SPEED"), r.number(n("WP_SPEED"), 0, 100, 1, 1, ms)));
    blocks.push_back(speed.done());
    blocks.push_back(smartRtl(r));
    return blocks;
}

// Keeps the blocks that hold a field; blocks of notes alone are dropped.
RtlConfig config(RtlFirmware firmware, const std::vector<SafetyBlock>& blocks) {
    RtlConfig result{firmware, {}};
    // fields() skips labels, so notes don't keep a block alive. The firmware stays set even if
    // every block is dropped.
    for (const auto& b : blocks)
        if (!b.fields().empty()) result.blocks.push_back(b);
    return result;
}

}  // namespace

std::vector<SafetySection> RtlConfig::sections() const {
    std::vector<SafetySection> result;
    for (const auto& b : blocks) result.push_back(b.section);
    return result;
}

// Both tests are needed: a known firmware can still end up without blocks, when none of the
// parameters its builder looks for give a row.
bool RtlConfig::supported() const { return firmware && !blocks.empty(); }

// Returns the first match, or null if the section was dropped. The pointer leads into this
// object's blocks and is no longer valid once they change or the object is gone.
const SafetyBlock* RtlConfig::block(SafetySection section) const {
    for (const auto& b : blocks)
        if (b.section == section) return &b;
    return nullptr;
}

// Tells vehicles apart by parameters they report, and the order of the tests decides: a set with
// both MODE1 and FS_THR_ENABLE is taken as a rover, not a copter. buildSafetyConfig makes the same
// tests in the same order, so a change here belongs there too, or the two pages may disagree about
// the vehicle. An empty result means no firmware was recognised.
RtlConfig buildRtlConfig(AutopilotKind kind, const ParameterSet& params) {
    const Rows rows(params);
    const bool arduPilot = usesArduPilotRules(kind, params);
    if (arduPilot) {
        if (params.has(QStringLiteral("FS_LEAK_ENABLE"))) return {};
        if (params.has(QStringLiteral("MODE1"))) return config(RtlFirmware::arduRover, arduRover(rows));
        if (params.has(QStringLiteral("THR_FAILSAFE")))
            return config(RtlFirmware::arduPlane, arduPlane(rows));
        if (params.has(QStringLiteral("FS_THR_ENABLE")))
            return config(RtlFirmware::arduCopter, arduCopter(rows));
        return {};
    }
    // Either parameter is enough to go on; the rows of the missing one are left out later.
    if (!params.has(QStringLiteral("RTL_RETURN_ALT")) && !params.has(QStringLiteral("RTL_TYPE"))) return {};
    // The presence of the multicopter cruise speed is the only sign used; without it the vehicle
    // is treated as fixed wing.
    const bool multicopter = params.has(QStringLiteral("MPC_XY_CRUISE"));
    return config(multicopter ? RtlFirmware::px4Multicopter : RtlFirmware::px4FixedWing,
                  px4(rows, multicopter));
}

QString rtlPageDescription(const RtlConfig& config) {
    if (!config.firmware) return t("這架載具沒有回報 RTL 相關參數。");
    // There is no default case, so compilers that check enum switches can point out a firmware
    // added without a text. The empty string after the switch covers values outside the enum.
    switch (*config.firmware) {
        case RtlFirmware::arduCopter:
            return t(
                "ArduCopter 的返航（RTL）設定：機頭方向、返航高度、速度、抵達後的動作與 SmartRTL。觸發 RTL "
                "的條件請到 Failsafes 頁設定。");
        case RtlFirmware::arduPlane:
            return t(
                "ArduPlane 的返航（RTL）設定：返航高度、巡航空速與抵達後的盤旋、降落方式。觸發 RTL "
                "的條件請到 "
                "Failsafes 頁設定。");
        case RtlFirmware::arduRover:
            return t(
                "ArduRover 的返航（RTL）設定：返航速度、集結點與 SmartRTL。觸發 RTL 的條件請到 Failsafes "
                "頁設定。");
        case RtlFirmware::px4Multicopter:
            return t(
                "PX4 多軸的返航（RTL）設定：機頭方向、返航策略與高度、速度和抵達後的降落。觸發 RTL "
                "的條件請到 "
                "Safety 頁設定。");
        case RtlFirmware::px4FixedWing:
            return t(
                "PX4 固定翼的返航（RTL）設定：返航策略與高度、空速和抵達後的動作。觸發 RTL 的條件請到 Safety "
                "頁設定。");
    }
    return {};
}

}  // namespace kestrix
