// The mission-planning menu of the main screen: its rows' flags, what each row checks and
// sends to the planning state holder, and the operator's texts of plan-file export and import.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "core/fake_clock.h"
#include "fake_holders.h"
#include "flight_view/logo_menu.h"
#include "flight_view/map_page.h"
#include "flight_view/planning_toolbar.h"
#include "flight_view/snack_bar_host.h"
#include "mission/qgc_plan_codec.h"
#include "mission/qgc_plan_file.h"
#include "screenshot_support.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using testing_support::eventsOf;
using testing_support::FakeLinkBloc;
using testing_support::FakePlanningBloc;
using testing_support::FakeTelemetryBloc;
using testing_support::flyingVehicle;
using testing_support::stateWith;

// Plays the operator at the file dialogs: each call runs the given step, which answers or throws.
class ScriptedPlanFileDialogs : public PlanFileDialogs {
  public:
    // By default the operator cancels the open dialog and completes the save. A test replaces just
    // the step it is about.
    std::function<std::optional<QString>()> onOpen = [] { return std::optional<QString>(); };
    std::function<bool(const QString&)> onSave = [](const QString&) { return true; };
    // The dialog stays open this long, as the operator takes time to choose.
    std::chrono::milliseconds pause{0};
    // Counts calls, not successes: it goes up before the step runs, so a cancelled or throwing
    // dialog is counted too.
    int opened = 0;
    std::vector<QString> saved;

    // Decodes the scripted text as the real dialog's worker does.
    QCoro::Task<std::optional<MissionPlan>> open() override {
        ++opened;
        // Without a pause nothing suspends, and the whole dialog finishes inside the caller's tap.
        // With one, the coroutine resumes from the event loop and the test has to wait in real
        // time.
        if (pause.count() > 0) co_await QCoro::sleepFor(pause);
        // Runs after the pause, so whatever the step does happens while the dialog counts as open.
        // An exception from it reaches the code that awaits this task.
        const std::optional<QString> text = onOpen();
        if (!text) co_return std::nullopt;
        // Decoding is part of opening, so a text the codec refuses arrives at the toolbar as an
        // exception from the dialog, just as an unreadable file does.
        co_return std::optional<MissionPlan>(missionPlanFromQgcPlan(*text));
    }
    // The text is taken by value because the coroutine may suspend; a reference could outlive the
    // caller's string.
    QCoro::Task<bool> save(QString text) override {
        // Recorded before the answer, so a save that is cancelled or fails still shows that the
        // dialog was reached.
        saved.push_back(text);
        if (pause.count() > 0) co_await QCoro::sleepFor(pause);
        co_return onSave(text);
    }
};

// The operator's answer to the delete question.
MissionDeleteChoice gDeleteAnswer = MissionDeleteChoice::cancelled;
// Both globals outlive a single test, so the harness constructor resets them.
int gDeleteAsked = 0;
QCoro::Task<MissionDeleteChoice> answerDelete() {
    ++gDeleteAsked;
    // Read when the question is asked. A test has to set the answer after building its harness, or
    // the constructor's reset would overwrite it.
    co_return gDeleteAnswer;
}

// One take-off and one waypoint are the least that the landing and return-home tools accept, so
// tests use this plan wherever the checks must pass.
MissionPlan planWithRoute() {
    return MissionPlan::empty().placeTakeoff({24.0, 121.0}).addWaypoint({24.001, 121.001});
}

QString planText(const MissionPlan& plan) { return missionPlanToQgcPlan(plan, kQgcFirmwarePx4); }

// A plan-file text with one change to its JSON.
QString editedPlanText(const std::function<void(QJsonObject&)>& edit) {
    // Starts from the codec's own valid output, so the edit is the one thing that can make the
    // text unacceptable.
    QJsonObject root = QJsonDocument::fromJson(planText(planWithRoute()).toUtf8()).object();
    edit(root);
    return QString::fromUtf8(QJsonDocument(root).toJson());
}

