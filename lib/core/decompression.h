#pragma once

#include <QByteArray>

namespace kestrix {

// Nothing larger is ever produced: a file that would decompress beyond it is refused rather
// than allowed to exhaust memory.
inline constexpr qsizetype kMaxDecompressedBytes = 16 * 1024 * 1024;

// A whole gzip stream (concatenated members too) to its content. Throws std::runtime_error on
// malformed input or output above `limit`.
QByteArray gunzip(const QByteArray& bytes, qsizetype limit = kMaxDecompressedBytes);

// A whole XZ stream to its content; the same errors.
QByteArray unxz(const QByteArray& bytes, qsizetype limit = kMaxDecompressedBytes);

// gzip with the default level, for tests and tools that build compressed files.
QByteArray gzip(const QByteArray& bytes);
// XZ with the default preset and a CRC-64 check, likewise.
QByteArray xz(const QByteArray& bytes);

}  // namespace kestrix
