#pragma once

#include <QString>

namespace kestrix {

// What the embedded player plays: the relay's loopback address, and the UDP port the vehicle's
// video arrives on (shown while waiting for it).
struct LiveVideoStream {
    QString url;
    int udpPort = 0;

    bool operator==(const LiveVideoStream&) const = default;
};

}  // namespace kestrix
