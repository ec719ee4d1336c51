#pragma once

#include <optional>
#include <type_traits>

#include "core/stream.h"

namespace kestrix {

// `stream` read by `read`, which gives an optional: the values it gives, without those it
// gives none for.
template <typename T, typename F>
auto mapPresent(const Stream<T>& stream, F read) {
    using Read = std::decay_t<std::invoke_result_t<F&, const T&>>;
    return stream.map(std::move(read))
        .where([](const Read& value) { return value.has_value(); })
        .map([](const Read& value) { return *value; });
}

}  // namespace kestrix
