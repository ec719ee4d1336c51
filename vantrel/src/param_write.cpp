#include "param_write.h"

#include <bit>
#include <cmath>
#include <limits>

#include "mavlink/text.h"
#include "param_values.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

ParamWrites::ParamWrites(MessageSink& sink, Settings settings) : _sink(sink), _settings(settings) {}

void ParamWrites::start(const CommandTarget& target, const std::string& name, double value, std::uint8_t type,
                        mav::ParamEncoding encoding, TimePoint now) {
    Write write;
    write.target = target;
    write.message.target_system = target.system;
    write.message.target_component = target.component;
    mav::set_text(write.message.param_id, name);
    write.message.param_type = type;
    write.message.param_value = mav::encode_param_value(encoding, value, type);
    write.value = value;
    write.deadline = now + _settings.retryTimeout;
    send(write);
    _writes.insert_or_assign(Key{target.key(), name}, std::move(write));
}

void ParamWrites::send(const Write& write) {
    _sink.sendMessage(Route{write.target.link, write.target.system}, write.message);
}

KestrixParamWriteResult ParamWrites::result(const Write& write, std::int32_t status, double value) {
    KestrixParamWriteResult r{};
    r.vehicle = write.target.id();
    copyParamName(r.name, mav::text_view(write.message.param_id));
    r.status = status;
    r.value = value;
    return r;
}

namespace {

// Whether the vehicle reports the value written: the same bits on the wire, or the same number
// when it reports the parameter with another type.
bool holdsWritten(const mav::ParamSet& set, double asked, const mav::ParamValue& value, double decoded) {
    const bool sameBits =
        std::bit_cast<std::uint32_t>(set.param_value) == std::bit_cast<std::uint32_t>(value.param_value);
    return (sameBits && set.param_type == value.param_type) || decoded == asked ||
           (std::isnan(decoded) && std::isnan(asked));
}

}  // namespace

std::vector<KestrixParamWriteResult> ParamWrites::onValue(const CommandTarget& from,
                                                          const mav::ParamValue& value, double decoded,
                                                          TimePoint now) {
    std::vector<KestrixParamWriteResult> out;
    const auto it = _writes.find(Key{from.key(), std::string(mav::text_view(value.param_id))});
    if (it == _writes.end() || it->second.target.component != from.component) {
        return out;
    }
    Write& write = it->second;
    if (!holdsWritten(write.message, write.value, value, decoded)) {
        write.heard = decoded;
        if (write.attempt < _settings.attempts) {
            // Streamed before our write arrived, or refused: ask once more.
            ++write.attempt;
            write.deadline = now + _settings.retryTimeout;
            send(write);
            return out;
        }
    }
    out.push_back(result(write, KESTRIX_OK, decoded));
    _writes.erase(it);
    return out;
}

std::vector<KestrixParamWriteResult> ParamWrites::poll(TimePoint now) {
    std::vector<KestrixParamWriteResult> out;
    for (auto it = _writes.begin(); it != _writes.end();) {
        Write& write = it->second;
        if (now < write.deadline) {
            ++it;
        } else if (write.attempt >= _settings.attempts) {
            if (write.heard) {
                out.push_back(result(write, KESTRIX_OK, *write.heard));  // kept at another value
            } else {
                // Not confirmed: the value the vehicle holds is unknown.
                out.push_back(result(write, KESTRIX_ERR_TIMEOUT, std::numeric_limits<double>::quiet_NaN()));
            }
            it = _writes.erase(it);
        } else {
            ++write.attempt;
            write.deadline = now + _settings.retryTimeout;
            send(write);
            ++it;
        }
    }
    return out;
}

std::vector<KestrixParamWriteResult> ParamWrites::endVehicle(VehicleKey vehicle, std::int32_t status) {
    std::vector<KestrixParamWriteResult> out;
    for (auto it = _writes.begin(); it != _writes.end();) {
        if (it->first.first == vehicle) {
            out.push_back(result(it->second, status, std::numeric_limits<double>::quiet_NaN()));
            it = _writes.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

std::vector<KestrixParamWriteResult> ParamWrites::endAll(std::int32_t status) {
    std::vector<KestrixParamWriteResult> out;
    for (const auto& [key, write] : _writes) {
        out.push_back(result(write, status, std::numeric_limits<double>::quiet_NaN()));
    }
    _writes.clear();
    return out;
}

}  // namespace vantrel
