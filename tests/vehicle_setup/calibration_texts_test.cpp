/*
 * Checks the sentences a pilot reads about a calibration, from the first wait to the end. The
 * cases fill in a CalibrationProgress by hand and compare the full text, so a change of wording
 * has to be made here too. Failed runs are tested apart, because their text also depends on the
 * failure reason and the rejection.
 */
#include <gtest/gtest.h>

#include "vehicle_setup/sensors/calibration_texts.h"

namespace kestrix {
namespace {

CalibrationProgress progress(CalibrationType type, CalibrationPhase phase) {
    CalibrationProgress p;
    p.type = type;
    p.phase = phase;
    return p;
}

TEST(CalibrationTexts, PhaseTextsTriedInOrder) {
    using T = CalibrationType;
    using P = CalibrationPhase;
    // Asked sides without a current side give the hint to pick one of them. The copy below adds a
    // current side, and its text wins although the asked sides are still set.
    auto sided = progress(T::accel, P::running);
    sided.sidesAsked = {VehicleSide::down, VehicleSide::up};
    auto measuring = sided;
    measuring.currentSide = VehicleSide::noseDown;
    auto compassSide = progress(T::compass, P::running);
    compassSide.currentSide = VehicleSide::left;
    auto waiting = progress(T::accel, P::waitingForSide);
    auto waitingSide = waiting;
    waitingSide.currentSide = VehicleSide::right;
    const std::vector<std::pair<CalibrationProgress, QString>> cases = {
        {progress(T::gyro, P::starting), "等待飛控回應…"},
        {progress(T::compassMot, P::running), "慢慢推高油門到 50–75% 維持數秒，再收回油門，然後按「完成」。"},
        {progress(T::compass, P::running), "繞各軸持續旋轉載具，直到每顆羅盤都完成。"},
        {sided, "把載具擺到下方尚未完成的任一面並保持不動。"},
        {progress(T::gyro, P::running), "校正中，請保持載具不動。"},
        {measuring, "「機頭朝下」：保持不動，正在量測…"},
        {compassSide, "「左側朝下」：繞各軸持續旋轉載具。"},
        {waiting, "請依飛控要求擺放載具，再按「下一步」。"},
        {waitingSide, "請把載具「右側朝下」並保持不動，再按「下一步」。"},
        {progress(T::accel, P::succeeded), "校正完成。請重新開機飛控後再飛行。"},
        {progress(T::accel, P::cancelled), "已取消校正。"},
    };
    for (const auto& [p, text] : cases) EXPECT_EQ(calibrationPhaseText(p), text);
}

TEST(CalibrationTexts, FailureTexts) {
    auto p = progress(CalibrationType::accel, CalibrationPhase::failed);
    p.failureReason = CalibrationFailureReason::rejected;
    EXPECT_EQ(calibrationPhaseText(p), "飛控沒有接受校正指令。");  // rejected without a rejection
    p.rejection = CalibrationRejection::temporarilyRejected;
    EXPECT_EQ(calibrationPhaseText(p), "飛控暫時拒絕：可能已解鎖、正在進行其他工作，或前置檢查未通過。");
    // Cleared so that the next reasons are tested with nothing left over from the refused command.
    p.rejection.reset();
    p.failureReason = CalibrationFailureReason::linkLost;
    EXPECT_EQ(calibrationFailureText(p), "與載具的連線中斷，校正已停止。");
    p.failureReason = CalibrationFailureReason::none;
    EXPECT_EQ(calibrationFailureText(p), "校正失敗。");

    // For a failure of this kind the native message is passed on to the pilot unchanged.
    EXPECT_EQ(calibrationActionFailureText(Failure::unknownNative("link 1 is down")), "無法送出：link 1 is down");
}

}  // namespace
}  // namespace kestrix
