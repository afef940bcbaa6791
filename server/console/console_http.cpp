/*
 * Accepts connections on I/O threads, reads one request at a time from each, and passes it to a
 * worker thread that runs the handler. The reply is posted back to the connection's executor,
 * written there, and followed by the next read if the connection is kept alive. A Connection has
 * no owner but its own pending operations: each holds a shared pointer to it, and when the last
 * one goes the object is destroyed and leaves the shared connection count. Start must succeed
 * before Stop has anything to do, and Stop lets the workers finish before it halts the I/O
 * threads.
 */
#include "server/console/console_http.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace server::console {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Connections hold a plain pointer to this object, so it must outlive them. Members are destroyed
// in reverse order, which puts the threads, workers, acceptor and work guard ahead of the io
// context they use.
struct ConsoleHttp::Impl {
  // Both worker threads may call this at the same moment, so it must allow concurrent calls.
  ConsoleHandler handler;
  int max_connections;
  // Before `io`: connections still queued in `io` count themselves out when it goes.
  std::atomic<int> connections{0};
  asio::io_context io;
  // Keeps io.run() from returning when no operation happens to be pending.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::thread_pool> workers;
  std::vector<std::thread> threads;
  // Set only at the end of a successful Start, so Stop does nothing after a failed one.
  bool running = false;

  Impl(ConsoleHandler h, int max) : handler(std::move(h)), max_connections(max) {}
  void Accept();
};

namespace {

// Set anew for each read and each write. The read's time includes the wait for a request, so a
// kept-alive connection that stays idle for 30 seconds is closed.
constexpr auto kTimeout = std::chrono::seconds(30);
constexpr std::size_t kBodyLimit = 64 * 1024;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // The count was already raised by Accept, and the destructor takes it back. If the remote
  // address can't be read, peer_ stays empty and the connection is still served.
  Connection(tcp::socket socket, ConsoleHttp::Impl* owner)
      : stream_(std::move(socket)), owner_(owner) {
    beast::error_code ec;
    const auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) peer_ = remote.address().to_string();
  }
  ~Connection() { --owner_->connections; }

  // Must be called on an object already held by a shared pointer, since shared_from_this() fails
  // inside the constructor; Accept therefore calls it after make_shared.
  void Read() {
    // A parser serves a single message, so each request gets a new one. buffer_ is kept, because
    // it may already hold the first bytes of the next request.
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    parser_->header_limit(16 * 1024);
    stream_.expires_after(kTimeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

 private:
  void OnRead(beast::error_code ec) {
    // The client has gone, has been silent too long, or the operation was cancelled: there is
    // nobody to answer, so the connection closes without a reply.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted) {
      return Close();
    }
    if (ec) {
      core::Reply refused;
      // A body over 64 KiB gets 413; other read errors, an oversized header among them, get 400.
      refused.status = ec == http::error::body_limit ? 413 : 400;
      refused.content_type = "text/plain; charset=utf-8";
      refused.body = refused.status == 413 ? "too large\n" : "bad request\n";
      // After a failed parse the start of the next request is unknown, so the connection can't be
      // reused.
      keep_alive_ = false;
      // No request was fully parsed to take a version from, so the reply goes out as HTTP/1.1.
      return Write(std::move(refused), 11);
    }
    auto& req = parser_->get();
    auto incoming = std::make_shared<core::IncomingRequest>();
    incoming->method = std::string(req.method_string());
    incoming->target = std::string(req.target());
    for (const auto& field : req) {
      incoming->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    incoming->body = std::move(req.body());
    incoming->peer = peer_;
    keep_alive_ = req.keep_alive();
    const unsigned version = req.version();
    // The handler may block, so it runs off the I/O threads. The captured self keeps the
    // connection alive meanwhile.
    asio::post(*owner_->workers, [self = shared_from_this(), incoming, version] {
      core::Reply reply;
      try {
        reply = self->owner_->handler(*incoming);
      } catch (const std::exception&) {
        // The client gets a fixed text, and the exception's own message is not sent.
        reply.status = 500;
        reply.content_type = "text/plain; charset=utf-8";
        reply.body = "internal error\n";
      }
      // Goes back to the stream's executor, so that the write starts on an I/O thread and not on a
      // worker.
      asio::post(self->stream_.get_executor(), [self, reply = std::move(reply), version]() mutable {
        self->Write(std::move(reply), version);
      });
    });
  }

  void Write(core::Reply reply, unsigned version) {
    // async_write keeps only a reference to the message, so the completion handler holds this
    // shared pointer until the write is done.
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(reply.status), version);
    res->set(http::field::content_type, reply.content_type);
    // insert adds a field where set would replace it, so a reply can carry several headers of one
    // name, such as two Set-Cookie lines.
    for (const auto& [name, value] : reply.headers) res->insert(name, value);
    res->body() = std::move(reply.body);
    res->keep_alive(keep_alive_);
    // Derives Content-Length from the body, so it has to come after the body is in place.
    res->prepare_payload();
    stream_.expires_after(kTimeout);
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
                        if (ec || !self->keep_alive_) return self->Close();
                        self->Read();
                      });
  }

  // Errors are ignored because the peer may have disconnected first. The connection's place in the
  // count is freed later, when the last handler holding it is gone.
  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  ConsoleHttp::Impl* owner_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string peer_;
  bool keep_alive_ = true;
};

}  // namespace

