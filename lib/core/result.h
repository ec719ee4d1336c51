#pragma once

#include <expected>

#include "core/failure.h"

namespace kestrix {

// Either a Failure or a value: what every repository and use case returns.
template <typename T>
using Result = std::expected<T, Failure>;

inline std::unexpected<Failure> fail(Failure failure) { return std::unexpected<Failure>(std::move(failure)); }

}  // namespace kestrix
