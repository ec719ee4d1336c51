#pragma once

#include <QDebug>

namespace kestrix {

// One report of a BoundedStreamQueue after a change. Counters run from the queue's creation.
struct StreamQueueDepth {
    int pending = 0;  // entries queued right after the change
    int capacity = 0;
    int dropped = 0;           // data entries dropped for overflow
    int coalesced = 0;         // data entries replaced in place by newer data of the same key
    int supersededErrors = 0;  // error entries removed by newer data or a newer error
    int highWater = 0;         // the largest pending reported so far

    bool operator==(const StreamQueueDepth&) const = default;
};

inline QDebug operator<<(QDebug debug, const StreamQueueDepth& d) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "StreamQueueDepth(pending " << d.pending << ", capacity " << d.capacity << ", dropped "
                    << d.dropped << ", coalesced " << d.coalesced << ", supersededErrors "
                    << d.supersededErrors << ", highWater " << d.highWater << ')';
    return debug;
}

}  // namespace kestrix
