/*
 * Passes error reports to one replaceable, process-wide reporter, which logs them until another is
 * set.
 */
#include "core/error_report.h"

#include <QLoggingCategory>
#include <utility>

namespace kestrix {

namespace {

Q_LOGGING_CATEGORY(lcErrors, "core.errors")

void logReport(const ErrorReport& report) {
    qCCritical(lcErrors).noquote() << QStringLiteral("Error caught by %1, thrown %2:\n%3")
                                          .arg(report.library, report.context, report.exception);
}

ErrorReporter& currentReporter() {
    // Built on first use, so a report made during static initialisation already finds a reporter.
    static ErrorReporter reporter = logReport;
    return reporter;
}

}  // namespace

void reportError(const ErrorReport& report) {
    // A copy: the reporter may replace itself while it runs.
    const ErrorReporter reporter = currentReporter();
    reporter(report);
}

ErrorReporter setErrorReporter(ErrorReporter reporter) {
    // An empty std::function would throw when called, so the logger takes its place.
    return std::exchange(currentReporter(), reporter ? std::move(reporter) : ErrorReporter(logReport));
}

}  // namespace kestrix
