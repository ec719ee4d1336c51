#pragma once

// Little-endian field access for payload encoding and decoding.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kestrix::mavlink::wire {

namespace detail {
template <class T>
using Unsigned = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                 std::conditional_t<sizeof(T) == 2, std::uint16_t,
                 std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

template <class T>
inline T swap_if_big(T v) noexcept {
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    return std::bit_cast<T>(std::byteswap(std::bit_cast<Unsigned<T>>(v)));
  } else {
    return v;
  }
}
}  // namespace detail

template <class T>
  requires std::is_arithmetic_v<T>
inline void put(std::uint8_t* p, T v) noexcept {
  v = detail::swap_if_big(v);
  std::memcpy(p, &v, sizeof(T));
}

template <class T>
  requires std::is_arithmetic_v<T>
inline void get(const std::uint8_t* p, T& v) noexcept {
  std::memcpy(&v, p, sizeof(T));
  v = detail::swap_if_big(v);
}

template <class T, std::size_t N>
inline void put(std::uint8_t* p, const std::array<T, N>& a) noexcept {
  if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
    std::memcpy(p, a.data(), sizeof(T) * N);
  } else {
    for (std::size_t i = 0; i < N; ++i) put(p + i * sizeof(T), a[i]);
  }
}

template <class T, std::size_t N>
inline void get(const std::uint8_t* p, std::array<T, N>& a) noexcept {
  if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
    std::memcpy(a.data(), p, sizeof(T) * N);
  } else {
    for (std::size_t i = 0; i < N; ++i) get(p + i * sizeof(T), a[i]);
  }
}

}  // namespace kestrix::mavlink::wire
