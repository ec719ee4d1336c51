/*
 * Turns a vehicle's parameters into the list of checks run before arming, works out the values
 * that switch them, and supplies the Chinese text for each. buildArmingChecksConfig picks one of
 * three shapes: unsupported, an ArduPilot list whose checks are bits of a single mask parameter,
 * or a PX4 list whose checks each have their own parameter. Settings and texts sit in constant
 * tables, joined by bit number or parameter name. The config methods only compute: some read
 * levels and counts from the values held, others return the number a caller would have to write.
 */
#include "vehicle_setup/arming/arming_checks_config.h"
#include "vehicle_setup/core/autopilot_rules.h"

#include <cstdint>

#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

// One ArduPilot check. The label is copied into the config, while text is looked up later by bit.
// The text initialisers follow the order of ArmingCheckText: risk level, purpose, risk of
// switching off, title.
struct ArduCheckRow {
    int bit;
    QString label;
    ArmingCheckText text;
};

// Text for one PX4 parameter, kept apart from px4Rows() and matched by exact name. A check added
// there without a row here still appears, but with the generic text and its parameter name as the
// title.
struct Px4TextRow {
    QString parameter;
    ArmingCheckText text;
};

// Built on the first call and then shared, so the returned reference stays valid. Rows must stay
// in ascending bit order, because buildArmingChecksConfig copies them in sequence and the config
// promises that order. Bit 0 has no row: in a run mask it stands for all checks and is not a check
// of its own.
const std::vector<ArduCheckRow>& arduCheckRows() {
    static const std::vector<ArduCheckRow> rows = {
        {1,
         QStringLiteral("Barometer"),
         {ArmingCheckRisk::high,
          QStringLiteral(
              "確認氣壓計運作正常、讀值穩定，且與飛控的高度估測一致；有多顆氣壓計時也會比對彼此是否一致。"),
          QStringLiteral("高度估測可能錯誤，定高、定點、返航與自動任務會出現高度飄移，甚至突然爬升或下墜。"),
          QStringLiteral("氣壓計")}},
        {2,
         QStringLiteral("Compass"),
         {ArmingCheckRisk::high,
          QStringLiteral(
              "確認羅盤已校正、運作正常、偏移量在合理範圍，多顆羅盤指向一致，且磁場強度與當地地磁相符。"),
          QStringLiteral("航向錯誤會讓定點、返航等使用 GPS 的模式繞圈飛行或朝錯誤方向飛走，嚴重時失控。"),
          QStringLiteral("羅盤")}},
        {3,
         QStringLiteral("GPS lock"),
         {ArmingCheckRisk::high,
          QStringLiteral("確認 GPS 已取得 3D 定位、精度足夠，且飛控已有可靠的位置估測與返航點。"),
          QStringLiteral("沒有可靠定位就起飛時，定點、返航、自動任務可能無法使用或位置漂移；失控保護觸發時也"
                         "可能沒有正確的返航點。"),
          QStringLiteral("GPS 定位")}},
        {4,
         QStringLiteral("INS"),
         {ArmingCheckRisk::high,
          QStringLiteral("確認加速度計與陀螺儀已校正、運作正常，且多顆 IMU 的讀值彼此一致。"),
          QStringLiteral("姿態估測錯誤，可能在起飛瞬間翻覆，或飛行中姿態失控而墜機。"),
          QStringLiteral("慣性感測器（IMU）")}},
        {5,
         QStringLiteral("Parameters"),
         {ArmingCheckRisk::medium,
          QStringLiteral(
              "檢查關鍵參數是否合理，例如失控保護、角度與速率限制、控制器參數等，避免明顯錯誤的設定。"),
          QStringLiteral("錯誤的參數不會被攔下，可能造成飛行不穩定，或失控保護等安全機制無法如預期動作。"),
          QStringLiteral("參數")}},
        {6,
         QStringLiteral("RC Channels"),
         {ArmingCheckRisk::high,
          QStringLiteral(
              "確認遙控器已校正（各通道最小、最大值合理）、有收到訊號，且油門失控保護的門檻設定正確。"),
          QStringLiteral("遙控器未校正或沒有訊號也能解鎖，可能無法用遙控器手動接管；遙控斷訊時，失控保護也可"
                         "能不會觸發。"),
          QStringLiteral("遙控器通道")}},
        {7,
         QStringLiteral("Board voltage"),
         {ArmingCheckRisk::high, QStringLiteral("確認飛控板供電電壓在安全範圍內（約 4.3 V～5.8 V）。"),
          QStringLiteral("供電不足或不穩時，飛控可能在空中重新開機或感測器失效，載具會直接失去控制。"),
          QStringLiteral("飛控板電壓")}},
        {8,
         QStringLiteral("Battery Level"),
         {ArmingCheckRisk::high,
          QStringLiteral(
              "確認電池電壓與剩餘容量高於設定的門檻（如 BATT_ARM_VOLT、BATT_ARM_MAH），且電池監測沒有異常。"),
          QStringLiteral("可能以低電量起飛，起飛後不久就觸發低電量保護，甚至在空中斷電墜機。"),
          QStringLiteral("電池電量")}},
        {9,
         QStringLiteral("Airspeed"),
         {ArmingCheckRisk::high, QStringLiteral("確認空速計運作正常且讀值合理（固定翼）。"),
          QStringLiteral("空速讀值錯誤可能造成失速或過速，自動油門與高度、速度控制失準。"),
          QStringLiteral("空速計")}},
        {10,
         QStringLiteral("Logging Available"),
         {ArmingCheckRisk::low, QStringLiteral("確認 SD 卡存在，且日誌系統可以開始記錄飛行資料。"),
          QStringLiteral("這次飛行不會留下日誌，發生異常或事故時無法分析原因；對飛行本身沒有直接影響。"),
          QStringLiteral("日誌記錄")}},
        {11,
         QStringLiteral("Hardware safety switch"),
         {ArmingCheckRisk::high,
          QStringLiteral("確認硬體安全開關已按下解除。安全開關鎖住時，飛控不會輸出訊號給馬達與伺服機。"),
          QStringLiteral(
              "安全開關仍鎖住時也能解鎖；之後一按下安全開關，馬達可能立即轉動，靠近載具的人員有受傷風險。"),
          QStringLiteral("硬體安全開關")}},
        {12,
         QStringLiteral("GPS Configuration"),
         {ArmingCheckRisk::medium,
          QStringLiteral(
              "確認 GPS 模組已完成設定（傳輸速率、更新率、通訊協定），有多顆 GPS 時融合設定正確。"),
          QStringLiteral("GPS 設定不完整可能讓定位更新太慢或資料錯誤，造成定位不穩定，影響定點與自動飛行。"),
          QStringLiteral("GPS 設定")}},
        {13,
         QStringLiteral("System"),
         {ArmingCheckRisk::high,
          QStringLiteral("檢查飛控系統本身的狀態，例如內部錯誤、處理器負載、儲存空間與其他系統層級的異常。"),
          QStringLiteral("飛控內部異常不會被攔下，可能在空中出現無法預期的行為。"), QStringLiteral("系統")}},
        {14,
         QStringLiteral("Mission"),
         {ArmingCheckRisk::medium,
          QStringLiteral("確認已上傳的任務包含必要的項目，例如降落、返航等（依 ARMING_MIS_ITEMS 設定）。"),
          QStringLiteral("自動任務可能缺少降落或返航等必要航點，任務結束後載具不會如預期降落或返航。"),
          QStringLiteral("任務")}},
        {15,
         QStringLiteral("Rangefinder"),
         {ArmingCheckRisk::medium, QStringLiteral("確認已設定的測距儀運作正常且讀值合理。"),
          QStringLiteral("測距儀異常時，地形跟隨、低空定高與精準降落可能使用錯誤的離地高度，有撞地風險。"),
          QStringLiteral("測距儀")}},
        {16,
         QStringLiteral("Camera"),
         {ArmingCheckRisk::low, QStringLiteral("確認已設定的相機或相機控制裝置運作正常。"),
          QStringLiteral("任務中的拍照或錄影可能失敗；對飛行本身影響不大。"), QStringLiteral("相機")}},
        {17,
         QStringLiteral("AuxAuth"),
         {ArmingCheckRisk::medium,
          QStringLiteral("等待外部授權來源（例如任務電腦或 Lua 腳本）同意後才允許解鎖。"),
          QStringLiteral("外部系統的解鎖把關會被略過，例如任務電腦尚未就緒時也能起飛。"),
          QStringLiteral("外部授權")}},
        {18,
         QStringLiteral("VisualOdometry"),
         {ArmingCheckRisk::medium, QStringLiteral("確認視覺定位等外部定位裝置運作正常，且資料可供飛控使用。"),
          QStringLiteral("在無 GPS 環境中，位置估測可能錯誤或漂移，室內定點與自動飛行失準。"),
          QStringLiteral("視覺里程計")}},
        {19,
         QStringLiteral("FFT"),
         {ArmingCheckRisk::medium,
          QStringLiteral("確認陀螺儀的 FFT 頻譜分析（供動態陷波濾波器追蹤馬達振動頻率）設定正確且運作正常。"),
          QStringLiteral("陷波濾波器可能無法正確濾除馬達振動，控制品質下降、馬達發熱，嚴重時產生振盪。"),
          QStringLiteral("FFT 振動分析")}},
    };
    return rows;
}

