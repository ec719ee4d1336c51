#pragma once

#include <map>
#include <memory>
#include <utility>

namespace kestrix {

// An immutable map shared between state copies. Changes make a new map; an unchanged map keeps
// its identity from state to state, so a listener can skip work with sameAs() before comparing
// contents.
template <typename K, typename V>
class SharedMap {
  public:
    using Map = std::map<K, V>;
    using const_iterator = typename Map::const_iterator;

    SharedMap() = default;
    explicit SharedMap(Map map) : _data(std::make_shared<const Map>(std::move(map))) {}

    const V* find(const K& key) const {
        if (!_data) return nullptr;
        auto it = _data->find(key);
        return it == _data->end() ? nullptr : &it->second;
    }
    bool contains(const K& key) const { return _data && _data->contains(key); }
    std::size_t size() const { return _data ? _data->size() : 0; }
    bool empty() const { return size() == 0; }
    const Map& asMap() const { return _data ? *_data : emptyMap(); }
    const_iterator begin() const { return asMap().begin(); }
    const_iterator end() const { return asMap().end(); }

    // A new map with key → value.
    SharedMap with(const K& key, V value) const {
        Map copy = asMap();
        copy.insert_or_assign(key, std::move(value));
        return SharedMap(std::move(copy));
    }
    // A new map without key; this very map when it has no such key.
    SharedMap without(const K& key) const {
        if (!contains(key)) return *this;
        Map copy = asMap();
        copy.erase(key);
        return SharedMap(std::move(copy));
    }

    bool sameAs(const SharedMap& other) const { return _data == other._data; }
    bool operator==(const SharedMap& other) const { return sameAs(other) || asMap() == other.asMap(); }

  private:
    static const Map& emptyMap() {
        static const Map empty;
        return empty;
    }

    std::shared_ptr<const Map> _data;
};

}  // namespace kestrix
