#include "server/http/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace server::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

namespace {

int Threads(int configured) {
  if (configured > 0) return configured;
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 2 : static_cast<int>(n);
}

}  // namespace

struct HttpServer::Impl {
  core::Service& service;
  core::ServerSettings settings;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  tcp::acceptor acceptor{io};
  std::unique_ptr<asio::thread_pool> workers;
  std::vector<std::thread> threads;
  std::atomic<bool> stopping{false};
  std::atomic<bool> stopped{false};
  std::mutex stop_mutex;

  // Requests handed to the workers and not yet answered.
  std::mutex flight_mutex;
  std::condition_variable flight_done;
  int in_flight = 0;

  class Session;
  std::mutex sessions_mutex;
  std::set<std::shared_ptr<Session>> sessions;

  Impl(core::Service& s, const core::ServerSettings& st) : service(s), settings(st) {}

  class Session : public std::enable_shared_from_this<Session> {
   public:
    Session(Impl& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {
      beast::error_code ec;
      auto endpoint = stream_.socket().remote_endpoint(ec);
      if (!ec) peer_ = endpoint.address().to_string();
    }

    void Start() {
      asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
    }

    // Closes the connection from any thread.
    void Close() {
      asio::post(stream_.get_executor(), [self = shared_from_this()] {
        beast::error_code ec;
        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        self->stream_.socket().close(ec);
      });
    }

   private:
    void ReadHeader() {
      if (server_.stopping) return Finish();
      parser_.emplace();
      parser_->body_limit(server_.settings.body_limit);
      parser_->header_limit(16 * 1024);
      // Waiting for the next request of a kept-alive connection.
      stream_.expires_after(std::chrono::seconds(server_.settings.idle_timeout_seconds));
      bhttp::async_read_header(
          stream_, buffer_, *parser_,
          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
      if (ec) return OnReadError(ec);
      stream_.expires_after(std::chrono::seconds(server_.settings.read_timeout_seconds));
      auto& header = parser_->get();
      if (auto length = parser_->content_length();
          length && *length > server_.settings.body_limit) {
        return Refuse(bhttp::status::payload_too_large, "the request body is too large");
      }
      auto expect = header[bhttp::field::expect];
      if (beast::iequals(expect, "100-continue")) {
        auto cont = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_,
                                                                         header.version());
        bhttp::async_write(stream_, *cont,
                           [self = shared_from_this(), cont](beast::error_code ec2, std::size_t) {
                             if (ec2) return self->Finish();
                             self->ReadBody();
                           });
        return;
      }
      ReadBody();
    }

    void ReadBody() {
      bhttp::async_read(
          stream_, buffer_, *parser_,
          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
    }

    void OnReadError(beast::error_code ec) {
      if (ec == bhttp::error::body_limit) {
        return Refuse(bhttp::status::payload_too_large, "the request body is too large");
      }
      if (ec == bhttp::error::header_limit) {
        return Refuse(bhttp::status::request_header_fields_too_large, "the headers are too large");
      }
      // A time-out has closed the socket already: the connection is dropped.
      if (ec == bhttp::error::end_of_stream || ec == asio::error::eof ||
          ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
        return Finish();
      }
      if (ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category()) {
        return Refuse(bhttp::status::bad_request, "malformed HTTP request: " + ec.message());
      }
      Finish();
    }

    void OnBody(beast::error_code ec) {
      if (ec) return OnReadError(ec);
      stream_.expires_never();
      auto message = parser_->release();
      auto incoming = std::make_shared<core::IncomingRequest>();
      incoming->method = std::string(message.method_string());
      incoming->target = std::string(message.target());
      for (const auto& field : message) {
        incoming->headers.emplace_back(std::string(field.name_string()),
                                       std::string(field.value()));
      }
      incoming->body = std::move(message.body());
      incoming->peer = peer_;
      const unsigned version = message.version();
      const bool keep_alive = message.keep_alive();
      const bool head = message.method() == bhttp::verb::head;
      {
        std::lock_guard lock(server_.flight_mutex);
        ++server_.in_flight;
      }
      asio::post(
          *server_.workers, [self = shared_from_this(), incoming, version, keep_alive, head] {
            core::Reply reply;
            try {
              reply = self->server_.service.Handle(*incoming);
            } catch (const std::exception&) {
              reply.status = 500;
              reply.content_type = "text/plain; charset=utf-8";
              reply.body = "internal error\n";
            }
            asio::post(self->stream_.get_executor(),
                       [self, reply = std::move(reply), version, keep_alive, head]() mutable {
                         self->Write(std::move(reply), version, keep_alive, head);
                       });
          });
    }

    void Write(core::Reply reply, unsigned version, bool keep_alive, bool head) {
      auto response = std::make_shared<bhttp::response<bhttp::string_body>>(
          static_cast<bhttp::status>(reply.status), version);
      response->set(bhttp::field::server, "velotrix-server");
      response->set(bhttp::field::content_type, reply.content_type);
      for (const auto& [name, value] : reply.headers) response->set(name, value);
      response->body() = std::move(reply.body);
      const bool keep = keep_alive && !server_.stopping;
      response->keep_alive(keep);
      response->prepare_payload();
      if (head) response->body().clear();
      bhttp::async_write(
          stream_, *response,
          [self = shared_from_this(), response, keep](beast::error_code ec, std::size_t) {
            self->server_.RequestDone();
            if (ec || !keep) return self->Finish();
            self->ReadHeader();
          });
    }

    // Answers a request that cannot be read, then closes the connection.
    void Refuse(bhttp::status status, const std::string& reason) {
      server_.service.RecordRefused(parser_ ? std::string(parser_->get().method_string()) : "",
                                    parser_ ? std::string(parser_->get().target()) : "",
                                    static_cast<int>(status));
      auto response = std::make_shared<bhttp::response<bhttp::string_body>>(status, 11);
      response->set(bhttp::field::server, "velotrix-server");
      response->set(bhttp::field::content_type, "text/plain; charset=utf-8");
      response->body() = reason + "\n";
      response->keep_alive(false);
      response->prepare_payload();
      stream_.expires_after(std::chrono::seconds(5));
      bhttp::async_write(stream_, *response,
                         [self = shared_from_this(), response](beast::error_code, std::size_t) {
                           self->Finish();
                         });
    }

    void Finish() {
      beast::error_code ec;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      stream_.socket().close(ec);
      std::lock_guard lock(server_.sessions_mutex);
      server_.sessions.erase(shared_from_this());
    }

    Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::string peer_;
  };

  void RequestDone() {
    std::lock_guard lock(flight_mutex);
    --in_flight;
    flight_done.notify_all();
  }

  void Accept() {
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
      if (stopping) return;
      if (ec) {
        // Out of descriptors, for instance: try again shortly instead of spinning.
        auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(50));
        timer->async_wait([this, timer](beast::error_code) {
          if (!stopping) Accept();
        });
        return;
      }
      auto session = std::make_shared<Session>(*this, std::move(socket));
      {
        std::lock_guard lock(sessions_mutex);
        sessions.insert(session);
      }
      session->Start();
      Accept();
    });
  }
};

