#pragma once

#include <QHashFunctions>
#include <QString>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace kestrix {

// The ABI version of the native core: word = major << 16 | minor.
struct AbiVersion {
    int major = 0;
    int minor = 0;

    static constexpr AbiVersion decode(std::uint32_t word) {
        return AbiVersion{static_cast<int>(word >> 16), static_cast<int>(word & 0xFFFFu)};
    }

    // The version this build is written against.
    static constexpr AbiVersion required() { return AbiVersion{0, 19}; }

    constexpr bool operator==(const AbiVersion&) const = default;
    constexpr std::strong_ordering operator<=>(const AbiVersion&) const = default;

    // "0.19".
    QString toString() const { return QString::number(major) + u'.' + QString::number(minor); }

    // True when a feature that needs at least `minMinor` is offered: same major, minor high enough.
    constexpr bool supportsFeature(int minMinor) const {
        return major == required().major && minor >= minMinor;
    }

    // Any minor is accepted here; only the major must match. Throws KestrixAbiMismatchException.
    void ensureCompatible() const;
};

inline size_t qHash(const AbiVersion& v, size_t seed = 0) noexcept {
    return qHashMulti(seed, v.major, v.minor);
}

}  // namespace kestrix

template <>
struct std::hash<kestrix::AbiVersion> {
    size_t operator()(const kestrix::AbiVersion& v) const noexcept {
        return std::hash<std::uint64_t>{}(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.major)) << 32) |
            static_cast<std::uint32_t>(v.minor));
    }
};
