#pragma once

#include <QPointF>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "vehicle_setup/actuators/motor_geometry.h"

class QPainter;

namespace kestrix {

// Draws the motor layout on a square seen from above: forward up, right to the right, the
// farthest motor's disc just inside the edge. Motors outside a given highlight set are dimmed.
class AirframePainter {
  public:
    static constexpr double kDiscRadius = 15.0;
    static constexpr double kEdgeGap = 6.0;
    static constexpr double kArcRadius = 18.0;
    static constexpr double kHitRadius = 19.0;

    explicit AirframePainter(std::vector<MotorGeometry> motors, std::optional<QSet<int>> highlight = std::nullopt);

    const std::vector<MotorGeometry>& motors() const { return _motors; }
    const std::optional<QSet<int>>& highlight() const { return _highlight; }

    // Drawing units per geometry unit on a square of side `size`; 0 when every motor sits on the centre.
    double scale(double size) const;
    // Where a motor's disc is drawn on a square of side `size`.
    QPointF centreOf(double size, const MotorGeometry& motor) const;
    // The first motor, in list order, drawn within 19 of the point.
    std::optional<int> motorAt(double size, QPointF point) const;
    bool dimmed(int motor) const { return _highlight && !_highlight->contains(motor); }

    void paint(QPainter& painter, double size) const;

  private:
    std::vector<MotorGeometry> _motors;
    std::optional<QSet<int>> _highlight;
};

// "機架示意圖：馬達 1 逆時針，馬達 2 順時針…"
QString airframeAccessibleText(const std::vector<MotorGeometry>& motors);

}  // namespace kestrix
