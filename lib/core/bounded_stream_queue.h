/*
 * Source callbacks put entries into a ring, publish a depth snapshot and ask for a drain; the
 * drain, run from a timer, hands entries to the listener until the ring is empty or the listener
 * pauses, cancels or goes away. The end of the source is only a flag, so queued entries are
 * delivered before the output closes. _head, _count and _errors describe the ring together and
 * must change together. Listening, resuming, new entries and the end of the source each request a
 * drain, because none is scheduled while the listener is not ready.
 */
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/clock.h"
#include "core/stream.h"
#include "core/stream_queue_depth.h"

namespace kestrix {

// A bounded, coalescing queue between a producer stream and its one listener. Newer data with
// the key of queued data takes that entry's place; when full, the oldest data entry is dropped;
// only the newest error stays queued and any newer data removes it. The listener receives
// everything queued in one burst on a zero-delay timer. Every change is reported to onDepth.
//
// The source is not listened to before the output is; pausing the output does not pause the
// source. Entries live in a ring of `capacity` slots made up front, so a steady flow allocates
// nothing per item.
template <typename T, typename Key>
class BoundedStreamQueue {
  public:
    using KeyOf = std::function<Key(const T&)>;
    using OnDepth = std::function<void(const StreamQueueDepth&)>;

    // The clock is kept by reference and must outlive the queue. keyOf is called for each data
    // item without a check, so it must not be empty; onDepth may be.
    BoundedStreamQueue(Stream<T> source, KeyOf keyOf, OnDepth onDepth, int capacity,
                       Clock& clock = systemClock())
        : _source(std::move(source)),
          _capacity(capacity),
          _keyOf(std::move(keyOf)),
          _onDepth(std::move(onDepth)),
          _clock(clock),
          _lastDepth{0, capacity, 0, 0, 0, 0} {
        // Checked before the resize, where a negative capacity would turn into a huge unsigned
        // size.
        if (capacity < 1) throw std::invalid_argument("BoundedStreamQueue capacity must be at least 1");
        _ring.resize(static_cast<size_t>(capacity));
        _output.setOnListen([this] { onListen(); });
        _output.setOnResume([this] { scheduleDrain(); });
        _output.setOnCancel([this] { _sourceSubscription.cancel(); });
    }
    // Tells a drain() still on the stack that its queue is gone.
    ~BoundedStreamQueue() { *_alive = false; }
    BoundedStreamQueue(const BoundedStreamQueue&) = delete;
    BoundedStreamQueue& operator=(const BoundedStreamQueue&) = delete;

    // Single listener.
    Stream<T> stream() const { return _output.stream(); }
    const StreamQueueDepth& lastDepth() const { return _lastDepth; }
    int capacity() const { return _capacity; }

  private:
    struct Entry {
        std::optional<T> item;  // empty for an error entry
        std::optional<Key> key;
        std::exception_ptr error;
        bool isError() const { return !item.has_value(); }
    };

    bool listenerReady() const { return _output.hasListener() && !_output.isPaused() && !_output.isClosed(); }

    void onListen() {
        // The source is subscribed to once; the flag is set first so that nothing triggered by
        // listen() can subscribe again.
        if (!_sourceSubscriptionMade) {
            _sourceSubscriptionMade = true;
            _sourceSubscription =
                _source.listen([this](const T& item) { enqueueData(item); },
                               [this](std::exception_ptr error) { enqueueError(std::move(error)); },
                               [this] { enqueueDone(); });
        }
        scheduleDrain();
    }

