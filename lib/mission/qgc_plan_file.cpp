/*
 * Reads a plan file into text and writes text to a plan file, using POSIX calls on raw descriptors
 * so that a size limit, a flush and exact error codes can be enforced. Reading is a bounded byte
 * read followed by a UTF-8 decode that refuses bad bytes. Saving settles the target name, fills a
 * temporary file, flushes and closes it, and only then renames it over the target; that order
 * keeps the former file intact on failure.
 */
#include "mission/qgc_plan_file.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

namespace {

namespace fs = std::filesystem;

fs::path toPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// Takes the code from errno, so call it straight after the failed system call, before anything
// else can overwrite errno.
[[noreturn]] void throwErrno(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// Closes on destruction; close() reports the error a final flush may raise.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return _fd; }
    int close() {
        const int fd = _fd;
        // Cleared before closing so that the destructor cannot close the same number again, even
        // when ::close reports an error; by then the number may belong to another open file.
        _fd = -1;
        return ::close(fd);
    }

private:
    int _fd;
};

QByteArray readAtMost(const fs::path& path, std::uintmax_t limit) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throwErrno("cannot open plan file", path);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throwErrno("cannot read plan file", path);
    if (static_cast<std::uintmax_t>(info.st_size) > limit) throw QgcPlanFileTooLarge();
    // Read one byte past the limit so a file that grew since fstat is still refused.
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(limit) + 1);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        // A signal may interrupt the read before any byte arrives; that is a retry, not a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwErrno("cannot read plan file", path);
        if (n == 0) break;
        total += n;
    }
    if (static_cast<std::uintmax_t>(total) > limit) throw QgcPlanFileTooLarge();
    bytes.truncate(total);
    return bytes;
}

void writeAndSync(const fs::path& path, const QByteArray& bytes) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) throwErrno("cannot create temporary plan file", path);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwErrno("cannot write temporary plan file", path);
        written += n;
    }
    // Must come before the rename in writeQgcPlanAtomically: otherwise a crash could leave the
    // target name on a file whose contents never reached the disk.
    if (::fsync(fd.get()) != 0) throwErrno("cannot flush temporary plan file", path);
    if (fd.close() != 0) throwErrno("cannot close temporary plan file", path);
}

// Removes what the failed write left; never a folder, and any error is ignored.
void removeTemporary(const fs::path& path) {
    std::error_code ignored;
    const fs::file_status status = fs::symlink_status(path, ignored);
    if (fs::exists(status) && !fs::is_directory(status)) fs::remove(path, ignored);
}

}  // namespace

QString qgcPlanSavePath(const QString& path) {
    // "Route.PLAN" stays as it is, while "route" becomes "route.plan" and "route.txt" becomes
    // "route.txt.plan".
    if (path.toLower().endsWith(QStringLiteral(".plan"))) return path;
    return path + QStringLiteral(".plan");
}

QString readQgcPlanText(const QString& path) {
    const QByteArray bytes = readAtMost(toPath(path), kQgcPlanMaxFileBytes);
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw QgcPlanFileNotText();
    return text;
}

void writeQgcPlanAtomically(const QString& chosenPath, const QString& text, std::chrono::system_clock::time_point now) {
    const QString target = qgcPlanSavePath(chosenPath);
    const fs::path targetPath = toPath(target);
    if (target != chosenPath) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(targetPath, error);
        if (fs::exists(status)) throw QgcPlanFileExists();
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    // The temporary name extends the full target path, so it lies in the same folder; rename
    // cannot cross file systems. A time of 2 s after the epoch turns "a.plan" into
    // "a.plan.2000000.tmp".
    const fs::path temporary = toPath(target + QLatin1Char('.') + QString::number(micros) + QStringLiteral(".tmp"));
    try {
        writeAndSync(temporary, text.toUtf8());
        fs::rename(temporary, targetPath);
    } catch (...) {
        removeTemporary(temporary);
        throw;
    }
}

}  // namespace kestrix
