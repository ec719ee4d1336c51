/*
 * Fills a table of functions that build tuning widgets. Each runs only when it is called later,
 * and returns a new widget made with the parent it is given.
 */
#include "tuning/setup_tuning_views_factory.h"

#include "tuning/ardupilot/ardu_tuning_advanced_view.h"
#include "tuning/ardupilot/ardu_tuning_section_panel.h"
#include "tuning/px4/pid_tuning_view.h"

namespace kestrix {

SetupTuningViews setupTuningViews(std::optional<TuningServices> services) {
    SetupTuningViews views;
    views.sectionPanel = [](VehicleConfigBloc* bloc, ArduTuningSection section, QWidget* parent) -> QWidget* {
        return new ArduTuningSectionPanel(bloc, section, parent);
    };
    if (services) {
        // Copied into the lambda, since the parameter is gone by the time the page is built.
        views.pidTuning = [s = *services](VehicleConfigBloc* bloc, QWidget* parent) -> QWidget* {
            return new PidTuningView(bloc, s, parent);
        };
        views.advanced = [s = *services](VehicleConfigBloc* bloc, QWidget* parent) -> QWidget* {
            return new ArduTuningAdvancedView(bloc, s, parent);
        };
    }
    return views;
}

}  // namespace kestrix
