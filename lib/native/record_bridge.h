#pragma once

#include <optional>

#include "native/record_callback_line.h"
#include "native/stream_bridge.h"

namespace kestrix {

// A bridge over one record callback, described by `Records`:
//   Record                the C record the callback delivers
//   Value                 what the stream carries
//   id, setCallback       the callback kind and its set-callback method of the facade
//   gate                  the feature the installation requires, if any
//   static Value read(const Record&)   the record's reader; may throw
template <typename Records>
class RecordBridge : public StreamBridge<typename Records::Value> {
public:
    using Record = typename Records::Record;

    explicit RecordBridge(std::shared_ptr<const CoreContext> context)
        : StreamBridge<typename Records::Value>(std::move(context)), _line(Records::setCallback) {}

    ~RecordBridge() override {
        try {
            this->stop();
        } catch (...) {
        }
    }

protected:
    void registerCallback() override {
        const int generation = this->generation();
        if (Records::gate) {
            this->context().require(*Records::gate);
        }
        _line.open(this, generation, &RecordBridge::onRecord);
        try {
            _line.install(this->context());
        } catch (...) {
            _line.closeNow();
            throw;
        }
    }

    void unregisterCallback() override {
        _line.remove(this->context(), [this](auto receiver) { this->releaseAfterDrain(std::move(receiver)); });
    }

    virtual void onRecord(int generation, Record* record) {
        this->deliver(this->eventsController(), generation, record,
                      [](const Record& r) { return Records::read(r); });
    }

private:
    RecordCallbackLine<Records::id, Record> _line;
};

}  // namespace kestrix
