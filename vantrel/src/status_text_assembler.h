#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "kestrix_core.h"
#include "mavlink/messages.h"

namespace vantrel {

// Puts one vehicle's status texts back together. A text with id 0 stands alone; texts with
// another id arrive in chunks numbered from 0, the last one shorter than the field. A text is
// complete on its last chunk, when the same sender starts another id, or after `timeout`
// without a further chunk (a text of exactly whole chunks has no short one). Only as many
// chunks as the record holds are kept, and at most `maxPending` texts wait at a time, so a
// sender cannot make it store without limit.
class StatusTextAssembler {
  public:
    struct Settings {
        Duration timeout = std::chrono::seconds(2);
        std::size_t maxPending = 8;
    };

    explicit StatusTextAssembler(KestrixVehicleId vehicle) : StatusTextAssembler(vehicle, Settings{}) {}
    StatusTextAssembler(KestrixVehicleId vehicle, Settings settings);

    // A STATUSTEXT from `component` of the vehicle; the texts it completes, in order.
    std::vector<KestrixStatusText> onStatusText(std::uint8_t component,
                                                const kestrix::mavlink::StatusText& message, TimePoint now);
    // The texts whose time is up.
    std::vector<KestrixStatusText> poll(TimePoint now);
    // Every waiting text as it stands (the vehicle is gone).
    std::vector<KestrixStatusText> flush();

    std::size_t pending() const { return _pending.size(); }

  private:
    static constexpr std::size_t kChunkSize = std::tuple_size_v<decltype(kestrix::mavlink::StatusText::text)>;
    // Enough chunks to fill the record's text (its last byte is the NUL).
    static constexpr std::size_t kMaxChunks = (KESTRIX_TEXT_SIZE - 1 + kChunkSize - 1) / kChunkSize;

    struct Pending {
        std::uint8_t component = 0;
        std::uint16_t id = 0;
        std::uint8_t severity = 0;
        std::array<std::optional<std::string>, kMaxChunks> chunks;
        TimePoint lastChunk{};
    };

    KestrixStatusText record(std::uint8_t component, std::uint8_t severity, const std::string& text) const;
    KestrixStatusText finish(const Pending& pending) const;

    KestrixVehicleId _vehicle;
    Settings _settings;
    std::vector<Pending> _pending;  // oldest first
};

}  // namespace vantrel
