#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "simvehicle/link_config.h"
#include "telemetry/drone_status.h"

class QWidget;

namespace kestrix {
class ApplicationShutdown;
class CommandDialog;
class LinkBloc;
class LogoMenuRow;
class MapPage;
class MissionPlanningBloc;
class MonitoringRoot;
class TelemetryBloc;
}  // namespace kestrix

namespace kestrix::e2e {

// The whole program in this process: the window holding the application's view, its main
// screen and state holders, and every snack bar text the operator saw while the test waited.
// Its one connection profile listens for UDP on a free port from the system (a program running
// on the same machine may hold the usual MAVLink one); vehicles send to `udpPort`. The program
// shuts down when the rig goes, leaving the service registry empty, so rigs may follow each
// other in one process.
class ProgramRig {
  public:
    explicit ProgramRig(QSize size = {1400, 900});
    ~ProgramRig();
    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;

    // A simulated vehicle's link to this program.
    sim::LinkConfig vehicleLink() const;

    // The main screen is up and the default UDP profile is open, before any vehicle talks.
    bool ready();

    // Runs the event loop until `done` holds or `limit` passes, noting snack bar texts.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);
    void pause(std::chrono::milliseconds duration);
    ::testing::AssertionResult snackShown(const QString& text,
                                          std::chrono::milliseconds limit = std::chrono::seconds(20));

    const DroneStatus* vehicle(int systemId) const;
    // The vehicle is selected, its home, position and modes are known and the command bar shows.
    ::testing::AssertionResult commandBarReady(int systemId);

    void click(QWidget* widget);
    // Taps a command bar button by its identity ("flight-cmd-arm", …); fails when disabled.
    void tapCommand(const char* identity);
    // The command dialog that is open and not yet answered, waiting up to 5 s for it.
    CommandDialog* dialog();
    // Confirms the open dialog, typing `value` into its field when it has one.
    void confirm(const QString& value = {});
    // Answers the open dialog with the button whose text is given.
    bool answer(const QString& buttonText);

    // With KESTRIX_SCREENSHOT_DIR set to a folder, saves the window there as <name>.png.
    void screenshot(const QString& name);

    LogoMenuRow* row(const QString& label) const;
    // Taps a logo-menu row once it is shown and enabled.
    bool tapRow(const QString& label);
    // Closes any menu, taps the logo, then the main menu's entry.
    bool openMenu(const QString& entry);

    const std::uint16_t udpPort;
    // The program's own shutdown, so that every rig's program ends and the next one starts anew.
    std::unique_ptr<ApplicationShutdown> shutdown;
    std::unique_ptr<QWidget> window;
    // The application's view in the window, if it was made.
    QWidget* view = nullptr;
    MonitoringRoot* root = nullptr;
    MapPage* page = nullptr;
    std::shared_ptr<TelemetryBloc> telemetry;
    std::shared_ptr<LinkBloc> links;
    std::shared_ptr<MissionPlanningBloc> planning;
    std::set<QString> snacks;
};

}  // namespace kestrix::e2e
