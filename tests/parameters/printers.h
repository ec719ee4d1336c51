#pragma once

#include <ostream>

#include "core/failure.h"
#include "parameters/parameter_set.h"

namespace kestrix {

inline void PrintTo(const Failure& failure, std::ostream* os) {
    *os << failureKindName(failure.kind) << "(\"" << failure.message.toStdString() << "\")";
}

inline void PrintTo(const ParameterSet& set, std::ostream* os) {
    *os << "ParameterSet(" << set.values().size() << " values, received " << set.received() << ", total "
        << set.total() << ", status " << static_cast<int>(set.status()) << ")";
}

}  // namespace kestrix
