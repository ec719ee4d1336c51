/*
 * Expands and compresses whole byte arrays in memory with zlib and liblzma. Both decoders run the
 * same loop: grow the output by one chunk, let the library fill it, trim it to what was written,
 * test the limit, then act on the status. Both encoders instead reserve the worst-case size first
 * and finish in a single call. Errors leave as exceptions, after the library's own state has been
 * released.
 */
#include "core/decompression.h"

#include <lzma.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

namespace kestrix {

namespace {

// The limit is tested after each chunk, so the buffer exceeds it by one chunk at most. At 16 MiB,
// 256 full chunks still pass, and one more byte throws.
constexpr qsizetype kChunk = 64 * 1024;

std::runtime_error tooLarge(qsizetype limit) {
    return std::runtime_error("decompressed data exceeds " + std::to_string(limit) + " bytes");
}

}  // namespace

QByteArray gunzip(const QByteArray& bytes, qsizetype limit) {
    z_stream stream{};
    // 16 + MAX_WBITS: gzip header and trailer only.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("gzip: cannot start inflate");
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    try {
        while (true) {
            const qsizetype before = out.size();
            out.resize(before + kChunk);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
            stream.avail_out = static_cast<uInt>(kChunk);
            status = inflate(&stream, Z_NO_FLUSH);
            // avail_out is the room left unused: if 60000 of the 65536 bytes remain, 5536 new
            // bytes are kept. Without the trim, the next round would append after a gap.
            out.resize(before + (kChunk - static_cast<qsizetype>(stream.avail_out)));
            if (out.size() > limit) throw tooLarge(limit);
            // The end of a member is the end of the data only when no input is left.
            // inflateReset() keeps the input position, so the next member is decoded from there
            // and appended to the same output.
            if (status == Z_STREAM_END) {
                if (stream.avail_in == 0) break;
                // Another gzip member follows.
                if (inflateReset(&stream) != Z_OK) throw std::runtime_error("gzip: cannot restart inflate");
                continue;
            }
            // Output room is fresh in every round, so no progress with no input means the stream
            // stops early. Empty input ends here as well.
            if (status == Z_BUF_ERROR && stream.avail_in == 0) throw std::runtime_error("gzip: truncated data");
            if (status != Z_OK && status != Z_BUF_ERROR) {
                throw std::runtime_error(std::string("gzip: ") + (stream.msg ? stream.msg : "malformed data"));
            }
        }
    } catch (...) {
        // z_stream is a plain C struct without a destructor, so every throw in the loop, a failed
        // resize() included, has to pass through here to free its state.
        inflateEnd(&stream);
        throw;
    }
    inflateEnd(&stream);
    return out;
}

QByteArray unxz(const QByteArray& bytes, qsizetype limit) {
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
        throw std::runtime_error("xz: cannot start the decoder");
    }
    QByteArray out;
    stream.next_in = reinterpret_cast<const uint8_t*>(bytes.constData());
    stream.avail_in = static_cast<size_t>(bytes.size());
    try {
        while (true) {
            const qsizetype before = out.size();
            out.resize(before + kChunk);
            stream.next_out = reinterpret_cast<uint8_t*>(out.data() + before);
            stream.avail_out = static_cast<size_t>(kChunk);
            // With LZMA_CONCATENATED the decoder reports LZMA_STREAM_END only after LZMA_FINISH,
            // since another stream could follow until then. All input is handed over at once, so
            // an empty avail_in means that nothing more will come.
            const lzma_ret status = lzma_code(&stream, stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
            out.resize(before + (kChunk - static_cast<qsizetype>(stream.avail_out)));
            if (out.size() > limit) throw tooLarge(limit);
            if (status == LZMA_STREAM_END) break;
            if (status == LZMA_BUF_ERROR) throw std::runtime_error("xz: truncated data");
            if (status != LZMA_OK) throw std::runtime_error("xz: malformed data (" + std::to_string(status) + ")");
        }
    } catch (...) {
        lzma_end(&stream);
        throw;
    }
    lzma_end(&stream);
    return out;
}

QByteArray gzip(const QByteArray& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("gzip: cannot start deflate");
    }
    // deflateBound() depends on the settings made by deflateInit2(), so it comes after it. A
    // buffer of that size lets one Z_FINISH call complete the stream.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    // The state is freed before the status is tested, so the throw below leaks nothing; total_out
    // has already been read.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("gzip: deflate failed");
    return out;
}

QByteArray xz(const QByteArray& bytes) {
    QByteArray out(static_cast<qsizetype>(lzma_stream_buffer_bound(static_cast<size_t>(bytes.size()))),
                   Qt::Uninitialized);
    size_t written = 0;
    if (lzma_easy_buffer_encode(LZMA_PRESET_DEFAULT, LZMA_CHECK_CRC64, nullptr,
                                reinterpret_cast<const uint8_t*>(bytes.constData()),
                                static_cast<size_t>(bytes.size()), reinterpret_cast<uint8_t*>(out.data()),
                                &written, static_cast<size_t>(out.size())) != LZMA_OK) {
        throw std::runtime_error("xz: encoding failed");
    }
    out.resize(static_cast<qsizetype>(written));
    return out;
}

}  // namespace kestrix
