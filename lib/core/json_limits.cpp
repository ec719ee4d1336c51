/*
 * Checks nesting with a loop and a counter instead of recursion, so the check needs no more stack
 * for deep text than for flat text.
 */
#include "core/json_limits.h"

namespace kestrix {

JsonTooDeepError::JsonTooDeepError(int maxDepth)
    : std::runtime_error("JSON nested deeper than " + std::to_string(maxDepth) + " levels") {}

bool jsonNestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped unread, so an escaped quote does not end
            // the string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                // With a limit of 2, [[1]] passes, while [[[ fails at its third bracket without
                // reading on.
                if (++depth > maxDepth) return false;
                break;
            case ']':
            case '}':
                // Stray closing brackets must not earn credit for later opening ones.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

void requireJsonNestingWithin(std::string_view text, int maxDepth) {
    if (!jsonNestingWithin(text, maxDepth)) throw JsonTooDeepError(maxDepth);
}

std::string jsonExcerpt(std::string printed, std::size_t maxChars) {
    if (printed.size() <= maxChars) return printed;
    // Cut on a UTF-8 character boundary.
    std::size_t end = maxChars;
    while (end > 0 && (static_cast<unsigned char>(printed[end]) & 0xC0) == 0x80) --end;
    // The limit counts bytes, and the ellipsis comes on top.
    printed.resize(end);
    return printed + "…";
}

}  // namespace kestrix
