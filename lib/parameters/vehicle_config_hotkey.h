#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

#include "telemetry/telemetry_state.h"
#include "parameters/vehicle_target.h"

class QKeyEvent;

namespace kestrix {

// Ctrl+Alt+Shift+P pressed (not repeated) on the P key or on a key that types "p", without
// the Meta key.
bool isVehicleConfigHotkey(const QKeyEvent& event);

// Opens the selected vehicle's parameters on Ctrl+Alt+Shift+P while `screen` is the page on top
// and nothing is open over it; explains for 4 s when no vehicle is online. One opening at a
// time: presses while a page is open are not taken.
class VehicleConfigHotkey : public QObject {
    Q_OBJECT
  public:
    using Telemetry = std::function<TelemetryState()>;
    // Completes when the opened page is closed.
    using Open = std::function<QCoro::Task<void>(VehicleTarget target, bool armed)>;
    // Hides the message shown, then shows this one for the duration.
    using Say = std::function<void(const QString&, std::chrono::milliseconds)>;

    VehicleConfigHotkey(QWidget* screen, Telemetry telemetry, Open open, Say say);
    ~VehicleConfigHotkey() override;

    bool isOpening() const { return _opening; }
    // What a key press does: true when it was taken.
    bool onKey(const QKeyEvent& event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QCoro::Task<void> openSelected();

    QPointer<QWidget> _screen;
    Telemetry _telemetry;
    Open _open;
    Say _say;
    bool _opening = false;
};

}  // namespace kestrix
