/*
 * Packs and unpacks whole byte vectors as XZ with liblzma and recognises such data by its first
 * bytes. A failed compression throws, while a failed decompression returns no value.
 */
#include "xz_codec.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kestrix::sim {

namespace {
constexpr std::size_t kMaxDecompressed = 64u << 20;
}  // namespace

std::vector<std::uint8_t> xz_compress(const std::vector<std::uint8_t>& bytes) {
  // The bound covers the worst case, where incompressible input grows slightly, so one call is
  // enough.
  std::vector<std::uint8_t> out(lzma_stream_buffer_bound(bytes.size()));
  std::size_t written = 0;
  // A light preset: the files are built each time a vehicle starts.
  const lzma_ret ret = lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr, bytes.data(), bytes.size(), out.data(),
                                               &written, out.size());
  if (ret != LZMA_OK) throw std::runtime_error("xz compression failed");
  out.resize(written);
  return out;
}

std::optional<std::vector<std::uint8_t>> xz_decompress(const std::vector<std::uint8_t>& bytes) {
  lzma_stream stream = LZMA_STREAM_INIT;
  // UINT64_MAX switches off liblzma's memory limit; the size check in the loop bounds the output
  // instead.
  if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 16384> chunk{};
  stream.next_in = bytes.data();
  stream.avail_in = bytes.size();
  lzma_ret ret = LZMA_OK;
  while (ret == LZMA_OK) {
    stream.next_out = chunk.data();
    stream.avail_out = chunk.size();
    // All input is present from the start, hence LZMA_FINISH; a truncated stream ends in an error
    // instead of waiting for more.
    ret = lzma_code(&stream, LZMA_FINISH);
    out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
    if (out.size() > kMaxDecompressed) ret = LZMA_MEMLIMIT_ERROR;
  }
  lzma_end(&stream);
  if (ret != LZMA_STREAM_END) return std::nullopt;
  return out;
}

bool is_xz(const std::vector<std::uint8_t>& bytes) {
  static constexpr std::array<std::uint8_t, 6> kMagic{0xFD, '7', 'z', 'X', 'Z', 0x00};
  // The strict > means the six magic bytes alone do not count as XZ.
  return bytes.size() > kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

}  // namespace kestrix::sim
