/*
 * Turns non-zero core statuses into exceptions that carry the core's own error text.
 */
#include "native/core_context.h"

#include "core/kestrix_exception.h"
#include "native/buffer_query.h"

namespace kestrix {

void CoreContext::check(std::int32_t status) const {
    if (status != 0) {
        // The text belongs to the handle's last error, so it is fetched before anything else.
        throwForStatus(status, lastErrorMessage());
    }
}

QString CoreContext::lastErrorMessage() const {
    return BufferQuery::readString([this](char* buffer, std::uint32_t capacity, std::uint32_t* length) {
        return _bindings->kestrixLastErrorMessage(_handle, buffer, capacity, length);
    });
}

}  // namespace kestrix