// The planning menu is open from the start, with scripted answers in place of the file dialogs and
// the delete question. Tests tap rows by label, then look at the snack bar, the menu and the
// events the planning fake recorded.
struct ToolbarHarness {
    std::shared_ptr<FakeTelemetryBloc> telemetry = std::make_shared<FakeTelemetryBloc>();
    std::shared_ptr<FakeLinkBloc> link = std::make_shared<FakeLinkBloc>();
    std::shared_ptr<FakePlanningBloc> planning = std::make_shared<FakePlanningBloc>();
    std::shared_ptr<ScriptedPlanFileDialogs> dialogs = std::make_shared<ScriptedPlanFileDialogs>();
    FakeClock clock;
    // Some tests let the event loop delete the page. The QPointer then becomes null, and the
    // destructor's delete does nothing instead of freeing the page twice.
    QPointer<MapPage> page = new MapPage(telemetry, link, planning, nullptr, nullptr, clock);

    ToolbarHarness() {
        gDeleteAnswer = MissionDeleteChoice::cancelled;
        gDeleteAsked = 0;
        page->planningToolbar()->setFileDialogs(dialogs);
        // Set before the menu is shown, because the delete row is enabled only when there is a way
        // to ask.
        page->planningToolbar()->setDeleteAsk(&answerDelete);
        page->resize(1280, 800);
        page->show();
        page->showMenu(LogoMenu::missionPlanning);
        settle();
    }
    // The body runs before the members are destroyed, so the page goes while its holders and the
    // clock still exist.
    ~ToolbarHarness() { delete page; }

    // Deferred deletions are not forced here; tests that use deleteLater wait with qWait instead.
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    // Gives null when no menu is open as well as when the label is unknown, so tests check the
    // result before using it.
    LogoMenuRow* row(const char* label) const {
        return page->menuFrame() ? page->menuFrame()->row(QString::fromUtf8(label)) : nullptr;
    }
    // Taps the row like the operator does and lets the action run.
    void tap(const char* label) {
        LogoMenuRow* target = row(label);
        // A failed ASSERT returns from this helper alone. The test itself goes on, and its later
        // expectations run without the tap.
        ASSERT_NE(target, nullptr) << label;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        settle();
    }
    QString snack() const { return page->snackBar()->currentText(); }
    void select(DroneStatus vehicle) {
        // The id is copied out first because the vehicle is moved away in the same call that also
        // needs its id.
        const int id = vehicle.systemId;
        telemetry->push(stateWith({{id, std::move(vehicle)}}, id));
        settle();
    }
    void linkPhase(LinkPhase phase) {
        LinkState state;
        state.phase = phase;
        link->push(state);
        settle();
    }
};

TEST(PlanningToolbarTest, RowsFollowThePlanAndThePickingTool) {
    ToolbarHarness h;
    QStringList labels;
    for (const LogoMenuRow* row : h.page->menuFrame()->rows()) labels << row->label();
    // Compares the labels in order, so a row that was moved, added or renamed fails as well.
    EXPECT_EQ(labels, (QStringList{"回到主選單", "下載航點", "上傳航點", "刪除航點", "匯入", "匯出", "起飛點",
                                   "一般航點", "返家點", "降落點"}));

    struct Case {
        const char* what;
        MissionPlanningState state;
        // Enabled and selected flags of 起飛點, 一般航點, 返家點, 降落點.
        std::array<bool, 4> enabled;
        std::array<bool, 4> selected;
    };
    // The flags come in the order take-off, waypoint, landing: with(route, false, true) is picking
    // waypoints.
    auto with = [](MissionPlan plan, bool takeoff = false, bool waypoint = false, bool landing = false) {
        MissionPlanningState state;
        state.plan = std::move(plan);
        state.isPickingTakeoff = takeoff;
        state.isPickingWaypoint = waypoint;
        state.isPickingLanding = landing;
        return state;
    };
    const MissionPlan route = planWithRoute();
    // The table holds the rules of the rows. A placed take-off closes its own row. A landing point
    // or a return home also closes the waypoint row and leaves just the other ending open. An
    // empty plan keeps the four tools enabled, since a tap can then explain what is missing.
    const Case cases[] = {
        {"empty, picking take-off",
         with(MissionPlan::empty(), true),
         {true, true, true, true},
         {true, false, false, false}},
        {"route, picking waypoints",
         with(route, false, true),
         {false, true, true, true},
         {false, true, false, false}},
        {"landing placed",
         with(route.placeLanding({24.002, 121.0})),
         {false, false, true, false},
         {false, false, false, false}},
        {"return home",
         with(route.addReturnHome()),
         {false, false, false, true},
         {false, false, false, false}},
        {"picking landing",
         with(route, false, false, true),
         {false, true, true, true},
         {false, false, false, true}},
    };
    const char* tools[] = {"起飛點", "一般航點", "返家點", "降落點"};
    for (const Case& c : cases) {
        // The cases share one page, so each push also has to undo the flags of the case before.
        h.planning->push(c.state);
        ToolbarHarness::settle();
        for (int i = 0; i < 4; ++i) {
            // The row is looked up again after each push, so no pointer is kept across an update
            // of the menu.
            ASSERT_NE(h.row(tools[i]), nullptr);
            EXPECT_EQ(h.row(tools[i])->isRowEnabled(), c.enabled[i]) << c.what << " " << tools[i];
            EXPECT_EQ(h.row(tools[i])->isRowSelected(), c.selected[i]) << c.what << " " << tools[i];
        }
        for (const char* always : {"下載航點", "上傳航點", "刪除航點", "匯入", "匯出"}) {
            EXPECT_TRUE(h.row(always)->isRowEnabled()) << c.what << " " << always;
        }
    }
}

