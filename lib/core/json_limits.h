#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrix {

// The deepest nesting of arrays and objects any JSON we read from outside may have. The JSON
// library builds, copies, prints and frees its trees recursively, so a deep document from a
// hostile server or file would overflow the stack.
inline constexpr int kMaxJsonNesting = 64;

// The text of a JSON document nested deeper than the bound.
class JsonTooDeepError : public std::runtime_error {
  public:
    explicit JsonTooDeepError(int maxDepth = kMaxJsonNesting);
};

// True when no array or object of the text nests deeper than maxDepth. Brackets inside strings
// do not count; the text is not otherwise checked (the parser does that afterwards).
bool jsonNestingWithin(std::string_view text, int maxDepth = kMaxJsonNesting);

// Throws JsonTooDeepError when the text nests deeper than the bound; call before parsing.
void requireJsonNestingWithin(std::string_view text, int maxDepth = kMaxJsonNesting);

// A value's printed form cut to at most maxChars characters, for error texts: a value read from
// outside may be megabytes long.
inline constexpr std::size_t kJsonExcerptChars = 80;
// The longest parser or reader error text passed on: the parser's own text quotes the token it
// stopped at, which may be a whole long string.
inline constexpr std::size_t kErrorTextChars = 200;
std::string jsonExcerpt(std::string printed, std::size_t maxChars = kJsonExcerptChars);

// The printed form of a parsed value, cut as above.
template <typename Json>
std::string jsonExcerptOf(const Json& value, std::size_t maxChars = kJsonExcerptChars) {
    // Strings are cut before printing; containers are small enough after the nesting bound.
    if (value.is_string()) {
        const auto& text = value.template get_ref<const typename Json::string_t&>();
        if (text.size() > maxChars) return jsonExcerpt(Json(text.substr(0, maxChars)).dump(), maxChars);
    }
    return jsonExcerpt(value.dump(-1, ' ', false, Json::error_handler_t::replace), maxChars);
}

}  // namespace kestrix
