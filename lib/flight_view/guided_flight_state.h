#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "mission/geo_coordinate.h"

namespace kestrix {

// One vehicle's guided flight: a pending point the operator tapped, or a confirmed flight to it.
struct VehicleGuide {
    // The pending point before flying, the target while flying.
    GeoCoordinate point;
    // Confirmed: climbing or flying to `point`.
    bool flying = false;
    // A newer point tapped while flying, offered with its own menu.
    std::optional<GeoCoordinate> nextPoint{};
    // Sent; the vehicle has not yet reported a holding or guided mode.
    bool awaitingResult = false;
    // Held back until the vehicle has climbed to its take-off altitude.
    bool waitingForClimb = false;
    // The vehicle's link when the flight was confirmed.
    std::optional<int> linkId{};
    // Metres, in the frame of the reported position's altitude.
    std::optional<double> altitudeM{};

    bool operator==(const VehicleGuide&) const = default;
};

// Guides by system id, in the order they were added: the map draws them in that order, and a
// released guide's next point goes to the end.
class GuideTable {
  public:
    using Entry = std::pair<int, VehicleGuide>;

    const VehicleGuide* find(int systemId) const {
        for (const Entry& entry : _entries)
            if (entry.first == systemId) return &entry.second;
        return nullptr;
    }
    VehicleGuide* find(int systemId) {
        for (Entry& entry : _entries)
            if (entry.first == systemId) return &entry.second;
        return nullptr;
    }
    bool contains(int systemId) const { return find(systemId) != nullptr; }
    // Replaces in place, or adds at the end.
    void put(int systemId, VehicleGuide guide) {
        if (VehicleGuide* existing = find(systemId)) {
            *existing = std::move(guide);
        } else {
            _entries.emplace_back(systemId, std::move(guide));
        }
    }
    void remove(int systemId) {
        std::erase_if(_entries, [systemId](const Entry& entry) { return entry.first == systemId; });
    }
    const std::vector<Entry>& entries() const { return _entries; }
    std::vector<Entry>& entries() { return _entries; }
    bool empty() const { return _entries.empty(); }

    bool operator==(const GuideTable&) const = default;

  private:
    std::vector<Entry> _entries;
};

}  // namespace kestrix