// Three taps that differ in one condition at a time: link connected with a position, link merely
// listening, link connected without a position. The first sends the vehicle's position; the other
// two send none, which starts picking on the map.
TEST(PlanningToolbarTest, TakeoffGoesToAConnectedVehicleOrStartsPicking) {
    ToolbarHarness h;
    DroneStatus vehicle = flyingVehicle(1);
    h.select(vehicle);
    h.linkPhase(LinkPhase::connected);
    h.tap("起飛點");
    h.linkPhase(LinkPhase::listening);
    h.tap("起飛點");
    vehicle.position.reset();
    h.select(vehicle);
    // The link is restored here, so the missing position is the one thing that sets the third tap
    // apart from the first.
    h.linkPhase(LinkPhase::connected);
    h.tap("起飛點");

    const auto presses = eventsOf<MissionTakeoffToolPressed>(*h.planning);
    ASSERT_EQ(presses.size(), 3u);
    // Taken from a fresh fixture vehicle, because the local one has lost its position by now.
    const GeoPosition at = *flyingVehicle(1).position;
    EXPECT_EQ(presses[0].position, (GeoCoordinate{at.latitude, at.longitude}));
    EXPECT_EQ(presses[1].position, std::nullopt);  // link not connected
    EXPECT_EQ(presses[2].position, std::nullopt);  // no position
}

// Covers the order of the checks: on an empty plan the landing and return-home tools ask for the
// take-off first, and for a waypoint once the take-off is there.
TEST(PlanningToolbarTest, PlanningToolsNeedTakeoffAndWaypointFirst) {
    struct Case {
        const char* row;
        MissionPlan plan;
        const char* snack;  // empty: the tool event goes out
    };
    const MissionPlan takeoffOnly = MissionPlan::empty().placeTakeoff({24.0, 121.0});
    const Case cases[] = {
        {"一般航點", MissionPlan::empty(), "請先設定起飛點"},
        {"一般航點", takeoffOnly, ""},
        {"降落點", MissionPlan::empty(), "請先設定起飛點"},
        {"降落點", takeoffOnly, "請先新增一般航點"},
        {"降落點", planWithRoute(), ""},
        {"返家點", MissionPlan::empty(), "請先設定起飛點"},
        {"返家點", takeoffOnly, "請先新增一般航點"},
        {"返家點", planWithRoute(), ""},
    };
    for (const Case& c : cases) {
        ToolbarHarness h;
        h.planning->pushPlan(c.plan);
        ToolbarHarness::settle();
        h.tap(c.row);
        const std::string what = std::string(c.row) + " / " + c.snack;
        EXPECT_EQ(h.snack(), QString::fromUtf8(c.snack)) << what;
        // Adds up the three event kinds, so a refused tap has to send none of them and an accepted
        // one exactly one in total.
        const std::size_t tools = eventsOf<MissionWaypointToolPressed>(*h.planning).size() +
                                  eventsOf<MissionLandingToolPressed>(*h.planning).size() +
                                  eventsOf<MissionReturnToolPressed>(*h.planning).size();
        EXPECT_EQ(tools, std::string(c.snack).empty() ? 1u : 0u) << what;
        // The menu stays open after a refusal as well as after a success, so the operator can go
        // straight to the next tool.
        EXPECT_EQ(h.page->menu(), LogoMenu::missionPlanning) << what;
    }
}

