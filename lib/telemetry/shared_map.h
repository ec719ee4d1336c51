#pragma once

#include <iterator>
#include <map>
#include <memory>
#include <utility>

namespace kestrix {

// An immutable map shared between state copies. Changes make a new map; an unchanged map keeps
// its identity from state to state, so a listener can skip work with sameAs() before comparing
// contents. Each value is held on its own and shared by the maps made from this one: a change
// of one entry copies the keys and pointers only, and the entries it did not touch keep their
// identity too (sameEntry), so comparing two states costs one comparison per changed entry.
template <typename K, typename V>
class SharedMap {
    using Entries = std::map<K, std::shared_ptr<const V>>;

  public:
    using Map = std::map<K, V>;

    // Walks the entries in key order as (key, value) pairs.
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<const K&, const V&>;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;

        struct Arrow {
            value_type pair;
            const value_type* operator->() const { return &pair; }
        };

        const_iterator() = default;
        explicit const_iterator(typename Entries::const_iterator at) : _at(at) {}
        value_type operator*() const { return {_at->first, *_at->second}; }
        Arrow operator->() const { return Arrow{**this}; }
        const_iterator& operator++() {
            ++_at;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++_at;
            return before;
        }
        bool operator==(const const_iterator& other) const = default;

      private:
        typename Entries::const_iterator _at{};
    };

    SharedMap() = default;
    explicit SharedMap(const Map& map) {
        Entries entries;
        for (const auto& [key, value] : map) entries.emplace_hint(entries.end(), key, std::make_shared<const V>(value));
        _data = std::make_shared<const Entries>(std::move(entries));
    }

    const V* find(const K& key) const {
        if (!_data) return nullptr;
        auto it = _data->find(key);
        return it == _data->end() ? nullptr : it->second.get();
    }
    // The entry itself, shared; null when there is none.
    std::shared_ptr<const V> shared(const K& key) const {
        if (!_data) return nullptr;
        auto it = _data->find(key);
        return it == _data->end() ? nullptr : it->second;
    }
    bool contains(const K& key) const { return _data && _data->contains(key); }
    std::size_t size() const { return _data ? _data->size() : 0; }
    bool empty() const { return size() == 0; }
    // A copy of the contents.
    Map asMap() const {
        Map map;
        for (const auto& [key, value] : *this) map.emplace_hint(map.end(), key, value);
        return map;
    }
    const_iterator begin() const { return const_iterator(entries().begin()); }
    const_iterator end() const { return const_iterator(entries().end()); }

    // A new map with key → value.
    SharedMap with(const K& key, V value) const {
        Entries copy = entries();
        copy.insert_or_assign(key, std::make_shared<const V>(std::move(value)));
        return SharedMap(std::make_shared<const Entries>(std::move(copy)));
    }
    // A new map without key; this very map when it has no such key.
    SharedMap without(const K& key) const {
        if (!contains(key)) return *this;
        Entries copy = entries();
        copy.erase(key);
        return SharedMap(std::make_shared<const Entries>(std::move(copy)));
    }

    bool sameAs(const SharedMap& other) const { return _data == other._data; }
    // Both maps hold the very same entry for the key (or neither has one).
    bool sameEntry(const SharedMap& other, const K& key) const { return shared(key) == other.shared(key); }
    bool operator==(const SharedMap& other) const {
        if (sameAs(other)) return true;
        const Entries& mine = entries();
        const Entries& theirs = other.entries();
        if (mine.size() != theirs.size()) return false;
        for (auto a = mine.begin(), b = theirs.begin(); a != mine.end(); ++a, ++b) {
            if (a->first != b->first) return false;
            if (a->second != b->second && !(*a->second == *b->second)) return false;
        }
        return true;
    }

  private:
    explicit SharedMap(std::shared_ptr<const Entries> data) : _data(std::move(data)) {}
    const Entries& entries() const {
        static const Entries empty;
        return _data ? *_data : empty;
    }

    std::shared_ptr<const Entries> _data;
};

}  // namespace kestrix
