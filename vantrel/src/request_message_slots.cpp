#include "request_message_slots.h"

namespace vantrel {

bool RequestMessageSlots::take(VehicleKey vehicle, std::uint32_t message, TimePoint now, Duration hold) {
    const auto held = asking(vehicle, now);
    if (held && *held != message) {
        return false;
    }
    _held.insert_or_assign(vehicle, Held{message, now + hold});
    return true;
}

std::optional<std::uint32_t> RequestMessageSlots::asking(VehicleKey vehicle, TimePoint now) const {
    const auto it = _held.find(vehicle);
    if (it == _held.end() || now >= it->second.until) {
        return std::nullopt;
    }
    return it->second.message;
}

void RequestMessageSlots::answered(VehicleKey vehicle, std::uint32_t message) {
    const auto it = _held.find(vehicle);
    if (it != _held.end() && it->second.message == message) {
        _held.erase(it);
    }
}

}  // namespace vantrel