TEST(PlanningToolbarTest, ExportWritesTheSelectedAutopilotsFirmwareAndClosesTheMenu) {
    struct Case {
        std::optional<AutopilotKind> selected;
        int firmware;
    };
    // ArduPilot is written as 3. PX4, an unknown autopilot and no selection at all share 12, so an
    // export needs no vehicle.
    for (const Case c : {Case{AutopilotKind::arduPilot, 3}, Case{AutopilotKind::px4, 12},
                         Case{AutopilotKind::unknown, 12}, Case{std::nullopt, 12}}) {
        ToolbarHarness h;
        // An empty case pushes no telemetry at all, which leaves nothing selected.
        if (c.selected) {
            DroneStatus vehicle = flyingVehicle(1);
            vehicle.autopilot = *c.selected;
            h.select(vehicle);
        }
        h.planning->pushPlan(planWithRoute());
        ToolbarHarness::settle();
        h.tap("匯出");
        // The tap has already run the whole export, because the scripted dialog does not pause
        // here. The ASSERT guards the index used below.
        ASSERT_EQ(h.dialogs->saved.size(), 1u);
        const QJsonObject root = QJsonDocument::fromJson(h.dialogs->saved[0].toUtf8()).object();
        // Checks the firmware field by itself before the whole text, so a failure tells a wrong
        // firmware apart from a changed route.
        EXPECT_EQ(root["mission"].toObject()["firmwareType"].toInt(), c.firmware);
        EXPECT_EQ(h.dialogs->saved[0], missionPlanToQgcPlan(planWithRoute(), c.firmware));
        EXPECT_EQ(h.snack(), "航點已匯出");
        EXPECT_EQ(h.page->menu(), LogoMenu::none);
        // Leaving the planning menu ended the picking tools.
        EXPECT_EQ(eventsOf<MissionPickingCancelled>(*h.planning).size(), 1u);
    }
}

// Two refusals come before the save dialog and four outcomes after it. A cancelled save is told by
// false and stays silent, while the failures arrive as exceptions with a text for each kind.
TEST(PlanningToolbarTest, ExportRefusalsAndSaveFailuresTellTheOperator) {
    MissionPlan unwritable = planWithRoute();
    // The route is otherwise complete, so the plan passes the check for an empty mission and is
    // refused for the negative hold time.
    unwritable.waypoints[0].holdS = -1.0;
    struct Case {
        const char* what;
        MissionPlan plan;
        // Null keeps the harness default, which would report success. The refusal texts therefore
        // also show that the dialog was never asked.
        std::function<bool(const QString&)> save;
        const char* snack;
        bool dialogShown;
    };
    const Case cases[] = {
        {"no take-off", MissionPlan::empty(), nullptr, "尚無任務可匯出", false},
        {"unwritable value", unwritable, nullptr, "目前任務含有無法寫入任務檔的數值，未匯出", false},
        {"cancelled", planWithRoute(), [](const QString&) { return false; }, "", true},
        {"no save dialog", planWithRoute(), [](const QString&) -> bool { throw QgcPlanExportUnsupported(); },
         "此平台尚不支援匯出", true},
        {"name taken", planWithRoute(), [](const QString&) -> bool { throw QgcPlanFileExists(); },
         "已有同名的任務檔，請在存檔時使用完整的 .plan 檔名", true},
        {"disk error", planWithRoute(),
         [](const QString&) -> bool {
             // The kind of error a full disk gives when a finished file is renamed into place.
             throw std::filesystem::filesystem_error("rename",
                                                     std::make_error_code(std::errc::no_space_on_device));
         },
         "無法寫入任務檔", true},
    };
    for (const Case& c : cases) {
        ToolbarHarness h;
        // Assigning the null function would replace the working default, and calling it would
        // throw std::bad_function_call.
        if (c.save) h.dialogs->onSave = c.save;
        h.planning->pushPlan(c.plan);
        ToolbarHarness::settle();
        h.tap("匯出");
        EXPECT_EQ(h.snack(), QString::fromUtf8(c.snack)) << c.what;
        // The fake records the text before it answers, so the count is 1 even when the save
        // throws.
        EXPECT_EQ(h.dialogs->saved.size(), c.dialogShown ? 1u : 0u) << c.what;
        // A refusal before the dialog leaves the menu open.
        EXPECT_EQ(h.page->menu(), c.dialogShown ? LogoMenu::none : LogoMenu::missionPlanning) << c.what;
    }
}

