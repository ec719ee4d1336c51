#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <stdexcept>

// The file side of the plan exchange. Besides the errors below, file-system errors reach the
// caller unchanged as std::filesystem::filesystem_error; nothing here shows anything.

namespace kestrix {

// Plan files above 10 MiB are refused unread.
inline constexpr std::uintmax_t kQgcPlanMaxFileBytes = 10u * 1024u * 1024u;

class QgcPlanFileTooLarge : public std::runtime_error {
public:
    QgcPlanFileTooLarge() : std::runtime_error("plan file is larger than 10 MiB") {}
};

// The platform offers no save dialog. Qt always has one, so only callers that reach the
// choice some other way see it.
class QgcPlanExportUnsupported : public std::runtime_error {
public:
    QgcPlanExportUnsupported() : std::runtime_error("plan export is not supported on this platform") {}
};

// The chosen name lacked ".plan" and the name with it added is taken: never replace a file
// the operator did not name.
class QgcPlanFileExists : public std::runtime_error {
public:
    QgcPlanFileExists() : std::runtime_error("a plan file of that name already exists") {}
};

// The file is not UTF-8 text.
class QgcPlanFileNotText : public std::runtime_error {
public:
    QgcPlanFileNotText() : std::runtime_error("plan file is not UTF-8 text") {}
};

// The path a plan is written to: unchanged when it ends in ".plan" in any letter case, else
// with ".plan" appended.
QString qgcPlanSavePath(const QString& path);

// The whole file decoded as UTF-8. Blocking.
QString readQgcPlanText(const QString& path);

// Writes the text to qgcPlanSavePath(chosenPath) through a temporary file next to it, flushed
// to the disk and then renamed over the target, so a failure leaves the former file (or none)
// and no temporary file. `now` names the temporary file. Blocking.
void writeQgcPlanAtomically(const QString& chosenPath, const QString& text,
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace kestrix
