#include "tuning/telemetry/tuning_samples.h"

#include <algorithm>

namespace kestrix {

namespace {

constexpr std::size_t kMinCapacity = 1024;

}  // namespace

QList<TuningSample> TuningSamples::since(double fromTime) const {
    const TuningSample* first =
        std::lower_bound(begin(), end(), fromTime, [](const TuningSample& s, double t) { return s.time < t; });
    return {first, end()};
}

bool TuningSamples::operator==(const TuningSamples& other) const {
    if (size() != other.size()) return false;
    if (_storage == other._storage && _begin == other._begin) return true;
    return std::equal(begin(), end(), other.begin());
}

void TuningSampleWindow::append(const TuningSample& sample) {
    const double oldest = sample.time - _keepSeconds;
    if (_storage) {
        const auto size = static_cast<qsizetype>(_storage->size());
        while (_begin < size && (*_storage)[static_cast<std::size_t>(_begin)].time < oldest) ++_begin;
    }
    if (!_storage || _storage->size() == _storage->capacity()) {
        // A fresh block twice the live size at least: the copy is paid for by the appends that
        // fill the other half. The old block stays with the snapshots that still hold it.
        auto next = std::make_shared<std::vector<TuningSample>>();
        const std::size_t live = _storage ? _storage->size() - static_cast<std::size_t>(_begin) : 0;
        next->reserve(std::max(kMinCapacity, 2 * live + 1));
        if (_storage) next->insert(next->end(), _storage->begin() + _begin, _storage->end());
        _storage = std::move(next);
        _begin = 0;
    }
    _storage->push_back(sample);
}

void TuningSampleWindow::clear() {
    _storage.reset();
    _begin = 0;
}

TuningSamples TuningSampleWindow::snapshot() const {
    if (!_storage) return {};
    return {_storage, _begin, static_cast<qsizetype>(_storage->size())};
}

}  // namespace kestrix