// Each case stands for one outcome of the dialog: a file that cannot be read, a cancel, a text the
// codec refuses, or a good plan. The last alone may send the import event.
TEST(PlanningToolbarTest, ImportReplacesThePlanOnlyWithAReadablePlanFile) {
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.plan"));
    {
        // The file lives in its own block, so it is closed before a case reads it.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Gives the file its size without writing any content. 12 * 1024 * 1024 is 12582912 bytes,
        // above 10 MB whether a megabyte is counted in thousands or in 1024s.
        ASSERT_TRUE(file.resize(12 * 1024 * 1024));
    }
    // The chosen file is read as the real dialog reads it.
    auto reading = [](QString path) {
        // The read happens when the dialog step is called, not while the table is built, so its
        // exceptions arrive through open(). The path is captured by value because the parameter is
        // gone by then.
        return [path] { return std::optional<QString>(readQgcPlanText(path)); };
    };
    const QString good = planText(planWithRoute());
    struct Case {
        const char* what;
        std::function<std::optional<QString>()> open;
        const char* snack;
    };
    const Case cases[] = {
        {"12 MB file", reading(big), "任務檔超過 10 MB，未變更本機任務"},
        {"missing file", reading(dir.filePath(QStringLiteral("gone.plan"))), "無法讀取任務檔"},
        {"not UTF-8", []() -> std::optional<QString> { throw QgcPlanFileNotText(); }, "無法讀取任務檔"},
        {"cancelled", [] { return std::optional<QString>(); }, ""},
        {"not a plan", [] { return std::optional<QString>(QStringLiteral("[]")); },
         "這不是 QGroundControl 任務檔"},
        {"no items",
         [] {
             return std::optional<QString>(editedPlanText([](QJsonObject& root) {
                 // toObject returns a copy, so the changed object has to be put back into the
                 // root, or the edit would be lost.
                 QJsonObject mission = root["mission"].toObject();
                 mission["items"] = QJsonArray();
                 root["mission"] = mission;
             }));
         },
         "任務檔沒有可匯入的航點，未變更本機任務"},
        {"geofence",
         [] {
             return std::optional<QString>(editedPlanText([](QJsonObject& root) {
                 QJsonObject fence = root["geoFence"].toObject();
                 // A single empty circle is enough for the refusal: the file is turned down as a
                 // whole rather than imported without its fence.
                 fence["circles"] = QJsonArray{QJsonObject()};
                 root["geoFence"] = fence;
             }));
         },
         "這份任務檔含有目前無法保留的項目，未變更本機任務"},
        {"good", [good] { return std::optional<QString>(good); }, "航點已匯入"},
    };
    for (const Case& c : cases) {
        ToolbarHarness h;
        h.dialogs->onOpen = c.open;
        h.tap("匯入");
        EXPECT_EQ(h.dialogs->opened, 1) << c.what;
        // The menu closes in each case, even after a cancel or an error, unlike a refusal that
        // comes before the dialog.
        EXPECT_EQ(h.page->menu(), LogoMenu::none) << c.what;
        EXPECT_EQ(h.snack(), QString::fromUtf8(c.snack)) << c.what;
        const auto imported = eventsOf<MissionPlanImported>(*h.planning);
        // Compared as std::string, because comparing the two char pointers would not compare their
        // text.
        if (std::string(c.what) == "good") {
            ASSERT_EQ(imported.size(), 1u);
            // The plan has to come through encoding and decoding unchanged.
            EXPECT_EQ(imported[0].plan, planWithRoute());
        } else {
            EXPECT_TRUE(imported.empty()) << c.what;
        }
    }
}

// The operator reads the refusal's kind; the log keeps the codec's English reason.
std::vector<QString> gLogged;
// Qt takes a plain function as its message handler, so the messages go to a global. They are kept
// here instead of being printed.
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) { gLogged.push_back(message); }