// Handles one accept and then queues the next, so one accept is pending at a time. An error other
// than an abort skips that connection and the loop goes on while the acceptor is open.
void ConsoleHttp::Impl::Accept() {
  acceptor->async_accept([self = this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !self->acceptor->is_open()) return;
    if (!ec) {
      // Counted before the check, so two I/O threads can't both take the last place. With a limit
      // of 64, the 65th connection raises the count to 65, is taken off again and is closed
      // without a reply.
      if (++self->connections > self->max_connections) {
        --self->connections;
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        std::make_shared<Connection>(std::move(socket), self)->Read();
      }
    }
    self->Accept();
  });
}

ConsoleHttp::ConsoleHttp(ConsoleHandler handler, int max_connections)
    : impl_(std::make_unique<Impl>(std::move(handler), max_connections)) {}

ConsoleHttp::~ConsoleHttp() {
  Stop();
}

// Takes a literal IP address only; a host name is refused, not looked up. Each socket step runs
// only if the one before succeeded, so ec still holds the first error when the exception is built.
std::uint16_t ConsoleHttp::Start(const std::string& host, std::uint16_t port) {
  Impl& s = *impl_;
  beast::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (ec) throw std::runtime_error("the console address \"" + host + "\" is not an IP address");
  s.acceptor = std::make_unique<tcp::acceptor>(s.io);
  const tcp::endpoint endpoint(address, port);
  s.acceptor->open(endpoint.protocol(), ec);
  // Has an effect on bind only if it is set before it.
  if (!ec) s.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor->bind(endpoint, ec);
  if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("the console cannot listen on " + host + ":" + std::to_string(port) +
                             ": " + ec.message());
  }
  // Read back from the socket, since with port 0 the system has chosen the number.
  const std::uint16_t bound = s.acceptor->local_endpoint().port();
  // Created before the first accept, because a request can reach the workers as soon as the I/O
  // threads run.
  s.workers = std::make_unique<asio::thread_pool>(2);
  s.work.emplace(s.io.get_executor());
  s.Accept();
  for (int i = 0; i < 2; ++i) s.threads.emplace_back([&s] { s.io.run(); });
  s.running = true;
  return bound;
}

// A second call returns at once, so the destructor may follow an explicit Stop. It joins the I/O
// threads and the workers, so it must not be called from the handler.
void ConsoleHttp::Stop() {
  Impl& s = *impl_;
  if (!s.running) return;
  s.running = false;
  // Closing the acceptor cancels the pending accept, which ends the accept loop.
  asio::post(s.io, [&s] {
    beast::error_code ignored;
    s.acceptor->close(ignored);
  });
  // Waits for requests already handed over, while the I/O threads still run and can send their
  // replies.
  s.workers->join();
  s.work.reset();
  // Makes run() return without waiting for open connections, whose reads could otherwise last up
  // to 30 seconds; a reply not yet written by now may be lost.
  s.io.stop();
  for (auto& t : s.threads) t.join();
  s.threads.clear();
}

}  // namespace server::console
