#pragma once

// What a core's callbacks delivered, kept in the lists of `Lists` under one lock: the core's
// thread adds, the test's thread waits and reads.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "kestrix_core.h"

namespace vantrel::test {

template <class Lists>
class DeliveryLists {
  public:
    // Waits until `done` holds for what was delivered so far; false on time-out.
    bool waitFor(const std::function<bool(const Lists&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] { return done(_lists); });
    }

    // Waits for the first item of `list` that satisfies `match`; none on time-out.
    template <class Item, class Match>
    std::optional<Item> first(std::vector<Item> Lists::*list, const Match& match,
                              std::chrono::milliseconds timeout) {
        std::optional<Item> found;
        waitFor(
            [&](const Lists& lists) {
                for (const Item& item : lists.*list) {
                    if (match(item)) {
                        found = item;
                        return true;
                    }
                }
                return false;
            },
            timeout);
        return found;
    }

    // A copy of everything delivered so far.
    Lists snapshot() const {
        std::lock_guard lock(_mutex);
        return _lists;
    }

    template <class Item>
    void add(std::vector<Item> Lists::*list, Item item) {
        {
            std::lock_guard lock(_mutex);
            (_lists.*list).push_back(std::move(item));
        }
        _changed.notify_all();
    }

    // Copies a record the core handed over into `list` and releases it.
    template <class Record>
    void keep(std::vector<Record> Lists::*list, Record* record) {
        Record copy = *record;
        kestrix_free_buffer(record);
        add(list, std::move(copy));
    }

  private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    Lists _lists;
};

}  // namespace vantrel::test
