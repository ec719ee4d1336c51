/*
 * Lets gtest show QString, Failure and ParameterSet values as readable text when an expectation
 * fails.
 */
#pragma once

#include <ostream>

#include <QString>

#include "core/failure.h"
#include "parameters/parameter_set.h"

// gtest finds printers through argument-dependent lookup, so QString's lives beside it.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kestrix {

inline void PrintTo(const Failure& failure, std::ostream* os) {
    *os << failureKindName(failure.kind) << "(\"" << failure.message.toStdString() << "\")";
}

// Prints the counts and the status number but not the values, so two sets that differ only in a
// value look the same.
inline void PrintTo(const ParameterSet& set, std::ostream* os) {
    *os << "ParameterSet(" << set.values().size() << " values, received " << set.received() << ", total "
        << set.total() << ", status " << static_cast<int>(set.status()) << ")";
}

}  // namespace kestrix