TEST(PlanningToolbarTest, ARefusedImportLogsItsEnglishDetail) {
    ToolbarHarness h;
    // A hundred opening brackets run into the codec's nesting limit, a reason of its own. The
    // operator still reads the same text as for any other file that is not a plan.
    h.dialogs->onOpen = [] { return std::optional<QString>(QString(100, u'[')); };
    gLogged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    h.tap("匯入");
    // The old handler is put back before the checks, so messages from the rest of the test and
    // from later tests are not swallowed.
    qInstallMessageHandler(previous);
    EXPECT_EQ(h.snack(), QStringLiteral("這不是 QGroundControl 任務檔"));
    // Looks for the phrase within any of the messages, because others may be logged during the tap
    // and the reason may carry a prefix.
    EXPECT_TRUE(std::any_of(gLogged.begin(), gLogged.end(), [](const QString& m) {
        return m.contains(QStringLiteral("plan text is nested too deeply"));
    }));
}

// The transfer flag is checked twice. The first block has it set before the tap, so no dialog
// opens and the menu stays; in the second it becomes true while the operator is choosing.
TEST(PlanningToolbarTest, ImportWaitsForNoTransferBeforeAndAfterTheDialog) {
    {
        ToolbarHarness h;
        MissionPlanningState uploading;
        uploading.transferring = true;
        h.planning->push(uploading);
        ToolbarHarness::settle();
        h.tap("匯入");
        EXPECT_EQ(h.dialogs->opened, 0);
        EXPECT_EQ(h.snack(), "任務傳輸進行中");
        EXPECT_EQ(h.page->menu(), LogoMenu::missionPlanning);
    }
    {
        // An upload starts while the dialog is open.
        ToolbarHarness h;
        auto* planning = h.planning.get();
        h.dialogs->onOpen = [planning] {
            MissionPlanningState uploading;
            uploading.transferring = true;
            // The state changes between the start of the dialog and its answer. An action that
            // relied on what it read before the wait would import over the running transfer.
            planning->push(uploading);
            return std::optional<QString>(planText(planWithRoute()));
        };
        h.tap("匯入");
        EXPECT_EQ(h.snack(), "任務傳輸進行中");
        // The chosen file holds a good plan, so the transfer is the one reason for not importing
        // it.
        EXPECT_TRUE(eventsOf<MissionPlanImported>(*h.planning).empty());
    }
}

// The page is deleted while a dialog is pending, once for an import that would succeed and once
// for an export that fails. After the wait the action has to find out that its page is gone before
// it touches it.
TEST(PlanningToolbarTest, ActionsWhoseScreenWentAwayDuringTheDialogStopQuietly) {
    {
        ToolbarHarness h;
        // The pause makes the dialog suspend, so the tap can return while it is still open.
        // Without it the action would be over before the page is deleted.
        h.dialogs->pause = std::chrono::milliseconds(20);
        h.dialogs->onOpen = [] { return std::optional<QString>(planText(planWithRoute())); };
        h.tap("匯入");
        h.page->deleteLater();
        // Runs the event loop in real time: the page is deleted first, then the 20 ms pause ends
        // and the action resumes. 100 ms leaves room for both.
        QTest::qWait(100);
        ASSERT_TRUE(h.page.isNull());
        // The planning holder is still alive and could take the event, so an empty list shows that
        // the action itself stopped.
        EXPECT_TRUE(eventsOf<MissionPlanImported>(*h.planning).empty());
    }
    {
        ToolbarHarness h;
        h.planning->pushPlan(planWithRoute());
        ToolbarHarness::settle();
        h.dialogs->pause = std::chrono::milliseconds(20);
        // An exception takes the path that would otherwise show a snack bar on the page, so the
        // failure branch is covered as well.
        h.dialogs->onSave = [](const QString&) -> bool { throw QgcPlanFileExists(); };
        h.tap("匯出");
        h.page->deleteLater();
        QTest::qWait(100);  // nothing may reach a screen that is gone
        ASSERT_TRUE(h.page.isNull());
    }
}

