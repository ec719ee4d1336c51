// Rows, categories and name order of the parameter table, and the choice of descriptions.
#include <gtest/gtest.h>

#include "printers.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "parameters/parameter_rows.h"

namespace kestrix {
namespace {

// The count is taken before the values are moved out, as the moved-from container can't be relied
// on for its size. It serves as both received and total, so the set is complete.
ParameterSet setOf(ParameterValues values, QHash<QString, ParameterType> types = {}) {
    const int count = values.size();
    return ParameterSet(std::move(values), std::move(types), count, count, ParameterSyncStatus::complete);
}

// Keeps the row order, so comparing the names checks sorting as well as selection.
QStringList namesOf(const std::vector<ParameterRow>& rows) {
    QStringList names;
    for (const ParameterRow& row : rows) names << row.name;
    return names;
}

// The test framework builds a new fixture for each test, so these members start from the same
// state every time. The RC parameters and _HASH_CHECK have no description on purpose, to exercise
// the fallbacks.
class ParameterRowsTest : public ::testing::Test {
  protected:
    // Only "Speed home" is translated, which leaves RTL_SPEED with texts in two languages to
    // search. RTL_SPEED names no category and so falls under Standard.
    ParameterMetadata metadata = parameterMetadataFromJson(nlohmann::json::parse(R"({"parameters":[
        {"name":"RTL_ALT","group":"Return","category":"Standard","shortDesc":"RTL Altitude","default":1500},
        {"name":"RTL_SPEED","group":"Return","shortDesc":"Speed home","default":0},
        {"name":"ARMING_CHECK","category":"Advanced","default":1,"readOnly":true},
        {"name":"SERIAL2_BAUD","category":"System","default":57}]})"),
                                                           ParameterMetadataSource::bundled)
                                   .translated({{QStringLiteral("Speed home"), QStringLiteral("返航速度")}});
    // Deliberately out of name order, with RC10 before RC2, so that a sorted result can't come
    // from insertion order. ARMING_CHECK is the only one with a recorded type.
    ParameterSet params = setOf({{QStringLiteral("RTL_SPEED"), 0.0},
                                 {QStringLiteral("RTL_ALT"), 2000.0},
                                 {QStringLiteral("_HASH_CHECK"), 5.0},
                                 {QStringLiteral("ARMING_CHECK"), 1.4},
                                 {QStringLiteral("SERIAL2_BAUD"), 57.0},
                                 {QStringLiteral("RC10_MIN"), 1000.0},
                                 {QStringLiteral("RC2_MIN"), 1000.0}},
                                {{QStringLiteral("ARMING_CHECK"), ParameterType::int32}});

    // Fixes RC2_MIN as the favorite and 1800 as the pending edit of RTL_ALT, so a test varies only
    // the tab, search, group and read-only filter.
    std::vector<ParameterRow> rows(ParameterTab tab, const QString& search = {},
                                   std::optional<ParameterGroupRef> group = std::nullopt, bool hideReadOnly = false) {
        return parameterRows({QStringLiteral("RC2_MIN")}, group, hideReadOnly, metadata, params,
                             ParameterValues{{QStringLiteral("RTL_ALT"), 1800.0}}, search, tab);
    }
};

TEST_F(ParameterRowsTest, FullTabShowsEverythingButTheInternalParameterInNameOrder) {
    EXPECT_EQ(namesOf(rows(ParameterTab::full)),
              (QStringList{"ARMING_CHECK", "RC2_MIN", "RC10_MIN", "RTL_ALT", "RTL_SPEED", "SERIAL2_BAUD"}));
    const auto all = rows(ParameterTab::full);
    const auto alt = std::ranges::find(all, QStringLiteral("RTL_ALT"), &ParameterRow::name);
    EXPECT_EQ(alt->value, 2000.0);
    // The pending edit sits beside the value from the set, which stays 2000, so a row can show
    // both.
    EXPECT_EQ(alt->pending, 1800.0);
    EXPECT_TRUE(alt->meta);
    // No type was recorded for RTL_ALT, and the row reports that as absent instead of assuming
    // one.
    EXPECT_FALSE(alt->type);
    EXPECT_TRUE(std::ranges::find(all, QStringLiteral("RC2_MIN"), &ParameterRow::name)->favorite);
    // ARMING_CHECK is the one read-only description, so six rows become five.
    EXPECT_EQ(namesOf(rows(ParameterTab::full, {}, std::nullopt, true)).size(), 5);
}

TEST_F(ParameterRowsTest, TabsGroupsAndSearch) {
    // An integer that rounds to its default is not modified.
    EXPECT_EQ(namesOf(rows(ParameterTab::modified)), QStringList{"RTL_ALT"});
    EXPECT_EQ(namesOf(rows(ParameterTab::favorites)), QStringList{"RC2_MIN"});
    const ParameterGroupRef home{QStringLiteral("Standard"), QStringLiteral("Return")};
    EXPECT_EQ(namesOf(rows(ParameterTab::full, {}, home)), (QStringList{"RTL_ALT", "RTL_SPEED"}));
    // RC10_MIN has no description, so it is found under the Standard category and the group
    // derived from its name.
    const ParameterGroupRef rc{QStringLiteral("Standard"), QStringLiteral("RC10")};
    EXPECT_EQ(namesOf(rows(ParameterTab::full, {}, rc)), QStringList{"RC10_MIN"});
    // A search looks through every group, by name and both languages of the descriptions.
    EXPECT_EQ(namesOf(rows(ParameterTab::full, QStringLiteral("  rc1 "), home)), QStringList{"RC10_MIN"});
    EXPECT_EQ(namesOf(rows(ParameterTab::full, QStringLiteral("SPEED HOME"), rc)), QStringList{"RTL_SPEED"});
    EXPECT_EQ(namesOf(rows(ParameterTab::full, QStringLiteral("返航"), rc)), QStringList{"RTL_SPEED"});
    // A search lifts the group filter but not the tab: the RTL parameters match, yet neither is a
    // favorite.
    EXPECT_EQ(namesOf(rows(ParameterTab::favorites, QStringLiteral("rtl"))), QStringList{});
}

