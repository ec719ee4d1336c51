/*
 * Gives GoogleTest readable text for the link value types when an expectation fails. It finds a
 * PrintTo by argument-dependent lookup, so each overload has to stay in the namespace of its type:
 * global for QString, kestrix for the rest.
 */
#pragma once

#include <ostream>

#include "link/link_state.h"
#include "link/profile_editor_bloc.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kestrix {

inline void PrintTo(const Failure& failure, std::ostream* os) {
    *os << failureKindName(failure.kind) << "(" << failure.message.toStdString() << ")";
}

inline void PrintTo(const LinkConnection& c, std::ostream* os) {
    *os << static_cast<int>(c.kind) << ":" << c.address.toStdString() << ":" << c.port << "@" << c.baudRate;
}

// Links appear only as a count, so two states that differ just inside a link print the same text.
inline void PrintTo(const LinkState& s, std::ostream* os) {
    *os << "LinkState{phase " << static_cast<int>(s.phase) << ", links " << s.links.size() << ", open "
        << s.openCount << ", connected " << s.connectedCount << ", disconnected " << s.disconnectedCount
        << ", enabled " << s.enabledCount << ", scanning " << s.serialScanning;
    // Without a failure the text ends after the scanning flag.
    if (s.failure) *os << ", failure " << s.failure->message.toStdString();
    *os << "}";
}

inline void PrintTo(const ConnectionProfile& p, std::ostream* os) {
    *os << "Profile{" << p.id.toStdString() << ", " << p.name.toStdString() << ", kind "
        << static_cast<int>(p.kind) << ", " << p.address.toStdString() << ":" << p.port << ", baud "
        << p.baudRate << "}";
}

}  // namespace kestrix
