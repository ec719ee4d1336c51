#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace vantrel {

// The text of the last failed call on one core instance, kept per calling thread: a worker
// thread's query reads its own call's text even while the event loop makes other calls.
class LastError {
public:
    void set(std::string text);
    std::string get() const;

private:
    mutable std::mutex _mutex;
    std::unordered_map<std::thread::id, std::string> _byThread;
};

// Failures of calls made without a handle (a failed kestrix_create above all), per thread.
void setDetachedError(std::string text);
const std::string& detachedError();

}  // namespace vantrel
