#pragma once

#include "core/stream.h"
#include "parameters/parameter_data_models.h"
#include "parameters/parameter_type.h"

namespace kestrix {

// The native parameter and identity operations. Every call addresses component 0 of (linkId,
// systemId) and throws the binding's errors; parameter requests carry no request id. The
// streams are broadcast and carry the records of every vehicle, in the core's order. Used on
// the event loop only.
class VehicleParameterDataSource {
  public:
    virtual ~VehicleParameterDataSource() = default;

    // Asks for the whole list; throws KestrixBusyException while a download for the vehicle
    // runs already. The values then arrive on paramValues and the end on paramListDone.
    virtual void requestParamList(int linkId, int systemId) = 0;
    virtual Stream<ParamValueModel> paramValues() = 0;
    virtual Stream<ParamListDoneModel> paramListDone() = 0;

    // Sends one write; its outcome arrives on paramWrites.
    virtual void writeParam(const QString& name, int linkId, int systemId, ParameterType type,
                            double value) = 0;
    virtual Stream<ParamWriteModel> paramWrites() = 0;

    // Asks the vehicle for its version information; the answer arrives on identities.
    virtual void requestIdentity(int linkId, int systemId) = 0;
    virtual Stream<VehicleIdentityModel> identities() = 0;
    // What the core knows of the vehicle now; without a firmware version while none arrived.
    virtual VehicleIdentityModel readIdentity(int linkId, int systemId) = 0;
};

}  // namespace kestrix
