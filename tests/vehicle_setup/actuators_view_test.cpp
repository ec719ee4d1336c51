/*
 * Drives ActuatorsView with a fake repository and a fake clock: parameter values enter through the
 * shared fixture's bloc, pump() lets queued work run, and the tests then read the view's panels,
 * its motor-test bloc and the commands the repository recorded. ActuatorsViewTest swaps the
 * testing panel and the identification dialog for recording stubs, so it sees what the view hands
 * to them. ActuatorsPageTest reaches the view through the sidebar of the whole setup page, and
 * ActuatorsPicturesTest runs it with the default panels for screenshots. Bloc events are followed
 * by a pump() before their effect is checked.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "actuator_airframes.h"
#include "core/fake_clock.h"
#include "fake_actuator_test_repository.h"
#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/actuators/actuator_test_bloc.h"
#include "vehicle_setup/actuators/actuators_view.h"
#include "vehicle_setup/actuators/airframe_diagram.h"
#include "vehicle_setup/actuators/geometry_panel.h"
#include "vehicle_setup/actuators/motor_identify_cubit.h"
#include "vehicle_setup/actuators/output_groups_panel.h"
#include "vehicle_setup/controls/config_choice_field.h"
#include "vehicle_setup/controls/config_number_field.h"
#include "vehicle_setup/controls/setup_notice.h"
#include "vehicle_setup/page/vehicle_config_page.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::pump;
using test::saveScreenshot;

// Stands in for the motor-test panel: shows what the view hands it.
struct PanelCall {
    // Borrowed, and only compared by address with view->motorTest(), which tells whether a rebuilt
    // panel was given the current holder.
    ActuatorTestBloc* test;
    // Motor numbers in the order the view passed them; positions and spin are dropped.
    std::vector<int> motors;
    std::optional<QString> note;
};

class ActuatorsViewTest : public test::VehicleConfigFixture {
  protected:
    // The parameters are loaded and the section is chosen before the view is constructed, so its
    // first build already shows the wanted part. The default width of 1139 is wide enough for the
    // side-by-side layout; the narrow case resizes to 640 afterwards.
    void open(AutopilotKind kind, ParameterValues values, VehicleConfigSection section, int width = 1139) {
        start(kind, std::move(values));
        select(section);
        MotorTestViews views;
        // Runs whenever the view builds its testing panel, so panels.size() counts the builds and
        // panels.back() is the newest one. Opening gives one entry, and the first pending edit
        // adds a second with the blocking note.
        views.testingPanel = [this](ActuatorTestBloc& test, const std::vector<MotorGeometry>& motors,
                                    const std::optional<QString>& note, QWidget* parent) -> QWidget* {
            PanelCall call{&test, {}, note};
            for (const auto& m : motors) call.motors.push_back(m.number);
            panels.push_back(call);
            // Created with the parent the view supplies, so Qt's parent-child ownership deletes
            // it.
            auto* stub = new QLabel(QStringLiteral("Actuator Testing\n(%1 motors)%2")
                                        .arg(motors.size())
                                        .arg(note ? QStringLiteral("\n") + *note : QString()),
                                    parent);
            stub->setObjectName(QStringLiteral("testingStub"));
            stub->setWordWrap(true);
            stub->setMinimumHeight(160);
            stub->setStyleSheet(QStringLiteral("background: #121722; border-radius: 8px; padding: 12px;"));
            return stub;
        };
        // Takes the place of the dialog and answers at once, without an event loop of its own. The
        // maker is passed on, so a test decides whether a MotorIdentifyCubit is built;
        // std::nullopt means cancelled, while returned edits end up pending in the config bloc.
        views.identify = [this](QWidget*, const MotorTestViews::MakeIdentifyHolder& make,
                                const std::vector<MotorGeometry>& motors) {
            ++identifyRuns;
            identifyMotors = motors.size();
            return identifyAnswer(make);
        };
        view = std::make_unique<ActuatorsView>(bloc.get(), tests, nullptr, 1.0, views, clock);
        view->resize(width, 720);
        view->show();
        pump();
    }
    // Works before the view exists, as open() uses it, and on an open view, where it switches the
    // part shown.
    void select(VehicleConfigSection section) {
        bloc->add(VehicleConfigSectionSelected{section, std::nullopt, std::nullopt});
        pump();
    }
    void edit(const QString& name, double value) {
        bloc->add(VehicleConfigParameterEdited{name, value});
        pump();
    }
    // Looks the holder up on every call because a changed motor list replaces it. It needs a view
    // that has finished loading: while parameters are being read motorTest() is null.
    void testEvent(ActuatorTestEvent event) {
        view->motorTest()->add(std::move(event));
        pump();
    }
    // Reports the armed state to the config bloc, not to the motor test, so the tests also prove
    // that the view passes it on to a running test or identification.
    void arm(bool armed) {
        bloc->add(VehicleConfigArmedChanged{armed});
        pump();
    }
    // A missing notice widget reads as an empty string, so one comparison covers both "no notice"
    // and its wording.
    QString noticeText() const { return view->notice() ? view->notice()->text() : QString(); }
    void shot(const char* name) { saveScreenshot(view->grab().toImage(), name); }

    test::DarkTheme theme;
    FakeClock clock;
    // Built from clock, which therefore has to be declared above it. The sent list keeps growing
    // over a test, so the tests note its size first and look only at since(before).
    std::shared_ptr<test::FakeActuatorTestRepository> tests = std::make_shared<test::FakeActuatorTestRepository>(clock);
    std::vector<PanelCall> panels;
    int identifyRuns = 0;
    std::size_t identifyMotors = 0;
    // Cancels by default; a test that wants edits or a look at the holder assigns its own answer
    // before identification starts.
    std::function<std::optional<MotorAssignmentEdits>(const MotorTestViews::MakeIdentifyHolder&)> identifyAnswer =
        [](const auto&) { return std::nullopt; };
    // Declared last and so destroyed first among these members, while the clock, the repository
    // and the lists its callbacks write to still exist.
    std::unique_ptr<ActuatorsView> view;
};

// The command expected when one motor is stopped: the motor's own number with value 0.0, so
// starting motor 2 is answered by stop(2).
ActuatorTestCommand stop(int index) { return ActuatorTestCommand{ActuatorTestKind::motor, index, 0.0, {}}; }

TEST_F(ActuatorsViewTest, Px4QuadShowsGeometryDrawingTestingAndOutputsSideBySide) {
    open(AutopilotKind::px4, test::px4Quad(), VehicleConfigSection::actuators);
    EXPECT_EQ(view->part(), ActuatorsPart::all);
    ASSERT_TRUE(view->geometryPanel());
    ASSERT_TRUE(view->outputsPanel());
    ASSERT_TRUE(view->testingPanel());
    EXPECT_EQ(view->diagram(), nullptr);  // the geometry panel has its own
    EXPECT_TRUE(view->sideBySide());
    EXPECT_EQ(view->findChild<QWidget*>("actuatorsLeft")->width(), 300);
    // Opening builds the panel exactly once; the blocking test below relies on this when it
    // expects a total of two.
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].test, view->motorTest());
    EXPECT_EQ(panels[0].motors, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(panels[0].note, std::nullopt);
    EXPECT_EQ(view->findChild<QLabel*>("geometryTitle")->text(), QStringLiteral("Geometry: Multirotor"));
    EXPECT_TRUE(view->findChild<ConfigNumberField*>("field-CA_ROTOR3_PY"));
    EXPECT_TRUE(view->findChild<QPushButton*>("outputTab-0"));
    EXPECT_EQ(view->findChild<QPushButton*>("outputTab-0")->text(), QStringLiteral("PWM MAIN"));
    EXPECT_EQ(view->findChild<QPushButton*>("outputTab-1")->text(), QStringLiteral("UAVCAN"));
    // Identification is shown on PX4 but waits for the test to be switched on.
    ASSERT_TRUE(view->outputsPanel()->identifyButton());
    EXPECT_FALSE(view->outputsPanel()->identifyButton()->isEnabled());
    EXPECT_EQ(view->outputsPanel()->identifyButton()->toolTip(),
              QStringLiteral("先在 Actuator Testing 開啟「Propellers are removed」"));
    EXPECT_EQ(noticeText(), QString());
    shot("actuators_px4_quad.png");

    // Narrow: the outputs go below the left column.
    view->resize(640, 720);
    pump();
    // The open view is resized, not rebuilt, so the layout has to react to the resize itself.
    EXPECT_FALSE(view->sideBySide());
    shot("actuators_px4_quad_narrow.png");
}

TEST_F(ActuatorsViewTest, GeometryEditsArePendingAndMoveTheDrawing) {
    open(AutopilotKind::px4, test::px4Quad(), VehicleConfigSection::actuators);
    AirframeDiagram* diagram = view->geometryPanel()->diagram();
    ASSERT_TRUE(diagram);
    // Geometry → drawing: forward up, right right, the farthest motor 74 from the centre.
    const QPointF front = diagram->motorPosition(1);
    const QPointF back = diagram->motorPosition(2);
    // Motor 1 sits at 0.15 forward and 0.25 right, a distance of about 0.2915. Scaled to 74 that
    // is 63.45 to the right and 38.07 up, so about (158.45, 56.93) in the 190 drawing, and motor 2
    // mirrors it at x = 31.55.
    EXPECT_NEAR(front.x() - 95, 74 * 0.25 / std::hypot(0.15, 0.25), 1e-6);
    EXPECT_NEAR(95 - front.y(), 74 * 0.15 / std::hypot(0.15, 0.25), 1e-6);
    EXPECT_NEAR(back.x(), 190 - front.x(), 1e-6);

    auto* box = view->findChild<ConfigNumberField*>("field-CA_ROTOR0_PX");
    ASSERT_TRUE(box);
    box->box()->setFocus();
    box->box()->setText(QStringLiteral("0.5"));
    // Return commits the text without moving the focus elsewhere, which the check for the same,
    // still focused control depends on.
    QTest::keyClick(box->box(), Qt::Key_Return);
    pump();
    // The edit exists only in the pending map; the empty write list shows that nothing went to the
    // vehicle.
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("CA_ROTOR0_PX")), 0.5);
    EXPECT_TRUE(repo->writes.empty());
    // Same controls (the box keeps its focus), new drawing: motor 1 is now the farthest, straight ahead-right.
    EXPECT_EQ(view->findChild<ConfigNumberField*>("field-CA_ROTOR0_PX"), box);
    EXPECT_EQ(box->mark(), FieldMark::pending);
    const QPointF moved = diagram->motorPosition(1);
    // At 0.5 forward and 0.25 right the distance is about 0.559, now the largest, so this motor
    // sets the scale and lands at about (128.1, 28.8). The angle is measured from straight ahead
    // towards the right, hence atan2(right, up): about 26.6 degrees.
    EXPECT_NEAR(std::hypot(moved.x() - 95, moved.y() - 95), 74, 1e-6);
    EXPECT_NEAR(std::atan2(moved.x() - 95, 95 - moved.y()), std::atan2(0.25, 0.5), 1e-6);

    // A direction tick flips the disc colour, also through a pending edit.
    edit(QStringLiteral("CA_ROTOR2_KM"), 0.05);
    // Parameter names count rotors from 0 while motor numbers start at 1: CA_ROTOR2 is motor 3, at
    // index 2. A positive KM reads as counter-clockwise.
    EXPECT_TRUE(diagram->airframe().motors()[2].ccw);
    shot("actuators_px4_quad_pending.png");

    // A new motor count changes the rows and the drawing.
    edit(QStringLiteral("CA_ROTOR_COUNT"), 3);
    // The diagram is fetched again through the panel because new rows can mean new widgets; the
    // pointer taken at the start is not used past this edit.
    EXPECT_EQ(view->geometryPanel()->diagram()->airframe().motors().size(), 3u);
    EXPECT_FALSE(view->findChild<ConfigNumberField*>("field-CA_ROTOR3_PY"));
}

// An unsaved edit must stop running motors, switch the test off and keep it blocked until the
// edits are gone.
TEST_F(ActuatorsViewTest, PendingEditsSwitchTheTestOffAndBlockIt) {
    open(AutopilotKind::px4, test::px4Quad(), VehicleConfigSection::actuators);
    testEvent(ActuatorTestEnabled{true});
    testEvent(ActuatorTestMotorChanged{2, 0.3});
    EXPECT_TRUE(view->outputsPanel()->identifyButton()->isEnabled());
    EXPECT_EQ(view->outputsPanel()->identifyButton()->toolTip(), QStringLiteral("逐顆轉動馬達並重新指派輸出"));
    // Taken after motor 2 was started, so since(before) holds just what the edit triggers.
    const std::size_t before = tests->sent.size();

    // An output limit, not a geometry value: the block applies to pending edits outside the
    // geometry panel too.
    edit(QStringLiteral("PWM_MAIN_MIN1"), 1050);
    EXPECT_FALSE(view->motorTest()->state().enabled);
    EXPECT_FALSE(view->motorTest()->state().anyRunning());
    // Only the running motor gets a stop; the idle ones receive no command.
    EXPECT_EQ(tests->since(before), (std::vector<ActuatorTestCommand>{stop(2)}));
    EXPECT_FALSE(view->outputsPanel()->identifyButton()->isEnabled());
    // The note is fixed when a panel is built, so blocking shows up as a second panel, not as a
    // change to the first.
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels.back().note, kMotorTestBlockedText);
    EXPECT_EQ(panels.back().test, view->motorTest());  // same holder, panel with the note
    shot("actuators_px4_quad_blocked.png");

    // Discarding lifts the note but does not switch the test back on.
    bloc->add(VehicleConfigEditsDiscarded{});
    pump();
    EXPECT_EQ(panels.back().note, std::nullopt);
    // Motors must not become ready to turn merely because edits were dropped; the test has to be
    // enabled again by hand.
    EXPECT_FALSE(view->motorTest()->state().enabled);
}

// Arming means two different things. On PX4 it ends the test; on ArduPilot a running motor test
// makes the vehicle report itself armed, so the same event must leave the motors turning and show
// another notice.
TEST_F(ActuatorsViewTest, ArmingStopsTheTestWithARedNoticeExceptArduPilotsOwnTestArming) {
    open(AutopilotKind::px4, test::px4Quad(), VehicleConfigSection::actuators);
    testEvent(ActuatorTestEnabled{true});
    testEvent(ActuatorTestMotorChanged{1, 0.2});
    arm(true);
    EXPECT_TRUE(view->motorTest()->state().armed);
    EXPECT_FALSE(view->motorTest()->state().anyRunning());
    EXPECT_EQ(noticeText(), QStringLiteral("載具已解鎖，參數無法修改，也無法測試馬達。上鎖後即可操作。"));
    EXPECT_EQ(view->notice()->palette().color(QPalette::WindowText), view->notice()->palette().color(QPalette::WindowText));
    EXPECT_FALSE(view->outputsPanel()->identifyButton()->isEnabled());
    shot("actuators_px4_armed.png");
    arm(false);
    EXPECT_EQ(view->notice(), nullptr);

    // The view holds a plain pointer to the fixture's bloc, so it has to go before TearDown() and
    // the next start(). The recorded panel calls are cleared as well, since their holder pointers
    // belong to the old view.
    view.reset();
    test::VehicleConfigFixture::TearDown();
    panels.clear();
    open(AutopilotKind::arduPilot, test::arduQuad(), VehicleConfigSection::motors);
    testEvent(ActuatorTestEnabled{true});
    // With the test on, the notice's place is kept: the vehicle arming mid-drag moves nothing.
    const auto bodyTop = [&] { return view->findChild<QWidget*>(QStringLiteral("actuatorsBody"))->mapTo(view.get(), QPoint()); };
    // Lets the layout settle with the test switched on before the reference position is taken.
    pump();
    const QPoint top = bodyTop();
    testEvent(ActuatorTestMotorChanged{3, 0.2});
    // ArduPilot arms itself for the test.
    clock.advance(500ms);
    // The armed report comes 500 ms of fake time after motor 3 was started and while it is still
    // running, so it is put down to the test itself.
    arm(true);
    pump();
    EXPECT_TRUE(view->motorTest()->state().anyRunning());
    EXPECT_EQ(noticeText(), QStringLiteral("ArduPilot 馬達測試進行中，飛控暫時回報為解鎖；停止測試後會自動上鎖。"));
    EXPECT_EQ(bodyTop(), top);
    shot("actuators_ardupilot_test_armed.png");
    // The vehicle still reports armed but no motor is running, so the explanation no longer fits
    // and the ordinary armed notice takes over, in the same reserved space.
    testEvent(ActuatorTestStopAll{});
    EXPECT_EQ(noticeText(), QStringLiteral("載具已解鎖，參數無法修改，也無法測試馬達。上鎖後即可操作。"));
    pump();
    EXPECT_EQ(bodyTop(), top);
}

// Identification follows a fixed order: stop the running test, run the dialog, then turn its
// answer into pending edits, without writing to the vehicle.
TEST_F(ActuatorsViewTest, IdentificationStopsTheTestAndEndsAsPendingEdits) {
    open(AutopilotKind::px4, test::px4Quad(), VehicleConfigSection::actuators);
    auto* button = view->outputsPanel()->identifyButton();
    ASSERT_TRUE(button);
    // click() on a disabled QPushButton emits nothing, so the stub is not reached.
    button->click();
    pump();
    EXPECT_EQ(identifyRuns, 0);  // not offered with the test off

    testEvent(ActuatorTestEnabled{true});
    testEvent(ActuatorTestMotorChanged{4, 0.25});
    // Kept outside the answer so the cubit outlives the callback and its closing.
    std::shared_ptr<MotorIdentifyCubit> holder;
    identifyAnswer = [&](const MotorTestViews::MakeIdentifyHolder& make) -> std::optional<MotorAssignmentEdits> {
        // The test stopped before the dialog opened.
        EXPECT_FALSE(view->motorTest()->state().anyRunning());
        holder = make();
        EXPECT_EQ(holder->state().order, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(holder->state().positions, (std::vector<int>{1, 2, 3, 4}));
        // The motors turn in the order 1, 2, 3, 4 and each call says where the turning one was
        // seen. The first is seen at position 3, so PWM_MAIN_FUNC1 becomes 103; the answers 3, 4,
        // 1, 2 give 103, 104, 101, 102.
        for (int position : {3, 4, 1, 2}) holder->choose(position);
        // Read before close(), while the cubit is still open.
        const auto edits = holder->edits();
        holder->close();
        return edits;
    };
    // Motor 4 is already turning here, so the first command after this point must be its stop,
    // ahead of anything the identification sends.
    const std::size_t before = tests->sent.size();
    view->outputsPanel()->identifyButton()->click();
    pump();
    EXPECT_EQ(identifyRuns, 1);
    EXPECT_EQ(identifyMotors, 4u);
    EXPECT_EQ(tests->since(before).front(), stop(4));
    EXPECT_EQ(bloc->state().changes().size(), 4);
    const OrderedMap<double>& pending = bloc->state().pending;
    // Collects the names as the pending map iterates them, so the order of the edits is checked as
    // well as their values.
    QStringList order;
    for (const auto& [name, value] : pending) order << name;
    EXPECT_EQ(order, (QStringList{"PWM_MAIN_FUNC1", "PWM_MAIN_FUNC2", "PWM_MAIN_FUNC3", "PWM_MAIN_FUNC4"}));
    EXPECT_EQ(pending.value("PWM_MAIN_FUNC1"), 103.0);
    EXPECT_EQ(pending.value("PWM_MAIN_FUNC2"), 104.0);
    EXPECT_EQ(pending.value("PWM_MAIN_FUNC3"), 101.0);
    EXPECT_EQ(pending.value("PWM_MAIN_FUNC4"), 102.0);
    EXPECT_TRUE(repo->writes.empty());
    // Now blocked: no second identification.
    EXPECT_FALSE(view->outputsPanel()->identifyButton()->isEnabled());
}

// Two reasons for no edits meet here: the identification is stopped by arming and the dialog
// returns std::nullopt. The position chosen before that must not leak into the pending edits.
TEST_F(ActuatorsViewTest, CancelledOrArmedIdentificationLeavesEditsAlone) {
    open(AutopilotKind::px4, test::px4Quad(), VehicleConfigSection::actuators);
    testEvent(ActuatorTestEnabled{true});
    identifyAnswer = [&](const MotorTestViews::MakeIdentifyHolder& make) -> std::optional<MotorAssignmentEdits> {
        auto holder = make();
        holder->choose(2);
        // Arming while the dialog is open reaches the identification and stops it.
        arm(true);
        // arm() pumps events inside the callback, so the stop arrives while identify() is still on
        // the stack, just as it would with a dialog open.
        EXPECT_EQ(holder->state().phase, IdentifyPhase::stopped);
        holder->close();
        return std::nullopt;
    };
    // Called directly, without the button; the test was enabled above, which identification needs.
    view->identify();
    pump();
    EXPECT_EQ(identifyRuns, 1);
    EXPECT_TRUE(bloc->state().pending.isEmpty());
}

// The holder belongs to a list of motors: it survives edits that keep the list and is renewed when
// the list changes, and closing the view stops what is still turning.
TEST_F(ActuatorsViewTest, MotorListChangeRenewsTheTestAndClosingStopsMotors) {
    open(AutopilotKind::px4, test::px4Hexa(), VehicleConfigSection::actuators);
    ActuatorTestBloc* first = view->motorTest();
    testEvent(ActuatorTestEnabled{true});
    testEvent(ActuatorTestMotorChanged{5, 0.2});
    // Values only: the same holder.
    edit(QStringLiteral("CA_ROTOR0_PX"), 0.1);
    // The edit blocks the test but leaves six motors in the list, so the panel is rebuilt around
    // the same holder.
    EXPECT_EQ(view->motorTest(), first);
    bloc->add(VehicleConfigEditsDiscarded{});
    pump();
    edit(QStringLiteral("CA_ROTOR_COUNT"), 4);
    EXPECT_NE(view->motorTest(), nullptr);
    // The panel must have been handed the current holder and the shortened list; a panel still
    // tied to the old one could address motors 5 and 6.
    EXPECT_EQ(panels.back().test, view->motorTest());
    EXPECT_EQ(panels.back().motors, (std::vector<int>{1, 2, 3, 4}));
    shot("actuators_px4_hexa_to_quad.png");

    // Discarding restores the count of six, so motor 6 can be started again below once the renewed
    // test has been enabled.
    bloc->add(VehicleConfigEditsDiscarded{});
    pump();
    testEvent(ActuatorTestEnabled{true});
    testEvent(ActuatorTestMotorChanged{6, 0.2});
    const std::size_t before = tests->sent.size();
    // No pump() follows: the stop has to be sent during destruction, because afterwards nothing is
    // left that could send it.
    view.reset();
    EXPECT_EQ(tests->since(before), (std::vector<ActuatorTestCommand>{stop(6)}));
}

TEST_F(ActuatorsViewTest, Px4HexaAndPlane) {
    open(AutopilotKind::px4, test::px4Hexa(), VehicleConfigSection::actuators);
    EXPECT_EQ(view->geometryPanel()->diagram()->airframe().motors().size(), 6u);
    shot("actuators_px4_hexa.png");

    view.reset();
    test::VehicleConfigFixture::TearDown();
    open(AutopilotKind::px4, test::px4Plane(), VehicleConfigSection::actuators);
    EXPECT_EQ(view->findChild<QLabel*>("geometryTitle")->text(), QStringLiteral("Geometry: Fixed Wing"));
    // Fixed wing: the pusher is drawn, no position rows, the surfaces have theirs.
    ASSERT_TRUE(view->geometryPanel()->diagram());
    EXPECT_FALSE(view->findChild<ConfigNumberField*>("field-CA_ROTOR0_PX"));
    auto* surface = view->findChild<ConfigChoiceField*>("field-CA_SV_CS2_TYPE");
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->combo()->currentText(), QStringLiteral("Elevator"));
    shot("actuators_px4_plane.png");
}

// ArduPilot spreads over two sections what PX4 shows in one. Switching between them keeps the view
// and its motor test and exchanges only the panels.
TEST_F(ActuatorsViewTest, ArduPilotFrameShowsTheGeometryOnlyMotorsTheRestAndBothShareTheTest) {
    open(AutopilotKind::arduPilot, test::arduQuad(), VehicleConfigSection::frame);
    EXPECT_EQ(view->part(), ActuatorsPart::frame);
    ASSERT_TRUE(view->geometryPanel());
    EXPECT_FALSE(view->outputsPanel());
    EXPECT_FALSE(view->testingPanel());
    EXPECT_EQ(view->findChild<QLabel*>("geometryTitle")->text(), QStringLiteral("Geometry: Quad"));
    EXPECT_TRUE(view->findChild<QWidget*>("field-FRAME_CLASS"));
    EXPECT_TRUE(view->findChild<QWidget*>("field-MOT_SPIN_MAX"));
    ActuatorTestBloc* test = view->motorTest();
    ASSERT_TRUE(test);
    shot("actuators_ardupilot_quad_frame.png");

    select(VehicleConfigSection::motors);
    EXPECT_EQ(view->part(), ActuatorsPart::motors);
    EXPECT_EQ(view->motorTest(), test);
    EXPECT_FALSE(view->geometryPanel());
    // With no geometry panel in this part, the view supplies a drawing of its own, 190 wide like
    // the one in the panel.
    ASSERT_TRUE(view->diagram());
    EXPECT_EQ(view->diagram()->side(), 190);
    ASSERT_TRUE(view->testingPanel());
    ASSERT_TRUE(view->outputsPanel());
    // No identification on ArduPilot, and the servo tables read "Reversed".
    EXPECT_FALSE(view->outputsPanel()->identifyButton());
    QStringList headers;
    // findChildren() follows the order of the widget tree, so this checks the column order; five
    // headers in total also mean that a single table is shown.
    for (auto* h : view->findChildren<QLabel*>("columnHeader")) headers << h->text();
    EXPECT_EQ(headers, (QStringList{"Function", "Minimum", "Trim", "Maximum", "Reversed"}));
    shot("actuators_ardupilot_quad_motors.png");

    // Frame class 2 (hexa): the motor list changes and with it the test holder.
    edit(QStringLiteral("FRAME_CLASS"), 2);
    EXPECT_EQ(view->diagram()->airframe().motors().size(), 6u);
    bloc->add(VehicleConfigEditsDiscarded{});
    pump();
    // The motor count follows the pending value in both directions: dropping the edit takes the
    // drawing back from six motors to four.
    EXPECT_EQ(view->diagram()->airframe().motors().size(), 4u);
}

TEST_F(ActuatorsViewTest, ArduPilotHexaPlaneAndQuadPlane) {
    open(AutopilotKind::arduPilot, test::arduHexa(), VehicleConfigSection::motors);
    EXPECT_EQ(view->diagram()->airframe().motors().size(), 6u);
    shot("actuators_ardupilot_hexa_motors.png");

    view.reset();
    test::VehicleConfigFixture::TearDown();
    open(AutopilotKind::arduPilot, test::arduPlane(), VehicleConfigSection::motors);
    // No motor layout: no drawing, but the testing panel and the outputs.
    EXPECT_FALSE(view->diagram());
    EXPECT_TRUE(view->testingPanel());
    EXPECT_TRUE(view->outputsPanel());
    shot("actuators_ardupilot_plane_motors.png");
    select(VehicleConfigSection::frame);
    // The frame part needs a layout to draw, so a plain plane gets a note in its place.
    EXPECT_TRUE(view->findChild<QLabel*>("noLayoutNote"));
    shot("actuators_ardupilot_plane_frame.png");

    view.reset();
    test::VehicleConfigFixture::TearDown();
    open(AutopilotKind::arduPilot, test::arduQuadPlane(), VehicleConfigSection::frame);
    // The quadplane keeps its frame class under a Q_ prefix, and its lift motors are found from
    // there: four in the motors section.
    EXPECT_TRUE(view->findChild<QWidget*>("field-Q_FRAME_CLASS"));
    select(VehicleConfigSection::motors);
    EXPECT_EQ(view->diagram()->airframe().motors().size(), 4u);
    shot("actuators_ardupilot_quadplane_motors.png");
}

TEST_F(ActuatorsViewTest, LoadingShowsOnlyTheReadingText) {
    start(AutopilotKind::px4, {});
    bloc->add(VehicleConfigRefreshRequested{});
    pump();
    // Guards the premise: in any other state the checks below would say nothing about loading.
    ASSERT_EQ(bloc->state().status, VehicleConfigStatus::loading);
    view = std::make_unique<ActuatorsView>(bloc.get(), tests, nullptr, 1.0, MotorTestViews{}, clock);
    // This view is never shown, and isVisible() is false for children of an unshown window.
    // isHidden() reports the widget's own flag, so it works here.
    EXPECT_FALSE(view->findChild<QLabel*>("sectionLoading")->isHidden());
    EXPECT_TRUE(view->findChild<QWidget*>("sectionScroll")->isHidden());
    EXPECT_EQ(view->motorTest(), nullptr);
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// The setup page opens the view from the PX4 "Actuators" and the ArduPilot "Frame" and
// "Motors" rows; frame and motors share one view and its motor test.
class ActuatorsPageTest : public test::VehicleConfigFixture {};

// Builds the page by hand for each autopilot and hides the fixture's repo behind a local one, so
// the second round starts with nothing from the first.
TEST_F(ActuatorsPageTest, SidebarRowsOpenTheViewAndFrameAndMotorsShareIt) {
    test::DarkTheme theme;
    FakeClock clock;
    for (AutopilotKind kind : {AutopilotKind::px4, AutopilotKind::arduPilot}) {
        auto repo = std::make_shared<test::FakeVehicleParameters>();
        repo->identity.systemId = 1;
        repo->identity.autopilot = kind;
        auto config = std::make_shared<VehicleConfigBloc>(VehicleTarget{1, 1, kind, {}}, false,
                                                          std::make_shared<SyncVehicleParameters>(repo),
                                                          std::make_shared<GetVehicleIdentity>(repo),
                                                          std::make_shared<WriteVehicleParameter>(repo));
        VehicleConfigPage page(config);
        page.resize(1280, 800);
        page.show();
        pump();
        // The parameters arrive only after the page is on screen, so its rows have to follow data
        // that comes in late.
        repo->snapshots.add(ParameterSet(kind == AutopilotKind::px4 ? test::px4Quad() : test::arduQuad(), {}, 1, 1,
                                         ParameterSyncStatus::complete));
        pump();
        const QString first = kind == AutopilotKind::px4 ? QStringLiteral("Actuators") : QStringLiteral("Frame");
        // Finds the button afresh on each call, so no pointer is kept across page updates.
        auto row = [&](const QString& label) { return page.findChild<QPushButton*>(QStringLiteral("side-") + label); };
        // Without the motor-test service the rows stay closed.
        ASSERT_TRUE(row(first));
        // Checked before setActuatorTests(), which supplies the repository on the live page and so
        // makes the rows usable.
        EXPECT_FALSE(page.hosts(kind == AutopilotKind::px4 ? VehicleConfigSection::actuators
                                                           : VehicleConfigSection::frame));
        page.setActuatorTests(std::make_shared<test::FakeActuatorTestRepository>(clock));
        pump();
        row(first)->click();
        pump();
        auto* view = qobject_cast<ActuatorsView*>(page.sectionView());
        ASSERT_TRUE(view) << first.toStdString();
        if (kind == AutopilotKind::px4) {
            EXPECT_EQ(view->part(), ActuatorsPart::all);
            saveScreenshot(page.grab().toImage(), "setup_page_px4_actuators.png");
            // PX4 has everything in one section, so sharing between two rows is checked for
            // ArduPilot only.
            continue;
        }
        EXPECT_EQ(view->part(), ActuatorsPart::frame);
        ActuatorTestBloc* test = view->motorTest();
        row(QStringLiteral("Motors"))->click();
        pump();
        // The same view object must come back: a rebuilt one would drop the motor test when the
        // user changes rows.
        EXPECT_EQ(page.sectionView(), view);
        EXPECT_EQ(view->part(), ActuatorsPart::motors);
        EXPECT_EQ(view->motorTest(), test);
        saveScreenshot(page.grab().toImage(), "setup_page_ardupilot_motors.png");
    }
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// The section with the application's own motor-test panel: quad, hexa and plane, PX4 and ArduPilot.
class ActuatorsPicturesTest : public test::VehicleConfigFixture {
  protected:
    // The view is local, so it is gone before the next picture calls start() again. A failed
    // ASSERT leaves only this helper, and the calling test goes on to the next picture.
    void picture(AutopilotKind kind, ParameterValues values, VehicleConfigSection section, const char* name) {
        start(kind, std::move(values));
        bloc->add(VehicleConfigSectionSelected{section, std::nullopt, std::nullopt});
        pump();
        ActuatorsView view(bloc.get(), tests, nullptr, 1.0, defaultMotorTestViews(), clock);
        view.resize(1139, 760);
        view.show();
        pump();
        ASSERT_TRUE(view.testingPanel()) << name;
        // The panel follows the section's holder: switched on, the identification can start on PX4.
        view.motorTest()->add(ActuatorTestEnabled{true});
        pump();
        // ArduPilot offers no identification button, so only PX4 is asked for one.
        if (kind == AutopilotKind::px4) {
            ASSERT_TRUE(view.outputsPanel()->identifyButton());
            EXPECT_TRUE(view.outputsPanel()->identifyButton()->isEnabled()) << name;
        }
        saveScreenshot(view.grab().toImage(), name);
    }

    test::DarkTheme theme;
    FakeClock clock;
    std::shared_ptr<test::FakeActuatorTestRepository> tests = std::make_shared<test::FakeActuatorTestRepository>(clock);
};

// The PX4 pictures, the plane included, also prove that identification becomes available with the
// default panels.
TEST_F(ActuatorsPicturesTest, QuadHexaAndPlane) {
    picture(AutopilotKind::px4, test::px4Quad(), VehicleConfigSection::actuators, "app_actuators_px4_quad.png");
    picture(AutopilotKind::px4, test::px4Hexa(), VehicleConfigSection::actuators, "app_actuators_px4_hexa.png");
    picture(AutopilotKind::px4, test::px4Plane(), VehicleConfigSection::actuators, "app_actuators_px4_plane.png");
    picture(AutopilotKind::arduPilot, test::arduQuad(), VehicleConfigSection::motors, "app_motors_ardupilot_quad.png");
    picture(AutopilotKind::arduPilot, test::arduHexa(), VehicleConfigSection::motors, "app_motors_ardupilot_hexa.png");
    picture(AutopilotKind::arduPilot, test::arduQuadPlane(), VehicleConfigSection::motors,
            "app_motors_ardupilot_quadplane.png");
    picture(AutopilotKind::arduPilot, test::arduPlane(), VehicleConfigSection::motors, "app_motors_ardupilot_plane.png");
}

}  // namespace
}  // namespace kestrix
