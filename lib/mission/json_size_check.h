#pragma once

#include <cstddef>
#include <string>

namespace kestrix {

// Whether a JSON text may be parsed into a document: one streaming pass that builds nothing,
// so that outside text can neither nest deep enough nor hold enough values to take the
// program's memory (a document costs many times its text).
enum class JsonSizeCheck {
    ok,
    notJson,    // a syntax error
    tooDeep,    // more arrays and objects inside each other than `maxDepth`
    tooLarge,   // the document would take more than `maxDocumentBytes`
};

struct JsonSizeLimits {
    std::size_t maxDepth = 32;
    std::size_t maxDocumentBytes = 64u * 1024u * 1024u;
};

JsonSizeCheck checkJsonSize(const std::string& text, const JsonSizeLimits& limits = {});

}  // namespace kestrix
