#pragma once

#include <vector>

#include "maps/basemap_bloc.h"

namespace kestrix::test {

// A base-map holder whose state the test sets and whose events it collects.
class FakeBasemapHolder : public BasemapHolder {
  public:
    explicit FakeBasemapHolder(BasemapState initial = {}) : BasemapHolder(std::move(initial)) {
        on<BasemapEvent>(
            [this](const BasemapEvent& event, Emitter<BasemapState>) { events.push_back(event); });
    }
    void put(BasemapState state) { emitState(std::move(state)); }

    std::vector<BasemapEvent> events;
};

}  // namespace kestrix::test
