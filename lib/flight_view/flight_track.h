#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mission/geo_coordinate.h"

namespace kestrix {

// Distance in whole metres (half away from zero) on WGS-84, as the track rules compare it.
// NaN where the geodesic does not converge.
double roundedDistanceM(const GeoCoordinate& from, const GeoCoordinate& to);

// Where one vehicle has flown: points thinned by time and distance, bounded in number, and
// started afresh (instead of drawing a long line) when the vehicle reappears far away. A
// single far-off fix never enters the track; a second fix near it confirms the jump.
class FlightTrack {
  public:
    struct Settings {
        int maxPoints = 3600;
        double minDistanceM = 8.0;
        std::int64_t minIntervalUs = 1'000'000;
        double restartConfirmM = 200.0;
        double restartGapM = 1000.0;
    };

    FlightTrack() = default;
    explicit FlightTrack(Settings settings) : _settings(settings) {}

    // True when the kept points changed.
    bool offer(std::int64_t timestampUs, double latitude, double longitude);

    const std::vector<GeoCoordinate>& points() const { return _points; }
    const Settings& settings() const { return _settings; }

  private:
    void commitRestart(const GeoCoordinate& point, std::int64_t timestampUs);
    void rememberRestart(const GeoCoordinate& point, std::int64_t timestampUs);
    void trimToLimit();

    Settings _settings;
    std::vector<GeoCoordinate> _points;
    std::optional<std::int64_t> _lastAcceptedUs;
    std::optional<GeoCoordinate> _restartCandidate;
    std::optional<std::int64_t> _restartCandidateUs;
};

// Most points a flown mission track keeps.
inline constexpr std::size_t kMissionTrackMaxPoints = 20000;

// Appends the point unless it equals the last one; drops the oldest beyond 20000 points.
bool appendDistinctPoint(std::vector<GeoCoordinate>& points, const GeoCoordinate& point);

}  // namespace kestrix
