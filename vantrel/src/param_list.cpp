#include "param_list.h"

#include <algorithm>

#include "core_error.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {
constexpr std::uint16_t kNoIndex = 0xFFFF;
}

ParamDownloads::ParamDownloads(MessageSink& sink, RoundTrips& roundTrips, Settings settings)
    : _sink(sink), _roundTrips(roundTrips), _settings(settings) {}

void ParamDownloads::start(const CommandTarget& target, TimePoint now) {
    if (running(target.key())) {
        fail(KESTRIX_ERR_BUSY, describeVehicle(target.key()) + " is already sending its parameters");
    }
    Download d(_roundTrips.of(target.key()));
    d.target = target;
    d.requestedAt = now;
    d.deadline = now + d.timeout->current();
    requestList(d);
    _downloads.emplace(target.key(), std::move(d));
}

void ParamDownloads::requestList(const Download& d) {
    mav::ParamRequestList m;
    m.target_system = d.target.system;
    m.target_component = d.target.component;
    _sink.sendMessage(Route{d.target.link, d.target.system}, m);
}

void ParamDownloads::read(Download& d, std::uint16_t index, TimePoint now) {
    mav::ParamRequestRead m;
    m.target_system = d.target.system;
    m.target_component = d.target.component;
    m.param_index = static_cast<std::int16_t>(index);  // the wire field is signed; -1 would mean "by name"
    _sink.sendMessage(Route{d.target.link, d.target.system}, m);
    Read& r = d.reads[index];  // a read sent again keeps its count of attempts
    r.sentAt = now;
    r.deadline = now + d.timeout->current();
}

void ParamDownloads::fillWindow(Download& d, TimePoint now) {
    for (; d.nextRead < d.total && d.reads.size() < _settings.window; ++d.nextRead) {
        const auto index = static_cast<std::uint16_t>(d.nextRead);
        if (!d.received[index] && !d.reads.contains(index)) {
            read(d, index, now);
        }
    }
}

// How long the stream may pause before we take it as over: a few of its longest gaps, and at
// least a round trip.
Duration ParamDownloads::pauseLimit(const Download& d) const {
    return std::max(d.timeout->current(), d.longestGap * 3);
}

KestrixParamListResult ParamDownloads::result(const Download& d, std::int32_t status) const {
    KestrixParamListResult r{};
    r.vehicle = d.target.id();
    r.status = status;
    r.received = static_cast<std::uint16_t>(d.receivedCount);
    r.total = d.total;
    return r;
}

std::vector<KestrixParamListResult> ParamDownloads::onValue(const CommandTarget& from,
                                                            const mav::ParamValue& value, TimePoint now) {
    std::vector<KestrixParamListResult> out;
    const auto it = _downloads.find(from.key());
    if (it == _downloads.end() || it->second.target.component != from.component) {
        return out;
    }
    Download& d = it->second;
    // Values without an index (an echo of a write) or beyond the count are not part of the list.
    if (value.param_index == kNoIndex || value.param_count == 0 || value.param_count == kNoIndex) {
        return out;
    }
    if (value.param_count != d.total) {
        // The first value, or a vehicle that now counts differently (it rebooted): follow it.
        d.total = value.param_count;
        d.received.resize(d.total, false);
        d.receivedCount = static_cast<std::size_t>(std::count(d.received.begin(), d.received.end(), true));
        std::erase_if(d.reads, [&](const auto& entry) { return entry.first >= d.total; });
        d.nextRead = 0;
    }
    // An index beyond the count it gives is none of the list; the count may still have made the
    // download whole.
    const bool listed = value.param_index < d.total;
    if (listed && !d.received[value.param_index]) {
        if (!d.streaming) {
            d.streaming = true;
            if (d.listAttempts == 1) {
                d.timeout->measured(now - d.requestedAt);
            }
        } else if (!d.fetching) {
            d.longestGap = std::max(d.longestGap, now - d.lastValue);
        }
        // Only a value not yet held counts as the stream going on: one repeated forever must
        // not hold the download open.
        d.lastValue = now;
        d.received[value.param_index] = true;
        ++d.receivedCount;
    }
    if (listed) {
        if (const auto read = d.reads.find(value.param_index); read != d.reads.end()) {
            if (read->second.attempts == 1) {
                d.timeout->measured(now - read->second.sentAt);
            }
            d.reads.erase(read);
        }
    }
    if (d.receivedCount == d.total) {
        out.push_back(result(d, KESTRIX_OK));
        _downloads.erase(it);
        return out;
    }
    if (d.fetching) {
        fillWindow(d, now);
    }
    return out;
}

std::vector<KestrixParamListResult> ParamDownloads::poll(TimePoint now) {
    std::vector<KestrixParamListResult> out;
    for (auto it = _downloads.begin(); it != _downloads.end();) {
        Download& d = it->second;
        bool failed = false;
        if (!d.streaming) {
            if (now >= d.deadline) {
                if (d.listAttempts >= _settings.attempts && now - d.requestedAt >= _settings.silence) {
                    failed = true;
                } else {
                    ++d.listAttempts;
                    d.timeout->timedOut();
                    requestList(d);
                    d.deadline = now + d.timeout->current();
                }
            }
        } else {
            if (!d.fetching && now - d.lastValue >= pauseLimit(d)) {
                d.fetching = true;
            }
            if (d.fetching) {
                // Reads that went unanswered together count as one time-out of the link.
                bool backedOff = false;
                for (auto& [index, r] : d.reads) {
                    if (now < r.deadline) {
                        continue;
                    }
                    if (r.attempts >= _settings.attempts && now - d.lastValue >= _settings.silence) {
                        failed = true;
                        break;
                    }
                    r.attempts = std::min(r.attempts + 1, _settings.attempts);
                    if (!backedOff) {
                        d.timeout->timedOut();
                        backedOff = true;
                    }
                    read(d, index, now);
                }
                if (!failed) {
                    fillWindow(d, now);
                }
            }
        }
        if (failed) {
            out.push_back(result(d, KESTRIX_ERR_TIMEOUT));
            it = _downloads.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

std::vector<KestrixParamListResult> ParamDownloads::endVehicle(VehicleKey vehicle, std::int32_t status) {
    std::vector<KestrixParamListResult> out;
    if (const auto it = _downloads.find(vehicle); it != _downloads.end()) {
        out.push_back(result(it->second, status));
        _downloads.erase(it);
    }
    return out;
}

std::vector<KestrixParamListResult> ParamDownloads::endAll(std::int32_t status) {
    std::vector<KestrixParamListResult> out;
    for (const auto& [key, d] : _downloads) {
        out.push_back(result(d, status));
    }
    _downloads.clear();
    return out;
}

}  // namespace vantrel
