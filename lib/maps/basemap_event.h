#pragma once

#include <QString>
#include <type_traits>
#include <variant>

#include "maps/basemap_kind.h"
#include "maps/map_pack_download_progress.h"

namespace kestrix {

struct BasemapStarted {
    bool operator==(const BasemapStarted&) const = default;
};
struct BasemapSelected {
    BasemapKind kind = BasemapKind::streetOffline;
    bool operator==(const BasemapSelected&) const = default;
};
struct BasemapStreetMapDownloadRequested {
    bool operator==(const BasemapStreetMapDownloadRequested&) const = default;
};
struct BasemapStreetMapDownloadProgressed {
    MapPackDownloadProgress progress;
    bool operator==(const BasemapStreetMapDownloadProgressed&) const = default;
};
// A fatal failure of the globe page, with its code.
struct BasemapGlobeFailed {
    QString code;
    bool operator==(const BasemapGlobeFailed&) const = default;
};

// Every event of the base-map state holder. They all go through one queue, one at a time in
// arrival order, so they travel as one event type: add(BasemapSelected{kind}) converts.
struct BasemapEvent {
    using Value = std::variant<BasemapStarted, BasemapSelected, BasemapStreetMapDownloadRequested,
                               BasemapStreetMapDownloadProgressed, BasemapGlobeFailed>;
    Value value;

    template <typename E>
    requires std::is_constructible_v<Value, E> BasemapEvent(E event)
        : value(std::move(event)) {}  // NOLINT: converts on purpose
    bool operator==(const BasemapEvent&) const = default;
};

using BasemapEvents = std::variant<BasemapEvent>;

}  // namespace kestrix
