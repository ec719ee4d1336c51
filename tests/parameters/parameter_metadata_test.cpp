// The description format, translation, merged defaults, groups from names and the value check.
#include <gtest/gtest.h>

#include "printers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "core/decompression.h"
#include "parameters/parameter_metadata.h"
#include "parameters/parameter_metadata_decoding.h"

namespace kestrix {
namespace {

using nlohmann::json;

// Text that is not JSON throws in json::parse before the conversion starts, so the cases using
// this helper cover well-formed JSON of an unexpected shape. The source is fixed to vehicle, which
// later checks rely on.
ParameterMetadata read(const char* text) {
    return parameterMetadataFromJson(json::parse(text), ParameterMetadataSource::vehicle);
}

// Wraps a single entry in a parameters array and returns its description by value, because the
// metadata it was read into dies with the call. The size check doesn't stop the test, so the empty
// case returns a default description instead of calling front() on no entries.
ParameterMeta only(const char* entry) {
    const ParameterMetadata metadata = read((std::string(R"({"parameters":[)") + entry + "]}").c_str());
    EXPECT_EQ(metadata.size(), 1);
    return metadata.isEmpty() ? ParameterMeta{} : metadata.entries().front();
}

// A root that is an array, or parameters given as an object or a string, yields an empty result
// instead of an exception. An empty firmware text counts as absent, and the source is still
// recorded.
TEST(ParameterMetadataJson, FilesWithoutUsableParametersGiveNoEntries) {
    for (const char* text : {"{}", R"({"parameters":{}})", R"({"parameters":"x"})", "[]", R"({"firmware":""})"}) {
        const ParameterMetadata metadata = read(text);
        EXPECT_TRUE(metadata.isEmpty()) << text;
        EXPECT_FALSE(metadata.firmware()) << text;
        EXPECT_EQ(metadata.source(), ParameterMetadataSource::vehicle);
    }
    // Firmware text keeps its surrounding spaces, unlike the text fields of an entry.
    EXPECT_EQ(read(R"({"firmware":" v1.14 "})").firmware(), QStringLiteral(" v1.14 "));
    // A default-constructed object has source none, which sets it apart from a file that was read
    // but held nothing usable.
    EXPECT_EQ(ParameterMetadata().source(), ParameterMetadataSource::none);
}

// A missing, empty or numeric name and a bare number each drop just their own entry; the valid one
// after them is still read. The name is the lookup key, so its spaces are kept where a description
// would be trimmed.
TEST(ParameterMetadataJson, EntriesNeedANonEmptyStringNameKeptAsWritten) {
    const ParameterMetadata metadata =
        read(R"({"parameters":[{"shortDesc":"x"},{"name":""},{"name":5},7,{"name":" A "}]})");
    ASSERT_EQ(metadata.size(), 1);
    EXPECT_EQ(metadata.entries().front().name, QStringLiteral(" A "));
}

TEST(ParameterMetadataJson, TextFieldsAreTrimmedAndEmptyOnesAbsent) {
    // Trimming comes before the emptiness test: three blanks become an empty category, which falls
    // back to Standard. The other text fields have no fallback and stay absent, as does a group
    // that is a number instead of a string.
    const ParameterMeta meta = only(R"({"name":"A","category":"   ","units":" m ","shortDesc":"","group":7})");
    EXPECT_EQ(meta.category, QStringLiteral("Standard"));
    EXPECT_EQ(meta.units, QStringLiteral("m"));
    EXPECT_FALSE(meta.shortDesc);
    EXPECT_FALSE(meta.group);
    EXPECT_EQ(only(R"({"name":"A","category":""})").category, QStringLiteral("Standard"));
}

TEST(ParameterMetadataJson, NumberFieldsTakeNumbersAndNumericStrings) {
    EXPECT_EQ(only(R"({"name":"A","min":"5.5"})").min, 5.5);
    EXPECT_EQ(only(R"({"name":"A","min":" -2e3 "})").min, -2000.0);
    EXPECT_EQ(only(R"({"name":"A","min":3})").min, 3.0);
    EXPECT_FALSE(only(R"({"name":"A","min":"abc"})").min);
    // A digit on one side of the point is enough, and a leading plus is accepted.
    EXPECT_EQ(only(R"({"name":"A","min":"5."})").min, 5.0);
    EXPECT_EQ(only(R"({"name":"A","min":".5"})").min, 0.5);
    EXPECT_EQ(only(R"({"name":"A","min":"+3"})").min, 3.0);
    // Each of these fails as a whole: no digit at all, an exponent without digits, a double sign,
    // hexadecimal, a space inside, or nothing. A valid beginning is not enough, so "1 2" does not
    // give 1.
    for (const char* text : {R"(".")", R"("1e")", R"("1e+")", R"("--1")", R"("0x10")", R"("1 2")", R"("")"}) {
        EXPECT_FALSE(only((std::string(R"({"name":"A","min":)") + text + "}").c_str()).min) << text;
    }
    EXPECT_FALSE(only(R"({"name":"A","min":true})").min);
    EXPECT_FALSE(only(R"({"name":"A","min":null})").min);
    // NaN never equals itself, so the value has to be tested with isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*only(R"({"name":"A","max":"NaN"})").max));
    EXPECT_EQ(only(R"({"name":"A","max":"-Infinity"})").max, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(only(R"({"name":"A","default":"1","increment":"0.5"})").defaultValue, 1.0);
    // Flags are stricter than numbers: only a JSON boolean sets them, so the string "true" leaves
    // readOnly false.
    EXPECT_TRUE(only(R"({"name":"A","rebootRequired":true,"readOnly":"true"})").rebootRequired);
    EXPECT_FALSE(only(R"({"name":"A","readOnly":"true"})").readOnly);
}

TEST(ParameterMetadataJson, DecimalPlacesRoundHalfAwayAndUnusableOnesAreAbsent) {
    // 2.5 becomes 3 and -0.5 becomes -1. Reading doesn't limit the range, so -1 and 13 are both
    // kept here; code that formats with the places must handle such values itself.
    EXPECT_EQ(only(R"({"name":"A","decimalPlaces":2.5})").decimalPlaces, 3);
    EXPECT_EQ(only(R"({"name":"A","decimalPlaces":-0.5})").decimalPlaces, -1);
    EXPECT_EQ(only(R"({"name":"A","decimalPlaces":"13"})").decimalPlaces, 13);
    // Not a number an integer can hold: absent rather than a failed file.
    EXPECT_FALSE(only(R"({"name":"A","decimalPlaces":"NaN"})").decimalPlaces);
    EXPECT_FALSE(only(R"({"name":"A","decimalPlaces":"Infinity"})").decimalPlaces);
    // Finite but far beyond an int, so the range must be tested before the conversion, which would
    // otherwise be undefined behaviour.
    EXPECT_FALSE(only(R"({"name":"A","decimalPlaces":1e300})").decimalPlaces);
}

TEST(ParameterMetadataJson, OptionsAndBitsWithTheirDefaultDescriptions) {
    const ParameterMeta meta = only(R"({"name":"A",
        "values":[{"value":3},{"description":"x"},{"value":"2","description":" Two "},5],
        "bitmask":[{"index":3},{"index":"2.6"},{"index":1,"description":"B"},{"index":"NaN"},{"index":64},{"index":-1}]})");
    // Of the five values, the one without a value and the bare 5 are dropped. A missing
    // description is filled with the number in its real form, so 3 reads "3.0".
    EXPECT_EQ(meta.options, (std::vector<ParameterOption>{{3.0, QStringLiteral("3.0")}, {2.0, QStringLiteral("Two")}}));
    // The index is rounded but the default description is not: "2.6" becomes bit 3 named "Bit
    // 2.6". Two entries for bit 3 both stay, in file order. NaN, 64 and -1 are dropped, as they
    // name no bit of a 64-bit mask.
    EXPECT_EQ(meta.bits, (std::vector<ParameterBit>{{3, QStringLiteral("Bit 3.0")},
                                                    {3, QStringLiteral("Bit 2.6")},
                                                    {1, QStringLiteral("B")}}));
    EXPECT_TRUE(only(R"({"name":"A","values":{"value":1},"bitmask":"x"})").options.empty());
}

// Position and content come from different entries: A stays first, where it was first seen, but
// carries the text of its last occurrence. List and lookup must agree on this, so both are
// checked.
TEST(ParameterMetadataJson, ARepeatedNameReplacesTheDescriptionInItsFirstPlace) {
    const ParameterMetadata metadata = read(
        R"({"parameters":[{"name":"A","shortDesc":"first"},{"name":"B"},{"name":"A","shortDesc":"second"}]})");
    ASSERT_EQ(metadata.size(), 2);
    EXPECT_EQ(metadata.entries()[0].name, QStringLiteral("A"));
    EXPECT_EQ(metadata.entries()[0].shortDesc, QStringLiteral("second"));
    EXPECT_EQ(metadata.entries()[1].name, QStringLiteral("B"));
    EXPECT_EQ(metadata[QStringLiteral("A")]->shortDesc, QStringLiteral("second"));
    // An unknown name gives a null pointer, so callers have to test the result before using it.
    EXPECT_EQ(metadata[QStringLiteral("C")], nullptr);
}

// Whole numbers keep ".0" in plain notation, up to 1e20 written out in full. The exponent form
// starts at 1e21 and is used for 1e-7, while 0.000001 is still plain; exponents are not padded
// with zeros.
TEST(ParameterMetadataJson, RealNumberTexts) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},      {-2.0, "-2.0"},     {2.5, "2.5"},          {1e21, "1e+21"},
        {1e-7, "1e-7"},    {1.5e-7, "1.5e-7"}, {0.000001, "0.000001"}, {0.0, "0.0"},
        {1e20, "100000000000000000000.0"},     {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(realNumberText(value), QString::fromLatin1(text)) << value;
    EXPECT_EQ(realNumberText(std::nan("")), QStringLiteral("NaN"));
}

// Shared by the translation and defaults tests. "Disabled" occurs in both an option and a bit, so
// one table entry has to reach both places. Only B has a default, which lets the merge test tell a
// new default from a kept one.
ParameterMetadata described() {
    return read(R"({"parameters":[
        {"name":"A","shortDesc":"Speed","longDesc":"How fast","values":[{"value":0,"description":"Disabled"}],
         "bitmask":[{"index":0,"description":"Disabled"}],"rebootRequired":true},
        {"name":"B","shortDesc":"Same","default":4}]})");
}