// Holds a row for each parameter in px4Rows() and one for CBRK_VTOLARMING, which is kept outside
// that table. Order has no effect here, since px4ArmingCheckText searches by name.
const std::vector<Px4TextRow>& px4TextRows() {
    static const std::vector<Px4TextRow> rows = {
        {QStringLiteral("COM_ARM_WO_GPS"),
         {ArmingCheckRisk::high,
          QStringLiteral("EKF2_GPS_CHECK 設定的 GPS "
                         "品質檢查（衛星數、精度、漂移等）未通過時的處理方式。設為「禁止解鎖」時，也會要求已"
                         "有全域位置與返航點才能解鎖。"),
          QStringLiteral("沒有可靠定位也能起飛，定點、返航、自動任務可能無法使用或位置漂移；失控保護觸發時可"
                         "能沒有正確的返航點。"),
          QStringLiteral("GPS 定位品質")}},
        {QStringLiteral("COM_ARM_MAG_STR"),
         {ArmingCheckRisk::high,
          QStringLiteral("飛控估測到磁場強度或傾角與當地地磁明顯不符（例如靠近鋼筋、車輛）時的處理方式，需搭"
                         "配 EKF2_MAG_CHECK。"),
          QStringLiteral("在強磁干擾下起飛，航向可能錯誤，定點、返航時繞圈或飛往錯誤方向。"),
          QStringLiteral("磁場干擾")}},
        {QStringLiteral("COM_ARM_MAG_ANG"),
         {ArmingCheckRisk::high,
          QStringLiteral("多顆羅盤之間的指向差異超過門檻角度時禁止解鎖。啟用時寫入 PX4 預設門檻 60°。"),
          QStringLiteral("某顆羅盤故障或受干擾時不會被發現，航向可能錯誤而失控。"),
          QStringLiteral("羅盤一致性")}},
        {QStringLiteral("CBRK_SUPPLY_CHK"),
         {ArmingCheckRisk::high,
          QStringLiteral(
              "確認飛控供電正常、電源模組數量符合 COM_POWER_COUNT，並檢查電池是否故障或電量過低。"),
          QStringLiteral("供電異常也能解鎖，飛控可能在空中斷電或重新開機；電池故障、低電量的檢查會一併略過，"
                         "低電量失控保護也不會觸發，有空中斷電墜機的風險。"),
          QStringLiteral("電源與電池")}},
        {QStringLiteral("CBRK_USB_CHK"),
         {ArmingCheckRisk::medium,
          QStringLiteral("飛控接著 USB 時禁止解鎖。PX4 預設為停用（方便研發），量產機建議啟用。"),
          QStringLiteral("接著 USB 也能起飛，飛行中 USB 鬆脫或由 USB 供電不足可能造成飛控異常。"),
          QStringLiteral("USB 連線")}},
        {QStringLiteral("CBRK_IO_SAFETY"),
         {ArmingCheckRisk::medium,
          QStringLiteral(
              "啟用時，載具有安全開關就必須先按下才能解鎖；停用則完全不使用安全開關。PX4 預設為停用。"),
          QStringLiteral(
              "少了一道實體防護，地面操作或搬運時一旦誤解鎖，馬達可能直接轉動，靠近的人員有受傷風險。"),
          QStringLiteral("硬體安全開關")}},
        {QStringLiteral("COM_CPU_MAX"),
         {ArmingCheckRisk::medium,
          QStringLiteral("處理器負載持續 2 秒超過門檻時禁止解鎖。啟用時寫入 PX4 預設門檻 95%。"),
          QStringLiteral("飛控運算資源不足時仍可起飛，控制迴路可能延遲，造成飛行不穩甚至失控。"),
          QStringLiteral("處理器負載")}},
        {QStringLiteral("COM_ARM_SDCARD"),
         {ArmingCheckRisk::medium, QStringLiteral("檢查飛控是否插著 SD 卡。PX4 預設為「僅警告」。"),
          QStringLiteral("沒有 SD 卡時不會記錄飛行日誌，發生事故無法分析原因；存放在 SD "
                         "卡上的任務等資料也可能無法使用。"),
          QStringLiteral("SD 卡")}},
        {QStringLiteral("COM_ARM_HFLT_CHK"),
         {ArmingCheckRisk::high,
          QStringLiteral("SD 卡上有飛控當機（hardfault）留下的紀錄檔時禁止解鎖，提醒先確認原因。"),
          QStringLiteral("飛控曾經當機的情況不會被注意到，同樣的問題可能在空中再次發生。"),
          QStringLiteral("當機紀錄")}},
        {QStringLiteral("COM_ARM_CHK_ESCS"),
         {ArmingCheckRisk::high,
          QStringLiteral("檢查會回傳遙測的電子變速器（ESC）是否都在線上且沒有故障。PX4 預設為停用；ESC "
                         "不支援遙測時請勿啟用，否則無法解鎖。"),
          QStringLiteral("某顆 ESC 離線或故障時仍可起飛，起飛後可能失去推力而墜機。"),
          QStringLiteral("ESC 狀態")}},
        {QStringLiteral("FD_ESCS_EN"),
         {ArmingCheckRisk::high,
          QStringLiteral("解鎖後 0.3 秒內確認所有會回報解鎖狀態的 ESC 都已解鎖，沒有回應就自動上鎖。"),
          QStringLiteral("有 ESC 沒有解鎖時不會被發現，起飛時推力不對稱可能翻覆。"),
          QStringLiteral("ESC 解鎖確認")}},
        {QStringLiteral("COM_ARM_MIS_REQ"),
         {ArmingCheckRisk::medium, QStringLiteral("要求飛控上有有效的任務才能解鎖。PX4 預設為停用。"),
          QStringLiteral("沒有任務或任務無效也能起飛，切到任務模式時不會如預期飛行。"),
          QStringLiteral("任務")}},
        {QStringLiteral("COM_ARM_AUTH_REQ"),
         {ArmingCheckRisk::medium,
          QStringLiteral("解鎖前要求外部授權系統（COM_ARM_AUTH_ID 指定的系統，例如任務電腦）同意。PX4 "
                         "預設為停用；啟用後若沒有授權系統回應將無法解鎖。"),
          QStringLiteral("外部系統的解鎖把關會被略過，例如任務電腦尚未就緒時也能起飛。"),
          QStringLiteral("外部授權")}},
        {QStringLiteral("COM_ARM_ODID"),
         {ArmingCheckRisk::low,
          QStringLiteral("檢查 Open Drone ID（Remote ID）模組是否存在且運作正常。PX4 預設為停用。"),
          QStringLiteral("沒有廣播 Remote ID 也能起飛，在有規定的地區可能違反法規；對飛行本身沒有直接影響。"),
          QStringLiteral("Remote ID")}},
        {QStringLiteral("CBRK_VTOLARMING"),
         {ArmingCheckRisk::high, QStringLiteral("VTOL 只能在多旋翼模式下解鎖，固定翼模式下禁止解鎖。"),
          QStringLiteral("可以在固定翼模式下解鎖，起飛時的控制方式不適合垂直起飛，可能翻覆或失控。"),
          QStringLiteral("VTOL 多旋翼模式")}},
    };
    return rows;
}

