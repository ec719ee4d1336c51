#pragma once

#include <QString>
#include <ostream>

#include "core/failure.h"

// Readable failure output for the values these tests compare.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kestrix {

inline void PrintTo(const Failure& f, std::ostream* os) {
    *os << failureKindName(f.kind) << "(\"" << f.message.toStdString() << "\", reason \""
        << f.reason.toStdString() << "\", system " << f.systemId << ", serial " << f.serial << ')';
}

}  // namespace kestrix
