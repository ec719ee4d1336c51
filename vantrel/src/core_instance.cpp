#include "core_instance.h"

#include <string>

#include "core_error.h"

namespace vantrel {

CoreInstance::CoreInstance(CoreSettings settings) : _settings(settings) {}

CoreInstance::~CoreInstance() { shutdown(); }

KestrixHandle* CoreInstance::handle() { return static_cast<KestrixHandle*>(this); }

void CoreInstance::requireVehicle(const KestrixVehicleId* vehicle, std::int32_t unknownStatus) const {
    if (vehicle == nullptr) {
        fail(KESTRIX_ERR_INVALID_ARGUMENT, "vehicle must not be null");
    }
    // No link is open yet, so no vehicle is known.
    fail(unknownStatus, "vehicle " + std::to_string(vehicle->system) + " on link " +
                                        std::to_string(vehicle->link) + " is not connected");
}

void CoreInstance::shutdown() { _io.stop(); }

}  // namespace vantrel