// Gives 0 for a bit outside 0..63, which must not be used as a shift count. With a mask of 0,
// isEnabledAt reports the check as on in a skip mask, and in a run mask only if bit 0 is set.
long long maskOf(int bit) { return bit >= 0 && bit <= 63 ? (1LL << bit) : 0; }

// Every check the autopilot defines, whether or not this vehicle lists it.
// Every bit of the 32-bit mask but bit 0 ("all"), as the autopilot stores it: -2.
constexpr long long kEveryBitButAll = static_cast<std::int32_t>(~1U);

// The two bits that depend on the vehicle: buildArmingChecksConfig lists airspeed for planes only
// and visual odometry for non-planes only.
constexpr int kAirspeedBit = 9;
constexpr int kVisualOdometryBit = 18;

// Settings of one PX4 check: the values that mean enforce, warn and off, then the default. An
// empty warn marks a check with two states. threshold marks a parameter that is itself a limit; in
// the tables below only those rows carry min, max and unit.
struct Px4Row {
    const char* name;
    double enforce;
    std::optional<double> warn;
    double off;
    double byDefault;
    bool threshold;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<QString> unit;
};

// The numbers share no direction, so a level can't be inferred from size: COM_ARM_WO_GPS enforces
// at 0 and is off at 2, while COM_ARM_SDCARD enforces at 2 and is off at 0. In the CBRK_ rows one
// specific large number means off and 0 enforces. The order here becomes the order of the checks
// in the config.
const std::vector<Px4Row>& px4Rows() {
    static const std::vector<Px4Row> rows = {
        {"COM_ARM_WO_GPS", 0, 1, 2, 1, false, {}, {}, {}},
        {"COM_ARM_MAG_STR", 1, 2, 0, 2, false, {}, {}, {}},
        {"COM_ARM_MAG_ANG", 60, {}, -1, 60, true, 3, 180, QStringLiteral("°")},
        {"CBRK_SUPPLY_CHK", 0, {}, 894281, 0, false, {}, {}, {}},
        {"CBRK_USB_CHK", 0, {}, 197848, 197848, false, {}, {}, {}},
        {"CBRK_IO_SAFETY", 0, {}, 22027, 22027, false, {}, {}, {}},
        {"COM_CPU_MAX", 95, {}, -1, 95, true, 1, 100, QStringLiteral("%")},
        {"COM_ARM_SDCARD", 2, 1, 0, 1, false, {}, {}, {}},
        {"COM_ARM_HFLT_CHK", 1, {}, 0, 1, false, {}, {}, {}},
        {"COM_ARM_CHK_ESCS", 1, {}, 0, 0, false, {}, {}, {}},
        {"FD_ESCS_EN", 1, {}, 0, 1, false, {}, {}, {}},
        {"COM_ARM_MIS_REQ", 1, {}, 0, 0, false, {}, {}, {}},
        {"COM_ARM_AUTH_REQ", 1, {}, 0, 0, false, {}, {}, {}},
        {"COM_ARM_ODID", 2, 1, 0, 0, false, {}, {}, {}},
    };
    return rows;
}

