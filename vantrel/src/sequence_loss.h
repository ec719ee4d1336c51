#pragma once

#include <cstdint>
#include <unordered_map>

namespace vantrel {

// Frames lost on the way in, told by gaps in each sender's sequence numbers. A sender is
// whatever key the caller gives (peer, system and component). A frame whose number lies a
// little behind the last one (a duplicate, or one that was overtaken) counts as nothing lost.
class SequenceLoss {
public:
    // Frames missing right before this one.
    std::uint32_t onFrame(std::uint64_t sender, std::uint8_t seq);

    // Forgets every sender (the link was reopened: numbering starts afresh).
    void reset() { _last.clear(); }
    // Forgets the senders `gone` picks.
    template <class Gone>
    void forgetIf(Gone gone) {
        std::erase_if(_last, [&](const auto& entry) { return gone(entry.first); });
    }

private:
    // Past this many senders on one link, new ones are not tracked (a flood of forged senders
    // must not grow the table).
    static constexpr std::size_t kMaxSenders = 1024;
    static constexpr unsigned kLateWindow = 16;

    std::unordered_map<std::uint64_t, std::uint8_t> _last;
};

}  // namespace vantrel
