#pragma once

#include "clock.h"

namespace vantrel {

// How long a protocol engine waits for an answer before it asks again. It follows the round
// trips it measures, so a fast link recovers a lost frame within milliseconds and a slow radio
// is not flooded: smoothed round trip plus four times its variation, within [minimum, maximum].
// The floor keeps a quiet moment of a fast link from turning retries into a flood.
// Before the first measurement, and after every time-out (doubled), it leans towards maximum.
class RetryTimeout {
  public:
    struct Limits {
        Duration initial = std::chrono::milliseconds(1500);
        Duration minimum = std::chrono::milliseconds(100);
        Duration maximum = std::chrono::milliseconds(1500);
    };

    explicit RetryTimeout(Limits limits);

    // The round trip of an exchange answered at the first attempt (retransmitted exchanges are
    // not measured: the answer may belong to either copy).
    void measured(Duration roundTrip);
    // An attempt went unanswered.
    void timedOut();

    Duration current() const { return _current; }

  private:
    Limits _limits;
    Duration _current;
    bool _measured = false;
    double _smoothed = 0;   // seconds
    double _variation = 0;  // seconds
};

}  // namespace vantrel
