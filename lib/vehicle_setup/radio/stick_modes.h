#pragma once

#include <QWidget>
#include <optional>

#include "core/stream.h"
#include "telemetry/drone_status.h"
#include "vehicle_setup/radio/radio_mapping.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace kestrix {

class RadioCalibrationCubit;
struct RadioCalibrationState;

// A transmitter stick drawn from above: the dot where the stick stands, a missing axis counting
// as centred; an amber mark where a non-centred throttle rests. Repaints only on a change.
class StickDrawing : public QWidget {
    Q_OBJECT
  public:
    explicit StickDrawing(QWidget* parent = nullptr);

    // Each axis in -1..1, positive right and up.
    void setValues(std::optional<double> x, std::optional<double> y, bool throttleMark);
    // Where the dot's centre is drawn.
    QPointF dotCentre() const;
    bool throttleMark() const { return _mark; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<double> _x;
    std::optional<double> _y;
    bool _mark = false;
};

// The stick-mode choice, the centred-throttle box and the two sticks live.
class StickModes : public QWidget {
    Q_OBJECT
  public:
    StickModes(RadioCalibrationCubit* radio, QWidget* parent = nullptr);

    void setInputs(const RadioMapping& mapping, const std::optional<RcStatus>& rc);
    QString leftLabel() const;
    QString rightLabel() const;
    StickDrawing* left() const { return _left; }
    StickDrawing* right() const { return _right; }

  private:
    void render(const RadioCalibrationState& state);
    void redraw();

    RadioCalibrationCubit* _radio;
    QComboBox* _mode;
    QCheckBox* _centered;
    StickDrawing* _left;
    StickDrawing* _right;
    QLabel* _leftLabel;
    QLabel* _rightLabel;
    RadioMapping _mapping;
    std::optional<RcStatus> _rc;
    int _stickMode = 2;
    bool _centeredThrottle = false;
    Subscription _subscription;
};

}  // namespace kestrix
