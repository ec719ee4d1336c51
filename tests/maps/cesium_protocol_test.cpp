/*
 * Pins down the JSON exchanged with the map page, in both directions. Outgoing messages are
 * compared as complete text, so key order, number form and the treatment of missing values are all
 * fixed. Incoming calls are a handler name plus a JSON object, and become a typed event or nothing
 * when the content cannot be used. No page or scene is involved: each check calls the conversion
 * functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "maps/cesium_protocol.h"

namespace kestrix {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Dumps without whitespace, which lets the expected strings be compared byte for byte.
std::string json(const CesiumMessage& m) { return m.toJson().dump(); }

TEST(CesiumProtocolTest, FixedMessagesHaveTheirExactText) {
    EXPECT_EQ(json(CesiumMessage::init(2.0)),
              R"({"type":"init","payload":{"initialView":{"lat":25.03398,"lon":121.56446,"heightM":0,)"
              R"("headingDeg":0,"pitchDeg":-35,"rangeM":1500},"requestRenderMode":true,"resolutionScale":1.0,)"
              R"("maximumScreenSpaceError":2.0}})");
    // An empty token leaves the key out altogether, whereas following no vehicle keeps its key and
    // sends null.
    EXPECT_EQ(json(CesiumMessage::setCredentials({})), R"({"type":"setCredentials","payload":{}})");
    EXPECT_EQ(json(CesiumMessage::setCredentials("abc")), R"({"type":"setCredentials","payload":{"ionToken":"abc"}})");
    EXPECT_EQ(json(CesiumMessage::followVehicle(std::nullopt)), R"({"type":"followVehicle","payload":{"id":null}})");
    EXPECT_EQ(json(CesiumMessage::followVehicle(3)), R"({"type":"followVehicle","payload":{"id":3}})");
    EXPECT_EQ(json(CesiumMessage::zoom(-1)), R"({"type":"zoom","payload":{"steps":-1}})");
    // JSON has no NaN, so an unknown latitude travels as null while the valid longitude is kept.
    EXPECT_EQ(json(CesiumMessage::setGroundReference({kNaN, 121.5})),
              R"({"type":"setGroundReference","payload":{"lat":null,"lon":121.5}})");
    // The leading test of window.kestrixMap makes the script do nothing on a page that has not
    // defined that object.
    EXPECT_EQ(CesiumMessage::zoom(1).script(),
              QStringLiteral(R"(window.kestrixMap && window.kestrixMap.dispatch({"type":"zoom","payload":{"steps":1}});)"));
}

TEST(CesiumProtocolTest, ColoursDropAlphaAndPadToSixUpperCaseDigits) {
    // The top byte is alpha and is dropped: 0xFFFFE000 gives FFE000. The next case shows the
    // leading zeros being kept, since 0x000A0B without padding would be only "A0B".
    EXPECT_EQ(cesiumColorText(0xFFFFE000u), "#FFE000");
    EXPECT_EQ(cesiumColorText(0xFF000A0Bu), "#000A0B");
    EXPECT_EQ(cesiumColorText(0x00000000u), "#000000");
}

TEST(CesiumProtocolTest, NonFiniteNumbersBecomeNullOrTheirSubstitute) {
    // A vehicle's unknown latitude becomes null, but its unknown altitude and heading become 0.
    Scene3DVehicle vehicle{7, kNaN, 121.5, kNaN, kNaN, 0xFFFF3860u, true, false, std::nullopt};
    EXPECT_EQ(json(CesiumMessage::setVehicles({vehicle})),
              R"({"type":"setVehicles","payload":{"vehicles":[{"id":7,"lat":null,"lon":121.5,"altRelM":0,)"
              R"("headingDeg":0,"color":"#FF3860","selected":true,"faded":false,"label":null}]}})");

    // Unlike a vehicle, a marker with a non-finite heading sends null, not 0. Empty text is still
    // sent as an empty string.
    Scene3DMarker marker{"wp:0", 25.0, 121.0, 40.0, Scene3DMarkerStyle::wedge, "", "2", 0xFFFFE000u, kInf,
                         true, true, false, true, false};
    EXPECT_EQ(json(CesiumMessage::setMarkers({marker})),
              R"({"type":"setMarkers","payload":{"markers":[{"id":"wp:0","lat":25.0,"lon":121.0,"altRelM":40.0,)"
              R"("style":"wedge","text":"","sub":"2","color":"#FFE000","headingDeg":null,"highlighted":true,)"
              R"("tappable":true,"draggable":false,"dropLine":true,"reportScreen":false}]}})");

    // A NaN width falls back to 3. The point with a NaN longitude stays in the list with null in
    // that place, so the number and order of points do not change.
    Scene3DPolyline line{"route", {{25.0, 121.0, std::nullopt}, {25.5, kNaN, 30.0}}, 0xFFFFE000u, kNaN, true, false};
    EXPECT_EQ(json(CesiumMessage::setPolylines({line})),
              R"({"type":"setPolylines","payload":{"polylines":[{"id":"route","points":[[25.0,121.0,null],)"
              R"([25.5,null,30.0]],"color":"#FFE000","width":3,"dashed":true,"clampToGround":false}]}})");
}

// Throws on malformed text, so a typing mistake in a table below fails the test instead of passing
// as an empty value.
nlohmann::json parse(const char* text) { return nlohmann::json::parse(text); }

TEST(CesiumProtocolTest, PageCallsBecomeEvents) {
    struct Case {
        const char* handler;
        const char* args;
        std::optional<Scene3DEvent> expected;
    };
    // Coordinates may be numbers or numeric strings, but not words or booleans. An id starting
    // with "vehicle:" must end in a number, and "vehicle:x" gives no event instead of falling back
    // to a marker tap; the number 5 becomes marker "5". The last flag of a failure is true for a
    // missing token or a failed init, and false for a failed setMarkers, after which the map can
    // go on. onMapReady gives nothing here because the scene handles it itself.
    const std::vector<Case> cases{
        {"onMapClick", R"({"lat":"25.1","lon":121.5})", Scene3DMapTapped{25.1, 121.5}},
        {"onMapClick", R"({"lat":"north","lon":121.5})", std::nullopt},
        {"onMapClick", R"({"lat":true,"lon":121.5})", std::nullopt},
        {"onEntityTap", R"({"id":"vehicle:12"})", Scene3DVehicleTapped{12}},
        {"onEntityTap", R"({"id":"vehicle:x"})", std::nullopt},
        {"onEntityTap", R"({"id":5})", Scene3DMarkerTapped{"5"}},
        {"onEntityTap", R"({"id":null})", std::nullopt},
        {"onDragUpdate", R"({"id":"wp:1","lat":25,"lon":"121.25"})", Scene3DMarkerDragged{"wp:1", 25.0, 121.25}},
        {"onDragUpdate", R"({"id":"wp:1","lat":25})", std::nullopt},
        {"onDragEnd", R"({"id":"landing"})", Scene3DMarkerDragEnded{"landing"}},
        {"onDragEnd", R"({})", std::nullopt},
        {"onScreenPositions", R"({"positions":[]})", std::nullopt},
        {"onError", R"({})", Scene3DFailed{"unknown", "", false}},
        {"onError", R"({"code":"missing_ion_token","message":"no token"})",
         Scene3DFailed{"missing_ion_token", "no token", true}},
        {"onError", R"({"code":"dispatch_failed:init"})", Scene3DFailed{"dispatch_failed:init", "", true}},
        {"onError", R"({"code":"dispatch_failed:setMarkers"})", Scene3DFailed{"dispatch_failed:setMarkers", "", false}},
        {"onMapReady", R"({})", std::nullopt},
        {"onSomethingElse", R"({"id":"x"})", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cesiumEventFrom(c.handler, parse(c.args)), c.expected) << c.handler << " " << c.args;
    }
}

TEST(CesiumProtocolTest, ScreenPositionsKeepPlacedAndUnplacedMarkers) {
    // Only the first two numbers of an entry are used, so [10,20.5,3] becomes the point 10, 20.5.
    // An entry that is too short or null keeps its key with no point, so a known but unplaced
    // marker differs from an absent one.
    auto event = cesiumEventFrom("onScreenPositions", parse(R"({"positions":{"guide:1":[10,20.5,3],"guide:2":[1],"3":null}})"));
    ASSERT_TRUE(event);
    const auto& positions = std::get<Scene3DScreenPositions>(*event).positions;
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions.at("guide:1"), (Scene3DScreenPoint{10.0, 20.5}));
    EXPECT_FALSE(positions.at("guide:2"));
    EXPECT_FALSE(positions.at("3"));
}

TEST(CesiumProtocolTest, OnlyAnObjectFirstArgumentIsRead) {
    // Page calls arrive as an argument array. An empty array or a first argument that is not an
    // object yields an empty object, and later arguments are ignored.
    EXPECT_EQ(cesiumArgumentObject(parse(R"([])")), nlohmann::json::object());
    EXPECT_EQ(cesiumArgumentObject(parse(R"(["text"])")), nlohmann::json::object());
    EXPECT_EQ(cesiumArgumentObject(parse(R"([{"id":"a"},{"id":"b"}])")), parse(R"({"id":"a"})"));
    // An error call with unusable arguments must still be reported, under the code "unknown".
    EXPECT_EQ(cesiumEventFrom("onError", cesiumArgumentObject(parse(R"(["text"])"))),
              (std::optional<Scene3DEvent>(Scene3DFailed{"unknown", "", false})));
}

}  // namespace
}  // namespace kestrix