TEST(ParameterMetadataTranslation, TextsAreReplacedAndTheOriginalKept) {
    const ParameterMetadata original = described();
    // The table is keyed by source text, not by parameter. "Same" maps to itself to test the
    // no-change case, and "A" is there to show that a name is never translated, since lookups
    // depend on it.
    const ParameterTranslations table{{QStringLiteral("Speed"), QStringLiteral("速度")},
                                      {QStringLiteral("Disabled"), QStringLiteral("停用")},
                                      {QStringLiteral("Same"), QStringLiteral("Same")},
                                      {QStringLiteral("A"), QStringLiteral("名")}};
    const ParameterMetadata translated = original.translated(table);
    // The reference points into translated, which therefore has to outlive it.
    const ParameterMeta& a = *translated[QStringLiteral("A")];
    EXPECT_EQ(a.name, QStringLiteral("A"));
    EXPECT_EQ(a.shortDesc, QStringLiteral("速度"));
    EXPECT_EQ(a.longDesc, QStringLiteral("How fast"));
    EXPECT_EQ(a.options.front().description, QStringLiteral("停用"));
    EXPECT_EQ(a.bits.front().description, QStringLiteral("停用"));
    ASSERT_TRUE(a.untranslated);
    // The kept copy is the complete original description, including texts that had no translation,
    // such as "How fast".
    EXPECT_EQ(*a.untranslated, *original[QStringLiteral("A")]);
    // Mapped to itself: unchanged, no untranslated copy.
    EXPECT_FALSE(translated[QStringLiteral("B")]->untranslated);
    // Translating again changes nothing; the receiver is never altered.
    EXPECT_EQ(a.translated(table), a);
    EXPECT_FALSE(original[QStringLiteral("A")]->untranslated);
    EXPECT_EQ(original.translated({}), original);
    EXPECT_NE(translated, original);
    // The reboot set holds names, so translation leaves it usable.
    EXPECT_EQ(translated.rebootParams(), QSet<QString>{QStringLiteral("A")});
}

