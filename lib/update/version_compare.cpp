/*
 * Parses and orders Semantic Versioning texts. One pattern decides what counts as a version, and
 * tryParse is the single way in: isValidVersion reports its result, while parseVersion turns a
 * refusal into an exception. Comparison therefore throws on invalid text, and callers with
 * unchecked input ask isValidVersion first.
 */
#include "update/version_compare.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "update/update_format_error.h"

namespace kestrix {

namespace {

// Groups 1 to 3 are the numbers, without leading zeros, so "01.2.3" is refused. Group 4 is the
// pre-release part; build metadata is matched but not captured, which drops it from the order.
const QRegularExpression& versionPattern() {
    static const QRegularExpression pattern(QStringLiteral(
        "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)(?:-([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?"
        "(?:\\+[0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*)?$"));
    return pattern;
}

std::optional<ParsedVersion> tryParse(const QString& text) {
    const QRegularExpressionMatch match = versionPattern().match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    ParsedVersion version;
    bool ok[3] = {};
    version.major = match.captured(1).toLongLong(&ok[0]);
    version.minor = match.captured(2).toLongLong(&ok[1]);
    version.patch = match.captured(3).toLongLong(&ok[2]);
    // A number beyond 64 bits cannot be ordered: the version is refused.
    if (!ok[0] || !ok[1] || !ok[2]) return std::nullopt;
    // "1.2.0-beta.2" gives the identifiers "beta" and "2". An empty list marks a release.
    if (match.hasCaptured(4) && !match.captured(4).isEmpty()) version.prerelease = match.captured(4).split(u'.');
    return version;
}

// An empty text would pass too, but the pattern admits no empty identifier.
bool isNumeric(const QString& identifier) {
    return std::all_of(identifier.begin(), identifier.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int compareIdentifier(const QString& x, const QString& y) {
    const bool xNumeric = isNumeric(x);
    const bool yNumeric = isNumeric(y);
    if (xNumeric && yNumeric) {
        // By value without leading zeros, so any length compares correctly.
        auto strip = [](const QString& s) {
            // The last digit is kept, so "000" becomes "0" and not an empty text.
            qsizetype i = 0;
            while (i + 1 < s.size() && s[i] == u'0') ++i;
            return s.mid(i);
        };
        const QString a = strip(x);
        const QString b = strip(y);
        // Without leading zeros the longer number is the larger: "10" beats "9". At equal length,
        // text order is number order.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return sign(QString::compare(a, b, Qt::CaseSensitive));
    }
    // A numeric identifier sorts below one with letters: 1.0.0-1 comes before 1.0.0-alpha.
    if (xNumeric) return -1;
    if (yNumeric) return 1;
    return sign(QString::compare(x, y, Qt::CaseSensitive));
}

}  // namespace

bool isValidVersion(const QString& text) { return tryParse(text).has_value(); }

ParsedVersion parseVersion(const QString& text) {
    std::optional<ParsedVersion> version = tryParse(text);
    if (!version) throw UpdateFormatError(QStringLiteral("Not a SemVer version"), text);
    return *version;
}

bool isPrereleaseVersion(const QString& text) { return parseVersion(text).isPrerelease(); }

int compareVersions(const QString& a, const QString& b) {
    const ParsedVersion x = parseVersion(a);
    const ParsedVersion y = parseVersion(b);
    // The first differing number decides, by value: 1.10.0 is above 1.9.5.
    for (auto [p, q] : {std::pair{x.major, y.major}, std::pair{x.minor, y.minor}, std::pair{x.patch, y.patch}}) {
        if (p != q) return p < q ? -1 : 1;
    }
    if (x.isPrerelease() && y.isPrerelease()) {
        const qsizetype n = std::min(x.prerelease.size(), y.prerelease.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (const int c = compareIdentifier(x.prerelease[i], y.prerelease[i])) return c;
        }
        // All shared identifiers are equal, so the longer list wins: 1.0.0-alpha.1 is above
        // 1.0.0-alpha.
        if (x.prerelease.size() == y.prerelease.size()) return 0;
        return x.prerelease.size() < y.prerelease.size() ? -1 : 1;
    }
    if (!x.isPrerelease() && !y.isPrerelease()) return 0;
    // Exactly one side is a pre-release, and it sorts lower: 1.0.0-rc.1 comes before 1.0.0.
    return x.isPrerelease() ? -1 : 1;
}

}  // namespace kestrix
