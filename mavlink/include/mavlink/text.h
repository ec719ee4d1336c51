#pragma once

// MAVLink strings are fixed char arrays, NUL-terminated only when shorter than the array.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace kestrix::mavlink {

template <std::size_t N>
std::string_view text_view(const std::array<char, N>& field) noexcept {
  const auto end = std::find(field.begin(), field.end(), '\0');
  return {field.data(), static_cast<std::size_t>(end - field.begin())};
}

// Copies at most N bytes of `text` and zero-fills the rest; longer text is cut.
template <std::size_t N>
void set_text(std::array<char, N>& field, std::string_view text) noexcept {
  const std::size_t n = std::min(N, text.size());
  std::copy_n(text.data(), n, field.data());
  std::fill(field.begin() + n, field.end(), '\0');
}

}  // namespace kestrix::mavlink
