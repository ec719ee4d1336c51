/*
 * Reads a string in two calls, size first, and cuts it at the first zero byte; a size of 1 has
 * room for the terminator alone and gives an empty string.
 */
#include "native/buffer_query.h"

namespace kestrix {

QString BufferQuery::readString(const StringQuery& query) {
    std::uint32_t length = 0;
    if (query(nullptr, 0, &length) != 0 || length <= 1) {
        return {};
    }
    std::vector<char> buffer(length);
    std::uint32_t written = 0;
    if (query(buffer.data(), length, &written) != 0) {
        return {};
    }
    std::size_t end = 0;
    while (end < buffer.size() && buffer[end] != '\0') {
        ++end;
    }
    return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(end));
}

}  // namespace kestrix
