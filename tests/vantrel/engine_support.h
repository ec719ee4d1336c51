#pragma once

// Helpers for the engine tests: frames made from messages, a sink that records what the engines
// send, and a clock that only moves when told.

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "clock.h"
#include "mavlink/mavlink.h"
#include "message_sink.h"

namespace vantrel::test {

namespace mav = kestrix::mavlink;
using namespace std::chrono_literals;

// A received frame holding `message`, as the parser would hand it out.
class FrameOf {
public:
    template <class M>
    explicit FrameOf(const M& message, std::uint8_t sysid = 1, std::uint8_t compid = 1, std::uint8_t seq = 0) {
        encode_payload(message, _payload.data());
        _frame.msgid = M::kId;
        _frame.sysid = sysid;
        _frame.compid = compid;
        _frame.seq = seq;
        _frame.payload = {_payload.data(), M::kMaxLength};
    }
    FrameOf(const FrameOf&) = delete;
    FrameOf& operator=(const FrameOf&) = delete;

    const mav::Frame& operator*() const { return _frame; }
    operator const mav::Frame&() const { return _frame; }

private:
    std::array<std::uint8_t, mav::kMaxPayloadSize> _payload{};
    mav::Frame _frame;
};

class RecordingSink : public MessageSink {
public:
    struct Sent {
        Route route;
        Outgoing message;
    };

    void send(const Route& route, const Outgoing& message) override { sent.push_back({route, message}); }

    template <class M>
    std::vector<M> all() const {
        std::vector<M> out;
        for (const Sent& s : sent) {
            if (auto m = s.message.decode<M>()) {
                out.push_back(*m);
            }
        }
        return out;
    }

    std::vector<Sent> sent;
};

// A steady time that starts somewhere arbitrary and moves only when told.
struct ManualTime {
    TimePoint now = TimePoint(std::chrono::hours(1000));
    TimePoint advance(Duration by) { return now += by; }
};

}  // namespace vantrel::test
