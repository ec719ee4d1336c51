/*
 * Replaces the native telemetry source in tests: calls are logged in order in public vectors, and
 * two public stream controllers push records and acknowledgements to whoever listens.
 */
#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include "core/kestrix_exception.h"
#include "native/tuning_telemetry_data_source.h"

namespace kestrix::testing {

// Records what it is asked; streams fed by the test. `unsupported` makes every call throw as a
// core without the controller-state feature does.
class FakeTuningTelemetryDataSource final : public TuningTelemetryDataSource {
  public:
    struct Selection {
        int linkId;
        ControllerStream stream;
        int systemId;
        // Lets a test compare the whole selection log with an expected list in one check.
        bool operator==(const Selection&) const = default;
    };

    Stream<ControllerStateModel> states() override {
        throwIfUnsupported();
        return statesController.stream();
    }
    void selectStream(int linkId, ControllerStream stream, int systemId) override {
        throwIfUnsupported();
        // Reached after the throw check, so a refused call leaves no entry and an empty log means
        // nothing was selected.
        selections.push_back({linkId, stream, systemId});
    }
    void requestAutotune(int linkId, int systemId) override {
        throwIfUnsupported();
        autotuneRequests.emplace_back(linkId, systemId);
    }
    Stream<AutotuneAckModel> autotuneAcks() override {
        throwIfUnsupported();
        return acksController.stream();
    }

    bool unsupported = false;
    std::vector<Selection> selections;
    std::vector<std::pair<int, int>> autotuneRequests;
    // Synchronous, so a record is handled before add() returns; broadcast, so several cubits in
    // one test can listen in turn.
    StreamController<ControllerStateModel> statesController{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<AutotuneAckModel> acksController{StreamOptions{.broadcast = true, .sync = true}};

  private:
    void throwIfUnsupported() const {
        if (unsupported) throw KestrixUnsupportedException(QStringLiteral("control state not supported"));
    }
};

}  // namespace kestrix::testing
