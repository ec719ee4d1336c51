#pragma once

#include <QString>
#include <cstddef>

namespace kestrix {

// Fixed char arrays in records: UTF-8, NUL-terminated when shorter than the array.

// The text up to the first NUL or the end of the array; malformed UTF-8 reads as U+FFFD.
QString readCharArray(const char* field, std::size_t length);

// Writes `text` as UTF-8 and zeroes the rest of the field. Throws
// KestrixInvalidArgumentException (status 1) when it does not fit with its NUL:
// "<fieldName> needs <n> bytes including the NUL terminator but the field holds only <capacity>".
void writeCharArray(char* field, std::size_t capacity, const QString& text, const QString& fieldName);

template <std::size_t N>
QString readCharArray(const char (&field)[N]) {
    return readCharArray(field, N);
}

template <std::size_t N>
void writeCharArray(char (&field)[N], const QString& text, const QString& fieldName) {
    writeCharArray(field, N, text, fieldName);
}

}  // namespace kestrix
