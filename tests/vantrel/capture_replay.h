#pragma once

// Sessions recorded with real autopilots, read back for the engine tests. A recording is a
// run of records: an 8-byte big-endian microsecond timestamp, then one raw MAVLink frame.
// Both directions are in it; frames from system 255 went to the vehicle.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "mavlink/parser.h"

namespace vantrel::test {

inline constexpr std::uint8_t kCaptureStation = 255;

struct CaptureRecord {
    std::chrono::microseconds since_start{0};
    std::vector<std::uint8_t> bytes;
};

inline std::vector<CaptureRecord> readCapture(const std::string& name) {
    const std::string path = std::string(KESTRIX_CAPTURES_DIR) + "/" + name + ".tlog";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<CaptureRecord> records;
    std::uint64_t first = 0;
    std::size_t at = 0;
    while (at + 8 + 8 <= data.size()) {
        std::uint64_t stamp = 0;
        for (int i = 0; i < 8; ++i) stamp = (stamp << 8) | data[at + static_cast<std::size_t>(i)];
        at += 8;
        const std::uint8_t magic = data[at];
        const std::size_t header = magic == 0xFD ? 10 : 6;
        const std::size_t signature = magic == 0xFD && (data[at + 2] & 0x01) != 0 ? 13 : 0;
        const std::size_t size = header + data[at + 1] + 2 + signature;
        if (at + size > data.size()) throw std::runtime_error(path + " ends inside a frame");
        if (records.empty()) first = stamp;
        records.push_back({std::chrono::microseconds(stamp - first),
                           std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                                     data.begin() + static_cast<std::ptrdiff_t>(at + size))});
        at += size;
    }
    return records;
}

// Calls on_frame(record time, frame) for every record in order; the frame lives for the call.
inline void replayCapture(const std::string& name,
                          const std::function<void(std::chrono::microseconds, const kestrix::mavlink::Frame&)>& on_frame) {
    for (const CaptureRecord& record : readCapture(name)) {
        kestrix::mavlink::Parser parser;
        bool seen = false;
        parser.feed(record.bytes, [&](const kestrix::mavlink::Frame& frame) {
            seen = true;
            on_frame(record.since_start, frame);
        });
        if (!seen) throw std::runtime_error(name + ": a record that is no MAVLink frame");
    }
}

}  // namespace vantrel::test