// The dialog is replaced by a scripted answer, so this covers what is sent for each choice rather
// than the dialog itself.
TEST(PlanningToolbarTest, DeleteAsksAndSendsTheVehiclePartOnlyWhenChosen) {
    struct Case {
        MissionDeleteChoice answer;
        bool selected;
        std::optional<MissionDeleteRequested> sent;
    };
    // In the last case no vehicle is selected. The request still asks for the vehicle part, with
    // both ids empty, and is not turned into a local delete.
    const Case cases[] = {
        {MissionDeleteChoice::cancelled, true, std::nullopt},
        {MissionDeleteChoice::localOnly, true, MissionDeleteRequested{false, 1, 7}},
        {MissionDeleteChoice::localAndVehicle, true, MissionDeleteRequested{true, 1, 7}},
        {MissionDeleteChoice::localAndVehicle, false,
         MissionDeleteRequested{true, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        ToolbarHarness h;
        if (c.selected) h.select(flyingVehicle(7));
        // Set after the harness is built, whose constructor puts the answer back to cancelled.
        gDeleteAnswer = c.answer;
        h.tap("刪除航點");
        // An exact count works in a loop because each new harness sets the counter to zero.
        EXPECT_EQ(gDeleteAsked, 1);
        EXPECT_EQ(h.page->menu(), LogoMenu::none);
        const auto sent = eventsOf<MissionDeleteRequested>(*h.planning);
        if (c.sent) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], *c.sent);
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

TEST(PlanningToolbarTest, WithoutAWayToAskDeleteIsNotOffered) {
    ToolbarHarness h;
    h.page->planningToolbar()->setDeleteAsk({});
    // Going to the main menu and back opens the planning menu anew, so the row takes up the
    // change.
    h.page->showMenu(LogoMenu::main);
    h.page->showMenu(LogoMenu::missionPlanning);
    // The row stays in the menu and is merely disabled, so the layout does not depend on whether
    // asking is possible.
    ASSERT_NE(h.row("刪除航點"), nullptr);
    EXPECT_FALSE(h.row("刪除航點")->isRowEnabled());
}

TEST(PlanningToolbarTest, TransfersAddressTheSelectionAndKeepTheMenuOpen) {
    ToolbarHarness h;
    // Tapped before anything is selected: the request still goes out, with empty ids and an
    // unknown autopilot.
    h.tap("上傳航點");
    DroneStatus vehicle = flyingVehicle(3);
    // Link 2 and vehicle 3 differ on purpose, so swapped ids would fail the comparison.
    vehicle.linkId = 2;
    vehicle.autopilot = AutopilotKind::arduPilot;
    h.select(vehicle);
    h.tap("上傳航點");
    h.tap("下載航點");

    // Whole lists are compared, so an extra request or a wrong order fails too.
    EXPECT_EQ(eventsOf<MissionUploadRequested>(*h.planning),
              (std::vector<MissionUploadRequested>{{std::nullopt, std::nullopt, AutopilotKind::unknown},
                                                   {2, 3, AutopilotKind::arduPilot}}));
    EXPECT_EQ(eventsOf<MissionDownloadRequested>(*h.planning),
              (std::vector<MissionDownloadRequested>{{2, 3, AutopilotKind::arduPilot}}));
    // Transfers leave the menu open, in contrast to import, a finished export and delete, which
    // close it.
    EXPECT_EQ(h.page->menu(), LogoMenu::missionPlanning);
}

// With KESTRIX_SCREENSHOT_DIR set, the open planning menu is saved there for a person to look at.
TEST(PlanningToolbarTest, PlanningMenuOnTheDarkTheme) {
    // Declared outside the block, so the page is gone before the theme is undone.
    const test::DarkTheme theme;
    {
        ToolbarHarness h;
        MissionPlanningState picking;
        picking.plan = MissionPlan::empty().placeTakeoff({24.0, 121.0});
        picking.isPickingWaypoint = true;
        h.planning->push(picking);
        ToolbarHarness::settle();
        // The refused tap brings a snack bar into the picture, next to the selected waypoint row.
        h.tap("降落點");
        EXPECT_EQ(h.snack(), "請先新增一般航點");
        // Every row fits on the screen below the app bar.
        const QRect menu = h.page->menuFrame()->geometry();
        // A widget's geometry is in its parent's coordinates, so it is held against the parent's
        // own rectangle.
        EXPECT_TRUE(h.page->menuFrame()->parentWidget()->rect().contains(menu));
        // Just the saving depends on the directory; the checks above run without it.
        if (test::screenshotDir()) test::saveScreenshot(h.page->grab().toImage(), "planning_menu.png");
    }
}

}  // namespace
}  // namespace kestrix
