/*
 * Turns a saved connection into a JSON object and back. Reading goes through small helpers that
 * look up one key, check its JSON type and throw on the first mismatch, so a caller gets a
 * complete profile or an exception, never a half-filled one. Only types and integer width are
 * checked here: an empty name or a port of 70000 is still read.
 */
#include "core/connection_profile_model.h"

#include <limits>
#include <string>

namespace kestrix {

namespace {

using Json = nlohmann::ordered_json;

// A wrong type or a number out of range ends here too, not just an absent key. [[noreturn]] is
// what lets intField() finish without a return value.
[[noreturn]] void missing(const char* key) {
    throw ConnectionProfileFormatError(std::string("Connection profile field \"") + key + "\" is missing");
}

// The returned reference points into `object` and is valid only while that object lives unchanged.
const Json& field(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        missing(key);
    }
    return *it;
}

QString stringField(const Json& object, const char* key) {
    const Json& value = field(object, key);
    if (!value.is_string()) {
        missing(key);
    }
    return QString::fromStdString(value.get_ref<const std::string&>());
}

bool boolField(const Json& object, const char* key) {
    const Json& value = field(object, key);
    if (!value.is_boolean()) {
        missing(key);
    }
    return value.get<bool>();
}

// An integer number that fits the profile's field; a fraction, a numeric string or a number
// too large for the field does not count.
int intField(const Json& object, const char* key) {
    const Json& value = field(object, key);
    // The unsigned test has to come first because is_number_integer() is also true for unsigned
    // values. Read as signed, 18446744073709551615 would turn into -1 and pass the range check
    // below.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            missing(key);
        }
        return static_cast<int>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            missing(key);
        }
        return static_cast<int>(number);
    }
    missing(key);
}

}  // namespace

nlohmann::ordered_json ConnectionProfileModel::toJson() const {
    Json object = Json::object();
    object["id"] = profile.id.toStdString();
    object["name"] = profile.name.toStdString();
    object["kind"] = linkKindName(profile.kind).toStdString();
    object["enabled"] = profile.enabled;
    object["address"] = profile.address.toStdString();
    object["port"] = profile.port;
    object["baudRate"] = profile.baudRate;
    return object;
}

ConnectionProfileModel ConnectionProfileModel::fromJson(const nlohmann::ordered_json& object) {
    if (!object.is_object()) {
        throw ConnectionProfileFormatError("Connection profile is not an object");
    }
    // The kind is read before the other keys, so a record of an unknown kind is reported as such
    // even when more of its fields are unusable.
    const QString kindName = stringField(object, "kind");
    const auto kind = linkKindFromName(kindName);
    if (!kind) {
        throw ConnectionProfileFormatError("Unknown link kind \"" + kindName.toStdString() + "\"");
    }
    ConnectionProfile profile;
    profile.kind = *kind;
    profile.id = stringField(object, "id");
    profile.name = stringField(object, "name");
    profile.enabled = boolField(object, "enabled");
    profile.address = stringField(object, "address");
    profile.port = intField(object, "port");
    profile.baudRate = intField(object, "baudRate");
    return {profile};
}

}  // namespace kestrix
