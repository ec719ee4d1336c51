#include "log.h"

#include <cstdio>
#include <mutex>

namespace vantrel {

void logError(std::string_view text) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "vantrel: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace vantrel
