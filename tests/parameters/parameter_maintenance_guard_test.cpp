// Reboot and reset to defaults from the Tools menu: only a completed slide sends the command,
// and only while nothing blocks it at that moment and the page is still there.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "../core/event_loop.h"
#include "fake_parameters_page.h"
#include "parameters/parameter_tools_menu.h"
#include "printers.h"
#include "widget_test_support.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;

// Fixture with the real bloc and menu over fake repositories. The repositories and the bloc share
// one fake clock, so a command's run time passes only when a test advances it.
class MaintenanceGuardTest : public ::testing::Test {
  protected:
    MaintenanceGuardTest() {
        ParameterSetupState state;
        state.target = target;
        state.status = VehicleConfigStatus::ready;
        setup.set(state);
        host->resize(600, 400);
        host->show();
        menu = new ParameterToolsMenu(bloc, setup, [this](const QString& text) { said.push_back(text); }, host);
    }
    // Runs before any member is destroyed, so dialogs still open under host go away while bloc,
    // setup and clock exist.
    ~MaintenanceGuardTest() override { delete host; }

    // Time moves first, so that work falling due is handled by the event run that follows.
    // Deferred deletes are sent explicitly because Qt holds deleteLater back outside a running
    // event loop, and a finished dialog could otherwise linger under host.
    void settle(std::chrono::milliseconds by = 0ms) {
        clock.advance(by);
        runPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The confirmation on screen, if any.
    QDialog* dialog() {
        if (!host) return nullptr;
        for (auto* d : host->findChildren<QDialog*>("parameter-maintenance-dialog")) {
            // A dialog that was closed but not yet deleted is still found as a child, so
            // visibility decides.
            if (d->isVisible()) return d;
        }
        return nullptr;
    }
    int sent(ParameterTool tool) const {
        return tool == ParameterTool::reboot ? maintenance->reboots : maintenance->resets;
    }
    // Edits a copy and hands it over through set, so an edit of several fields arrives as one new
    // state.
    void change(const std::function<void(ParameterSetupState&)>& edit) {
        ParameterSetupState state = setup.setupState();
        edit(state);
        setup.set(state);
    }

    // Members are initialised in this order: the clock must come before the fakes that take it,
    // and these and target before bloc.
    FakeClock clock;
    std::shared_ptr<test::FakeFavoritesRepository> favorites = std::make_shared<test::FakeFavoritesRepository>(clock);
    std::shared_ptr<test::FakeMaintenanceRepository> maintenance =
        std::make_shared<test::FakeMaintenanceRepository>(clock);
    std::shared_ptr<test::FakeMetadataRepository> metadata = std::make_shared<test::FakeMetadataRepository>(clock);
    VehicleTarget target{.linkId = 1, .systemId = 7, .autopilot = AutopilotKind::px4, .availableModes = {}};
    ParametersBloc bloc{favorites, maintenance, metadata, target, clock};
    test::FakeParameterSetup setup;
    QPointer<QWidget> host = new QWidget;
    QPointer<ParameterToolsMenu> menu;
    // What the menu says to the operator through the callback given to its constructor.
    std::vector<QString> said;
};

TEST_F(MaintenanceGuardTest, TheDialogNamesTheVehicleAndStartsOnCancel) {
    for (const auto& [tool, title] : {std::pair{ParameterTool::reboot, "重新開機載具 #7 的飛控"},
                                      std::pair{ParameterTool::resetDefaults, "將載具 #7 的全部參數重設為預設值"}}) {
        menu->run(tool);
        settle();
        ASSERT_TRUE(dialog());
        EXPECT_EQ(dialog()->windowTitle(), QString::fromUtf8(title));
        auto* cancel = dialog()->findChild<QPushButton*>("parameter-maintenance-cancel");
        // With the focus on cancel, a stray key press after the dialog opens does not land on the
        // slide.
        EXPECT_EQ(dialog()->focusWidget(), cancel);
        cancel->click();
        // Gives a wrongly sent command time to show up before the count is checked.
        settle(2000ms);
        EXPECT_EQ(sent(tool), 0);
    }
}

TEST_F(MaintenanceGuardTest, OnlyACompletedSlideWithNothingInTheWaySendsTheCommand) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;  // while the dialog is open
        bool slide;                       // else the dialog is dismissed with Escape
        int sent;
    };
    const std::vector<Case> cases{
        {"slid", [] {}, true, 1},
        {"dismissed", [] {}, false, 0},
        {"closed", [this] { dialog()->close(); }, false, 0},
        {"armed meanwhile", [this] { change([](auto& s) { s.armed = true; }); }, true, 0},
        {"calibration meanwhile", [this] { change([](auto& s) { s.calibrating = true; }); }, true, 0},
        {"edit meanwhile", [this] { change([](auto& s) { s.pending.set("MPC_XY_VEL_MAX", 5); }); }, true, 0},
        {"apply meanwhile", [this] { change([](auto& s) { s.applying = true; }); }, true, 0},
    };
    for (const ParameterTool tool : {ParameterTool::reboot, ParameterTool::resetDefaults}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tool == ParameterTool::reboot ? " (reboot)" : " (reset)"));
            // The counters run on through all cases, so each case is judged by its difference:
            // after "slid" the count is 1, and "dismissed" expects 1 - 1 = 0.
            const int before = sent(tool);
            // Starts each case from a ready state that keeps only the target, otherwise armed or a
            // pending edit from the case before would block this one too.
            change([](auto& s) {
                ParameterSetupState fresh;
                fresh.target = s.target;
                fresh.status = VehicleConfigStatus::ready;
                s = fresh;
            });
            menu->run(tool);
            settle();
            ASSERT_TRUE(dialog());
            c.meanwhile();
            settle();
            // The "closed" case has already taken the dialog away, so there is nothing left to
            // slide or dismiss.
            if (QDialog* open = dialog(); open && open->isVisible()) {
                if (c.slide) test::dragToTheEnd(open->findChild<SlideToConfirm*>("parameter-maintenance-slide"));
                else QTest::keyClick(open, Qt::Key_Escape);
            }
            settle();
            settle(2000ms);  // the command's run
            EXPECT_EQ(sent(tool) - before, c.sent);
            EXPECT_FALSE(dialog());
            EXPECT_TRUE(said.empty());  // a refused confirmation says nothing
        }
    }
}

TEST_F(MaintenanceGuardTest, AConfirmationAfterThePageWasClosedSendsNothing) {
    menu->run(ParameterTool::resetDefaults);
    settle();
    ASSERT_TRUE(dialog());
    // The dialog stays on screen after this, so the slide can still be completed and must find the
    // closed bloc.
    bloc.close();  // the page went away; its state holder with it
    test::dragToTheEnd(dialog()->findChild<SlideToConfirm*>("parameter-maintenance-slide"));
    settle(2000ms);
    EXPECT_EQ(maintenance->resets, 0);
}

TEST_F(MaintenanceGuardTest, AConfirmationAfterTheMenuWentSendsNothing) {
    menu->run(ParameterTool::reboot);
    settle();
    // The dialog has to outlive the menu here, since it is used right after the menu is deleted.
    // Holding it directly also avoids a second lookup through host.
    QPointer<QDialog> open = dialog();
    ASSERT_TRUE(open);
    delete menu.data();
    test::dragToTheEnd(open->findChild<SlideToConfirm*>("parameter-maintenance-slide"));
    settle(2000ms);
    EXPECT_EQ(maintenance->reboots, 0);
}

}  // namespace
}  // namespace kestrix
