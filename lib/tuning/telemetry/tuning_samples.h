#pragma once

#include <QList>
#include <memory>
#include <vector>

#include "tuning/telemetry/tuning_sample.h"

namespace kestrix {

// An unchangeable run of chart samples, oldest first. Taking one costs a reference count: it
// shares the storage of the window it came from.
class TuningSamples {
  public:
    TuningSamples() = default;

    qsizetype size() const { return _end - _begin; }
    bool isEmpty() const { return _end == _begin; }
    const TuningSample& operator[](qsizetype i) const { return (*_storage)[static_cast<std::size_t>(_begin + i)]; }
    const TuningSample& last() const { return (*this)[size() - 1]; }
    const TuningSample* begin() const { return _storage ? _storage->data() + _begin : nullptr; }
    const TuningSample* end() const { return _storage ? _storage->data() + _end : nullptr; }

    QList<TuningSample> toList() const { return {begin(), end()}; }
    // The samples whose time is at least `fromTime`: what a chart of a shorter window draws.
    QList<TuningSample> since(double fromTime) const;

    bool operator==(const TuningSamples& other) const;

  private:
    friend class TuningSampleWindow;
    TuningSamples(std::shared_ptr<const std::vector<TuningSample>> storage, qsizetype begin, qsizetype end)
        : _storage(std::move(storage)), _begin(begin), _end(end) {}

    std::shared_ptr<const std::vector<TuningSample>> _storage;
    qsizetype _begin = 0;
    qsizetype _end = 0;
};

// The last `keepSeconds` of samples. A fast stream appends in amortised constant time: samples
// are only ever added behind the ones a snapshot can see, and the storage is replaced (never
// rewritten) once it is full, so snapshots stay valid and cheap.
class TuningSampleWindow {
  public:
    explicit TuningSampleWindow(double keepSeconds) : _keepSeconds(keepSeconds) {}

    // Drops the samples more than `keepSeconds` older than this one.
    void append(const TuningSample& sample);
    void clear();
    TuningSamples snapshot() const;

  private:
    double _keepSeconds;
    std::shared_ptr<std::vector<TuningSample>> _storage;
    qsizetype _begin = 0;
};

}  // namespace kestrix
