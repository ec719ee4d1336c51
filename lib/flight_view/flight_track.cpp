/*
 * Thins a series of position fixes into a bounded track and tells a real relocation from a stray
 * fix. offer() filters by validity, time and distance; a far-off fix is only held as a restart
 * candidate, and a later fix near it replaces the old track through commitRestart(). The candidate
 * and its time stamp are set and cleared together, so testing one covers both.
 */
#include "flight_track.h"

#include <algorithm>
#include <cmath>

#include "mission/geodesy.h"

namespace kestrix {

double roundedDistanceM(const GeoCoordinate& from, const GeoCoordinate& to) {
    // std::round rounds halves away from zero.
    return std::round(vincentyDistanceM(from, to));
}

bool FlightTrack::offer(std::int64_t timestampUs, double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90.0 ||
        std::abs(longitude) > 180.0) {
        return false;
    }
    const GeoCoordinate point{latitude, longitude};
    if (_points.empty()) {
        _points.push_back(point);
        _lastAcceptedUs = timestampUs;
        return true;
    }
    // A time stamp earlier than the last (a restarted vehicle clock) is not "too soon".
    const std::int64_t sinceLast = timestampUs - _lastAcceptedUs.value_or(timestampUs);
    // Measured from the last kept point, so a rejected fix does not delay the next one.
    if (sinceLast >= 0 && sinceLast < _settings.minIntervalUs) return false;

    const double d = roundedDistanceM(_points.back(), point);
    // A distance that cannot be computed (nearly antipodal) counts as a jump.
    const bool jump = !(d <= _settings.restartGapM);
    if (!_restartCandidate) {
        if (jump) {
            rememberRestart(point, timestampUs);
            return false;
        }
    } else {
        const std::int64_t sinceCandidate = timestampUs - *_restartCandidateUs;
        // The confirming fix must come a full interval after the candidate, unless the clock went
        // backwards.
        const bool ready = sinceCandidate < 0 || sinceCandidate >= _settings.minIntervalUs;
        const double dc = roundedDistanceM(*_restartCandidate, point);
        const bool nearCandidate = dc <= _settings.restartConfirmM;
        if (ready && nearCandidate && jump) {
            commitRestart(point, timestampUs);
            return true;
        }
        if (jump) {
            // A fix near the candidate but too early leaves it untouched, so its waiting time runs
            // on; one far from both starts a new candidate.
            if (!nearCandidate) rememberRestart(point, timestampUs);
            return false;
        }
        // A fix back within reach of the track refutes the candidate, even if it is then too close
        // to be added.
        _restartCandidate.reset();
        _restartCandidateUs.reset();
    }
    // Compares whole metres: with the default of 8, a move of 7.6 m rounds to 8 and is kept, while
    // 7.4 m is dropped.
    if (d < _settings.minDistanceM) return false;
    _points.push_back(point);
    _lastAcceptedUs = timestampUs;
    trimToLimit();
    return true;
}

void FlightTrack::commitRestart(const GeoCoordinate& point, std::int64_t timestampUs) {
    _points.clear();
    if (*_restartCandidate != point) _points.push_back(*_restartCandidate);
    _points.push_back(point);
    _lastAcceptedUs = timestampUs;
    _restartCandidate.reset();
    _restartCandidateUs.reset();
    trimToLimit();
}

void FlightTrack::rememberRestart(const GeoCoordinate& point, std::int64_t timestampUs) {
    _restartCandidate = point;
    _restartCandidateUs = timestampUs;
}

void FlightTrack::trimToLimit() {
    // A setting of zero or less counts as 1, so the newest point survives.
    const std::size_t limit = static_cast<std::size_t>(std::max(_settings.maxPoints, 1));
    if (_points.size() > limit)
        _points.erase(_points.begin(), _points.end() - static_cast<std::ptrdiff_t>(limit));
}

bool appendDistinctPoint(std::vector<GeoCoordinate>& points, const GeoCoordinate& point) {
    if (!points.empty() && points.back() == point) return false;
    points.push_back(point);
    if (points.size() > kMissionTrackMaxPoints) {
        points.erase(points.begin(), points.end() - static_cast<std::ptrdiff_t>(kMissionTrackMaxPoints));
    }
    return true;
}

}  // namespace kestrix
