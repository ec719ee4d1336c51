#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace vantrel {

// Frames waiting for a stream transport's one write in flight. A peer that stops reading loses
// frames rather than growing the queue without end.
class WriteQueue {
public:
    static constexpr std::size_t kMaxBytes = 256 * 1024;

    // Queues a frame; true when the caller must start writing (nothing was in flight).
    bool push(std::span<const std::uint8_t> frame) {
        if (_bytes + frame.size() > kMaxBytes) {
            return false;
        }
        _frames.emplace_back(frame.begin(), frame.end());
        _bytes += frame.size();
        return _frames.size() == 1;
    }
    const std::vector<std::uint8_t>& front() const { return _frames.front(); }
    // The front frame is written; true when another waits.
    bool pop() {
        _bytes -= _frames.front().size();
        _frames.pop_front();
        return !_frames.empty();
    }
    void clear() {
        _frames.clear();
        _bytes = 0;
    }

private:
    std::deque<std::vector<std::uint8_t>> _frames;
    std::size_t _bytes = 0;
};

}  // namespace vantrel
