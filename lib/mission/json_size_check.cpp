#include "mission/json_size_check.h"

#include <nlohmann/json.hpp>

namespace kestrix {

namespace {

using json = nlohmann::json;

// Rough bytes of one node of nlohmann::json on a 64-bit system, allocator overhead included:
// the value itself and its share of a growing array, plus what a container or a string
// allocates, plus a map node per object member.
constexpr std::size_t kValueBytes = 32;
constexpr std::size_t kContainerBytes = 64;
constexpr std::size_t kStringBytes = 48;
constexpr std::size_t kMemberBytes = 96;
constexpr std::size_t kShortString = 15;  // held inside std::string without an allocation
constexpr int kNumberOverflow = 406;      // nlohmann's out_of_range id for a number too large

class SizeCounter : public nlohmann::json_sax<json> {
public:
    explicit SizeCounter(const JsonSizeLimits& limits) : _limits(limits) {}

    JsonSizeCheck result = JsonSizeCheck::ok;

    bool null() override { return add(kValueBytes); }
    bool boolean(bool) override { return add(kValueBytes); }
    bool number_integer(number_integer_t) override { return add(kValueBytes); }
    bool number_unsigned(number_unsigned_t) override { return add(kValueBytes); }
    bool number_float(number_float_t, const string_t&) override { return add(kValueBytes); }
    bool string(string_t& value) override { return add(kValueBytes + kStringBytes + longPart(value)); }
    bool binary(binary_t& value) override { return add(kValueBytes + kStringBytes + value.size()); }
    bool key(string_t& value) override { return add(kMemberBytes + longPart(value)); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        // A number beyond a double stops the document parser at the same place, before it has
        // built more than was counted here; it tells that case apart itself.
        result = error.id == kNumberOverflow ? JsonSizeCheck::ok : JsonSizeCheck::notJson;
        return false;
    }

private:
    static std::size_t longPart(const string_t& value) { return value.size() > kShortString ? value.size() : 0; }

    bool add(std::size_t bytes) {
        _bytes += bytes;
        if (_bytes > _limits.maxDocumentBytes) {
            result = JsonSizeCheck::tooLarge;
            return false;
        }
        return true;
    }
    bool open() {
        if (++_depth > _limits.maxDepth) {
            result = JsonSizeCheck::tooDeep;
            return false;
        }
        return add(kValueBytes + kContainerBytes);
    }
    bool close() {
        --_depth;
        return true;
    }

    const JsonSizeLimits& _limits;
    std::size_t _depth = 0;
    std::size_t _bytes = 0;
};

}  // namespace

JsonSizeCheck checkJsonSize(const std::string& text, const JsonSizeLimits& limits) {
    SizeCounter counter(limits);
    json::sax_parse(text, &counter, json::input_format_t::json, true);
    return counter.result;
}

}  // namespace kestrix
