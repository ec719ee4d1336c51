#pragma once

#include "core/stream.h"

namespace kestrix {

// Listens to its source at once and keeps every event until its one listener arrives, so
// nothing emitted before the consumer starts listening is lost. Errors do not end it; the end
// of the source ends the output; the listener's cancellation cancels the source subscription.
template <typename T>
class BufferedStream {
  public:
    explicit BufferedStream(const Stream<T>& source) {
        _output.setOnCancel([this] { _source.cancel(); });
        _source = source.listen([this](const T& value) { _output.add(value); },
                                [this](std::exception_ptr error) { _output.addError(std::move(error)); },
                                [this] { _output.close(); });
    }
    BufferedStream(const BufferedStream&) = delete;
    BufferedStream& operator=(const BufferedStream&) = delete;

    // Single listener: the buffered events in order, then live ones.
    Stream<T> stream() const { return _output.stream(); }

    // Stops listening to the source and ends the output.
    void cancel() {
        _source.cancel();
        _output.close();
    }

  private:
    StreamController<T> _output{StreamOptions{.broadcast = false, .sync = false}};
    Subscription _source;  // last: cancelled first on destruction
};

}  // namespace kestrix
