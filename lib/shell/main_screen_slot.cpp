#include "shell/main_screen_slot.h"

#include "shell/main_screen_placeholder.h"
#include "shell/monitoring_root.h"

namespace kestrix {

QWidget* createMainScreen(MonitoringRoot& root) {
    // Until the flight view's screen takes this place, start what it would read, so the links
    // open and telemetry flows from the start.
    root.linkBloc();
    root.telemetryBloc();
    return new MainScreenPlaceholder;
}

}  // namespace kestrix
