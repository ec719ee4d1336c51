/*
 * Writes one prefixed line per call to stderr, under a mutex shared by errors and warnings so that
 * threads do not mix their lines.
 */
#include "log.h"

#include <cstdio>
#include <mutex>

namespace vantrel {

namespace {
void write(const char* kind, std::string_view text) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The precision bounds the read, as a string_view need not end in a zero byte.
    std::fprintf(stderr, "vantrel: %s%.*s\n", kind, static_cast<int>(text.size()), text.data());
}
}  // namespace

void logError(std::string_view text) { write("", text); }

void logWarning(std::string_view text) { write("warning: ", text); }

}  // namespace vantrel
