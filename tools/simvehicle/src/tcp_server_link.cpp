/*
 * Fans outgoing frames out to the connected TCP clients and passes the bytes each one sends to a
 * single receive callback, which is not told which client they came from. Accepting, reading and
 * writing are asynchronous loops: each completion handler starts the next operation, so they
 * advance only while the io_context runs. No lock guards the client list, so public calls and
 * handlers must not overlap. The handlers hold this and a Client reference, so both have to
 * outlive them.
 */
#include <array>
#include <deque>
#include <list>
#include <stdexcept>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

#include "link.h"

namespace kestrix::sim {

namespace {

using asio::ip::tcp;

// Serves every connected ground station; a client that disconnects is dropped and new ones
// are accepted for as long as the simulator runs.
class TcpServerLink : public Link {
 public:
  TcpServerLink(asio::io_context& io, Receive receive) : acceptor_(io), receive_(std::move(receive)) {}

  // Each step runs only if the one before succeeded, so ec still holds the first failure when it
  // is thrown. Accepting starts only once the socket listens.
  void open(std::uint16_t port) {
    asio::error_code ec;
    const tcp::endpoint local(tcp::v4(), port);
    acceptor_.open(local.protocol(), ec);
    // Has to come before bind(), or a restart can be refused while old connections on the port
    // linger.
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(local, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on TCP port " + std::to_string(port) + ": " + ec.message());
    accept();
  }

  void send(std::span<const std::uint8_t> bytes) override {
    for (auto& client : clients_) {
      if (client.closed) continue;
      // A client that stopped reading loses frames instead of growing the queue without end.
      if (client.queued_bytes > kMaxQueued) continue;
      // Each client gets its own copy, because the write finishes after the caller's span may be
      // gone.
      client.queue.emplace_back(bytes.begin(), bytes.end());
      client.queued_bytes += bytes.size();
      // A size of 1 means the queue was empty and no write is running. Otherwise the running
      // write's handler picks this frame up, as two overlapping writes could mix their bytes.
      if (client.queue.size() == 1) write(client);
    }
  }

  // After opening with port 0 this tells which port the system chose.
  std::uint16_t local_port() const override {
    asio::error_code ec;
    return acceptor_.local_endpoint(ec).port();
  }

  void drop_connections() override {
    for (auto it = clients_.begin(); it != clients_.end();) {
      Client& client = *it++;  // drop() may forget it
      drop(client);
    }
  }

 private:
  // Checked before a frame is added, so a queue may pass 1048576 bytes by one frame.
  static constexpr std::size_t kMaxQueued = 1 << 20;

  // Lives in a std::list, whose elements never move, so handlers can keep a reference to it.
  struct Client {
    explicit Client(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::array<std::uint8_t, 4096> buffer{};
    std::deque<std::vector<std::uint8_t>> queue;
    std::size_t queued_bytes = 0;
    bool closed = false;
    int pending = 0;  // reads and writes in flight
  };

  void accept() {
    acceptor_.async_accept([this](asio::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        asio::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        clients_.emplace_back(std::move(socket));
        read(clients_.back());
      }
      accept();
    });
  }

  void read(Client& client) {
    ++client.pending;
    client.socket.async_read_some(asio::buffer(client.buffer), [this, &client](asio::error_code ec, std::size_t n) {
      --client.pending;
      if (ec || client.closed) {
        drop(client);
        return;
      }
      receive_(std::span<const std::uint8_t>(client.buffer.data(), n));
      read(client);
    });
  }

  void write(Client& client) {
    ++client.pending;
    asio::async_write(client.socket, asio::buffer(client.queue.front()), [this, &client](asio::error_code ec, std::size_t) {
      --client.pending;
      if (ec || client.closed) {
        drop(client);
        return;
      }
      client.queued_bytes -= client.queue.front().size();
      client.queue.pop_front();
      if (!client.queue.empty()) write(client);
    });
  }

  // A failed client is closed at once and forgotten when no operation refers to it any more.
  void drop(Client& client) {
    if (!client.closed) {
      client.closed = true;
      asio::error_code ignored;
      client.socket.close(ignored);
    }
    // This may destroy client, so callers must not touch it afterwards.
    if (client.pending == 0) clients_.remove_if([&](const Client& c) { return &c == &client; });
  }

  tcp::acceptor acceptor_;
  Receive receive_;
  std::list<Client> clients_;
};

}  // namespace

std::unique_ptr<Link> open_tcp_server(asio::io_context& io, std::uint16_t port, Link::Receive receive) {
  auto link = std::make_unique<TcpServerLink>(io, std::move(receive));
  link->open(port);
  return link;
}

}  // namespace kestrix::sim
