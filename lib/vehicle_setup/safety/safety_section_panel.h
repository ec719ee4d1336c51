#pragma once

#include <QWidget>

#include "vehicle_setup/safety/rtl_config.h"
#include "vehicle_setup/safety/safety_config.h"

namespace kestrix {

class VehicleConfigBloc;

// The title of a focus: the section's title, and the instance after a blank when it is not 0.
QString safetyBlockTitle(const SafetyFocus& focus);

// The controls of one block, in order; indented controls inset.
QWidget* safetyBlockView(VehicleConfigBloc* bloc, const SafetyBlock& block);

// One block of the safety pages, titled and framed, 480 wide.
class SafetySectionPanel : public QWidget {
    Q_OBJECT
  public:
    // Throws std::invalid_argument for a section the configuration does not list.
    SafetySectionPanel(VehicleConfigBloc* bloc, const SafetyFocus& focus, const SafetyConfig& config,
                       QWidget* parent = nullptr);
};

// One block of the return page, titled and framed, 480 wide.
class RtlSectionPanel : public QWidget {
    Q_OBJECT
  public:
    RtlSectionPanel(VehicleConfigBloc* bloc, SafetySection section, const RtlConfig& config,
                    QWidget* parent = nullptr);
};

}  // namespace kestrix
