/*
 * Copies a core RC record into a value and keeps the newest channel array of each vehicle, so that
 * a reader can ask for it at any time without listening to a stream.
 */
#include "native/rc_channels.h"

namespace kestrix {

RcChannels RcChannels::fromNative(const KestrixRcChannels& record) {
    RcChannels channels;
    channels.vehicle = VehicleId::fromNative(record.vehicle);
    for (std::size_t i = 0; i < channels.raw.size(); ++i) {
        channels.raw[i] = record.raw[i];
    }
    return channels;
}

void RcChannelCache::update(const RcChannels& channels) {
    _latest.insert(key(channels.vehicle.link, channels.vehicle.system), channels.raw);
}

std::optional<RcChannelValues> RcChannelCache::rawFor(int link, int system) const {
    // Link 1 with system 5 looks up 5 | (1 << 8) = 261.
    const auto it = _latest.constFind(key(link, system));
    if (it == _latest.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

}  // namespace kestrix
