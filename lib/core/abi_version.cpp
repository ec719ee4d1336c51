/*
 * Rejects a native core of another major version: 1.19 throws, 0.5 passes.
 */
#include "core/abi_version.h"

#include "core/kestrix_exception.h"

namespace kestrix {

void AbiVersion::ensureCompatible() const {
    if (major != required().major) {
        throw KestrixAbiMismatchException(major, minor, required().major, required().minor);
    }
}

}  // namespace kestrix
