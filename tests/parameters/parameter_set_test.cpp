/*
 * Checks the immutable snapshot of parameter values, with its types and loading progress, and the
 * comparison that decides whether two values count as the same. Edits go through overlay, which
 * leaves its receiver alone and returns a snapshot with the changes merged in. Two notions of
 * sameness matter: equality looks at content, while isSameSnapshot tells whether a new snapshot
 * was made at all. The value comparison depends on the type, rounding integers and giving reals a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "parameters/parameter_set.h"
#include "parameters/same_parameter_value.h"
#include "printers.h"

namespace kestrix {
namespace {

// Only B gets a type, so other names exercise the fallback. The counts are passed separately and
// needn't match the number of values.
ParameterSet setOf(ParameterValues values, int received, int total) {
    return ParameterSet(std::move(values), {{QStringLiteral("B"), ParameterType::int32}}, received, total,
                        ParameterSyncStatus::loading);
}

TEST(ParameterSet, TheEmptySetAndLookups) {
    const ParameterSet empty;
    EXPECT_TRUE(empty.values().isEmpty());
    EXPECT_EQ(empty.received(), 0);
    EXPECT_EQ(empty.total(), 0);
    EXPECT_EQ(empty.status(), ParameterSyncStatus::loading);
    EXPECT_EQ(empty, ParameterSet());

    const ParameterSet set = setOf({{QStringLiteral("A"), 2.5}, {QStringLiteral("B"), -2.5}}, 2, 2);
    EXPECT_EQ(set[QStringLiteral("A")], 2.5);
    EXPECT_FALSE(set[QStringLiteral("C")]);
    EXPECT_TRUE(set.has(QStringLiteral("B")));
    // Halves round away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(set.integer(QStringLiteral("A")), 3);
    EXPECT_EQ(set.integer(QStringLiteral("B")), -3);
    EXPECT_FALSE(set.integer(QStringLiteral("C")));  // missing is none, not 0
    // A name whose record carried no type counts as real32.
    EXPECT_EQ(set.typeOf(QStringLiteral("A")), ParameterType::real32);
    EXPECT_EQ(set.typeOf(QStringLiteral("B")), ParameterType::int32);
}

TEST(ParameterSet, ProgressIsNoneWithoutATotalAndClampedAboveIt) {
    // With a total of 0 there is no fraction to compute, so progress is absent instead of 0 or a
    // division by zero.
    EXPECT_FALSE(setOf({{QStringLiteral("A"), 1}}, 1, 0).progress());
    EXPECT_EQ(setOf({}, 1, 4).progress(), 0.25);
    // 9 of 4 would be 2.25; the result stops at 1.0.
    EXPECT_EQ(setOf({}, 9, 4).progress(), 1.0);
}

TEST(ParameterSet, OverlayReplacesInPlaceAppendsNewNamesAndKeepsTheRest) {
    const ParameterSet set = setOf({{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}}, 2, 5);
    // An empty overlay hands back the same snapshot, so a caller can cheaply see that nothing
    // changed. Writing an equal value, as below, already makes a new one.
    EXPECT_TRUE(set.overlay({}).isSameSnapshot(set));

    const ParameterSet repeated = set.overlay({{QStringLiteral("A"), 1}});
    EXPECT_EQ(repeated, set);
    EXPECT_FALSE(repeated.isSameSnapshot(set));

    const ParameterSet edited =
        set.overlay({{QStringLiteral("Z"), 9}, {QStringLiteral("A"), 7}, {QStringLiteral("C"), 3}});
    // A keeps its first place although it is given second. Z comes before C because new names are
    // appended in overlay order, not sorted.
    std::vector<ParameterValues::Entry> expected{{QStringLiteral("A"), 7},
                                                 {QStringLiteral("B"), 2},
                                                 {QStringLiteral("Z"), 9},
                                                 {QStringLiteral("C"), 3}};
    EXPECT_EQ(edited.values().entries(), expected);
    EXPECT_EQ(edited.types(), set.types());
    // The counts describe the download, so they stay at 2 of 5 although the set now holds four
    // values.
    EXPECT_EQ(edited.received(), 2);
    EXPECT_EQ(edited.total(), 5);
    EXPECT_EQ(set[QStringLiteral("A")], 1);  // the original is untouched
}

TEST(ParameterSet, EqualityComparesTheMapsByEntries) {
    // Entry order has no part in equality, but the received count does, as the last comparison
    // shows.
    const ParameterSet forward = setOf({{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}}, 2, 2);
    const ParameterSet backward = setOf({{QStringLiteral("B"), 2}, {QStringLiteral("A"), 1}}, 2, 2);
    EXPECT_EQ(forward, backward);
    EXPECT_NE(forward, setOf({{QStringLiteral("A"), 1}, {QStringLiteral("B"), 3}}, 2, 2));
    EXPECT_NE(forward, setOf({{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}}, 1, 2));
}

TEST(SameParameterValue, IntegersByRoundingRealsWithinARelativeTolerance) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The tolerance grows with the values: near 1000 a difference of 0.0009 passes and 0.002
    // doesn't. NaN matches nothing, not even NaN, so such a value always counts as changed.
    const struct {
        double value;
        double reference;
        ParameterType type;
        bool same;
    } cases[] = {
        {3.4, 3, ParameterType::int32, true},
        {2.5, 3, ParameterType::uint8, true},  // halves away from zero
        {-2.5, -3, ParameterType::int16, true},
        {3.5, 3, ParameterType::int32, false},
        {static_cast<float>(0.1), 0.1, ParameterType::real32, true},
        {1000.002, 1000, ParameterType::real32, false},
        {1000.0009, 1000, ParameterType::real64, true},
        {1e-7, 0, ParameterType::real32, true},  // at least 1e-6 absolute
        {2e-6, 0, ParameterType::real32, false},
        {nan, nan, ParameterType::real32, false},
        {1, nan, ParameterType::int32, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameParameterValue(c.value, c.reference, c.type), c.same)
            << c.value << " vs " << c.reference << " as " << parameterTypeName(c.type);
    }
}

}  // namespace
}  // namespace kestrix
