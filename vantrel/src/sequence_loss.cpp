#include "sequence_loss.h"

namespace vantrel {

std::uint32_t SequenceLoss::onFrame(std::uint64_t sender, std::uint8_t seq) {
    const auto it = _last.find(sender);
    if (it == _last.end()) {
        if (_last.size() < kMaxSenders) {
            _last.emplace(sender, seq);
        }
        return 0;
    }
    const auto gap = static_cast<std::uint8_t>(seq - it->second - 1);
    // A number a little behind the last one is a duplicate or a frame that was overtaken;
    // anything else is ahead, with the frames in between lost.
    if (gap >= 256 - kLateWindow) {
        return 0;
    }
    it->second = seq;
    return gap;
}

}  // namespace vantrel
