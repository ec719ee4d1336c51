#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrix::sim {

// PX4 keeps its metadata files XZ-compressed (.json.xz).
std::vector<std::uint8_t> xz_compress(const std::vector<std::uint8_t>& bytes);
// None when the bytes are not a whole XZ stream (or decompress beyond 64 MiB).
std::optional<std::vector<std::uint8_t>> xz_decompress(const std::vector<std::uint8_t>& bytes);
bool is_xz(const std::vector<std::uint8_t>& bytes);

}  // namespace kestrix::sim