HttpServer::HttpServer(core::Service& service, const core::ServerSettings& settings)
    : impl_(std::make_unique<Impl>(service, settings)) {}

HttpServer::~HttpServer() {
  Stop();
}

std::uint16_t HttpServer::Start(const std::string& host, std::uint16_t port) {
  Impl& s = *impl_;
  beast::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (ec) throw std::runtime_error("cannot listen on \"" + host + "\": not an IP address");
  const tcp::endpoint endpoint(address, port);
  s.acceptor.open(endpoint.protocol(), ec);
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                             ec.message());
  }
  const std::uint16_t bound = s.acceptor.local_endpoint().port();
  s.workers = std::make_unique<asio::thread_pool>(Threads(s.settings.worker_threads));
  s.work.emplace(asio::make_work_guard(s.io));
  s.Accept();
  const int n = Threads(s.settings.io_threads);
  for (int i = 0; i < n; ++i) s.threads.emplace_back([&s] { s.io.run(); });
  return bound;
}

void HttpServer::Stop() {
  Impl& s = *impl_;
  std::lock_guard stop_lock(s.stop_mutex);
  if (s.stopped.exchange(true)) return;
  s.stopping = true;
  asio::post(s.io, [&s] {
    beast::error_code ec;
    s.acceptor.close(ec);
  });
  {
    // Requests in flight finish and are answered (with "Connection: close").
    std::unique_lock lock(s.flight_mutex);
    s.flight_done.wait_for(lock, std::chrono::seconds(s.settings.shutdown_grace_seconds),
                           [&s] { return s.in_flight == 0; });
  }
  {
    std::lock_guard lock(s.sessions_mutex);
    for (const auto& session : s.sessions) session->Close();
  }
  if (s.workers) s.workers->join();
  s.work.reset();
  // Give the closes a moment to run, then stop the loop.
  s.io.run_for(std::chrono::milliseconds(0));
  s.io.stop();
  for (auto& t : s.threads) {
    if (t.joinable()) t.join();
  }
  s.threads.clear();
  std::lock_guard lock(s.sessions_mutex);
  s.sessions.clear();
}

void HttpServer::RunUntilSignalled() {
  asio::io_context signals_io;
  asio::signal_set signals(signals_io, SIGINT, SIGTERM);
  signals.async_wait([](beast::error_code, int) {});
  signals_io.run();
  Stop();
}

}  // namespace server::http