TEST_F(ParameterRowsTest, CategoriesInRankThenNameOrderWithSortedGroups) {
    const auto categories = parameterCategories(params, metadata);
    ASSERT_EQ(categories.size(), 3u);
    // Groups sort naturally, RC2 before RC10. Return is listed once although two parameters belong
    // to it, and the internal parameter adds no group.
    EXPECT_EQ(categories[0], (ParameterCategory{QStringLiteral("Standard"), {"RC2", "RC10", "Return"}}));
    EXPECT_EQ(categories[1], (ParameterCategory{QStringLiteral("System"), {"SERIAL2"}}));
    EXPECT_EQ(categories[2], (ParameterCategory{QStringLiteral("Advanced"), {"ARMING"}}));
    const auto onlyInternal = setOf({{QStringLiteral("_HASH_CHECK"), 1.0}});
    // A category appears only if it has a visible parameter, so a set holding just the internal
    // one gives none.
    EXPECT_TRUE(parameterCategories(onlyInternal, metadata).empty());
    EXPECT_TRUE(rows(ParameterTab::full).size() > 0);
    EXPECT_TRUE(parameterRows({}, std::nullopt, false, metadata, onlyInternal, {}, {}, ParameterTab::full).empty());
    // S has no description and falls under Standard. Developer has to come before Advanced,
    // against the alphabet, so the rank decides here and not the name.
    const auto ranked = parameterCategories(setOf({{QStringLiteral("L"), 1}, {QStringLiteral("D"), 1},
                                                   {QStringLiteral("A"), 1}, {QStringLiteral("S"), 1}}),
                                            parameterMetadataFromJson(nlohmann::json::parse(R"({"parameters":[
        {"name":"L","category":"Legacy"},{"name":"D","category":"Developer"},{"name":"A","category":"Advanced"}]})"),
                                                                      ParameterMetadataSource::bundled));
    QStringList order;
    for (const auto& c : ranked) order << c.name;
    EXPECT_EQ(order, (QStringList{"Standard", "Developer", "Advanced", "Legacy"}));
}

TEST(ParameterNames, NaturalCaseInsensitiveOrder) {
    // Digit runs compare as numbers, so x9 precedes x10; on equal numbers fewer leading zeros come
    // first, as in a1 before a01. Names differing only in case still get a fixed order, ABC before
    // abc. A_B precedes AB, which matches lower-case folding: the underscore sorts before b but
    // after B.
    const std::pair<const char*, const char*> ordered[] = {
        {"RC2_MIN", "RC10_MIN"}, {"SERVO1_FUNCTION", "SERVO10_FUNCTION"}, {"a1", "a01"}, {"abc", "ABD"},
        {"ABC", "abc"},          {"ATC_RAT", "ATC_RAT_PIT_P"},             {"a0", "a00"}, {"x9", "x10"},
        {"A_B", "AB"},
    };
    for (const auto& [a, b] : ordered) {
        EXPECT_LT(compareParameterNames(QString::fromLatin1(a), QString::fromLatin1(b)), 0) << a << " < " << b;
        // Each pair is also compared in reverse, since sorting needs the sign to flip with the
        // arguments.
        EXPECT_GT(compareParameterNames(QString::fromLatin1(b), QString::fromLatin1(a)), 0) << b << " > " << a;
    }
    EXPECT_EQ(compareParameterNames(QStringLiteral("RC1"), QStringLiteral("RC1")), 0);
}

TEST(ParameterMetadataKindChoice, ByAutopilotAndTellTaleParameters) {
    // Every value is 1.0 because these cases differ only in which names are present.
    const auto with = [](std::initializer_list<const char*> names) {
        ParameterValues values;
        for (const char* name : names) values.set(QString::fromLatin1(name), 1.0);
        return setOf(values);
    };
    // A known PX4 autopilot settles the choice, even with a name that otherwise points to a plane.
    EXPECT_EQ(parameterMetadataKind(AutopilotKind::px4, with({"Q_ENABLE"})), ParameterMetadataKind::px4);
    // SYSID_THISMAV stands in for the unknown autopilot type, after which Q_ENABLE selects the
    // plane.
    EXPECT_EQ(parameterMetadataKind(AutopilotKind::unknown, with({"SYSID_THISMAV", "Q_ENABLE"})),
              ParameterMetadataKind::arduPlane);
    EXPECT_EQ(parameterMetadataKind(AutopilotKind::arduPilot, with({"MODE1"})), ParameterMetadataKind::arduRover);
    // FLTMODE1 outweighs MODE1, which alone meant a rover.
    EXPECT_EQ(parameterMetadataKind(AutopilotKind::arduPilot, with({"MODE1", "FLTMODE1"})),
              ParameterMetadataKind::arduCopter);
    // MODE1 alone doesn't identify an unknown autopilot, so there is no choice instead of a guess.
    EXPECT_EQ(parameterMetadataKind(AutopilotKind::unknown, with({"MODE1"})), std::nullopt);
}

}  // namespace
}  // namespace kestrix
