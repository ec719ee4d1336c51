/*
 * Opens a regular file, notes its size once and serves byte ranges from the one descriptor until
 * destruction. read() either fills the whole buffer or throws.
 */
#include "maps/pmtiles_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kestrix {

PmTilesFileSource::PmTilesFileSource(const std::string& path) : _path(path) {
    _fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (_fd < 0) throw std::system_error(errno, std::generic_category(), path);
    struct stat info {};
    if (::fstat(_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(_fd);
        throw std::system_error(error, std::generic_category(), path);
    }
    _size = std::uint64_t(info.st_size);
}

PmTilesFileSource::~PmTilesFileSource() {
    if (_fd >= 0) ::close(_fd);
}

void PmTilesFileSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        // pread() may return fewer bytes than asked for, so each round continues after those
        // already read.
        const ssize_t n = ::pread(_fd, out.data() + done, out.size() - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), _path);
        }
        // Zero means end of file, for example after the file shrank; without this the loop would
        // not end.
        if (n == 0) throw PmTilesFormatError("file is truncated");
        done += std::size_t(n);
    }
}

}  // namespace kestrix