// Kept out of px4Rows() because it applies to VTOL vehicles alone; px4Config adds it after the
// others when the MAV_TYPE says so.
const Px4Row kVtolArming{"CBRK_VTOLARMING", 0, {}, 159753, 0, false, {}, {}, {}};

// Starts a field without limits or unit. px4Config fills those in from its row, while the
// ArduPilot mask keeps none.
EditableField integerField(const ParameterSet& params, const QString& name) {
    EditableField field;
    field.name = name;
    field.value = params[name];
    field.kind = FieldKind::integer;
    field.decimals = 0;
    return field;
}

// Lists only parameters the vehicle has, so a firmware lacking some of them gets a shorter list,
// possibly an empty one, and no error. An unknown MAV_TYPE is treated as not VTOL.
Px4ArmingChecksConfig px4Config(const ParameterSet& params, std::optional<int> mavType) {
    Px4ArmingChecksConfig config;
    auto check = [&](const Px4Row& row) {
        const QString name = QString::fromLatin1(row.name);
        if (!params.has(name)) return;
        EditableField field = integerField(params, name);
        field.min = row.min;
        field.max = row.max;
        field.unit = row.unit;
        // Px4ArmingCheck declares off before warn, the reverse of Px4Row, so the values must be
        // passed in this order and not in the row's.
        config.checks.push_back({field, row.enforce, row.off, row.warn, row.byDefault, row.threshold});
    };
    for (const auto& row : px4Rows()) check(row);
    // MAV_TYPE 19..25 are the VTOL types.
    if (mavType && *mavType >= 19 && *mavType <= 25) check(kVtolArming);
    return config;
}

}  // namespace

