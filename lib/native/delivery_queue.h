#pragma once

#include <functional>

namespace kestrix {

// Work handed from the core's threads to the application's event loop. Everything posted here
// runs on the event loop in the order it was posted, whichever callback it came from (a
// telemetry record sees the RC channels delivered before it), a bounded batch per turn of the
// loop so that a burst from the core cannot hold it. Any thread may post.
void postDelivery(std::function<void()> work);

// Sets up the event-loop side; called on the event loop's thread before the first callback is
// installed (every receiver does). Idempotent.
void initDeliveries();

}  // namespace kestrix
