#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "command_sender.h"
#include "kestrix_core.h"
#include "mavlink/messages.h"
#include "mavlink/param_encoding.h"
#include "message_sink.h"
#include "vehicle_registry.h"

namespace vantrel {

// Confirmed parameter writes: PARAM_SET, sent again on silence, until a PARAM_VALUE of that name
// received since the write carries the value written. Another value (one streamed before the
// write arrived, or one the vehicle rounded or clamped) sends the write again, within the
// `attempts`; once they are used up the result carries the value the vehicle last reported it
// holds (status 0, the caller compares), or status 3 when it never answered. A new write of a
// name that is still waiting replaces the old one.
class ParamWrites {
  public:
    struct Settings {
        Duration retryTimeout = std::chrono::milliseconds(1500);
        int attempts = 5;
    };

    ParamWrites(MessageSink& sink, Settings settings);

    // `type` is a MAV_PARAM_TYPE; the value is encoded as the vehicle carries that type.
    void start(const CommandTarget& target, const std::string& name, double value, std::uint8_t type,
               kestrix::mavlink::ParamEncoding encoding, TimePoint now);

    // A PARAM_VALUE from the vehicle's autopilot and the value it stands for; the writes it answers.
    std::vector<KestrixParamWriteResult> onValue(const CommandTarget& from,
                                                 const kestrix::mavlink::ParamValue& value, double decoded,
                                                 TimePoint now);
    std::vector<KestrixParamWriteResult> poll(TimePoint now);
    std::vector<KestrixParamWriteResult> endVehicle(VehicleKey vehicle, std::int32_t status);
    std::vector<KestrixParamWriteResult> endAll(std::int32_t status);

    std::size_t pending() const { return _writes.size(); }

  private:
    struct Write {
        CommandTarget target;
        kestrix::mavlink::ParamSet message;
        double value = 0;  // as asked for
        int attempt = 1;
        TimePoint deadline{};
        std::optional<double> heard;  // another value the vehicle reported since the write
    };
    using Key = std::pair<VehicleKey, std::string>;

    void send(const Write& write);
    static KestrixParamWriteResult result(const Write& write, std::int32_t status, double value);

    MessageSink& _sink;
    Settings _settings;
    std::map<Key, Write> _writes;
};

}  // namespace vantrel
