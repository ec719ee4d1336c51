/*
 * Carries changes both ways between the parameters state holder and vehicle setup. The constructor
 * first sends the current set, pending edits and known reboot parameters, then listens to both
 * sides. Each listener compares the new state with the last copy kept here, so only real changes
 * go across.
 */
#include "parameters/parameters_relay.h"

namespace kestrix {

ParametersRelay::ParametersRelay(ParametersBloc& parameters, ParameterSetupSource& setup, QObject* parent)
    : QObject(parent),
      _parameters(parameters),
      _setup(setup),
      _lastParams(setup.setupState().params),
      _lastPending(setup.setupState().pending),
      _lastMetadata(parameters.state().metadata),
      _lastMaintenance(parameters.state().maintenance) {
    _parameters.add(ParametersSourceChanged{_lastParams, _lastPending});
    sendRebootParams(_lastMetadata);
    _setupSubscription = _setup.setupStates().listen([this](const ParameterSetupState& state) { onSetup(state); });
    _parametersSubscription =
        _parameters.stream().listen([this](const ParametersState& state) { onParameters(state); });
}

void ParametersRelay::onSetup(const ParameterSetupState& state) {
    // A setup state that changes neither the set nor the pending edits, such as a new status
    // alone, stops here.
    if (state.params.isSameSnapshot(_lastParams) && state.pending == _lastPending) return;
    _lastParams = state.params;
    _lastPending = state.pending;
    _parameters.add(ParametersSourceChanged{state.params, state.pending});
}

void ParametersRelay::onParameters(const ParametersState& state) {
    if (!(state.metadata == _lastMetadata)) {
        _lastMetadata = state.metadata;
        sendRebootParams(state.metadata);
    }
    if (state.maintenance != _lastMaintenance) {
        // Stored first, so going from idle to rebooted calls rebooted() once and later states that
        // still say rebooted call nothing.
        _lastMaintenance = state.maintenance;
        if (state.maintenance == ParameterMaintenanceStatus::rebooted) _setup.rebooted();
        if (state.maintenance == ParameterMaintenanceStatus::reset) _setup.refreshRequested();
    }
}

void ParametersRelay::sendRebootParams(const ParameterMetadata& metadata) {
    // Empty metadata is not passed on.
    if (metadata.isEmpty()) return;
    _setup.rebootParamsKnown(metadata.rebootParams());
}

}  // namespace kestrix
