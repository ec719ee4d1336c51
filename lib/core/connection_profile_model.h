#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/connection_profile.h"

namespace kestrix {

// A stored profile record that cannot be read.
class ConnectionProfileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The storage form of a profile: one JSON object with the keys id, name, kind, enabled,
// address, port and baudRate, written in that order.
struct ConnectionProfileModel {
    ConnectionProfile profile;

    static ConnectionProfileModel fromEntity(const ConnectionProfile& profile) { return {profile}; }
    ConnectionProfile toEntity() const { return profile; }

    nlohmann::ordered_json toJson() const;
    // Every key is required with its JSON type (integers for port and baudRate); further keys
    // are ignored. Throws ConnectionProfileFormatError at the first key that fails.
    static ConnectionProfileModel fromJson(const nlohmann::ordered_json& object);
};

}  // namespace kestrix
