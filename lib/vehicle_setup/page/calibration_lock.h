#pragma once

#include <QObject>

#include "core/stream.h"

namespace kestrix {

class RadioCalibrationCubit;
class SensorCalibrationBloc;

// Whether a calibration holds the setup page: a sensor calibration that has not reached its end
// (starting, running or waiting for a side) or a radio calibration step that is neither done nor
// failed. While it is held the page cannot be left and its sidebar is inert; the lock lifts as
// soon as the run reaches an end state, so a holder that gives up on a silent vehicle ends its
// run, and with it the lock.
class CalibrationLock : public QObject {
    Q_OBJECT
  public:
    enum class Source { sensors, radio };

    explicit CalibrationLock(QObject* parent = nullptr);

    // Follows the holder's running flag from now on (it must outlive the lock, or be watched
    // again with another one).
    void watch(SensorCalibrationBloc& sensors);
    void watch(RadioCalibrationCubit& radio);
    // For a run that reports itself rather than through a watched holder.
    void setRunning(Source source, bool running);

    bool locked() const { return _sensors || _radio; }

  signals:
    void lockedChanged(bool locked);

  private:
    bool _sensors = false;
    bool _radio = false;
    Subscription _sensorStates;
    Subscription _radioStates;
};

}  // namespace kestrix
