#include "status_text_assembler.h"

#include <algorithm>
#include <cstring>

#include "mavlink/text.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

// The longest prefix of `text` of at most `limit` bytes that does not end inside a UTF-8
// sequence.
std::size_t utf8Prefix(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

}  // namespace

StatusTextAssembler::StatusTextAssembler(KestrixVehicleId vehicle, Settings settings)
    : _vehicle(vehicle), _settings(settings) {}

KestrixStatusText StatusTextAssembler::record(std::uint8_t component, std::uint8_t severity,
                                              const std::string& text) const {
    KestrixStatusText out{};
    out.vehicle = _vehicle;
    out.component = component;
    out.severity = severity;
    std::memcpy(out.text, text.data(), utf8Prefix(text, sizeof out.text - 1));
    return out;
}

KestrixStatusText StatusTextAssembler::finish(const Pending& pending) const {
    std::string text;
    for (const auto& chunk : pending.chunks) {
        if (chunk) {
            text += *chunk;
        }
    }
    return record(pending.component, pending.severity, text);
}

std::vector<KestrixStatusText> StatusTextAssembler::onStatusText(std::uint8_t component,
                                                                 const mav::StatusText& message,
                                                                 TimePoint now) {
    std::vector<KestrixStatusText> done;
    const std::string_view chunk = mav::text_view(message.text);
    if (message.id == 0) {
        done.push_back(record(component, message.severity, std::string(chunk)));
        return done;
    }
    auto it = std::find_if(_pending.begin(), _pending.end(),
                           [&](const Pending& p) { return p.component == component && p.id == message.id; });
    if (it == _pending.end()) {
        // A sender moves on to a new text only after its last one: what it left open is complete.
        for (auto old = _pending.begin(); old != _pending.end();) {
            if (old->component == component) {
                done.push_back(finish(*old));
                old = _pending.erase(old);
            } else {
                ++old;
            }
        }
        if (_pending.size() >= _settings.maxPending) {
            done.push_back(finish(_pending.front()));
            _pending.erase(_pending.begin());
        }
        Pending fresh;
        fresh.component = component;
        fresh.id = message.id;
        fresh.severity = message.severity;
        _pending.push_back(std::move(fresh));
        it = std::prev(_pending.end());
    }
    it->lastChunk = now;
    if (message.chunk_seq < kMaxChunks && !it->chunks[message.chunk_seq]) {
        it->chunks[message.chunk_seq] = std::string(chunk);
    }
    if (chunk.size() < kChunkSize) {  // the last chunk
        done.push_back(finish(*it));
        _pending.erase(it);
    }
    return done;
}

std::vector<KestrixStatusText> StatusTextAssembler::poll(TimePoint now) {
    std::vector<KestrixStatusText> done;
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (now - it->lastChunk >= _settings.timeout) {
            done.push_back(finish(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    return done;
}

std::vector<KestrixStatusText> StatusTextAssembler::flush() {
    std::vector<KestrixStatusText> done;
    for (const Pending& pending : _pending) {
        done.push_back(finish(pending));
    }
    _pending.clear();
    return done;
}

}  // namespace vantrel
