/*
 * Feeds telemetry changes to the alert sounder while hosting the main screen's widget. The
 * constructor records the current maps, and onTelemetry() compares each new state with the last
 * recorded pair.
 */
#include "telemetry/critical_alert_listener.h"

#include <QVBoxLayout>

namespace kestrix {

CriticalAlertListener::CriticalAlertListener(std::shared_ptr<Cubit<TelemetryState>> telemetry,
                                             std::shared_ptr<AlertSound> sound, QWidget* child, Clock& clock,
                                             QWidget* parent)
    : QWidget(parent),
      _telemetry(std::move(telemetry)),
      _sound(std::move(sound)),
      _clock(clock),
      _child(child) {
    setObjectName(QStringLiteral("criticalAlertListener"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (_child) layout->addWidget(_child);
    const TelemetryState& current = _telemetry->state();
    // Recorded as the baseline without being observed, so constructing the widget sounds nothing.
    _vehicles = current.vehicles;
    _freshness = current.freshness;
    _subscription = _telemetry->stream().listen([this](const TelemetryState& state) { onTelemetry(state); });
}

CriticalAlertListener::~CriticalAlertListener() {
    // Cancelled first so that no telemetry event arrives while the sounder is being disposed.
    _subscription.cancel();
    if (_sounder) _sounder->dispose();
}

void CriticalAlertListener::onTelemetry(const TelemetryState& state) {
    if (state.vehicles.sameAs(_vehicles) && state.freshness.sameAs(_freshness)) return;
    _vehicles = state.vehicles;
    _freshness = state.freshness;
    if (!_sounder) _sounder = std::make_unique<CriticalAlertSounder>(_sound, _clock);
    // The lambda refers to `state`, so it is valid only during this call and must not be stored.
    _sounder->observe(state.vehicles, [&state](int systemId) { return state.freshnessOf(systemId); });
}

}  // namespace kestrix
