#pragma once

#include "parameters/parameter_setup_source.h"

namespace kestrix {

class VehicleConfigBloc;
struct VehicleConfigState;

// The setup state holder as the parameters page sees it: its set, pending edits and locks; the
// page's edits, loaded files and notices go back to it as setup events.
class SetupParametersSource final : public ParameterSetupSource {
  public:
    explicit SetupParametersSource(VehicleConfigBloc& bloc);

    const ParameterSetupState& setupState() const override;
    Stream<ParameterSetupState> setupStates() const override;
    void parameterEdited(const QString& name, double value) override;
    void parameterEditsLoaded(const ParameterValues& values) override;
    void rebootParamsKnown(const QSet<QString>& names) override;
    void rebooted() override;
    void refreshRequested() override;

  private:
    VehicleConfigBloc& _bloc;
    mutable ParameterSetupState _state;
};

ParameterSetupState parameterSetupStateOf(const VehicleConfigState& state);

}  // namespace kestrix
