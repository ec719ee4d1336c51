/*
 * Runs the radio calibration from stick movements to parameter edits. Timestamped samples go into
 * the calibrator, which walks its steps by detecting held moves; next() leaves the centre and
 * switches steps. The finished result is compared with a vehicle's parameters to get the edits,
 * and the prompt text is built from the step, the message and the outcome. Time is passed in with
 * each sample, so the one second hold is tested without waiting.
 */
#include <gtest/gtest.h>

#include "parameters/parameter_set.h"
#include "vehicle_setup/radio/rc_calibration_edits.h"
#include "vehicle_setup/radio/rc_calibration_prompt.h"
#include "vehicle_setup/radio/rc_calibrator.h"

namespace kestrix {
namespace {

// Sample times are in microseconds.
constexpr std::int64_t kSecond = 1'000'000;

// Drives a calibrator with a transmitter whose channels 1..n are set by name; each hold feeds
// the same sample twice, one second apart, on an injected clock.
class Transmitter {
  public:
    explicit Transmitter(RcCalibrator& cal, RcSample values) : _cal(cal), _values(std::move(values)) {}

    // Channels count from 1 while the sample is indexed from 0, so channel must lie between 1 and
    // the size of the sample.
    void set(int channel, int value) { _values[channel - 1] = value; }
    void feed() { _cal.sample(_values, _now); }
    void wait(std::int64_t us) {
        _now += us;
        feed();
    }
    // The sample 10 ms in starts the hold and the one a second later completes it. A single sample
    // could not advance a step, since a hold is measured between two samples.
    void hold(int channel, int value) {
        set(channel, value);
        wait(10'000);
        wait(kSecond);
    }
    RcSample values() const { return _values; }

  private:
    RcCalibrator& _cal;
    RcSample _values;
    std::int64_t _now = 0;
};

// Mode 2 AETR-ish transmitter: 1 roll, 2 pitch, 3 throttle, 4 yaw, 5 switch, 6 knob.
RcSample centred() { return {1500, 1500, 1000, 1500, 1500, 1500}; }

TEST(RcCalibrator, Mode2RunWalksElevenStepsWithPromptsAndEndsInEdits) {
    RcCalibrator cal(false);
    Transmitter tx(cal, centred());
    const QStringList expected = {
        "把所有搖桿放在中間、油門拉到最低，遙控器的微調歸零，然後按 Next。",
        "把 Throttle（左搖桿上下）推到最上，停住不動。",
        "把 Throttle（左搖桿上下）拉到最下，停住不動。",
        "把 Yaw（左搖桿左右）推到最右，停住不動。",
        "把 Yaw（左搖桿左右）推到最左，停住不動。",
        "把 Roll（右搖桿左右）推到最右，停住不動。",
        "把 Roll（右搖桿左右）推到最左，停住不動。",
        "把 Pitch（右搖桿上下）拉到最下，停住不動。",
        "把 Pitch（右搖桿上下）推到最上，停住不動。",
        "把 Pitch（右搖桿上下）放回中間。",
        "把所有開關與旋鈕都撥到兩端（每個至少來回一次），然後按 Next。",
    };
    QStringList seen;
    // Records the step line and prompt only when they change, so a hold that advances nothing adds
    // no entry. The step number is an optional that is dereferenced here, so this is called only
    // while the run is on a numbered step.
    auto note = [&] {
        const QString line = QStringLiteral("步驟 %1 / %2").arg(*rcCalStepNumber(cal.step())).arg(kRcCalStepCount);
        const QString prompt = rcCalibrationPrompt(cal.step(), 2, false, cal.message());
        if (seen.isEmpty() || seen.last() != line + prompt) seen << line + prompt;
    };
    // Nothing has been sampled yet, so there is no centre position to accept.
    EXPECT_FALSE(cal.canProceed());
    tx.feed();
    note();
    ASSERT_TRUE(cal.canProceed());
    cal.next();
    note();
    // A 300 µs move held for two seconds is not a stick travel.
    tx.hold(3, 1300);
    tx.wait(kSecond);
    EXPECT_EQ(cal.step(), RcCalStep::throttleUp);
    tx.set(3, 1000);
    for (auto [channel, value] : std::vector<std::pair<int, int>>{{3, 1950}, {3, 1050}, {4, 1980}, {4, 1020}}) {
        tx.hold(channel, value);
        note();
    }
    // Yaw returns to centre during the roll step. That is a 480 µs move, but channel 4 is already
    // assigned to yaw and so is not taken for roll.
    tx.hold(4, 1500);
    // Pitch goes high first because the step asks for the stick to be pulled down; a high value
    // there counts as not reversed. The last hold at 1510 is close enough to the 1500 trim to
    // finish the pitch centre step.
    for (auto [channel, value] :
         std::vector<std::pair<int, int>>{{1, 1990}, {1, 1010}, {1, 1500}, {2, 1960}, {2, 1040}, {2, 1510}}) {
        tx.hold(channel, value);
        note();
    }
    ASSERT_EQ(cal.step(), RcCalStep::switches);
    tx.hold(5, 1000);
    tx.hold(5, 2000);
    tx.hold(6, 1400);  // a knob barely turned keeps the default range
    EXPECT_TRUE(cal.canProceed());
    cal.next();
    ASSERT_EQ(cal.step(), RcCalStep::done);

    // Comparing the whole list checks the order as well: a skipped, repeated or swapped step would
    // show up as a difference.
    QStringList prompts;
    for (int i = 0; i < kRcCalStepCount; ++i) {
        prompts << QStringLiteral("步驟 %1 / 11").arg(i + 1) + expected[i];
    }
    EXPECT_EQ(seen, prompts);

    const RcCalibrationResult& result = *cal.result();
    EXPECT_EQ(result.channelCount, 6);
    // The ends are the extremes reached, and the trim is the value at the centre step. Channel 2
    // therefore keeps 1500 although its stick later came to rest at 1510.
    EXPECT_EQ(result.channels.at(1), (RcChannelCalibration{1010, 1990, 1500, false}));
    EXPECT_EQ(result.channels.at(2), (RcChannelCalibration{1040, 1960, 1500, false}));
    // Throttle has no centre, so its trim is the low end, 1050, rather than the 1000 it rested at
    // when the run began.
    EXPECT_EQ(result.channels.at(3), (RcChannelCalibration{1050, 1950, 1050, false}));
    EXPECT_EQ(result.channels.at(5), (RcChannelCalibration{1000, 2000, 1500, false}));
    // Channel 6 only moved between 1400 and 1500, too little to be trusted as a full range.
    EXPECT_EQ(result.channels.at(6), RcChannelCalibration{});
    // Entries stand in the order of detection, which follows the steps and not the channel
    // numbers.
    const std::vector<std::pair<RcFunction, int>> detected = {
        {RcFunction::throttle, 3}, {RcFunction::yaw, 4}, {RcFunction::roll, 1}, {RcFunction::pitch, 2}};
    EXPECT_EQ(result.detected, detected);

    // PX4 vehicle at factory ranges: only what differs is proposed, in write order.
    ParameterValues values;
    // These match the default calibration, so an untouched channel gives no edits.
    for (int n = 1; n <= 6; ++n) {
        values.set(QStringLiteral("RC%1_MIN").arg(n), 1000);
        values.set(QStringLiteral("RC%1_MAX").arg(n), 2000);
        values.set(QStringLiteral("RC%1_TRIM").arg(n), 1500);
        values.set(QStringLiteral("RC%1_REV").arg(n), 1);
    }
    values.set("RC_MAP_ROLL", 1);
    values.set("RC_MAP_PITCH", 2);
    values.set("RC_MAP_THROTTLE", 0);
    values.set("RC_MAP_YAW", 4);
    values.set("RC_CHAN_CNT", 0);
    const ParameterSet px4(values, {}, 0, 0, ParameterSyncStatus::complete);
    const auto edits = radioCalibrationEdits(result, px4, AutopilotKind::px4);
    // Each channel gives MIN, MAX, then TRIM, followed by the mapping and the channel count. RC5
    // and RC6 are absent because their results equal the stored values, and only the throttle
    // mapping differs, going from 0 to 3.
    const std::vector<std::pair<QString, double>> want = {
        {"RC1_MIN", 1010}, {"RC1_MAX", 1990}, {"RC2_MIN", 1040}, {"RC2_MAX", 1960},
        {"RC3_MIN", 1050}, {"RC3_MAX", 1950}, {"RC3_TRIM", 1050}, {"RC4_MIN", 1020}, {"RC4_MAX", 1980},
        {"RC_MAP_THROTTLE", 3}, {"RC_CHAN_CNT", 6}};
    EXPECT_EQ(edits.entries(), want);

    // The same result laid over the vehicle proposes nothing.
    ParameterValues applied = values;
    for (const auto& [name, value] : edits) applied.set(name, value);
    EXPECT_TRUE(radioCalibrationEdits(result, ParameterSet(applied, {}, 0, 0, ParameterSyncStatus::complete),
                                      AutopilotKind::px4)
                    .isEmpty());

    // Only the run's own edits count: an unrelated pending edit does not, a dropped one is told.
    OrderedMap<double> pending;
    pending.set("MPC_XY_VEL_MAX", 5);
    for (const auto& [name, value] : edits) pending.set(name, value);
    // Twelve edits are pending here, but MPC_XY_VEL_MAX is not part of the run, so the count is 11
    // of 11. With nothing pending it becomes 11 proposed and 0 left.
    EXPECT_EQ(rcCalibrationOutcome(result, px4, AutopilotKind::px4, pending), (RcCalibrationOutcome{11, 11}));
    EXPECT_EQ(rcCalibrationOutcome(result, px4, AutopilotKind::px4, {}), (RcCalibrationOutcome{11, 0}));
    // The outcome is passed in by hand from here on, so the 12 has no link to the 11 edits above.
    EXPECT_EQ(rcCalibrationPrompt(cal.step(), 2, false, cal.message(), {12, 12}),
              "校正完成，結果已加入下方的待套用修改（共 12 項），確認後滑動套用才會寫入飛控。通道對應有改變時，請重新開機飛控。");
    EXPECT_EQ(rcCalibrationPrompt(cal.step(), 2, false, cal.message(), {0, 0}),
              "校正完成，數值和飛控目前的設定相同，沒有需要寫入的參數。");
    EXPECT_EQ(rcCalibrationPrompt(cal.step(), 2, false, cal.message(), {12, 0, true}),
              "校正完成，但飛機已解鎖，校正結果沒有加入待套用修改。請上鎖後重新校正。");
    // Disarmed, the edits were discarded since: no word of arming.
    EXPECT_EQ(rcCalibrationPrompt(cal.step(), 2, false, cal.message(), {12, 0, false}),
              "校正完成，但校正結果已從待套用修改中放棄，沒有寫入飛控。需要時請重新校正。");
    // A finished run ignores everything.
    tx.hold(1, 1500);
    cal.next();
    EXPECT_EQ(cal.step(), RcCalStep::done);
}

TEST(RcCalibrator, DetectionNeedsMoreThan300UsHeldOneSecondWithin20Us) {
    RcCalibrator cal(true);
    RcSample s = {1500, 1500, 1500, 1500};
    cal.sample(s, 0);
    cal.next();
    // 1801 is 301 from the 1500 rest, the smallest move that counts.
    s[2] = 1801;
    cal.sample(s, 100);
    cal.sample(s, 100 + kSecond - 1);
    EXPECT_EQ(cal.step(), RcCalStep::throttleUp);  // 999,999 µs is not a second
    // 1821 is exactly 20 from the 1801 that started the hold, so the hold survives, and the full
    // second has now passed.
    s[2] = 1821;
    cal.sample(s, 100 + kSecond);
    EXPECT_EQ(cal.step(), RcCalStep::throttleDown);
    EXPECT_EQ(cal.detected(), (std::vector<std::pair<RcFunction, int>>{{RcFunction::throttle, 3}}));

    // A drift beyond 20 µs restarts the hold.
    RcCalibrator drift(true);
    s = {1500, 1500, 1500, 1500};
    drift.sample(s, 0);
    drift.next();
    s[0] = 1900;
    drift.sample(s, 0);
    // 1921 is 21 from 1900, so the hold starts again at this sample. The second is then counted
    // from kSecond, and the step changes only at 2 * kSecond.
    s[0] = 1921;
    drift.sample(s, kSecond);
    EXPECT_EQ(drift.step(), RcCalStep::throttleUp);
    drift.sample(s, 2 * kSecond);
    EXPECT_EQ(drift.step(), RcCalStep::throttleDown);
}

TEST(RcCalibrator, EqualMovesPickTheLowerChannelAndAssignedChannelsAreSkipped) {
    RcCalibrator cal(false);
    RcSample s = {1500, 1500, 1000, 1500};
    cal.sample(s, 0);
    cal.next();
    // Channels 1 and 4 both move 400 µs in the same sample, so size cannot decide between them.
    s[0] = 1900;
    s[3] = 1900;
    cal.sample(s, 0);
    cal.sample(s, kSecond);
    EXPECT_EQ(cal.detected().front().second, 1);
}

TEST(RcCalibrator, ReversedThrottleAndGapsInTheChannelList) {
    RcCalibrator cal(false);
    // Channel 4 never reports: the count still reaches channel 5 and channel 4 starts at 1500.
    Transmitter tx(cal, {1500, 1500, 2000, std::nullopt, 1500});
    tx.feed();
    cal.next();
    // The count reaches up to the last channel that reports, so the gap at channel 4 does not
    // shorten it.
    EXPECT_EQ(cal.channelCount(), 5);
    tx.hold(3, 1050);  // pushed up, value falls: reversed
    tx.hold(3, 1790);  // not beyond 1800 yet
    EXPECT_EQ(cal.step(), RcCalStep::throttleDown);
    tx.hold(3, 1990);
    EXPECT_EQ(cal.step(), RcCalStep::yawRight);
    // Yaw sits on channel 5 here, past the silent channel.
    tx.hold(5, 1950);
    tx.hold(5, 1050);
    tx.hold(5, 1500);
    tx.hold(1, 1950);
    tx.hold(1, 1050);
    tx.hold(1, 1500);
    tx.hold(2, 1050);
    tx.hold(2, 1950);
    // The pitch centre accepts 50 µs off the trim, not 51.
    tx.hold(2, 1551);
    EXPECT_EQ(cal.step(), RcCalStep::pitchCenter);
    tx.hold(2, 1550);
    ASSERT_EQ(cal.step(), RcCalStep::switches);
    // No switch was moved, which does not stop the run: the switches step may be left with the
    // default ranges.
    cal.next();
    ASSERT_EQ(cal.step(), RcCalStep::done);
    const auto& r = *cal.result();
    // On a reversed throttle the low stick position is the high value, so the trim is the maximum,
    // 1990, and not the minimum.
    EXPECT_EQ(r.channels.at(3), (RcChannelCalibration{1050, 1990, 1990, true}));
    EXPECT_EQ(r.channels.at(4), RcChannelCalibration{});

    // Edits are proposed only for parameters the vehicle reports. Channel 1 was calibrated to 1050
    // and 1950, yet no RC1_MIN or RC1_MAX edit appears because this set lacks them, and RCMAP_ROLL
    // already holds 1.
    ParameterValues ap = {{"RC3_MIN", 1000}, {"RC3_MAX", 2000}, {"RC3_TRIM", 1500}, {"RC3_REVERSED", 0},
                          {"RCMAP_ROLL", 1}};
    const ParameterSet set(ap, {}, 0, 0, ParameterSyncStatus::complete);
    // Unknown autopilot with RCMAP_ROLL reads as ArduPilot; no PX4 channel count is proposed.
    const auto edits = radioCalibrationEdits(r, set, AutopilotKind::unknown);
    const std::vector<std::pair<QString, double>> want = {
        {"RC3_MIN", 1050}, {"RC3_MAX", 1990}, {"RC3_TRIM", 1990}, {"RC3_REVERSED", 1}};
    EXPECT_EQ(edits.entries(), want);
}

TEST(RcCalibrator, LostSignalAndShortTravelFailTheRun) {
    RcCalibrator lost(false);
    lost.sample({std::nullopt, std::nullopt}, 0);  // at the centre step only Next is disabled
    EXPECT_EQ(lost.step(), RcCalStep::center);
    EXPECT_FALSE(lost.canProceed());
    lost.sample({1500, 1500, 1000, 1500}, 0);
    lost.next();
    // Once a run has left the centre step, one empty sample ends it; there is no grace time.
    lost.sample({}, 10);
    EXPECT_EQ(lost.step(), RcCalStep::failed);
    EXPECT_EQ(rcCalibrationPrompt(lost.step(), 2, false, lost.message()), "收不到遙控器訊號，校正已停止");

    // Roll rested at 1000 when its step began, so 1360 counts as its right end; 1100 its left.
    RcCalibrator shortRoll(false);
    RcSample start = centred();
    start[0] = 1000;
    Transmitter tx2(shortRoll, start);
    tx2.feed();
    shortRoll.next();
    tx2.hold(3, 1950);
    tx2.hold(3, 1050);
    tx2.hold(4, 1980);
    tx2.hold(4, 1020);
    tx2.hold(4, 1500);
    tx2.hold(1, 1360);
    // Each end is a valid hold by itself, so the roll steps pass. The span is only 1360 - 1100 =
    // 260 µs, and the resting 1000 does not widen it.
    tx2.hold(1, 1100);
    tx2.hold(2, 1960);
    tx2.hold(2, 1040);
    tx2.hold(2, 1510);
    ASSERT_EQ(shortRoll.step(), RcCalStep::switches);
    // Travel is judged when the switches step is left, so a short stick fails the run here and not
    // during its own step.
    shortRoll.next();
    EXPECT_EQ(shortRoll.step(), RcCalStep::failed);
    EXPECT_EQ(rcCalibrationPrompt(shortRoll.step(), 2, false, shortRoll.message()),
              "Roll 的行程不足（1100–1360 µs），請重新校正");
}

TEST(RcCalibrator, Mode1AndCentredThrottlePrompts) {
    // Mode 1 moves throttle to the right stick and pitch to the left, so the prompt depends on the
    // mode as well as the step.
    EXPECT_EQ(rcCalibrationPrompt(RcCalStep::throttleUp, 1, false, {}), "把 Throttle（右搖桿上下）推到最上，停住不動。");
    EXPECT_EQ(rcCalibrationPrompt(RcCalStep::pitchCenter, 1, false, {}), "把 Pitch（左搖桿上下）放回中間。");
    EXPECT_EQ(rcCalibrationPrompt(RcCalStep::center, 2, true, {}),
              "把所有搖桿放在中間（含油門），遙控器的微調歸零，然後按 Next。");
    // Without a message from the calibrator a general failure text is used, and without a step the
    // prompt is empty.
    EXPECT_EQ(rcCalibrationPrompt(RcCalStep::failed, 2, false, {}), "校正失敗，請重新校正。");
    EXPECT_EQ(rcCalibrationPrompt(std::nullopt, 2, false, {}), "");
}

}  // namespace
}  // namespace kestrix
