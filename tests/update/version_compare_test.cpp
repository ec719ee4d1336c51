/*
 * Pins down how version strings are ordered and which ones are accepted. compareVersions gives -1,
 * 0 or 1 and throws UpdateFormatError for text that is no version, while isValidVersion answers
 * with a bool.
 */
#include <gtest/gtest.h>

#include "update/update_format_error.h"
#include "update/version_compare.h"

namespace kestrix {
namespace {

TEST(VersionCompare, TheSemVerChainOrdersUpwards) {
    const QStringList chain{"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                            "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        EXPECT_EQ(compareVersions(chain[i], chain[i + 1]), -1) << chain[i].toStdString();
        EXPECT_EQ(compareVersions(chain[i + 1], chain[i]), 1) << chain[i].toStdString();
    }
}

TEST(VersionCompare, PrecedenceCases) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Build metadata after + does not count, and numbers compare as numbers, so 1.10.0 beats
    // 1.9.0. Letters compare by character code, which puts RC below alpha. Both numbers of the
    // last pair exceed 64 bits; compared as text, the one starting with 9 would wrongly win.
    for (const Case& c : {Case{"1.0.0+5", "1.0.0+7", 0}, Case{"1.0.0-beta.7+7", "1.0.0-beta.7", 0},
                          Case{"2.0.0", "1.99.99", 1}, Case{"1.10.0", "1.9.0", 1}, Case{"1.0.0-01", "1.0.0-1", 0},
                          Case{"1.0.0-RC.1", "1.0.0-alpha", -1}, Case{" 1.2.3 ", "1.2.3", 0},
                          Case{"1.0.0-99999999999999999999999", "1.0.0-100000000000000000000000", -1}}) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(VersionCompare, ValidityAndFailures) {
    for (const char* bad : {"1.2", "01.2.3", "v1.2.3", "1.2.3-", "1.2.3-a..b", "", "dev",
                            // Beyond 64 bits: refused rather than misordered.
                            "99999999999999999999.0.0"}) {
        EXPECT_FALSE(isValidVersion(bad)) << bad;
    }
    EXPECT_TRUE(isValidVersion(" 1.2.3 "));
    // The largest signed 64-bit value is still accepted.
    EXPECT_TRUE(isValidVersion("9223372036854775807.0.0"));
    EXPECT_EQ(parseVersion(" 1.2.3-a.b+x ").prerelease, (QStringList{"a", "b"}));
    EXPECT_TRUE(isPrereleaseVersion("0.1.0-beta.7"));
    EXPECT_FALSE(isPrereleaseVersion("1.0.0+3"));
    try {
        compareVersions("1.0.0", "1.0");
        FAIL();
    } catch (const UpdateFormatError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Not a SemVer version"));
        // The error names the operand that failed, here the second, not the valid 1.0.0.
        EXPECT_EQ(error.source(), QStringLiteral("1.0"));
    }
}

}  // namespace
}  // namespace kestrix
