#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <asio/posix/stream_descriptor.hpp>

#include "link.h"

namespace kestrix::sim {

namespace {

// A pseudo-terminal standing in for a serial port: the vehicle owns the master side, the
// ground station opens the slave device. The simulator keeps its own handle on the slave open so
// reads do not fail while no ground station has it open; what nobody reads is dropped once the
// terminal's buffer is full, as on a real serial line.
class PtyLink : public Link {
 public:
  PtyLink(asio::io_context& io, Receive receive) : master_(io), receive_(std::move(receive)) {}

  ~PtyLink() override {
    if (slave_fd_ >= 0) ::close(slave_fd_);
  }

  void open() {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) throw std::runtime_error(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
      const std::string why = std::strerror(errno);
      ::close(fd);
      throw std::runtime_error("cannot unlock the pseudo-terminal: " + why);
    }
    char name[128] = {};
    if (::ptsname_r(fd, name, sizeof name) != 0) {
      ::close(fd);
      throw std::runtime_error("cannot name the pseudo-terminal");
    }
    path_ = name;
    raw(fd);
    slave_fd_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_fd_ >= 0) raw(slave_fd_);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    master_.assign(fd);
    read();
  }

  void send(std::span<const std::uint8_t> bytes) override {
    // Non-blocking: a full terminal buffer drops the frame.
    [[maybe_unused]] const ssize_t n = ::write(master_.native_handle(), bytes.data(), bytes.size());
  }

  std::string device_path() const override { return path_; }

 private:
  static void raw(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }

  void read() {
    master_.async_read_some(asio::buffer(buffer_), [this](asio::error_code ec, std::size_t n) {
      if (ec == asio::error::operation_aborted) return;
      if (ec) return;  // with our own handle on the slave side, only a broken terminal gets here
      receive_(std::span<const std::uint8_t>(buffer_.data(), n));
      read();
    });
  }

  asio::posix::stream_descriptor master_;
  Receive receive_;
  int slave_fd_ = -1;
  std::string path_;
  std::array<std::uint8_t, 4096> buffer_{};
};

}  // namespace

std::unique_ptr<Link> open_pty(asio::io_context& io, Link::Receive receive) {
  auto link = std::make_unique<PtyLink>(io, std::move(receive));
  link->open();
  return link;
}

}  // namespace kestrix::sim
