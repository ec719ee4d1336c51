#pragma once

#include <functional>
#include <utility>

namespace kestrix {

// Ends a running download at once. The transfer installs an abort while it waits on the
// network, so a cancel does not have to wait for the next chunk of a silent server.
class DownloadCancel {
  public:
    void cancel() {
        _requested = true;
        if (_abort) std::exchange(_abort, {})();
    }
    bool requested() const { return _requested; }

    // Runs at once when a cancel already came.
    void setAbort(std::function<void()> abort) {
        _abort = std::move(abort);
        if (_requested && _abort) std::exchange(_abort, {})();
    }
    void clearAbort() { _abort = {}; }

  private:
    bool _requested = false;
    std::function<void()> _abort;
};

}  // namespace kestrix