// A missing value reads as 0 here. isEnabledAt tests for that case itself, because 0 in a skip
// mask would otherwise mean that every check is on.
long long ArduPilotArmingChecksConfig::raw() const { return field.value ? roundedInteger(*field.value) : 0; }

bool ArduPilotArmingChecksConfig::bitSet() const { return (raw() & 1) != 0; }

// The union of the listed bits, against which valueFor tests for a full set. Bits 1 to 19 without
// airspeed (bit 9) give 1048574 - 512 = 1048062.
long long ArduPilotArmingChecksConfig::shownBits() const {
    long long bits = 0;
    for (const auto& check : checks) bits |= maskOf(check.bit);
    return bits;
}

// Takes the mask value as an argument so that the view can ask the same question of the vehicle's
// value and of the edited one. For value 6 and bit 1, a run mask has the check on and a skip mask
// has it off.
bool ArduPilotArmingChecksConfig::isEnabledAt(std::optional<double> value, int bit) const {
    if (!value) return false;
    const long long r = roundedInteger(*value);
    if (mask == ArmingCheckMask::skip) return (r & maskOf(bit)) == 0;
    // Bit 0 switches on checks whose own bit is clear: with value 1, bit 2 is on although 1 & 4 is
    // 0.
    return (r & 1) != 0 || (r & maskOf(bit)) != 0;
}

