/*
 * Drives the ArduPilot tuning widgets through a real bloc and checks both what they show and what
 * reaches the repository. The two halves differ in when a change leaves the screen: section panels
 * collect pending edits and write nothing, while the advanced view writes a gain as soon as it is
 * picked, provided tuning is unlocked. Both fixtures need start() before a widget is built on the
 * bloc, and pump() after an event before the widgets are read. Widgets are found by object key and
 * looked up afresh after state changes.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include "core/fake_clock.h"
#include "core/slide_to_confirm.h"
#include "fake_tuning_telemetry_data_source.h"
#include "screenshot_support.h"
#include "tuning/ardupilot/ardu_tuning_advanced_view.h"
#include "tuning/ardupilot/ardu_tuning_chart_area.h"
#include "tuning/ardupilot/ardu_tuning_section_panel.h"
#include "tuning/controls/tuning_controls.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/ruler/tuning_ruler.h"
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/vehicle_config_fixture.h"
#include "widget_test_support.h"

namespace kestrix {
namespace {

using test::key;
using test::pump;
using test::shown;
using test::showsText;

// The values are chosen to make the tests work: PSC_ACCZ_I is twice PSC_ACCZ_P, MOT_SPIN_ARM
// starts below MOT_SPIN_MIN so no warning shows, and RC8_OPTION holds the AutoTune switch on the
// very channel FLTMODE_CH names.
ParameterValues arduCopter() {
    return {{"SYSID_THISMAV", 1},   {"FS_THR_ENABLE", 1},   {"ATC_ANG_RLL_P", 4.5}, {"ATC_ANG_PIT_P", 4.5},
            {"ATC_RAT_RLL_P", 0.135}, {"ATC_RAT_RLL_I", 0.135}, {"ATC_RAT_RLL_D", 0.0036}, {"ATC_RAT_PIT_P", 0.135},
            {"ATC_RAT_PIT_I", 0.135}, {"PSC_ACCZ_P", 0.3},     {"PSC_ACCZ_I", 0.6},    {"ATC_INPUT_TC", 0.15},
            {"MOT_SPIN_ARM", 0.1},    {"MOT_SPIN_MIN", 0.15},  {"AUTOTUNE_AXES", 7},   {"AUTOTUNE_AGGR", 0.1},
            {"FLTMODE_CH", 8},        {"RC6_OPTION", 0},       {"RC7_OPTION", 0},      {"RC8_OPTION", 17},
            {"TUNE", 0},              {"TUNE_MIN", 0},         {"TUNE_MAX", 0}};
}

void tap(QWidget* widget) {
    // A fatal assertion leaves this helper but not the calling test, so after a missing widget the
    // caller's own checks still run.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    pump();
}

void slideToTheEnd(SlideToConfirm* slide) {
    test::dragToTheEnd(slide);
    pump();
}

TEST(ArduTuningTexts, CouplingFactorsAndSectionTitles) {
    EXPECT_EQ(couplingFactorText(2), "2");
    EXPECT_EQ(couplingFactorText(0.5), "0.5");
    EXPECT_EQ(coupledParamsText({}), std::nullopt);
    // A factor of 1 is left unmarked, so A stands bare while B and C carry theirs. An empty list
    // gives no text at all rather than an empty caption.
    EXPECT_EQ(coupledParamsText({{"A", 1}, {"B", 2}, {"C", 0.5}}), "同時設定 A、B（×2）、C（×0.5）");
    EXPECT_EQ(arduTuningSectionTitle(ArduTuningSection::autoTune), "自動調參（AutoTune）");
}

class ArduTuningSectionPanelTest : public test::VehicleConfigFixture {
  protected:
    // Call start() first, since the panel is built on the bloc. The fixed size and the pump after
    // show() give layout a chance to settle before a test grabs a screenshot or looks for visible
    // widgets.
    std::unique_ptr<ArduTuningSectionPanel> panel(ArduTuningSection section) {
        auto p = std::make_unique<ArduTuningSectionPanel>(bloc.get(), section);
        p->resize(600, 700);
        p->show();
        pump();
        return p;
    }
    test::DarkTheme theme;
};

// A slider pick is one pending edit per moved parameter; nothing is written.
TEST_F(ArduTuningSectionPanelTest, FlightResponseSlidersEditTheirCoupledGainsAsPendingEdits) {
    start(AutopilotKind::arduPilot, arduCopter());
    auto p = panel(ArduTuningSection::flightResponse);
    test::saveScreenshot(p->grab().toImage(), "ardu_tuning_flight_response.png");
    // The label names the parameters that move along with the slider's own, ATC_RAT_RLL_P, which
    // is therefore not listed. PSC_ACCZ_I below shows its factor because it is not 1.
    EXPECT_EQ(key<QLabel>(*key(*p, "fr-rollPitch"), "coupled")->text(),
              "同時設定 ATC_RAT_RLL_I、ATC_RAT_PIT_P、ATC_RAT_PIT_I");
    EXPECT_EQ(key<QLabel>(*key(*p, "fr-climb"), "coupled")->text(), "同時設定 PSC_ACCZ_I（×2）");
    // This slider moves nothing else, so the label is not created at all, rather than created
    // empty.
    EXPECT_EQ(key(*p, "fr-rcFeel")->findChild<QLabel*>("coupled"), nullptr);

    auto* ruler = key<TuningRuler>(*key(*p, "fr-climb"), "ruler");
    ASSERT_TRUE(ruler->isRulerEnabled());
    // One arrow press moves 0.3 to 0.31, and the coupled gain follows at twice that, 0.62. Both
    // must be pending together, or saving would split the pair.
    ruler->pressArrow(1);
    pump();
    EXPECT_DOUBLE_EQ(bloc->state().pending.value("PSC_ACCZ_P").value_or(0), 0.31);
    EXPECT_DOUBLE_EQ(bloc->state().pending.value("PSC_ACCZ_I").value_or(0), 0.62);
    EXPECT_TRUE(repo->writes.empty());
    // The panel shows the pending value at once.
    EXPECT_EQ(key<TuningRuler>(*key(*p, "fr-climb"), "ruler")->valueText(), "0.31");

    EXPECT_FALSE(shown(*p, "fr-spin-warning"));
    // The warning follows the pending value, not the vehicle's: 0.2 exceeds MOT_SPIN_MIN at 0.15.
    // Discarding the edits brings back 0.1 and hides it again.
    bloc->add(VehicleConfigParameterEdited{"MOT_SPIN_ARM", 0.2});
    pump();
    EXPECT_TRUE(shown(*p, "fr-spin-warning"));
    bloc->add(VehicleConfigEditsDiscarded{});
    pump();
    EXPECT_FALSE(shown(*p, "fr-spin-warning"));

    // Arming makes the sliders read-only, since section edits are meant for a vehicle on the
    // ground.
    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    for (auto* r : p->findChildren<TuningRuler*>()) EXPECT_FALSE(r->isRulerEnabled());
}

TEST_F(ArduTuningSectionPanelTest, TheAutoTuneSwitchMovesTheOptionAndLeavesNoSecondSwitch) {
    start(AutopilotKind::arduPilot, arduCopter());
    auto p = panel(ArduTuningSection::autoTune);
    test::saveScreenshot(p->grab().toImage(), "ardu_tuning_autotune.png");
    auto* combo = key<QComboBox>(*p, "autotune-switch");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    // Channel 8 is the flight-mode channel, yet it holds the switch now: offered last.
    EXPECT_EQ(items, (QStringList{"無", "第 6 通道", "第 7 通道", "第 8 通道"}));
    EXPECT_EQ(combo->currentText(), "第 8 通道");
    EXPECT_TRUE(shown(*p, "autotune-axis-0"));
    EXPECT_TRUE(showsText(*p, "要調整的軸（AUTOTUNE_AXES）："));

    // QComboBox raises activated for a user's pick and not for setCurrentIndex, so the test emits
    // it directly. Indexes follow the item list above: 0 is none, 1 to 3 are channels 6 to 8.
    emit combo->activated(3);  // the current channel: nothing
    pump();
    EXPECT_TRUE(bloc->state().pending.isEmpty());
    // Index 2 is channel 7. The move takes two edits, clearing channel 8 and setting channel 7, so
    // that two channels never hold the switch at once.
    emit combo->activated(2);
    pump();
    EXPECT_EQ(bloc->state().pending.value("RC8_OPTION"), 0.0);
    EXPECT_EQ(bloc->state().pending.value("RC7_OPTION"), 17.0);
    // Looked up again because the pending edits may have rebuilt the row, which would leave the
    // old pointer dangling.
    combo = key<QComboBox>(*p, "autotune-switch");
    EXPECT_EQ(combo->currentText(), "第 7 通道");
    EXPECT_TRUE(combo->styleSheet().contains("#FFB300"));  // an RCn_OPTION edit waits
    // Choosing none starts from the pending state. Channel 7 goes from 17 back to 0, which equals
    // the vehicle's value, so its edit disappears; channel 8 differs from the vehicle's 17 and
    // stays pending.
    emit combo->activated(0);
    pump();
    EXPECT_EQ(bloc->state().pending.value("RC8_OPTION"), 0.0);
    EXPECT_FALSE(bloc->state().pending.contains("RC7_OPTION"));  // back to the vehicle's 0
    EXPECT_TRUE(repo->writes.empty());

    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    EXPECT_FALSE(key<QComboBox>(*p, "autotune-switch")->isEnabled());
    EXPECT_FALSE(key<ConfigCheckField>(*p, "autotune-axis-1")->effectiveEnabled());
}

TEST_F(ArduTuningSectionPanelTest, InFlightTuningRowsAndTheTuningSectionOfThePage) {
    start(AutopilotKind::arduPilot, arduCopter());
    auto p = panel(ArduTuningSection::inFlightTuning);
    test::saveScreenshot(p->grab().toImage(), "ardu_tuning_in_flight.png");
    QStringList captions;
    // Row captions are recognised by their rich text with a non-breaking space, and the parameter
    // name is read from the tooltip. The expected list therefore checks the order of the rows as
    // well as their presence.
    for (auto* label : p->findChildren<QLabel*>())
        if (label->textFormat() == Qt::RichText && label->text().contains("&nbsp;")) captions << label->toolTip();
    EXPECT_EQ(captions, (QStringList{"TUNE", "TUNE_MIN", "TUNE_MAX"}));
}

class ArduTuningAdvancedViewTest : public test::VehicleConfigFixture {
  protected:
    // The order matters: the bloc is started, the same values are published again with a type for
    // each parameter, and the advanced section is selected before the view is built on that state.
    // Passing other values lets a test leave a parameter out.
    void open(ParameterValues values = arduCopter()) {
        start(AutopilotKind::arduPilot, values);
        QHash<QString, ParameterType> types;
        for (const auto& [name, value] : values) types.insert(name, ParameterType::real32);
        repo->snapshots.add(ParameterSet(values, types, 1, 1, ParameterSyncStatus::complete));
        bloc->add(VehicleConfigSectionSelected{.section = VehicleConfigSection::tuningAdvanced,
                                               .powerFocus = {}, .tuningFocus = {}});
        pump();
        view = std::make_unique<ArduTuningAdvancedView>(bloc.get(),
                                                        TuningServices{repository, nullptr, nullptr, &clock});
        view->resize(1100, 760);
        view->show();
        pump();
    }
    void arm(bool armed) {
        bloc->add(VehicleConfigArmedChanged{armed});
        pump();
    }

    test::DarkTheme theme;
    FakeClock clock;
    std::shared_ptr<testing::FakeTuningTelemetryDataSource> source =
        std::make_shared<testing::FakeTuningTelemetryDataSource>();
    std::shared_ptr<TuningTelemetryRepository> repository =
        std::make_shared<TuningTelemetryRepositoryImpl>([this] { return source; });
    // Declared last so that it is destroyed first: the view is given the repository and a pointer
    // to the clock, and both must outlive it.
    std::unique_ptr<ArduTuningAdvancedView> view;
};

TEST_F(ArduTuningAdvancedViewTest, WithoutTheAngleGainOnlyTheNoteAndNoTelemetry) {
    ParameterValues values;
    for (const auto& [name, value] : arduCopter())
        if (name != "ATC_ANG_RLL_P") values.set(name, value);
    // Dropping this one parameter makes the vehicle count as unsupported. The view then builds no
    // tuning cubit, so no telemetry stream is requested on the vehicle's link.
    open(values);
    EXPECT_TRUE(showsText(*view, "這架載具沒有回報多旋翼的角度與角速率控制器參數；進階調參只支援 ArduCopter。"));
    EXPECT_EQ(view->tuning(), nullptr);
    EXPECT_TRUE(source->selections.empty());
}

// Locked, every ruler is read-only; unlocked, a pick is written at once and can be undone.
TEST_F(ArduTuningAdvancedViewTest, AGainPickIsWrittenAtOnceOnlyWhileTuningIsUnlocked) {
    open();
    ASSERT_NE(view->tuning(), nullptr);
    EXPECT_FALSE(source->selections.empty());
    EXPECT_TRUE(showsText(*view, "選擇調整軸："));
    auto* ruler = key<TuningRuler>(*view, "ardu-tuning-ruler-ATC_RAT_RLL_P");
    EXPECT_FALSE(ruler->isRulerEnabled());
    EXPECT_TRUE(shown(*key(*view, "ardu-tuning-gain-ATC_RAT_RLL_D"), "ardu-tuning-ruler-ATC_RAT_RLL_D"));

    // Arming alone does not bring up the notice; it takes armed and unlocked together, as the
    // check after the slide shows.
    arm(true);
    EXPECT_FALSE(shown(*view, "ardu-tuning-armed-notice"));
    slideToTheEnd(key<SlideToConfirm>(*view, "tuning-unlock"));
    ASSERT_TRUE(bloc->state().tuningUnlocked);
    EXPECT_TRUE(shown(*view, "ardu-tuning-armed-notice"));
    test::saveScreenshot(view->grab().toImage(), "ardu_tuning_advanced.png");

    ruler = key<TuningRuler>(*view, "ardu-tuning-ruler-ATC_RAT_RLL_P");
    ASSERT_TRUE(ruler->isRulerEnabled());
    ruler->pressArrow(1);
    pump();
    ASSERT_EQ(repo->writes.size(), 1U);
    EXPECT_EQ(repo->writes[0].name, "ATC_RAT_RLL_P");
    // Taken from the recorded write instead of being spelled out, so the test does not depend on
    // the step size. The same number is then echoed as the vehicle's answer.
    const double written = repo->writes[0].value;
    EXPECT_GT(written, 0.135);
    // While it is sent the ruler is read-only.
    EXPECT_FALSE(key<TuningRuler>(*view, "ardu-tuning-ruler-ATC_RAT_RLL_P")->isRulerEnabled());
    // The undo button appears once the vehicle has confirmed the value. Undo is itself a write,
    // sending back the 0.135 held before the pick.
    repo->answer(written);
    EXPECT_TRUE(shown(*view, "ardu-tuning-undo-ATC_RAT_RLL_P"));
    tap(key(*view, "ardu-tuning-undo-ATC_RAT_RLL_P"));
    ASSERT_EQ(repo->writes.size(), 2U);
    EXPECT_DOUBLE_EQ(repo->writes[1].value, 0.135);

    // Switching the axis replaces the roll gains with the pitch ones and changes the chart to
    // match, so the gains on screen belong to the plotted curve.
    tap(key(*view, "ardu-tuning-axis-pitch"));
    EXPECT_EQ(view->tuning()->state().axis(), TuningAxis::pitch);
    EXPECT_TRUE(shown(*view, "ardu-tuning-gain-ATC_RAT_PIT_P"));
    EXPECT_EQ(key<QLabel>(*view, "ardu-tuning-chart-title")->text(), "俯仰角速率（Pitch Rate）");
}

TEST_F(ArduTuningAdvancedViewTest, AFailedWriteKeepsTheDownloadedValueAndSaysWhy) {
    open();
    // Unlocking works here without arm(true), so a write does not depend on the vehicle being
    // armed.
    slideToTheEnd(key<SlideToConfirm>(*view, "tuning-unlock"));
    ASSERT_TRUE(bloc->state().tuningUnlocked);
    key<TuningRuler>(*view, "ardu-tuning-ruler-ATC_ANG_RLL_P")->pressArrow(-1);
    pump();
    ASSERT_EQ(repo->writes.size(), 1U);
    // After a rejected write the ruler falls back to the downloaded 4.5 and can be used again. No
    // undo is offered because nothing changed on the vehicle.
    repo->reject(Failure::timeout("no answer"));
    auto* ruler = key<TuningRuler>(*view, "ardu-tuning-ruler-ATC_ANG_RLL_P");
    EXPECT_EQ(ruler->valueText(), "4.5");
    EXPECT_TRUE(ruler->isRulerEnabled());
    const QString status = key<QLabel>(*view, "tuning-status-ATC_ANG_RLL_P")->text();
    EXPECT_TRUE(status.startsWith("寫入失敗：")) << status.toStdString();
    EXPECT_FALSE(shown(*view, "ardu-tuning-undo-ATC_ANG_RLL_P"));
}

TEST_F(ArduTuningAdvancedViewTest, ChartButtonsAndWaitingText) {
    open();
    // The chart is running but no record has arrived, which is when the waiting text applies. Once
    // stopped there is nothing to wait for, so the message goes away and the button offers to
    // start.
    PidTuningState waiting = view->tuning()->state();
    EXPECT_EQ(arduTuningChartMessage(waiting), "等待飛控資料…若一直沒有資料，按「停止」再按「開始」重新要求。");
    tap(key(*view, "ardu-tuning-chart-run"));
    EXPECT_FALSE(view->tuning()->state().running);
    EXPECT_EQ(key<TuningGreyButton>(*view, "ardu-tuning-chart-run")->text(), "開始");
    EXPECT_EQ(arduTuningChartMessage(view->tuning()->state()), std::nullopt);
}

}  // namespace
}  // namespace kestrix
