/*
 * Drives the pending changes bar and its apply dialog against a bloc with a fake parameter
 * repository. SetUp loads three parameters and stages an edit to each, so the fixture's tests
 * begin with three pending changes. A full slide in the dialog starts the apply; the bloc then
 * writes one parameter at a time and waits until the test answers with the value the vehicle kept.
 * The bar's texts are read between the answers. The last test checks the failure wording by
 * itself.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "core/slide_to_confirm.h"
#include "fake_vehicle_parameters.h"
#include "screenshot_support.h"
#include "vehicle_setup/controls/apply_changes_dialog.h"
#include "vehicle_setup/controls/pending_changes_bar.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/core/write_failure_text.h"
#include "widget_test_support.h"

namespace kestrix {
namespace {

using test::pump;

// SetUp edits these in the order A, B, C, and the tests expect lists and writes in that order too.
// C is the one that needs a reboot.
const QString A = QStringLiteral("COM_LOW_BAT_ACT");
const QString B = QStringLiteral("GF_ACTION");
const QString C = QStringLiteral("SYS_HAS_MAG");

class PendingChangesBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        repo = std::make_shared<test::FakeVehicleParameters>();
        bloc = std::make_unique<VehicleConfigBloc>(VehicleTarget{1, 1, AutopilotKind::px4, {}}, false,
                                                   std::make_shared<SyncVehicleParameters>(repo),
                                                   std::make_shared<GetVehicleIdentity>(repo),
                                                   std::make_shared<WriteVehicleParameter>(repo));
        // The bloc is started and pumped before the snapshot is added, so it is already running
        // when the parameters arrive.
        bloc->add(VehicleConfigStarted{});
        pump();
        // The loaded values 0, 1 and 1 differ from the edits 2, 3 and 0 made below, so all three
        // edits stay pending.
        repo->snapshots.add(ParameterSet({{A, 0}, {B, 1}, {C, 1}},
                                         {{A, ParameterType::int32}, {B, ParameterType::int32}, {C, ParameterType::int32}},
                                         3, 3, ParameterSyncStatus::complete));
        pump();
        bloc->add(VehicleConfigRebootParamsKnown{{C}});
        host.resize(720, 120);
        bar = new PendingChangesBar(bloc.get(), &host);
        bar->resize(720, 120);
        host.show();
        // A fatal failure in SetUp makes the test body be skipped, so no clicks go to a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        edit(A, 2);
        edit(B, 3);
        edit(C, 0);
    }
    void TearDown() override {
        // A test may end with the dialog still open; it is closed while the bar and bloc still
        // exist.
        if (bar->dialog()) bar->dialog()->reject();
        pump();
    }
    void edit(const QString& name, double value) {
        bloc->add(VehicleConfigParameterEdited{name, value});
        pump();
    }
    // Returns a value, so it cannot use ASSERT macros, which need a void function. The result may
    // be null, and callers assert on it before use.
    ApplyChangesDialog* openDialog() {
        QTest::mouseClick(bar->applyButton(), Qt::LeftButton);
        pump();
        auto* dialog = bar->dialog();
        EXPECT_TRUE(dialog);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    // Drags the knob by `fraction` of its travel and lets go.
    void slide(ApplyChangesDialog* dialog, double fraction) {
        test::slideBy(dialog->slider(), fraction);
        pump();
    }
    QStringList dialogLabels(ApplyChangesDialog* dialog) {
        QStringList names;
        for (auto* label : dialog->findChildren<QLabel*>(QStringLiteral("change-name"))) names << label->text();
        return names;
    }

    test::DarkTheme theme;
    std::shared_ptr<test::FakeVehicleParameters> repo;
    std::unique_ptr<VehicleConfigBloc> bloc;
    // Owns the bar as its child widget. Declared after bloc, so host and bar are destroyed before
    // the bloc the bar points to.
    QWidget host;
    PendingChangesBar* bar = nullptr;
};

TEST_F(PendingChangesBarTest, CountsAndListsTheChangesInEditOrder) {
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->countLine()->text(), QStringLiteral("有 3 項參數變更尚未套用"));
    EXPECT_EQ(bar->applyButton()->text(), QStringLiteral("套用…"));
    test::saveScreenshot(host.grab().toImage(), "pending_changes_bar.png");

    auto* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("寫入 3 項參數到載具 #1"));
    // Only C carries the mark, as the one parameter announced as needing a reboot.
    EXPECT_EQ(dialogLabels(dialog), (QStringList{A, B, C + QStringLiteral(" ⟳")}));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("reboot-note")));
    EXPECT_TRUE(dialog->cancelButton()->hasFocus());
    test::saveScreenshot(dialog->grab().toImage(), "apply_changes_dialog.png");

    // Letting go at 80% of the travel must not confirm: the dialog stays open and nothing is
    // written.
    slide(dialog, 0.8);
    EXPECT_TRUE(bar->dialog());
    EXPECT_TRUE(repo->writes.empty());
    EXPECT_FALSE(bloc->state().applying);
}

TEST_F(PendingChangesBarTest, AFullSlideWritesOneByOneCountingDown) {
    auto* dialog = openDialog();
    ASSERT_TRUE(dialog);
    slide(dialog, 1.0);
    EXPECT_FALSE(bar->dialog());
    // Only A is sent at first; B waits for the answer to A.
    ASSERT_EQ(repo->writes.size(), 1u);
    EXPECT_EQ(repo->writes[0].name, A);
    // The count includes the write under way, so it reads 3 before the first answer and 1 while C
    // is being written.
    EXPECT_EQ(bar->progressLine()->text(), QStringLiteral("正在寫入飛控…（剩 3 項）"));
    EXPECT_TRUE(bar->spinner()->isVisible());
    EXPECT_FALSE(bar->applyButton()->isVisible());
    test::saveScreenshot(host.grab().toImage(), "pending_changes_bar_applying.png");

    // Answering with the edited value confirms the write and sends the next one.
    repo->answer(2);
    ASSERT_EQ(repo->writes.size(), 2u);
    EXPECT_EQ(repo->writes[1].name, B);
    EXPECT_EQ(bar->progressLine()->text(), QStringLiteral("正在寫入飛控…（剩 2 項）"));
    repo->answer(3);
    EXPECT_EQ(bar->progressLine()->text(), QStringLiteral("正在寫入飛控…（剩 1 項）"));
    repo->answer(0);
    EXPECT_FALSE(bar->progressLine()->isVisible());
    // Shown because C was among the written parameters. It keeps the bar visible with no edits
    // left, until the reboot event clears it.
    EXPECT_TRUE(bar->rebootLine()->isVisible());
    EXPECT_EQ(bar->rebootLine()->text(),
              QStringLiteral("已寫入需要重新開機的參數，請重新開機飛控後才會生效（Parameters → Tools → Reboot vehicle）。"));
    test::saveScreenshot(host.grab().toImage(), "pending_changes_bar_reboot.png");

    bloc->add(VehicleConfigRebooted{});
    pump();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(PendingChangesBarTest, AKeptValueStopsTheWalkAndOffersARetry) {
    auto* dialog = openDialog();
    ASSERT_TRUE(dialog);
    slide(dialog, 1.0);
    repo->answer(2);
    repo->answer(5);  // the vehicle kept another value: a mismatch
    // A and B were sent. C never was, and it is the one further item the failure text counts.
    EXPECT_EQ(repo->writes.size(), 2u);
    EXPECT_EQ(bar->failureLine()->text(),
              B + QStringLiteral(" 飛控沒有接受這個值（目前為 5），已停止；這一項與之後的 1 項都沒有寫入。"));
    EXPECT_EQ(bar->applyButton()->text(), QStringLiteral("重試…"));
    // The failed edit and those after it are still pending, so they can be applied again.
    EXPECT_TRUE(bar->applyButton()->isEnabled());
    test::saveScreenshot(host.grab().toImage(), "pending_changes_bar_failed.png");
}

TEST_F(PendingChangesBarTest, ArmingStopsTheApply) {
    auto* dialog = openDialog();
    ASSERT_TRUE(dialog);
    slide(dialog, 1.0);
    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    // A was already sent when the vehicle armed. Its answer still arrives, but B must not follow,
    // so the number of writes stays at 1.
    repo->answer(2);
    EXPECT_EQ(repo->writes.size(), 1u);
    EXPECT_EQ(bar->failureLine()->text(),
              QStringLiteral(" 飛機已解鎖，已停止寫入，已停止；這一項與之後的 2 項都沒有寫入。"));
    EXPECT_FALSE(bar->applyButton()->isEnabled());
}

TEST_F(PendingChangesBarTest, EditingBackRemovesTheEditAndDiscardClearsAll) {
    // 0 is the value loaded for A, so this is no longer a change and the count drops from 3 to 2.
    edit(A, 0);
    EXPECT_EQ(bar->countLine()->text(), QStringLiteral("有 2 項參數變更尚未套用"));
    QTest::mouseClick(bar->discardButton(), Qt::LeftButton);
    pump();
    EXPECT_TRUE(bloc->state().pending.isEmpty());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(PendingChangesBarTest, AFailedImmediateWriteIsShownWithNothingPending) {
    bloc->add(VehicleConfigEditsDiscarded{});
    pump();
    // This event writes at once and adds no pending edit. The edits from SetUp were discarded
    // first, so the bar has only the failure to show.
    bloc->add(VehicleConfigParameterWriteRequested{A, 4});
    pump();
    repo->reject(Failure::link(QStringLiteral("not connected")));
    EXPECT_TRUE(bar->isVisible());
    // No pending edit was stopped: the line names the parameter whose write failed.
    EXPECT_EQ(bar->failureLine()->text(), A + QStringLiteral(" 連線中斷，這一項沒有寫入。"));
    EXPECT_FALSE(bar->applyButton()->isVisible());
}

// The failure kind picks the text, except for invalid input, where the message decides: the armed
// message has its own wording and another one gets the general text. For a mismatch, the value
// shown is the 5.5 the vehicle kept, not the 3 that was asked for.
TEST(WriteFailureText, ByKind) {
    EXPECT_EQ(writeFailureText(Failure::parameterMismatch(QStringLiteral("x"), QStringLiteral("P"), 3, 5.5)),
              QStringLiteral("飛控沒有接受這個值（目前為 5.5）"));
    EXPECT_EQ(writeFailureText(Failure::invalidInput(QStringLiteral("vehicle armed while applying"))),
              QStringLiteral("飛機已解鎖，已停止寫入"));
    EXPECT_EQ(writeFailureText(Failure::invalidInput(QStringLiteral("unknown storage type of X"))),
              QStringLiteral("寫入失敗"));
    EXPECT_EQ(writeFailureText(Failure::timeout(QStringLiteral("x"))), QStringLiteral("飛控沒有在時限內確認"));
    EXPECT_EQ(writeFailureText(Failure::link(QStringLiteral("x"))), QStringLiteral("連線中斷"));
    EXPECT_EQ(writeFailureText(Failure::unknownNative(QStringLiteral("x"))), QStringLiteral("寫入失敗"));
}

}  // namespace
}  // namespace kestrix
