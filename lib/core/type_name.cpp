/*
 * Demangles a type's name through the C++ ABI and falls back to the raw name when that fails.
 */
#include "core/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace kestrix {

QString typeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

}  // namespace kestrix
