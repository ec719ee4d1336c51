/*
 * Exercises the widget that shows live radio channels: when a row lights up, what its labels say,
 * and how its reverse box turns a click into a parameter edit. A test calls start() to load the
 * vehicle's parameters and build the monitor, then feed() to push samples into it, and reads the
 * rows back. State carries over between feeds, because a row lights by comparing a new value with
 * an earlier reference.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/radio/raw_channel_monitor.h"

namespace kestrix {
namespace {

using test::pump;

class RawChannelMonitorTest : public test::VehicleConfigFixture {
  protected:
    void start(AutopilotKind kind, ParameterValues values) {
        VehicleConfigFixture::start(kind, values);
        monitor = std::make_unique<RawChannelMonitor>(bloc.get());
        monitor->resize(440, 500);
        monitor->show();
        pump();
    }
    // Needs start() first, since both the monitor and the bloc are dereferenced. The mapping is
    // worked out again from editedParams() on every call, and labels must be set before the call
    // to reach the rows.
    void feed(RcSample channels, std::optional<int> count = std::nullopt) {
        RcStatus rc;
        rc.channels = std::move(channels);
        rc.channelCount = count;
        monitor->setInputs(rc, radioMapping(bloc->state().editedParams(), bloc->state().target.autopilot), labels);
    }
    QCheckBox* box(int channel) const { return monitor->row(channel)->reverseBox(); }

    std::map<int, QStringList> labels;
    std::unique_ptr<RawChannelMonitor> monitor;
};

// Only channel 5 varies, so a glow on row 5 can come from nothing but the argument.
RcSample eight(int channel5) { return {1500, 1500, 1000, 1500, channel5, 1500, 1500, 1500}; }

TEST_F(RawChannelMonitorTest, OnlyAMoveOfMoreThanTwentyMicrosecondsLightsARow) {
    start(AutopilotKind::px4, {});
    feed(eight(1500));
    for (int n = 1; n <= 18; ++n) EXPECT_EQ(monitor->row(n)->glow(), 0) << n;  // the first values light nothing
    // 1520 is exactly 20 from 1500 and stays dark. The reference also stays at 1500: 1521 then
    // lights at 21 away, though it is only 1 from the sample before.
    feed(eight(1520));
    EXPECT_EQ(monitor->row(5)->glow(), 0);
    feed(eight(1521));
    EXPECT_GT(monitor->row(5)->glow(), 0.9);
    EXPECT_EQ(monitor->row(4)->glow(), 0);
}

TEST_F(RawChannelMonitorTest, ASlowDriftLightsOnceItPassesTwentyFromTheReference) {
    start(AutopilotKind::px4, {});
    feed(eight(1500));
    for (int step = 1; step <= 4; ++step) {
        feed(eight(1500 + 5 * step));
        EXPECT_EQ(monitor->row(5)->glow(), 0) << step;
    }
    // No single step here exceeds 5 µs. The row lights because 1525 is 25 from the reference of
    // 1500, while step 4 stopped at exactly 20.
    feed(eight(1525));
    EXPECT_GT(monitor->row(5)->glow(), 0.9);
}

TEST_F(RawChannelMonitorTest, ChannelsBeyondTheReportedCountShowNoValue) {
    start(AutopilotKind::px4, {});
    RcSample nine = eight(1500);
    nine.push_back(1700);
    // The sample holds a real 1700 for channel 9, so the dash below proves that the reported count
    // of 8 wins over the data.
    feed(nine, 8);
    EXPECT_TRUE(monitor->row(9)->graphicsEffect());  // dimmed
    EXPECT_FALSE(monitor->row(8)->graphicsEffect());
    const auto texts = [&](int n) {
        QStringList out;
        for (auto* l : monitor->row(n)->findChildren<QLabel*>()) out << l->text();
        return out;
    };
    EXPECT_TRUE(texts(9).contains(QStringLiteral("—")));
    EXPECT_TRUE(texts(8).contains(QStringLiteral("1500")));
}

TEST_F(RawChannelMonitorTest, RowsNameTheFunctionsAndExtraLabelsOfTheirChannel) {
    start(AutopilotKind::px4, {{"RC_MAP_ROLL", 1}, {"RC_MAP_YAW", 1}});
    labels = {{1, {"Mode"}}};
    feed(eight(1500));
    QStringList texts;
    for (auto* l : monitor->row(1)->findChildren<QLabel*>()) texts << l->toolTip();
    EXPECT_TRUE(texts.contains(QStringLiteral("Roll/Yaw/Mode")));
}

// Reversing a channel changes how the vehicle reads that stick: it waits for the apply slide.
TEST_F(RawChannelMonitorTest, AReverseBoxIsAPendingEditInTheAutopilotsEncoding) {
    struct Case {
        AutopilotKind kind;
        const char* name;
        double stored;
        double unticked;
    };
    for (const Case& c : {Case{AutopilotKind::arduPilot, "RC3_REVERSED", 1, 0}, Case{AutopilotKind::px4, "RC3_REV", -1, 1}}) {
        SCOPED_TRACE(c.name);
        // The two autopilots encode direction differently: ArduPilot stores 1 for reversed and 0
        // for normal, PX4 stores -1 and 1. Unticking must therefore yield 0 or 1 according to the
        // kind.
        start(c.kind, {{c.name, c.stored}});
        feed(eight(1500));
        ASSERT_TRUE(box(3)->isVisibleTo(monitor.get()));
        EXPECT_FALSE(box(4)->isVisibleTo(monitor.get()));  // no parameter, no box
        EXPECT_TRUE(box(3)->isChecked());
        box(3)->click();
        pump();
        EXPECT_EQ(bloc->state().pending.value(c.name), c.unticked);
        // The click may reach the pending edits but not the repository.
        EXPECT_TRUE(repo->writes.empty());
        EXPECT_FALSE(box(3)->isChecked());
        EXPECT_EQ(box(3)->toolTip(), QString(c.name) + QStringLiteral("：已加入待套用修改，滑動套用後才寫入飛控"));
        box(3)->click();  // back to the vehicle's value: nothing pending
        pump();
        EXPECT_TRUE(bloc->state().pending.isEmpty());
    }
}

TEST_F(RawChannelMonitorTest, ReverseBoxesAreLockedWhileArmed) {
    start(AutopilotKind::px4, {{"RC3_REV", 1}});
    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    EXPECT_FALSE(box(3)->isEnabled());
    EXPECT_EQ(box(3)->toolTip(), QStringLiteral("RC3_REV：載具解鎖、校正或寫入中時不能修改"));
}

}  // namespace
}  // namespace kestrix
