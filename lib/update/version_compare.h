#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kestrix {

// The parts of a Semantic Versioning 2.0 text that decide its order; build metadata is dropped.
struct ParsedVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;
    QStringList prerelease;

    bool isPrerelease() const { return !prerelease.isEmpty(); }
    bool operator==(const ParsedVersion&) const = default;
};

// True when the trimmed text is a SemVer version whose numbers fit in 64 bits. Never throws.
bool isValidVersion(const QString& text);
// Throws UpdateFormatError "Not a SemVer version" for anything isValidVersion refuses.
ParsedVersion parseVersion(const QString& text);
bool isPrereleaseVersion(const QString& text);
// -1, 0 or 1 by SemVer precedence; throws as parseVersion.
int compareVersions(const QString& a, const QString& b);

}  // namespace kestrix
