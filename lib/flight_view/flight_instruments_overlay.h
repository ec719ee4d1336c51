#pragma once

#include <QWidget>

#include "core/cubit.h"
#include "core/stream.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

class SixPackInstruments;

// The six-pack of the selected vehicle. It follows the telemetry state holder and passes the
// selected vehicle's readings on only when they differ from the last ones, so updates of
// other vehicles cost nothing.
class FlightInstrumentsOverlay : public QWidget {
    Q_OBJECT

  public:
    explicit FlightInstrumentsOverlay(const Cubit<TelemetryState>& telemetry, QWidget* parent = nullptr);

    SixPackInstruments* instruments() const { return _instruments; }

  private:
    void showReadingsOf(const TelemetryState& state);

    SixPackInstruments* _instruments;
    Subscription _subscription;
};

}  // namespace kestrix