TEST(ParameterMetadataDefaults, MergedInPlaceOrAppendedAsBareDescriptions) {
    const ParameterTranslations table{{QStringLiteral("Speed"), QStringLiteral("速度")}};
    const ParameterMetadata metadata = described().translated(table).withWarning(QStringLiteral("note"));
    // One described default is enough: B has one and A has none.
    EXPECT_TRUE(metadata.hasDefaults());
    const ParameterMetadata merged =
        metadata.withDefaults({{QStringLiteral("SERIAL2_BAUD"), 57.0}, {QStringLiteral("A"), 1.0}});
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged.entries()[0].defaultValue, 1.0);
    // The untranslated copy inside A gets the default as well; otherwise the two language versions
    // would disagree about the value.
    EXPECT_EQ(merged.entries()[0].untranslated->defaultValue, 1.0);
    // B is not among the merged defaults and keeps the 4 from its own description.
    EXPECT_EQ(merged.entries()[1].defaultValue, 4.0);
    const ParameterMeta& added = merged.entries()[2];
    EXPECT_EQ(added.name, QStringLiteral("SERIAL2_BAUD"));
    EXPECT_EQ(added.group, QStringLiteral("SERIAL2"));
    EXPECT_EQ(added.category, QStringLiteral("Standard"));
    EXPECT_EQ(added.defaultValue, 57.0);
    EXPECT_FALSE(added.shortDesc);
    EXPECT_EQ(merged.warning(), QStringLiteral("note"));
    EXPECT_EQ(merged.source(), ParameterMetadataSource::vehicle);
    // Merging works on a copy, so the receiver's A still has no default.
    EXPECT_FALSE(metadata[QStringLiteral("A")]->defaultValue);
    EXPECT_FALSE(read(R"({"parameters":[{"name":"A"}]})").hasDefaults());
}

