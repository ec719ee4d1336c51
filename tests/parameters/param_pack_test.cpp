// The vehicle's packed parameter file with defaults.
#include <gtest/gtest.h>

#include "printers.h"

#include "parameters/param_pack.h"

namespace kestrix {
namespace {

// Takes int because a value such as 0xff in braces would be a narrowing error for a signed char.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(static_cast<char>(v));
    return out;
}

// Numbers are little endian. The header holds the magic 0x671c and a count of 2. In 0x13 the low
// half is the type, an int32, and the high half marks a default; in 0x30 the high half is the name
// length less one, giving "ABCD", then value 10 and default 5. The second entry starts at offset
// 20: an int8 without a default, 0x02 takes over "AB" and adds "X", and the value 0xff is -1.
const QByteArray kExample = bytes({0x1c, 0x67, 0x02, 0x00, 0x02, 0x00, 0x13, 0x30, 0x41, 0x42, 0x43, 0x44,
                                   0x0a, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x02, 0x58, 0xff});

// Only the format error is turned into text. Another exception type escapes and fails the test.
std::string failureOf(const QByteArray& file) {
    try {
        decodeParamPack(file);
    } catch (const ParamPackFormatError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(ParamPack, TheExampleDecodesWithItsDefaults) {
    const ParamPack pack = decodeParamPack(kExample);
    EXPECT_TRUE(pack.hasDefaults);
    // ABX has no default of its own, so its value -1 is also its default.
    EXPECT_EQ(pack.entries, (std::vector<ParamPackEntry>{{QStringLiteral("ABCD"), 5.0}, {QStringLiteral("ABX"), -1.0}}));
    EXPECT_EQ(pack.defaults(),
              (std::vector<std::pair<QString, double>>{{QStringLiteral("ABCD"), 5.0}, {QStringLiteral("ABX"), -1.0}}));
}

TEST(ParamPack, WithoutTheDefaultsMagicTheNamesComeWithoutDefaults) {
    QByteArray file = kExample;
    // This changes the magic to 0x671b and leaves the rest alone. The entries decode as before,
    // but their values may no longer be taken as defaults.
    file[0] = 0x1b;
    const ParamPack pack = decodeParamPack(file);
    EXPECT_FALSE(pack.hasDefaults);
    EXPECT_EQ(pack.entries, (std::vector<ParamPackEntry>{{QStringLiteral("ABCD"), {}}, {QStringLiteral("ABX"), {}}}));
    EXPECT_FALSE(pack.defaults());
    // With the defaults magic and no entries the result is an empty list, which is different from
    // having no defaults at all.
    EXPECT_EQ(decodeParamPack(bytes({0x1c, 0x67, 0, 0, 0, 0})).defaults(),
              (std::vector<std::pair<QString, double>>{}));
}

TEST(ParamPack, ZeroPaddingIsSkippedAndExtraEntriesIgnored) {
    // Offset 20 is the boundary between the two entries, so the zeros fall between entries and
    // after the last one.
    QByteArray padded = kExample.left(20) + bytes({0, 0, 0}) + kExample.mid(20) + bytes({0, 0});
    EXPECT_EQ(decodeParamPack(padded).entries.size(), 2u);
    QByteArray fewer = kExample;
    fewer[2] = 1;
    EXPECT_EQ(decodeParamPack(fewer).entries.size(), 1u);
    QByteArray more = kExample + bytes({0, 0});
    // The two zeros at the end are padding and must not pass for the third entry the header
    // promises.
    more[2] = 3;
    EXPECT_EQ(failureOf(more), "param.pck: header says 3 parameters, found 2");
}

TEST(ParamPack, ValuesOfEveryWidthWidenExactly) {
    // int16 -1 with default 300, then a float32 0.1 with its default the value itself.
    const QByteArray file = bytes({0x1c, 0x67, 0x02, 0x00, 0x00, 0x00, 0x12, 0x00, 0x41, 0xff, 0xff, 0x2c, 0x01,
                                   0x04, 0x01, 0x42, 0xcd, 0xcc, 0xcc, 0x3d});
    const ParamPack pack = decodeParamPack(file);
    ASSERT_EQ(pack.entries.size(), 2u);
    EXPECT_EQ(pack.entries[0], (ParamPackEntry{QStringLiteral("A"), 300.0}));
    EXPECT_EQ(pack.entries[1].name, QStringLiteral("AB"));
    EXPECT_EQ(pack.entries[1].defaultValue, static_cast<double>(0.1F));
}

TEST(ParamPack, FaultsAreNamed) {
    EXPECT_EQ(failureOf(bytes({0x1c, 0x67, 0})), "param.pck: shorter than its header");
    EXPECT_EQ(failureOf(bytes({0x34, 0x12, 0, 0, 0, 0})), "param.pck: magic 0x1234 is not 0x671b/0x671c");
    EXPECT_EQ(failureOf(bytes({0x05, 0x00, 0, 0, 0, 0})), "param.pck: magic 0x5 is not 0x671b/0x671c");
    EXPECT_EQ(failureOf(bytes({0x1c, 0x67, 1, 0, 0, 0, 0x13})), "param.pck: truncated entry header");
    // In 0x10 the default mark is set, but the type is read from the low half alone and is 0.
    EXPECT_EQ(failureOf(bytes({0x1c, 0x67, 1, 0, 0, 0, 0x10, 0x00, 0x41, 1})), "param.pck: unknown type 0");
    EXPECT_EQ(failureOf(bytes({0x1c, 0x67, 1, 0, 0, 0, 0x05, 0x00, 0x41, 1})), "param.pck: unknown type 5");
    // Takes over five characters after a four-character name.
    QByteArray takeover = kExample;
    // Offset 21 is the second byte of the second entry, whose low half says how many characters to
    // take over.
    takeover[21] = 0x05;
    EXPECT_EQ(failureOf(takeover), "param.pck: truncated entry");
    // The default would end past the end of the file.
    EXPECT_EQ(failureOf(kExample.left(18)), "param.pck: truncated entry");
    // The cut falls exactly after the first entry, so nothing is truncated and the count is what
    // fails.
    EXPECT_EQ(failureOf(kExample.left(20)), "param.pck: header says 2 parameters, found 1");
    QByteArray high = kExample;
    // Offset 8 is the first character of the name. Only the fact of a format error is checked, not
    // its wording.
    high[8] = static_cast<char>(0xc3);
    EXPECT_NE(failureOf(high), "no failure");
}

}  // namespace
}  // namespace kestrix
