#pragma once

#include <optional>

#include "vehicle_setup/core/field_scope.h"

class QLabel;
class QSlider;

namespace kestrix {

// A slider over a decimal field in display units; only the end of a drag sends an edit, rounded
// to the field's display precision.
class ConfigSliderField : public FieldScope {
    Q_OBJECT

  public:
    ConfigSliderField(VehicleConfigBloc* bloc, EditableField field, double lowest, double highest,
                      std::optional<double> step = std::nullopt, bool enabled = true, QWidget* parent = nullptr);

    QSlider* slider() const { return _slider; }
    // The position shown now, in display units.
    double position() const;
    // Ends a drag at `at` (display units), as a release of the knob there does.
    void dragEndedAt(double at);

  protected:
    void refresh() override;
    void takeOver(const FieldScope& fresh) override;

  private:
    double positionOf(int tick) const;
    int tickOf(double position) const;
    void setRange(double lowest, double highest, int ticks);

    double _lowest;
    double _highest;
    int _ticks;
    std::optional<double> _dragging;
    QSlider* _slider;
    QLabel* _low;
    QLabel* _high;
};

}  // namespace kestrix