bool ArduPilotArmingChecksConfig::isEnabled(int bit) const { return isEnabledAt(field.value, bit); }

// Returns a whole new mask, as all ArduPilot checks share one parameter. From 1 in a run mask,
// switching bit 2 off gives -2 & ~4 = -6; switching it on again gives -2, which covers the listed
// bits and is returned as 1. Pass a bit that is in checks, because that last step looks only at
// listed bits.
double ArduPilotArmingChecksConfig::valueFor(int bit, bool enabled) const {
    const long long m = maskOf(bit);
    // A set bit in a skip mask means off, so enabling clears it: from -1, enabling bit 3 gives -9,
    // and from 0, disabling it gives 8.
    if (mask == ArmingCheckMask::skip) return static_cast<double>(enabled ? (raw() & ~m) : (raw() | m));
    // "All" also covers checks this vehicle does not list, now or in a later firmware: spelling
    // it out as every bit but bit 0 keeps them on.
    long long result = bitSet() ? kEveryBitButAll : (raw() & ~1LL);
    result = enabled ? (result | m) : (result & ~m);
    const long long shown = shownBits();
    // Folds a mask with all listed bits set back into 1, so that bit 0 stands for everything
    // again. From 1048058, the non-plane list without compass, adding bit 2 reaches 1048062 and
    // returns 1.
    if ((result & shown) == shown) result = 1;
    return static_cast<double>(result);
}

// Counts listed checks only, so other bits in the mask don't affect this, allEnabled or
// allDisabled. Without a value in the field the count is 0.
int ArduPilotArmingChecksConfig::enabledCount() const {
    return static_cast<int>(std::count_if(checks.begin(), checks.end(),
                                          [this](const ArmingCheck& c) { return isEnabled(c.bit); }));
}

bool ArduPilotArmingChecksConfig::allEnabled() const {
    return enabledCount() == static_cast<int>(checks.size());
}

bool ArduPilotArmingChecksConfig::allDisabled() const { return enabledCount() == 0; }

double ArduPilotArmingChecksConfig::allOnValue() const { return mask == ArmingCheckMask::skip ? 0 : 1; }

// -1 has every bit set, so as a skip mask it leaves out unlisted checks too; 0 does the same in a
// run mask by selecting none.
double ArduPilotArmingChecksConfig::allOffValue() const { return mask == ArmingCheckMask::skip ? -1 : 0; }

// No value gives no level, which is distinct from off. Outside thresholds, a number that is
// neither off nor warn counts as enforce: CBRK_SUPPLY_CHK is off only at 894281, so 0 and 5 both
// enforce.
std::optional<ArmingCheckLevel> Px4ArmingCheck::levelAt(std::optional<double> value) const {
    if (!value) return std::nullopt;
    // A limit has no single "on" number: COM_CPU_MAX enforces at 80 as well as at 95, and is off
    // at 0 or below, not just at the -1 stored in off.
    if (threshold) return *value <= 0 ? ArmingCheckLevel::off : ArmingCheckLevel::enforce;
    const long long v = roundedInteger(*value);
    if (v == roundedInteger(off)) return ArmingCheckLevel::off;
    if (warn && v == roundedInteger(*warn)) return ArmingCheckLevel::warn;
    return ArmingCheckLevel::enforce;
}

