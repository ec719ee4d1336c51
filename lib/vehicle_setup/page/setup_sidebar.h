#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vehicle_setup/controls/setup_icons.h"
#include "vehicle_setup/logging/logging_config.h"
#include "vehicle_setup/sensors/sensors_config.h"
#include "vehicle_setup/core/setup_types.h"
#include "vehicle_setup/safety/safety_config.h"
#include "vehicle_setup/tuning_config/ardu_tuning_config.h"

class QVBoxLayout;

namespace kestrix {

class VehicleConfigBloc;

// Whether the page can show a section.
using SectionHosted = std::function<bool(VehicleConfigSection)>;
struct VehicleConfigState;

// A row under an opened entry that narrows its section to one block.
struct SidebarSubItem {
    QString label;
    std::optional<int> power;
    std::optional<SafetyFocus> safety;
    std::optional<ArduTuningSection> tuning = std::nullopt;
    std::optional<LoggingSection> logging = std::nullopt;
    std::optional<SensorsSection> sensors = std::nullopt;
    bool operator==(const SidebarSubItem&) const = default;
};

// One row of the setup sidebar; a row without a section is shown but cannot be opened.
struct SidebarEntry {
    QString label;
    std::optional<VehicleConfigSection> section;
    QList<SidebarSubItem> subItems = {};
    SetupIcon icon = SetupIcon::tune;
    // Lists sub-items when opened: the row carries a chevron.
    bool expandable = false;
    bool operator==(const SidebarEntry&) const = default;
};

// The rows between "Summary" and "Parameters" for the vehicle, alphabetical. A section opens
// only when the page can show it (`hosted`).
QList<SidebarEntry> sidebarEntries(const VehicleConfigState& state, const SectionHosted& hosted);

// The ArduPilot list is used for an ArduPilot target, or an unknown one whose downloaded
// parameters hold SYSID_THISMAV.
bool sidebarIsArduPilot(const VehicleConfigState& state);

// The left column of the setup page: search box, Summary, the autopilot's entries, Parameters
// and Firmware. Clicking a row that can be opened selects its section.
class SetupSidebar : public QWidget {
    Q_OBJECT
  public:
    SetupSidebar(VehicleConfigBloc* bloc, SectionHosted hosted, QWidget* parent = nullptr);
    void render(const VehicleConfigState& state);
    void setCalibrationLocked(bool locked);

  protected:
    // Labels are cut to the width, which follows the page's zoom.
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();

    VehicleConfigBloc* _bloc;
    SectionHosted _hosted;
    QVBoxLayout* _rows;
    QList<SidebarEntry> _entries;
    VehicleConfigSection _selected = VehicleConfigSection::summary;
    std::optional<int> _powerFocus;
    std::optional<SafetyFocus> _safetyFocus;
    std::optional<ArduTuningSection> _tuningFocus;
    std::optional<LoggingSection> _loggingFocus;
    std::optional<SensorsSection> _sensorsFocus;
    bool _anyFocus = false;
    bool _locked = false;
    bool _built = false;
};

}  // namespace kestrix
