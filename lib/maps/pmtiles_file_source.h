#pragma once

#include <string>

#include "maps/pmtiles_reader.h"

namespace kestrix {

// An archive file read with positioned reads, so many threads can read it at once. File errors
// are thrown as std::system_error whose text names the file.
class PmTilesFileSource final : public PmTilesSource {
  public:
    explicit PmTilesFileSource(const std::string& path);
    ~PmTilesFileSource() override;
    PmTilesFileSource(const PmTilesFileSource&) = delete;
    PmTilesFileSource& operator=(const PmTilesFileSource&) = delete;

    std::uint64_t size() const override { return _size; }
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

  private:
    std::string _path;
    int _fd = -1;
    std::uint64_t _size = 0;
};

}  // namespace kestrix
