/*
 * Checks how the scene keeps its state and sends it to a page, using a fake controller instead of
 * a web view. Setters store what they are given, and the page's ready call starts a resend in
 * which each script waits for the one before it. The fake records every script and holds its
 * completion callback, so a test can finish scripts at once or pause in the middle of a resend.
 * Calls from the page are played through the handlers that the scene registered on attach.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "maps/cesium_web_view_map_scene.h"

namespace kestrix {
namespace {

// Records the scripts and completes them when the test says so.
class FakeController final : public CesiumPageController {
  public:
    void runScript(const QString& script, ScriptDone done) override {
        // 9 is the length of "dispatch(", and the 2 taken off below is the closing ");", which
        // leaves just the JSON message.
        const int start = script.indexOf("dispatch(") + 9;
        auto json = nlohmann::json::parse(script.mid(start, script.size() - start - 2).toStdString());
        sent.push_back(QString::fromStdString(json["type"].get<std::string>()));
        payloads.push_back(json["payload"]);
        // Stored before completing, because completeAll only sees callbacks that are already in
        // the queue.
        pending.push_back(std::move(done));
        if (autoComplete) completeAll();
    }
    void addHandler(const QString& name, Handler handler) override {
        names.push_back(name);
        handlers[name] = std::move(handler);
    }
    void completeAll(std::optional<QString> failure = std::nullopt) {
        while (!pending.empty()) {
            // Taken off the queue before it runs: the callback may send the next script, which
            // adds to this queue and, with autoComplete, enters this function again. The loop also
            // picks up callbacks added meanwhile, so one call can finish a whole resend.
            auto done = std::move(pending.front());
            pending.pop_front();
            done(failure);
        }
    }
    // The default is an array holding one empty object, the shape of a page call without data. A
    // name the scene never registered makes at() throw.
    void call(const QString& name, nlohmann::json args = nlohmann::json::array({nlohmann::json::object()})) {
        handlers.at(name)(args);
    }

    bool autoComplete = true;
    std::vector<QString> sent;
    std::vector<nlohmann::json> payloads;
    std::vector<QString> names;
    std::map<QString, Handler> handlers;
    std::deque<ScriptDone> pending;
};

Scene3DVehicle vehicle(int id) {
    Scene3DVehicle v;
    v.id = id;
    return v;
}
Scene3DMarker marker(const char* id) {
    Scene3DMarker m;
    m.id = id;
    return m;
}

struct CesiumSceneTest : ::testing::Test {
    CesiumWebViewMapScene scene{"token-1"};
    FakeController controller;
    std::vector<Scene3DEvent> events;
    // Declared last and so destroyed first, before the vector its callback writes to.
    Subscription subscription = scene.events().listen([this](const Scene3DEvent& e) { events.push_back(e); });
};

// The order when everything has been set. The ground reference and the followed vehicle are left
// out when there is none, which shifts the payload indexes used in other tests.
const std::vector<QString> kFullResend{"setCredentials", "init",    "setGroundReference", "setPolylines",
                                       "setMarkers",     "setVehicles", "followVehicle"};

TEST_F(CesiumSceneTest, StateSetBeforeReadyGoesOutOnceInOrderOnEveryReady) {
    scene.attach(&controller);
    EXPECT_EQ(controller.names, (std::vector<QString>{"onMapReady", "onMapClick", "onEntityTap", "onDragUpdate",
                                                      "onDragEnd", "onScreenPositions", "onError"}));
    scene.setVehicles({vehicle(1)});
    // Replaces the first list; index 5 of the resend must carry vehicle 2 only.
    scene.setVehicles({vehicle(2)});
    scene.setMarkers({marker("wp:0")});
    scene.setPolylines({});
    scene.setGroundReference(GeoCoordinate{25.0, 121.0});
    scene.followVehicle(2);
    // A zoom is a step, not state: before ready it is dropped, and it is missing from the resend
    // below.
    scene.zoom(1);
    EXPECT_TRUE(controller.sent.empty());

    controller.call("onMapReady");
    EXPECT_EQ(controller.sent, kFullResend);
    EXPECT_EQ(controller.payloads[0], nlohmann::json::parse(R"({"ionToken":"token-1"})"));
    EXPECT_EQ(controller.payloads[5]["vehicles"][0]["id"], 2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Scene3DReady>(events[0]));

    // A reload reports ready again: everything once more.
    controller.sent.clear();
    controller.call("onMapReady");
    EXPECT_EQ(controller.sent, kFullResend);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(CesiumSceneTest, ResendWaitsForEachScriptAndReadsTheNewestState) {
    controller.autoComplete = false;
    scene.attach(&controller);
    scene.setMarkers({marker("old")});
    controller.call("onMapReady");
    // With no script completed, the resend stops after its first message.
    EXPECT_EQ(controller.sent, (std::vector<QString>{"setCredentials"}));
    scene.setMarkers({marker("new")});  // ready already: sent at once as well
    while (!controller.pending.empty()) controller.completeAll();
    // The first setMarkers is the direct send and the second is the resend reaching its turn. The
    // resend must not carry "old", since that would overwrite the newer markers on the page.
    EXPECT_EQ(controller.sent, (std::vector<QString>{"setCredentials", "setMarkers", "init", "setPolylines",
                                                     "setMarkers", "setVehicles"}));
    EXPECT_EQ(controller.payloads[4]["markers"][0]["id"], "new");
    EXPECT_TRUE(std::holds_alternative<Scene3DReady>(events.back()));
}

TEST_F(CesiumSceneTest, NoneReferenceKeepsTheStoredOneAndNoneFollowIsNotResent) {
    scene.attach(&controller);
    scene.setGroundReference(GeoCoordinate{1, 2});
    // An empty reference does not clear the stored one, while an empty follow does clear the
    // followed vehicle, so only the reference is resent.
    scene.setGroundReference(std::nullopt);
    scene.followVehicle(3);
    scene.followVehicle(std::nullopt);
    controller.call("onMapReady");
    EXPECT_EQ(controller.sent, (std::vector<QString>{"setCredentials", "init", "setGroundReference", "setPolylines",
                                                     "setMarkers", "setVehicles"}));
    controller.sent.clear();
    scene.setGroundReference(GeoCoordinate{1, 2});  // unchanged
    // Only the longitude differs, which is enough to send again; the equal reference above sends
    // nothing.
    scene.setGroundReference(GeoCoordinate{1, 3});
    scene.zoom(-1);
    EXPECT_EQ(controller.sent, (std::vector<QString>{"setGroundReference", "zoom"}));
}

TEST_F(CesiumSceneTest, DetachedSceneKeepsStateAndSendsNothing) {
    scene.attach(&controller);
    controller.call("onMapReady");
    controller.sent.clear();
    scene.detach();
    scene.setVehicles({vehicle(4)});
    EXPECT_TRUE(controller.sent.empty());
    // The fake still holds the old handlers, so this plays a late call from a view the scene has
    // already left.
    controller.call("onMapReady");  // the let-go view speaks for nothing
    EXPECT_TRUE(controller.sent.empty());

    FakeController next;
    scene.attach(&next);
    next.call("onMapReady");
    // Without a ground reference setVehicles is at index 4. The vehicle was set while detached and
    // still reaches the new page.
    EXPECT_EQ(next.payloads[4]["vehicles"][0]["id"], 4);
}

TEST_F(CesiumSceneTest, FailuresBecomeEvents) {
    scene.attach(&controller);
    controller.call("onMapReady");
    events.clear();
    controller.autoComplete = false;
    scene.setVehicles({});
    // A failed script is reported under the name of its message and does not end the ready state,
    // so the next setter still sends.
    controller.completeAll(QStringLiteral("script died"));
    scene.setMarkers({});
    controller.completeAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<Scene3DFailed>(events[0]), (Scene3DFailed{"dispatch_failed:setVehicles", "script died", false}));
    EXPECT_EQ(controller.sent.back(), "setMarkers");  // still ready

    controller.call("onError", nlohmann::json::parse(R"([{"code":"missing_ion_token","message":"m"}])"));
    controller.call("onDragUpdate", nlohmann::json::parse(R"([{"id":"wp:1","lat":1,"lon":2}])"));
    // No arguments means no id, so this tap adds no event: the total of four is the script failure
    // plus the other three calls.
    controller.call("onEntityTap", nlohmann::json::array());
    scene.reportPageLoadFailed("net::ERR_CONNECTION_REFUSED");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(std::get<Scene3DFailed>(events[1]), (Scene3DFailed{"missing_ion_token", "m", true}));
    EXPECT_EQ(std::get<Scene3DMarkerDragged>(events[2]), (Scene3DMarkerDragged{"wp:1", 1, 2}));
    EXPECT_EQ(std::get<Scene3DFailed>(events[3]),
              (Scene3DFailed{"page_load_failed", "net::ERR_CONNECTION_REFUSED", true}));
    // After a failed page load, setters must store their state again until the next ready call.
    EXPECT_FALSE(scene.isReady());
}

}  // namespace
}  // namespace kestrix
