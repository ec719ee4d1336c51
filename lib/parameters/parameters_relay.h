#pragma once

#include <QObject>
#include <QPointer>

#include "core/stream.h"
#include "parameters/parameter_setup_source.h"
#include "parameters/parameters_bloc.h"

namespace kestrix {

// Keeps the parameters state holder fed with vehicle setup's set and pending edits, and tells
// setup the reboot-required parameters and the accepted reboots and resets. Works while it
// lives; a new relay sends the current set again.
class ParametersRelay : public QObject {
    Q_OBJECT
  public:
    ParametersRelay(ParametersBloc& parameters, ParameterSetupSource& setup, QObject* parent = nullptr);

  private:
    void onSetup(const ParameterSetupState& state);
    void onParameters(const ParametersState& state);
    void sendRebootParams(const ParameterMetadata& metadata);

    ParametersBloc& _parameters;
    ParameterSetupSource& _setup;
    ParameterSet _lastParams;
    ParameterValues _lastPending;
    ParameterMetadata _lastMetadata;
    ParameterMaintenanceStatus _lastMaintenance;
    Subscription _setupSubscription;
    Subscription _parametersSubscription;
};

}  // namespace kestrix