TEST(ParameterMetadataGroups, DerivedFromTheName) {
    // Text before the first underscore wins, so SERIAL2_BAUD keeps its digit. Without an
    // underscore, trailing digits are cut: BRD12 gives BRD, but 1234 stays whole because nothing
    // would be left. A leading underscore doesn't count as a separator, hence _X12 gives _X and
    // _HASH_CHECK is its own group.
    const std::pair<const char*, const char*> cases[] = {
        {"ARMING_CHECK", "ARMING"}, {"SERIAL2_BAUD", "SERIAL2"}, {"SYSID_THISMAV", "SYSID"},
        {"BRD12", "BRD"},           {"1234", "1234"},           {"_HASH_CHECK", "_HASH_CHECK"},
        {"_X12", "_X"},             {"PLAIN", "PLAIN"},
    };
    for (const auto& [name, group] : cases) {
        EXPECT_EQ(parameterGroupOf(QString::fromLatin1(name)), QString::fromLatin1(group)) << name;
    }
    EXPECT_TRUE(isInternalParameter(QStringLiteral("_HASH_CHECK")));
    EXPECT_FALSE(isInternalParameter(QStringLiteral("_hash_check")));
}

TEST(ParameterMetadataValueCheck, IntegersFirstThenInclusiveLimits) {
    ParameterMeta meta;
    meta.name = QStringLiteral("A");
    meta.min = 0.0;
    meta.max = 10.0;
    EXPECT_FALSE(parameterValueProblem(&meta, ParameterType::real32, 0.0));
    EXPECT_FALSE(parameterValueProblem(&meta, ParameterType::real32, 10.0));
    EXPECT_EQ(parameterValueProblem(&meta, ParameterType::real32, -0.001), ParameterValueProblem::belowMin);
    // Without a known type the limits still apply; only the whole-number test needs an integer
    // type.
    EXPECT_EQ(parameterValueProblem(&meta, std::nullopt, 10.5), ParameterValueProblem::aboveMax);
    EXPECT_EQ(parameterValueProblem(&meta, ParameterType::int8, 2.5), ParameterValueProblem::notInteger);
    // -2.5 is also below the minimum of 0, so this result fixes the order of the two tests.
    EXPECT_EQ(parameterValueProblem(&meta, ParameterType::int8, -2.5), ParameterValueProblem::notInteger);
    // NaN compares neither below nor above a limit, so it raises no problem for a real type.
    EXPECT_FALSE(parameterValueProblem(&meta, ParameterType::real32, std::nan("")));
    // Without a description nothing is checked, not even that an int8 value is whole.
    EXPECT_FALSE(parameterValueProblem(nullptr, ParameterType::int8, 2.5));
}