    // Errors go first, then a matching key is looked for, and only a new key can push data out.
    // With capacity 2 holding A1, B1, adding A2 gives A2, B1 (one coalesced); adding C1 then drops
    // A2 and leaves B1, C1.
    void enqueueData(const T& item) {
        if (_output.isClosed()) return;
        supersedePendingErrors();
        Key key = _keyOf(item);
        bool replaced = false;
        for (int i = 0; i < _count; ++i) {
            Entry& entry = at(i);
            // Only data entries have a key, so the error test must come before the dereference.
            if (!entry.isError() && *entry.key == key) {
                entry.item = item;
                entry.key = std::move(key);
                ++_coalesced;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            if (_count >= _capacity) dropOldestData();
            Entry& entry = at(_count++);
            entry.item = item;
            entry.key = std::move(key);
            entry.error = nullptr;
        }
        publish();
        scheduleDrain();
    }

    void enqueueError(std::exception_ptr error) {
        if (_output.isClosed()) return;
        // Removing the older error first can free the slot the new one needs, which spares a data
        // entry. One removal is enough because at most one error is queued.
        for (int i = 0; _errors > 0 && i < _count; ++i) {
            if (at(i).isError()) {
                removeAt(i);
                ++_supersededErrors;
                break;
            }
        }
        if (_count >= _capacity) dropOldestData();
        Entry& entry = at(_count++);
        entry.item.reset();
        entry.key.reset();
        entry.error = std::move(error);
        ++_errors;
        publish();
        scheduleDrain();
    }

    void enqueueDone() {
        _sourceDone = true;
        scheduleDrain();
    }

    void supersedePendingErrors() {
        for (int i = 0; _errors > 0 && i < _count;) {
            if (at(i).isError()) {
                // The following entry moves into position i, so i stays where it is.
                removeAt(i);
                ++_supersededErrors;
            } else {
                ++i;
            }
        }
    }

    // Requires a non-empty queue. Both callers have already removed any queued error, so the
    // search ends at entry 0 and removal needs no shifting.
    void dropOldestData() {
        int index = 0;
        for (int i = 0; i < _count; ++i) {
            if (!at(i).isError()) {
                index = i;
                break;
            }
        }
        removeAt(index);
        ++_dropped;
    }

    // Call after each change to the ring or its counters. The counters and the high-water mark
    // only grow over the life of the queue.
    void publish() {
        if (_count > _highWater) _highWater = _count;
        _lastDepth = StreamQueueDepth{_count, _capacity, _dropped, _coalesced, _supersededErrors, _highWater};
        if (_onDepth) _onDepth(_lastDepth);
    }

    // At most one timer is pending, so a burst of arrivals shares one drain.
    void scheduleDrain() {
        if (_drainScheduled || _output.isClosed()) return;
        if (listenerReady() && (_count > 0 || _sourceDone)) {
            _drainScheduled = true;
            _drainTimer = _clock.singleShot(Clock::Duration::zero(), [this] {
                // Cleared before draining, so that entries arriving during the drain can schedule
                // another.
                _drainScheduled = false;
                drain();
            });
        }
    }

    void drain() {
        // A nested call leaves its entries to the outer loop, which reads _count again on each
        // pass.
        if (_draining) return;
        _draining = true;
        auto alive = _alive;  // a listener may destroy the queue
        // Clears the flag on every way out, exceptions included, but leaves a destroyed queue
        // untouched.
        struct Reset {
            BoundedStreamQueue* queue;
            std::shared_ptr<bool> alive;
            ~Reset() {
                if (*alive) queue->_draining = false;
            }
        } reset{this, alive};
        while (_output.hasListener() && !_output.isPaused() && !_output.isClosed() && _count > 0) {
            // The entry leaves the ring before the callbacks run, so they may enqueue or pause
            // without upsetting it.
            Entry entry = takeFirst();
            publish();
            if (entry.isError()) {
                _output.addError(std::move(entry.error));
            } else {
                _output.add(*entry.item);
            }
            // Must precede the loop condition, which reads members.
            if (!*alive) return;
        }
        // If the listener paused on the last entry, closing waits for the drain that resuming
        // schedules.
        if (_sourceDone && _count == 0 && listenerReady()) _output.close();
    }

    // Maps a position counted from the oldest entry to a slot. Both _head and i are below
    // _capacity, so one subtraction is enough: with capacity 4, _head 3 and i 2, 5 becomes slot 1.
    Entry& at(int i) {
        int index = _head + i;  // no division on this hot path
        if (index >= _capacity) index -= _capacity;
        return _ring[static_cast<size_t>(index)];
    }

    Entry takeFirst() {
        Entry entry = std::move(at(0));
        // A moved-from optional still counts as filled, so the slot has to be emptied explicitly.
        clear(at(0));
        if (++_head == _capacity) _head = 0;
        --_count;
        if (entry.isError()) --_errors;
        return entry;
    }

    void removeAt(int index) {
        // Counted before the shift below overwrites the entry.
        if (at(index).isError()) --_errors;
        if (index == 0) {  // the usual case (the oldest entry): no shifting
            clear(at(0));
            if (++_head == _capacity) _head = 0;
            --_count;
            return;
        }
        // Closes the gap in order: removing position 1 from A, error, B moves B to position 1 and
        // clears position 2.
        for (int i = index; i + 1 < _count; ++i) at(i) = std::move(at(i + 1));
        clear(at(_count - 1));
        --_count;
    }

    // Releases the item and error now instead of when the slot is next used.
    static void clear(Entry& entry) {
        entry.item.reset();
        entry.key.reset();
        entry.error = nullptr;
    }

    StreamController<T> _output{StreamOptions{.broadcast = false, .sync = true}};
    Stream<T> _source;
    const int _capacity;
    KeyOf _keyOf;
    OnDepth _onDepth;
    Clock& _clock;
    std::vector<Entry> _ring;
    int _head = 0;
    int _count = 0;
    int _errors = 0;  // error entries queued: at most one
    StreamQueueDepth _lastDepth;
    int _dropped = 0;
    int _coalesced = 0;
    int _supersededErrors = 0;
    int _highWater = 0;
    bool _draining = false;
    bool _drainScheduled = false;
    bool _sourceDone = false;
    bool _sourceSubscriptionMade = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // Destroying the handle cancels a pending drain, whose callback captures this.
    TimerHandle _drainTimer;
    Subscription _sourceSubscription;  // last: cancelled first on destruction
};

}  // namespace kestrix
