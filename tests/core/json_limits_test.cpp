#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json_limits.h"

namespace kestrix {
namespace {

TEST(JsonLimits, NestingCountsBracketsOutsideStringsOnly) {
    struct Case {
        std::string text;
        int maxDepth;
        bool within;
    };
    const std::string deep64 = std::string(64, '[') + std::string(64, ']');
    const Case cases[] = {
        {"", 1, true},
        {"{\"a\":[1,{\"b\":[]}]}", 4, true},
        {"{\"a\":[1,{\"b\":[]}]}", 3, false},
        {deep64, 64, true},
        {"[" + deep64 + "]", 64, false},
        // Brackets inside strings, also after escaped quotes and backslashes, do not count.
        {"[\"[[[[\"]", 1, true},
        {"[\"\\\"[[[\"]", 1, true},
        {"[\"\\\\\",[[]]]", 1, false},
        // Closing brackets never take the depth below zero.
        {"]]]][[", 2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonNestingWithin(c.text, c.maxDepth), c.within) << c.text.substr(0, 40) << " / " << c.maxDepth;
    }
    EXPECT_THROW(requireJsonNestingWithin(std::string(65, '{')), JsonTooDeepError);
}

TEST(JsonLimits, ExcerptsAreCutOnCharacterBoundaries) {
    EXPECT_EQ(jsonExcerpt("short"), "short");
    EXPECT_EQ(jsonExcerpt(std::string(100, 'x'), 10), std::string(10, 'x') + "…");
    // "台" is three bytes: a cut inside it backs off to the character before.
    EXPECT_EQ(jsonExcerpt("ab台北", 4), "ab…");
    EXPECT_EQ(jsonExcerptOf(nlohmann::json(std::string(1'000'000, 'y'))).size(), 80u + std::string("…").size());
    EXPECT_EQ(jsonExcerptOf(nlohmann::json::parse("[1,2]")), "[1,2]");
}

}  // namespace
}  // namespace kestrix
