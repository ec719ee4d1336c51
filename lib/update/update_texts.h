#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/failure.h"

namespace kestrix {

// The operator text of an update failure.
QString updateFailureText(const std::optional<Failure>& failure);
// Bytes in MB with one decimal.
QString megabytes(qint64 bytes);

// One line of release notes as shown.
struct ReleaseNoteLine {
    enum class Kind { heading, warning, item, plain } kind = Kind::plain;
    QString text;
    bool operator==(const ReleaseNoteLine&) const = default;
};
std::vector<ReleaseNoteLine> releaseNoteLines(const QString& notes);

}  // namespace kestrix
