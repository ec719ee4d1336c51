/*
 * Feeds the instrument panel with the selected vehicle's readings, first from the state at hand
 * and then from each state the stream delivers.
 */
#include "flight_view/flight_instruments_overlay.h"

#include "flight_view/flight_instrument_readings.h"
#include "flight_view/six_pack_instruments.h"

namespace kestrix {

FlightInstrumentsOverlay::FlightInstrumentsOverlay(const Cubit<TelemetryState>& telemetry, QWidget* parent)
    : QWidget(parent), _instruments(new SixPackInstruments(this)) {
    setFixedSize(_instruments->size());
    // Fills the instruments at once, without waiting for the stream's next state.
    showReadingsOf(telemetry.state());
    _subscription = telemetry.stream().listen([this](const TelemetryState& state) { showReadingsOf(state); });
}

void FlightInstrumentsOverlay::showReadingsOf(const TelemetryState& state) {
    _instruments->setReadings(instrumentReadingsOf(state.selected()));
}

}  // namespace kestrix
