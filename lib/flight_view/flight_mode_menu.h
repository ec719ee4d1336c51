#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "telemetry/autopilot_kind.h"
#include "telemetry/flight_mode_choice.h"

namespace kestrix {

// The menu of the modes a vehicle reported, opened upward from the strip's mode selector: a
// title naming the autopilot, then one row per mode in the reported order. The current mode
// is marked and cannot be chosen again.
class FlightModeMenu : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kRowHeight = 38;

    FlightModeMenu(int selectorWidth, QString currentLabel, AutopilotKind autopilot,
                   std::vector<FlightModeChoice> modes,
                   std::function<void(const FlightModeChoice&)> onSelected, QWidget* parent = nullptr);

    // 38 per mode plus the title, within 130..360.
    static int heightFor(std::size_t modeCount);
    // The widest display name at the menu's text size plus the check slot, gap, insets and
    // margin.
    static double widthFor(const std::vector<FlightModeChoice>& modes, AutopilotKind autopilot);
    // "PX4 · 飛行模式", "ARDUPILOT · 飛行模式" or "AUTOPILOT · 飛行模式".
    static QString titleFor(AutopilotKind autopilot);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString _title;
};

}  // namespace kestrix
