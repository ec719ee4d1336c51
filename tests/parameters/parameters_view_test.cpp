/*
 * Checks what the parameters page shows and does: notices, tool and lock states, the table, the
 * edit dialog, file loading and screenshots. The plain tests pass hand-made states to the
 * functions that choose texts. The fixture tests build a real view on a real bloc, with fake
 * repositories and a fake setup that holds the vehicle's values and the pending edits. An edit
 * goes from the dialog to setup and comes back through the bloc as a pending value in a row. Time
 * moves when settle is given a duration, so loading states hold still while they are checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <nlohmann/json.hpp>

#include "../core/event_loop.h"
#include "fake_parameters_page.h"
#include "parameters/parameter_edit_dialog.h"
#include "parameters/parameter_notices.h"
#include "parameters/parameter_table_model.h"
#include "parameters/parameter_tools_menu.h"
#include "parameters/parameters_view.h"
#include "printers.h"
#include "screenshot_support.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;

// Gives exactly `count` parameters when count is 3 or more, since the three named ones are
// included. For 1500, the loop runs with i from 0 to 1496.
ParameterSet manyParameters(int count) {
    ParameterValues values;
    QHash<QString, ParameterType> types;
    values.set("SYSID_THISMAV", 1);
    types.insert("SYSID_THISMAV", ParameterType::uint8);
    values.set("RTL_ALT", 1500);
    types.insert("RTL_ALT", ParameterType::int32);
    values.set("FLTMODE1", 0);
    types.insert("FLTMODE1", ParameterType::int8);
    for (int i = 0; values.size() < count; ++i) {
        // The names fall into 40 prefixes, and i keeps each one unique: i = 41 gives GRP1_PARAM41
        // with the value 20.5.
        values.set(QStringLiteral("GRP%1_PARAM%2").arg(i % 40).arg(i), i * 0.5);
        types.insert(QStringLiteral("GRP%1_PARAM%2").arg(i % 40).arg(i), ParameterType::real32);
    }
    return ParameterSet(values, types, values.size(), values.size(), ParameterSyncStatus::complete);
}

// Only the three named parameters are described; the generated ones have no description. The
// default of RTL_ALT equals the vehicle's value of 1500, as do the other two defaults with theirs.
ParameterMetadata descriptions() {
    return parameterMetadataFromJson(nlohmann::json::parse(R"({"parameters":[
        {"name":"RTL_ALT","group":"RTL","shortDesc":"RTL Altitude","units":"cm","default":1500,"min":200},
        {"name":"FLTMODE1","group":"FLTMODE","shortDesc":"Flight mode 1","default":0,
         "values":[{"value":0,"description":"Stabilize"},{"value":5,"description":"Loiter"}]},
        {"name":"SYSID_THISMAV","group":"SYSID","shortDesc":"MAVLink system id","default":1}]})"),
                                     ParameterMetadataSource::bundled);
}

class ParametersViewTest : public ::testing::Test {
  protected:
    // Setup is filled before a view exists, so makeView finds a vehicle that is ready. A test that
    // needs another start changes the state before it calls makeView.
    ParametersViewTest() {
        metadata->answer = descriptions();
        ParameterSetupState state;
        state.target = target;
        state.status = VehicleConfigStatus::ready;
        state.params = manyParameters(1500);
        setup.set(state);
    }
    // Without a duration this only runs the events that are waiting. With one, the clock moves
    // before those events run, so an event that starts a delay must be settled first.
    void settle(std::chrono::milliseconds by = 0ms) {
        clock.advance(by);
        runPostedEvents();
    }
    // The view keeps using the fixture's bloc and setup, and its message callback writes to
    // `said`, so the view must not outlive the fixture.
    std::unique_ptr<ParametersView> makeView() {
        auto view = std::make_unique<ParametersView>(bloc, setup, [this](const QString& text) { said.push_back(text); });
        view->resize(1200, 720);
        bloc.add(ParametersStarted{});
        settle();
        return view;
    }
    // The label must exist in the view, because the lookup result is used directly.
    QString text(QWidget& view, const char* name) { return view.findChild<QLabel*>(name)->text(); }

    test::DarkTheme theme;
    FakeClock clock;
    std::shared_ptr<test::FakeFavoritesRepository> favorites = std::make_shared<test::FakeFavoritesRepository>(clock);
    std::shared_ptr<test::FakeMaintenanceRepository> maintenance =
        std::make_shared<test::FakeMaintenanceRepository>(clock);
    std::shared_ptr<test::FakeMetadataRepository> metadata = std::make_shared<test::FakeMetadataRepository>(clock);
    VehicleTarget target{.linkId = 1, .systemId = 1, .autopilot = AutopilotKind::arduPilot, .availableModes = {}};
    ParametersBloc bloc{favorites, maintenance, metadata, target, clock};
    test::FakeParameterSetup setup;
    std::vector<QString> said;
};

TEST(ParameterNoticesTest, MetadataAndMaintenanceTexts) {
    ParametersState state;
    // The set is empty but complete, since the notice about descriptions depends on the download
    // having ended and not on the number of values.
    state.params = ParameterSet({}, {}, 0, 0, ParameterSyncStatus::complete);
    state.metadataStatus = ParameterMetadataStatus::loading;
    state.metadataKind = ParameterMetadataKind::px4;
    state.metadataProgress = 0.42;
    EXPECT_EQ(parameterMetadataNotice(state)->text, "正在從飛控下載參數說明…（42%）");
    state.metadataProgress.reset();
    EXPECT_EQ(parameterMetadataNotice(state)->text, "正在從飛控下載參數說明…");
    // The wording depends on the kind: for PX4 the descriptions are downloaded from the vehicle,
    // while for ArduPlane only the defaults are read from it.
    state.metadataKind = ParameterMetadataKind::arduPlane;
    EXPECT_EQ(parameterMetadataNotice(state)->text, "正在從飛控讀取參數預設值…");
    // No failure is stored here, so the text has to fall back to an unknown cause, and it still
    // offers a retry.
    state.metadataStatus = ParameterMetadataStatus::failed;
    EXPECT_EQ(parameterMetadataNotice(state)->text, "無法載入參數說明：未知原因。只顯示名稱與數值，以名稱字首分組。");
    EXPECT_TRUE(parameterMetadataNotice(state)->retry);
    state.params = ParameterSet();  // still downloading: nothing
    EXPECT_FALSE(parameterMetadataNotice(state));

    // The text shows the reason, "denied", and not the failure's message, "x".
    EXPECT_EQ(parameterMaintenanceNotice(ParameterMaintenanceStatus::rebootFailed,
                                         Failure::commandRejected("x", "denied", 1, 1))
                  ->text,
              "重新開機失敗：飛控拒絕（denied）");
    EXPECT_EQ(parameterMaintenanceNotice(ParameterMaintenanceStatus::resetFailed, Failure::timeout("t"))->text,
              "重設參數失敗：飛控沒有回應");
    EXPECT_EQ(parameterMaintenanceNotice(ParameterMaintenanceStatus::rebootFailed, std::nullopt)->text,
              "重新開機失敗：未知原因");
    EXPECT_FALSE(parameterMaintenanceNotice(ParameterMaintenanceStatus::idle, std::nullopt));
}

TEST(ParameterToolsTest, ItemsFollowTheSetupState) {
    ParameterSetupState state;
    state.target.autopilot = AutopilotKind::px4;
    EXPECT_EQ(parameterFileHeader(state), QStringList{"Stack: PX4 Pro"});
    ParameterToolStates tools = parameterToolStates(state, ParameterMaintenanceStatus::idle);
    EXPECT_FALSE(tools.refresh || tools.save || tools.load);
    EXPECT_FALSE(tools.maintenanceNote);

    state.status = VehicleConfigStatus::ready;
    state.params = ParameterSet(ParameterValues{{"A", 1}}, {}, 1, 1, ParameterSyncStatus::complete);
    // A pending edit blocks refresh and the maintenance commands until it is applied or dropped,
    // while saving to a file stays possible.
    state.pending.set("A", 2);
    tools = parameterToolStates(state, ParameterMaintenanceStatus::idle);
    EXPECT_FALSE(tools.refresh);
    EXPECT_TRUE(tools.save);
    EXPECT_EQ(tools.maintenanceNote, "請先套用或放棄尚未套用的變更");
    // Three reasons hold at once here: armed, calibrating and the pending edit. The armed note
    // wins.
    state.armed = state.calibrating = true;
    EXPECT_EQ(parameterToolStates(state, ParameterMaintenanceStatus::idle).maintenanceNote, "載具解鎖中，不能使用");
    // Resetting the state also drops the parameters, the pending edit and the armed flag, so the
    // last check sees a ready vehicle with an empty set.
    state = {};
    state.status = VehicleConfigStatus::ready;
    EXPECT_EQ(parameterToolStates(state, ParameterMaintenanceStatus::rebooting).maintenanceNote, "指令送出中…");
    EXPECT_FALSE(parameterToolStates(state, ParameterMaintenanceStatus::idle).save);  // nothing to save
}

TEST(ParameterEditLockTest, ArmedComesFirst) {
    ParameterSetupState state;
    EXPECT_EQ(parameterEditLockedReason(state), "正在讀取參數。");
    state.status = VehicleConfigStatus::ready;
    EXPECT_FALSE(parameterEditLockedReason(state));
    state.calibrating = true;
    EXPECT_EQ(parameterEditLockedReason(state), "校正進行中，參數無法修改。");
    // Calibrating is still true at this point, so this shows which of the two reasons goes first.
    state.armed = true;
    EXPECT_EQ(parameterEditLockedReason(state), "載具已解鎖，參數無法修改。上鎖後即可操作。");
}

TEST_F(ParametersViewTest, ShowsLoadingThenTheTableWithDescriptionsAndPendingValues) {
    // Only the status changes; the parameters stay in the state. The page shown therefore follows
    // the status and not the presence of values.
    ParameterSetupState loading = setup.setupState();
    loading.status = VehicleConfigStatus::loading;
    setup.set(loading);
    auto view = makeView();
    EXPECT_EQ(view->findChild<QStackedWidget*>()->currentWidget()->objectName(), "parameters-loading");

    ParameterSetupState ready = loading;
    ready.status = VehicleConfigStatus::ready;
    ready.pending.set("RTL_ALT", 1800);
    setup.set(ready);
    settle();
    // No time has passed yet, so the notice has no percentage. It shows 42% after 500 ms and
    // disappears at 1000 ms, when the defaults also enable the modified tab.
    EXPECT_EQ(text(*view, "parameters-metadata-notice"), "正在從飛控讀取參數預設值…");
    settle(500ms);
    EXPECT_EQ(text(*view, "parameters-metadata-notice"), "正在從飛控讀取參數預設值…（42%）");
    settle(500ms);
    EXPECT_TRUE(view->findChild<QLabel*>("parameters-metadata-notice")->isHidden());
    EXPECT_TRUE(view->findChild<QPushButton*>("parameters-tab-modified")->isEnabled());

    bloc.add(ParametersGroupSelected{ParameterGroupRef{"Standard", "RTL"}});
    settle();
    auto* model = view->table()->model();
    ASSERT_EQ(model->rowCount(), 1);
    // The cell shows the pending 1800 with the unit from the description, and the tooltip keeps
    // the vehicle's 1500 visible. The colour is read with alpha first, so 0xFFFFB300 is an opaque
    // amber.
    EXPECT_EQ(model->index(0, ParameterTableModel::valueColumn).data().toString(), "1800 cm");
    EXPECT_EQ(model->index(0, ParameterTableModel::valueColumn).data(Qt::ToolTipRole).toString(),
              "待套用（飛控目前為 1500 cm）");
    EXPECT_EQ(model->index(0, ParameterTableModel::valueColumn).data(Qt::ForegroundRole).value<QColor>().rgba(),
              0xFFFFB300);
    EXPECT_EQ(model->index(0, ParameterTableModel::descriptionColumn).data().toString(), "RTL Altitude");
}

TEST_F(ParametersViewTest, ARowOpensTheEditDialogAndTheValueBecomesAPendingEdit) {
    auto view = makeView();
    settle(1000ms);
    bloc.add(ParametersSearchChanged{"RTL_ALT"});
    // The search event has to run before the clock moves, because it starts the 300 ms wait. A
    // single settle(300ms) would advance the clock first and leave the wait still to come.
    settle();
    settle(300ms);
    ASSERT_EQ(view->table()->model()->rowCount(), 1);
    view->editRow(0);
    settle();
    auto* dialog = view->findChild<ParameterEditDialog*>();
    ASSERT_TRUE(dialog);
    dialog->findChild<QLineEdit*>("parameter-value-field")->setText("2500");
    dialog->findChild<QPushButton*>("parameter-save")->click();
    settle();
    ASSERT_EQ(setup.edits.size(), 1u);
    EXPECT_EQ(setup.edits[0], std::make_pair(QString("RTL_ALT"), 2500.0));
    EXPECT_EQ(setup.setupState().pending, (ParameterValues{{"RTL_ALT", 2500}}));
    // The edit is in setup by now; this extra round carries it back through the bloc into the row.
    settle();
    EXPECT_EQ(bloc.state().rows[0].pending, 2500);

    // Cancelled: nothing goes to setup.
    view->editRow(0);
    settle();
    // findChild returns the first match, so a dialog left over from the first edit would be the
    // one clicked here.
    view->findChild<ParameterEditDialog*>()->findChild<QPushButton*>("parameter-cancel")->click();
    settle();
    EXPECT_EQ(setup.edits.size(), 1u);
}

TEST_F(ParametersViewTest, LoadingAFileListsItsChangesAsPendingEdits) {
    auto view = makeView();
    // The vehicle's own values are written out and read back. Every value must survive the trip
    // unchanged, or a difference would turn up as a pending edit.
    const QString file = encodeParamFile({}, setup.setupState().params, 1);
    view->toolsMenu()->loadText(file);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said.back(), "檔案與飛控的參數相同，沒有需要套用的修改");
    EXPECT_TRUE(setup.setupState().pending.isEmpty());
    // Three lines change known values (1500 to 1600, 0 to 5, 1 to 2), two name parameters the
    // vehicle lacks, and one cannot be read. The message counts the three groups separately, and
    // the bad lines do not stop the good ones.
    view->toolsMenu()->loadText("RTL_ALT 1600\nFLTMODE1 5\nSYSID_THISMAV 2\nNOPE_A 1\nNOPE_B 1\n???\n");
    EXPECT_EQ(said.back(), "已列入 3 項修改，請在下方確認套用；略過 2 個飛控沒有的參數；1 行無法辨識");
    EXPECT_EQ(setup.setupState().pending.size(), 3);
}

TEST_F(ParametersViewTest, MaintenanceFailureIsShownOnThePage) {
    auto view = makeView();
    maintenance->outcome = fail(Failure::commandRejected("x", "denied", 1, 1));
    bloc.add(ParametersRebootRequested{});
    // The command has started but no time has passed, so the page shows it as being sent; its
    // failure appears after 1000 ms.
    settle();
    EXPECT_EQ(text(*view, "parameters-maintenance-notice"), "正在送出重新開機…");
    settle(1000ms);
    EXPECT_EQ(text(*view, "parameters-maintenance-notice"), "重新開機失敗：飛控拒絕（denied）");
}

TEST_F(ParametersViewTest, Screenshot) {
    ParameterSetupState state = setup.setupState();
    state.pending.set("RTL_ALT", 1800);
    // One row has a pending value only and the other a pending value that failed, so the picture
    // covers both looks.
    state.marks.insert("FLTMODE1", FieldMark::failed);
    state.pending.set("FLTMODE1", 5);
    setup.set(state);
    auto view = makeView();
    // The first picture is taken at 600 ms, while the 1000 ms load is still running. The later 500
    // ms step ends the load before the second picture.
    settle(500ms);
    bloc.add(ParametersFavoriteToggled{"RTL_ALT"});
    settle(100ms);
    view->show();
    settle();
    test::saveScreenshot(view->grab().toImage(), "parameters_view_loading_descriptions.png");
    settle(500ms);
    bloc.add(ParametersGroupSelected{ParameterGroupRef{"Standard", "RTL"}});
    // The search has to follow the group, because choosing a group clears the search.
    bloc.add(ParametersSearchChanged{"GRP1"});
    settle();
    settle(300ms);
    test::saveScreenshot(view->grab().toImage(), "parameters_view.png");
    // The generated prefix GRP1 alone has 38 parameters, so more than 30 rows also shows that the
    // search looks beyond the chosen RTL group.
    ASSERT_GT(view->table()->model()->rowCount(), 30);
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

TEST_F(ParametersViewTest, ToolsMenuScreenshotWithPendingEdits) {
    ParameterSetupState state = setup.setupState();
    state.pending.set("RTL_ALT", 1800);
    setup.set(state);
    auto view = makeView();
    view->show();
    settle();
    QMenu* menu = view->toolsMenu()->menu();
    // popup returns at once, whereas exec would block the test until the menu closed.
    menu->popup(view->mapToGlobal(QPoint(900, 40)));
    settle();
    const auto actions = menu->actions();
    QStringList enabled;
    for (QAction* action : actions) {
        // The pending edit turns off refresh and the maintenance commands, which leaves saving and
        // loading. Separators are skipped because they are actions in the list too.
        if (!action->isSeparator() && action->isEnabled()) enabled << action->text();
    }
    EXPECT_EQ(enabled, (QStringList{"Save to file…", "Load from file…"}));
    test::saveScreenshot(menu->grab().toImage(), "parameters_tools_menu.png");
    menu->hide();
}

}  // namespace
}  // namespace kestrix
