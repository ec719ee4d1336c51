#pragma once

#include <QString>
#include <functional>

namespace kestrix {

// An error the program survives but that should not pass unseen: what was thrown, the part of
// the program that caught it, and what it was doing ("while loading …").
struct ErrorReport {
    QString exception;
    QString library;
    QString context;

    bool operator==(const ErrorReport&) const = default;
};

using ErrorReporter = std::function<void(const ErrorReport&)>;

// Hands the report to the reporter; the default one writes it to the critical log.
void reportError(const ErrorReport& report);

// Replaces the reporter and returns the one before; an empty reporter restores the default.
ErrorReporter setErrorReporter(ErrorReporter reporter);

}  // namespace kestrix
