#pragma once

#include <string_view>

namespace vantrel {

// Diagnostic lines of the core, on stderr. The core has no other place to report what goes
// wrong on its own threads.
void logError(std::string_view text);
void logWarning(std::string_view text);

}  // namespace vantrel