TEST(ParameterTranslationsAsset, KeepsNonEmptyStringsAndRejectsOtherShapes) {
    // An unusable entry is skipped by itself: an empty key, an empty translation or a number
    // doesn't spoil the rest of the table.
    const auto table = decodeParameterTranslations(
        gzip(R"({"strings":{"Speed":"速度","":"空","Empty":"","Number":3}})"));
    EXPECT_EQ(table, (ParameterTranslations{{QStringLiteral("Speed"), QStringLiteral("速度")}}));
    for (const char* text : {R"({"strings":[]})", "[]", "{}"}) {
        try {
            decodeParameterTranslations(gzip(text));
            // Reached only when nothing was thrown; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "parameter translations have no strings");
        }
    }
    EXPECT_THROW(decodeParameterTranslations(QByteArray("not gzip")), std::exception);
    // An ordinary string literal, because a raw one would not turn \xff into the single byte that
    // makes the text invalid UTF-8.
    EXPECT_THROW(decodeParameterTranslations(gzip("{\"strings\":{\"a\":\"\xff\"}}")), std::exception);
}

TEST(ParameterMetadataJson, DocumentsNestedPastTheBoundAreRefusedUnparsed) {
    // From the vehicle or a server, nested far past what the reader's recursion survives.
    const QByteArray deep = QByteArray(300'000, '[') + QByteArray(300'000, ']');
    for (const bool asset : {false, true}) {
        try {
            // The same document goes in compressed as an asset and plain as from a vehicle, and
            // both routes must give the same error.
            asset ? decodeParameterMetadata(gzip(deep)) : decodeVehicleParameterMetadata(deep);
            ADD_FAILURE() << "no error";
        } catch (const MetadataFormatError& error) {
            EXPECT_STREQ(error.what(), "JSON nested deeper than 64 levels");
        }
    }
    // The xz route shows that the bound applies to the unpacked text, since the compressed input
    // reveals nothing of its depth.
    EXPECT_THROW(parameterMetadataLocation(decodeMetadataJson(xz(deep))), MetadataFormatError);
    EXPECT_THROW(decodeParameterTranslations(gzip(deep)), std::runtime_error);
}

}  // namespace
}  // namespace kestrix
