#pragma once

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "video/frame_pacer.h"
#include "video/mpeg_ts_h264_muxer.h"
#include "video/rtp_h264_depacketizer.h"
#include "video/rtp_reorder_buffer.h"

namespace kestrix {

// The relay without its sockets: RTP datagrams in, paced transport stream out to one player.
// Packets are put in order, depacketised and grouped into access units by time stamp; a frame
// is flushed on its marker bit, dropped until a key frame whenever a player or a source is new,
// muxed and queued until the pacer says it is due. Frames with no player ask for one, at most
// once per player grace. Single-threaded: the relay's worker thread, or a test with a FakeClock.
class RtpH264RelayCore {
  public:
    using Time = std::chrono::microseconds;

    // The one connected player, written to without waiting.
    class Player {
      public:
        virtual ~Player() = default;
        virtual void write(const QByteArray& bytes) = 0;
        // Bytes handed over that the player has not taken yet.
        virtual std::int64_t unsentBytes() const = 0;
    };

    struct Options {
        Time playerGrace = std::chrono::seconds(3);
        Time playoutDelay = std::chrono::milliseconds(100);
        // Beyond this much unsent to the player, queued in the outbox or gathered for one
        // access unit, the queue or the unit is dropped and the stream resumes at the next key
        // frame.
        std::int64_t maxBacklogBytes = 4 * 1024 * 1024;
    };

    RtpH264RelayCore(Clock& clock, Options options, std::function<void()> onPlayerWanted);

    // Reception starts: fresh depacketiser and sequence, and a player may connect for one grace.
    void begin();
    // Reception ends: timers, outbox, held packets, the player and the frame being assembled go.
    void end();

    void onDatagram(const QByteArray& datagram);

    // A player connection is taken only while one is being opened: for one grace after begin(),
    // after a player-wanted signal or after the player is lost, until a player connects.
    bool mayAcceptPlayer() const;
    // The player replaces any other; it gets nothing until the next key frame.
    void playerConnected(Player* player);
    void playerLost(Player* player);
    Player* player() const { return _player; }
    // Bytes held for the frame being assembled and in the outbox.
    std::int64_t heldBytes() const { return _pendingBytes + _outboxBytes; }

    // Microseconds on the relay's clock since construction.
    Time now() const;

  private:
    struct Queued {
        QByteArray bytes;
        Time due;
    };

    void release(std::vector<QByteArray> packets);
    void scheduleReorderTimer();
    void onRtp(const QByteArray& packet);
    bool isStale(std::uint32_t timestamp);
    void flush();
    void enqueue(QByteArray bytes, std::uint32_t timestamp);
    void sendDue();
    void askForPlayer();
    void clearOutbox();
    void dropToKeyFrame();
    void dropPending();
    void dropAccessUnit(std::uint32_t timestamp);
    TimerHandle startTimer(Time delay, std::function<void()> callback);

    Clock& _clock;
    Options _options;
    std::function<void()> _onPlayerWanted;
    Clock::TimePoint _origin;
    bool _running = false;

    std::optional<Time> _lastRtpAt;
    Time _askedAt{0};
    std::optional<Time> _acceptUntil;
    Player* _player = nullptr;

    RtpReorderBuffer _reorder;
    TimerHandle _reorderTimer;
    RtpH264Depacketizer _depacketizer;
    MpegTsH264Muxer _muxer;
    std::vector<QByteArray> _pending;
    std::int64_t _pendingBytes = 0;
    std::optional<std::uint32_t> _pendingTimestamp;
    // The time stamp of an access unit dropped for its size: its later units go too.
    std::optional<std::uint32_t> _droppedTimestamp;
    std::optional<std::uint32_t> _lastFlushedTimestamp;
    bool _needKeyFrame = true;
    FramePacer _pacer;
    std::deque<Queued> _outbox;
    std::int64_t _outboxBytes = 0;
    TimerHandle _sendTimer;
};

}  // namespace kestrix
