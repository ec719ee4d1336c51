/*
 * Keeps the last vehicles, markers, polylines, ground reference and followed id, and passes
 * changes to the attached page as scripts. While the page is not ready, the setters only store.
 * Its onMapReady call sets the ready flag and starts a chain of steps that sends the stored state
 * in order and ends with Scene3DReady. Other page calls arrive through the handlers registered in
 * attach and leave as events.
 */
#include "maps/cesium_web_view_map_scene.h"

#include <QDebug>

namespace kestrix {

CesiumWebViewMapScene::CesiumWebViewMapScene(QString ionToken) : _ionToken(std::move(ionToken)) {}

CesiumWebViewMapScene::~CesiumWebViewMapScene() { *_alive = false; }

void CesiumWebViewMapScene::setVehicles(std::vector<Scene3DVehicle> vehicles) {
    _vehicles = std::move(vehicles);
    send(CesiumMessage::setVehicles(_vehicles));
}

void CesiumWebViewMapScene::setMarkers(std::vector<Scene3DMarker> markers) {
    _markers = std::move(markers);
    send(CesiumMessage::setMarkers(_markers));
}

void CesiumWebViewMapScene::setPolylines(std::vector<Scene3DPolyline> polylines) {
    _polylines = std::move(polylines);
    send(CesiumMessage::setPolylines(_polylines));
}

void CesiumWebViewMapScene::setGroundReference(std::optional<GeoCoordinate> reference) {
    // None is ignored, so the last reference stays in force and is sent again after a reload.
    if (!reference || reference == _groundReference) return;
    _groundReference = reference;
    send(CesiumMessage::setGroundReference(*reference));
}

void CesiumWebViewMapScene::followVehicle(std::optional<int> systemId) {
    _followId = systemId;
    send(CesiumMessage::followVehicle(systemId));
}

// Not stored: a zoom made while the page is not ready is lost, not replayed later.
void CesiumWebViewMapScene::zoom(int steps) { send(CesiumMessage::zoom(steps)); }

void CesiumWebViewMapScene::attach(CesiumPageController* controller) {
    _controller = controller;
    _ready = false;
    std::weak_ptr<bool> alive = _alive;
    for (const QString& name : cesiumHandlerNames()) {
        // The controller is captured so that onHandler can tell a call of the current page from
        // one of a page attached earlier.
        controller->addHandler(name, [this, alive, controller, name](const nlohmann::json& arguments) {
            if (alive.expired()) return;
            onHandler(controller, name, arguments);
        });
    }
}

void CesiumWebViewMapScene::detach() {
    _controller = nullptr;
    _ready = false;
}

void CesiumWebViewMapScene::reportPageLoadFailed(const QString& description) {
    _ready = false;
    raise(Scene3DFailed{QStringLiteral("page_load_failed"), description, true});
}

void CesiumWebViewMapScene::send(const CesiumMessage& message, std::function<void()> done) {
    // With no ready page the message is dropped, but done still runs, before send returns.
    if (_controller == nullptr || !_ready) {
        if (done) done();
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    _controller->runScript(message.script(), [this, alive, type = message.type(),
                                              done = std::move(done)](std::optional<QString> failure) {
        if (alive.expired()) return;
        if (failure) {
            qDebug().noquote() << "[cesium] evaluateJavascript failed for " + type;
            // Not fatal, and done still runs below, so one failed script does not stop the resend
            // chain.
            raise(Scene3DFailed{QStringLiteral("dispatch_failed:") + type, *failure, false});
        }
        if (done) done();
    });
}

void CesiumWebViewMapScene::onHandler(CesiumPageController* from, const QString& name,
                                      const nlohmann::json& arguments) {
    // A view that has been let go of speaks for nothing.
    if (from != _controller) return;
    const nlohmann::json object = cesiumArgumentObject(arguments);
    if (name == QLatin1String("onMapReady")) {
        onMapReady();
        return;
    }
    std::optional<Scene3DEvent> event = cesiumEventFrom(name, object);
    if (!event) return;
    if (const auto* failed = std::get_if<Scene3DFailed>(&*event)) {
        qDebug().noquote() << "[cesium] " + failed->code + " " + failed->message;
    }
    raise(*event);
}

void CesiumWebViewMapScene::onMapReady() {
    // Must come before the first step, since send drops messages while the flag is false. From
    // here on the setters send too, so a change made during the chain may reach the page early and
    // be sent again by its own step.
    _ready = true;
    resendStep(0);
}

// Each step reads the stored state when it comes to it and waits for the previous one.
void CesiumWebViewMapScene::resendStep(int step) {
    auto next = [this, step] { resendStep(step + 1); };
    switch (step) {
        case 0: return send(CesiumMessage::setCredentials(_ionToken), next);
        case 1: return send(CesiumMessage::init(2.0), next);
        case 2:
            if (_groundReference) return send(CesiumMessage::setGroundReference(*_groundReference), next);
            // Nothing stored, so the chain moves straight on to the polylines.
            return next();
        case 3: return send(CesiumMessage::setPolylines(_polylines), next);
        case 4: return send(CesiumMessage::setMarkers(_markers), next);
        case 5: return send(CesiumMessage::setVehicles(_vehicles), next);
        case 6:
            if (_followId) return send(CesiumMessage::followVehicle(_followId), next);
            return next();
        default: raise(Scene3DReady{});
    }
}

void CesiumWebViewMapScene::raise(const Scene3DEvent& event) { _events.add(event); }

}  // namespace kestrix