std::optional<ArmingCheckLevel> Px4ArmingCheck::level() const { return levelAt(field.value); }

// A check without a value has an empty level and matches no argument, so the three counts can add
// up to less than the number of checks.
int Px4ArmingChecksConfig::count(ArmingCheckLevel level) const {
    return static_cast<int>(std::count_if(checks.begin(), checks.end(),
                                          [level](const Px4ArmingCheck& c) { return c.level() == level; }));
}

// Also true for an empty list, as is atDefaults; the view then disables both of its bulk buttons.
bool Px4ArmingChecksConfig::allOff() const {
    return count(ArmingCheckLevel::off) == static_cast<int>(checks.size());
}

// Compares values and not levels, so a threshold moved from 95 to 80 is no longer at its default
// although it still enforces. A check without a value makes the result false.
bool Px4ArmingChecksConfig::atDefaults() const {
    return std::all_of(checks.begin(), checks.end(), [](const Px4ArmingCheck& c) {
        return c.field.value && roundedInteger(*c.field.value) == roundedInteger(c.byDefault);
    });
}

// The order of the tests matters. Whatever doesn't follow the ArduPilot rules is read as PX4, the
// only path that uses mavType. FS_LEAK_ENABLE then gives unsupported even if a mask parameter
// exists, and ARMING_CHECK wins over ARMING_SKIPCHK when both are present.
ArmingChecksConfig buildArmingChecksConfig(AutopilotKind kind, const ParameterSet& params,
                                           std::optional<int> mavType) {
    if (!usesArduPilotRules(kind, params))
        return px4Config(params, mavType);
    if (params.has(QStringLiteral("FS_LEAK_ENABLE"))) return UnsupportedArmingChecksConfig{};
    ArduPilotArmingChecksConfig config;
    if (params.has(QStringLiteral("ARMING_CHECK"))) {
        config.field = integerField(params, QStringLiteral("ARMING_CHECK"));
        config.mask = ArmingCheckMask::run;
    } else if (params.has(QStringLiteral("ARMING_SKIPCHK"))) {
        config.field = integerField(params, QStringLiteral("ARMING_SKIPCHK"));
        config.mask = ArmingCheckMask::skip;
    } else {
        return UnsupportedArmingChecksConfig{};
    }
    // A plane is recognised by having THR_FAILSAFE and lacking MODE1. Either way 18 of the 19 rows
    // remain: a plane loses visual odometry, another vehicle loses airspeed.
    const bool plane = !params.has(QStringLiteral("MODE1")) && params.has(QStringLiteral("THR_FAILSAFE"));
    for (const auto& row : arduCheckRows()) {
        if (row.bit == kAirspeedBit && !plane) continue;
        if (row.bit == kVisualOdometryBit && plane) continue;
        config.checks.push_back({row.bit, row.label});
    }
    return config;
}

// A bit without a row still gets usable text: medium risk, a pointer to the firmware's
// documentation, and the caller's label as the title.
ArmingCheckText armingCheckText(int bit, const QString& label) {
    for (const auto& row : arduCheckRows())
        if (row.bit == bit) return row.text;
    return {ArmingCheckRisk::medium,
            QStringLiteral("飛控新增的檢查項目，請參考對應韌體版本的 ArduPilot 文件。"),
            QStringLiteral("停用後此項目不再於解鎖前檢查，請先確認其用途。"), label};
}

// Exact, case-sensitive match on the parameter name. The fallback uses that name as the title, as
// PX4 checks carry no separate label.
ArmingCheckText px4ArmingCheckText(const QString& parameter) {
    for (const auto& row : px4TextRows())
        if (row.parameter == parameter) return row.text;
    return {ArmingCheckRisk::medium, QStringLiteral("解鎖前檢查相關參數。"),
            QStringLiteral("停用後此項目不再於解鎖前檢查，請先確認其用途。"), parameter};
}

}  // namespace kestrix
