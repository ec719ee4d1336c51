/*
 * Turns RTP datagrams into a paced transport stream for one player. Datagrams pass the reorder
 * buffer and the depacketizer into _pending, which flush takes as one access unit; the muxed bytes
 * wait in _outbox until sendDue writes them. _needKeyFrame is the gate between the two: a new
 * player, a new source or an overflow closes it, and a flushed key frame opens it. playerConnected
 * does not check the acceptance window itself, so callers ask mayAcceptPlayer first.
 */
#include "video/rtp_h264_relay_core.h"

#include "video/video_relay_log.h"

namespace kestrix {

Q_LOGGING_CATEGORY(lcVideoRelay, "video.relay")

namespace {

// How long the current source must be silent before another SSRC may take over.
constexpr std::chrono::microseconds kSourceSilence = std::chrono::seconds(1);
constexpr std::uint32_t kStaleTicks = 900000;  // 10 s at 90 kHz
constexpr int kIdrSlice = 5;
constexpr int kSps = 7;
constexpr int kPps = 8;
constexpr int kDelimiter = 9;

bool hasType(const std::vector<QByteArray>& units, int type) {
    for (const QByteArray& unit : units) {
        if (nalType(unit) == type) return true;
    }
    return false;
}

}  // namespace

RtpH264RelayCore::RtpH264RelayCore(Clock& clock, Options options, std::function<void()> onPlayerWanted)
    : _clock(clock),
      _options(options),
      _onPlayerWanted(std::move(onPlayerWanted)),
      _origin(clock.now()),
      _pacer(options.playoutDelay) {}

RtpH264RelayCore::Time RtpH264RelayCore::now() const {
    return std::chrono::duration_cast<Time>(_clock.now() - _origin);
}

// An overdue deadline gives a negative delay, which is raised to zero. With millisecond ticks,
// 2300 microseconds become 3 ms.
TimerHandle RtpH264RelayCore::startTimer(Time delay, std::function<void()> callback) {
    // Timers tick in whole milliseconds: round up so a timer never fires before its time.
    const auto ms = std::chrono::ceil<Clock::Duration>(std::max(delay, Time::zero()));
    return _clock.singleShot(ms, std::move(callback));
}

void RtpH264RelayCore::begin() {
    end();
    _running = true;
    // A new object also forgets the parameter sets, which unlock would keep.
    _depacketizer = RtpH264Depacketizer();
    _reorder.reset();
    _lastFlushedTimestamp.reset();
    // Counts as having just asked: a player may connect at once, but the first player-wanted
    // signal waits a full grace.
    _askedAt = now();
    _acceptUntil = _askedAt + _options.playerGrace;
}

void RtpH264RelayCore::end() {
    _running = false;
    _reorderTimer.cancel();
    clearOutbox();
    _reorder.reset();
    _player = nullptr;
    _acceptUntil.reset();
    dropPending();
    _droppedTimestamp.reset();
}

void RtpH264RelayCore::onDatagram(const QByteArray& datagram) {
    if (!_running) return;
    release(_reorder.push(datagram, now()));
}

void RtpH264RelayCore::release(std::vector<QByteArray> packets) {
    for (const QByteArray& packet : packets) {
        onRtp(packet);
    }
    scheduleReorderTimer();
}

// Runs after every push and drain because either can change the buffer's deadline. The timer's
// drain comes back through release, which arms the next one.
void RtpH264RelayCore::scheduleReorderTimer() {
    _reorderTimer.cancel();
    const auto deadline = _reorder.deadline();
    if (!deadline || !_running) return;
    _reorderTimer = startTimer(*deadline - now(), [this] { release(_reorder.drain(now())); });
}

void RtpH264RelayCore::onRtp(const QByteArray& packet) {
    std::vector<QByteArray> units = _depacketizer.push(packet);
    if (_depacketizer.foreignSsrc) {
        // Packets from a foreign source do not update _lastRtpAt, so the silence keeps growing
        // while the old source is quiet. At 400 ms the newcomer is ignored; from 1 s on it takes
        // over.
        const Time silence = _lastRtpAt ? now() - *_lastRtpAt : Time::zero();
        if (silence < kSourceSilence) return;
        qCInfo(lcVideoRelay) << "switching to a new RTP source";
        _depacketizer.unlock();
        _reorder.reset();
        dropPending();
        _droppedTimestamp.reset();
        _lastFlushedTimestamp.reset();
        _needKeyFrame = true;
        clearOutbox();
        // The first push rejected this packet; after unlock, the same packet sets the new source.
        units = _depacketizer.push(packet);
        if (_depacketizer.foreignSsrc) return;
    }
    _lastRtpAt = now();
    const std::uint32_t timestamp = _depacketizer.timestamp;
    if (isStale(timestamp)) return;
    // A new time stamp ends the previous access unit even if the packet with its marker bit was
    // lost.
    if (!_pending.empty() && _pendingTimestamp != timestamp) {
        flush();
    }
    if (_depacketizer.droppedUnit) {
        // Part of this access unit is gone: the rest of it is worthless.
        dropAccessUnit(timestamp);
        return;
    }
    if (_droppedTimestamp) {
        if (*_droppedTimestamp == timestamp) return;
        _droppedTimestamp.reset();
    }
    _pendingTimestamp = timestamp;
    for (QByteArray& unit : units) {
        // The muxer writes its own delimiter.
        if (nalType(unit) == kDelimiter) continue;
        _pendingBytes += unit.size();
        _pending.push_back(std::move(unit));
    }
    if (_pendingBytes > _options.maxBacklogBytes) {
        dropAccessUnit(timestamp);
        return;
    }
    if (_depacketizer.marker) flush();
}

void RtpH264RelayCore::dropAccessUnit(std::uint32_t timestamp) {
    qCWarning(lcVideoRelay) << "access unit too large: dropped until the next key frame";
    dropPending();
    _droppedTimestamp = timestamp;
    // Treating the dropped unit as flushed makes isStale reject its remaining packets.
    _lastFlushedTimestamp = timestamp;
    _needKeyFrame = true;
}

void RtpH264RelayCore::dropPending() {
    _pending.clear();
    _pendingBytes = 0;
    _pendingTimestamp.reset();
}

bool RtpH264RelayCore::isStale(std::uint32_t timestamp) {
    if (!_lastFlushedTimestamp) return false;
    // Unsigned subtraction handles the 32-bit wrap. With 90000 flushed last, 87000 gives d = 3000
    // and is stale, as is 90000 itself with d = 0. 93000 wraps to a huge d and counts as newer. A
    // step back of more than 900000 ticks is taken as a restarted clock and accepted.
    const std::uint32_t d = *_lastFlushedTimestamp - timestamp;
    if (d >= 0x80000000u) return false;
    if (d <= kStaleTicks) return true;
    // The source's clock restarted or jumped back.
    _lastFlushedTimestamp.reset();
    return false;
}

void RtpH264RelayCore::flush() {
    if (_pending.empty() || !_pendingTimestamp) return;
    std::vector<QByteArray> units = std::exchange(_pending, {});
    _pendingBytes = 0;
    const std::uint32_t timestamp = *_pendingTimestamp;
    _lastFlushedTimestamp = timestamp;
    // Without a player the frame is discarded; its arrival merely serves as the reason to ask for
    // one.
    if (_player == nullptr) {
        askForPlayer();
        return;
    }
    const bool keyFrame = hasType(units, kIdrSlice);
    if (!keyFrame && _needKeyFrame) return;
    if (keyFrame) {
        _needKeyFrame = false;
        // A player that joins midway needs the parameter sets before the key frame. PPS goes to
        // the front first and SPS then in front of it, giving SPS, PPS, slices.
        if (_depacketizer.pps && !hasType(units, kPps)) units.insert(units.begin(), *_depacketizer.pps);
        if (_depacketizer.sps && !hasType(units, kSps)) units.insert(units.begin(), *_depacketizer.sps);
    }
    enqueue(_muxer.accessUnit(units, timestamp, keyFrame), timestamp);
}

void RtpH264RelayCore::enqueue(QByteArray bytes, std::uint32_t timestamp) {
    const Time due = _pacer.due(timestamp, now());
    _outboxBytes += bytes.size();
    _outbox.push_back(Queued{std::move(bytes), due});
    // The frame just queued is dropped with the rest, so the player resumes at a key frame and not
    // in the middle of a broken sequence.
    if (_outboxBytes > _options.maxBacklogBytes) {
        dropToKeyFrame();
        return;
    }
    sendDue();
}

void RtpH264RelayCore::sendDue() {
    _sendTimer.cancel();
    const Time current = now();
    while (!_outbox.empty() && current >= _outbox.front().due) {
        Queued entry = std::move(_outbox.front());
        _outbox.pop_front();
        _outboxBytes -= entry.bytes.size();
        // playerLost leaves the outbox alone, so frames still queued then are discarded here as
        // they fall due.
        if (_player == nullptr) continue;
        if (_player->unsentBytes() > _options.maxBacklogBytes) {
            dropToKeyFrame();
            return;
        }
        _player->write(entry.bytes);
    }
    // One timer serves the whole queue: it is set for the front entry, and sendDue sets it again
    // for the next.
    if (!_outbox.empty()) {
        _sendTimer = startTimer(_outbox.front().due - current, [this] { sendDue(); });
    }
}

void RtpH264RelayCore::dropToKeyFrame() {
    qCWarning(lcVideoRelay) << "player is not keeping up: frames dropped until the next key frame";
    clearOutbox();
    _needKeyFrame = true;
}

void RtpH264RelayCore::askForPlayer() {
    const Time current = now();
    // With a grace of 3 s and steady frames, the signal goes out about every 3 s, not once per
    // frame.
    if (current - _askedAt < _options.playerGrace) return;
    _askedAt = current;
    // The window is opened before the callback, so a player that connects in response is admitted.
    _acceptUntil = current + _options.playerGrace;
    if (_onPlayerWanted) _onPlayerWanted();
}

bool RtpH264RelayCore::mayAcceptPlayer() const {
    return _running && _acceptUntil && now() < *_acceptUntil;
}

void RtpH264RelayCore::playerConnected(Player* player) {
    _player = player;
    // Closes the window, so mayAcceptPlayer refuses further connections while this player stays.
    _acceptUntil.reset();
    _needKeyFrame = true;
    clearOutbox();
    _muxer = MpegTsH264Muxer();
}

void RtpH264RelayCore::playerLost(Player* player) {
    // A late loss report from a player that was already replaced must not detach the current one.
    if (player == nullptr || player != _player) return;
    _player = nullptr;
    _askedAt = now();
    // The screen reopens its player on its own: let that one in too.
    _acceptUntil = _askedAt + _options.playerGrace;
}

// Queue and byte count are cleared together because _outboxBytes must equal the sum of the queued
// sizes for the backlog check to hold.
void RtpH264RelayCore::clearOutbox() {
    _sendTimer.cancel();
    _outbox.clear();
    _outboxBytes = 0;
    _pacer.reset();
}

}  // namespace kestrix
