#include "server/http/http_server.h"

#include <sys/resource.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

namespace server::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

int Cores() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 2 : static_cast<int>(n);
}

// One event loop per core.
int IoThreads(int configured) {
  return configured > 0 ? configured : Cores();
}

// Workers mostly wait for the store's shared commit: requests that wait together share one,
// so there are several per core (a waiting thread costs no processor time).
int WorkerThreads(int configured) {
  return configured > 0 ? configured : std::max(16, 4 * Cores());
}

// The configured connection limit, or (for 0) what the descriptor limit allows after keeping
// some descriptors for the store, the logs and the workers.
int MaxConnections(int configured) {
  if (configured > 0) return configured;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 10000;
  const auto usable = static_cast<long long>(limit.rlim_cur) - 64;
  return static_cast<int>(std::clamp<long long>(usable, 8, 1'000'000));
}

}  // namespace

HttpServer::Limits HttpServer::LimitsFor(const core::ServerSettings& settings) {
  Limits l;
  l.max_connections = MaxConnections(settings.max_connections);
  l.per_address = std::max(1, settings.max_connections_per_address);
  // The reserve never takes more than half of the connections.
  l.reserve = std::clamp(settings.connection_reserve, 0, l.max_connections / 2);
  return l;
}

struct HttpServer::Impl {
  core::Service& service;
  core::ServerSettings settings;
  Limits limits;
  // The page's files and cross-origin answers (SetWebFront); none by default.
  std::shared_ptr<const WebFront> web;
  // Open connections, in total and per remote address. Declared before the I/O context: the
  // sessions its pending handlers still hold give their slots back when it is destroyed.
  std::mutex slots_mutex;
  int connections = 0;
  std::map<std::string, int, std::less<>> per_address;
  // One event loop per I/O thread, each with its own connections, timers and queue, so that
  // threads never wait for one another's locks; `io` is the first and also accepts. The others
  // are declared first: a pending accept on `io` holds a socket of one of them, so `io` goes
  // first.
  std::vector<std::unique_ptr<asio::io_context>> more_loops;
  asio::io_context io{1};
  std::size_t next_loop = 0;  // used on the accepting thread only
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  tcp::acceptor acceptor{io};
  std::optional<ssl::context> tls;
  std::unique_ptr<asio::thread_pool> workers;
  // Requests that hash passwords run here, so that many of them never hold up game requests.
  std::unique_ptr<asio::thread_pool> hashers;
  std::atomic<int> hashing{0};  // queued or running on `hashers`
  std::vector<std::thread> threads;
  std::atomic<bool> stopping{false};
  std::atomic<bool> stopped{false};
  std::mutex stop_mutex;

  // Requests handed to the workers and not yet answered.
  std::mutex flight_mutex;
  std::condition_variable flight_done;
  std::atomic<int> in_flight{0};

  struct SessionBase {
    virtual ~SessionBase() = default;
    virtual void Close() = 0;
  };
  std::mutex sessions_mutex;
  std::set<std::shared_ptr<SessionBase>> sessions;

  std::set<std::string, std::less<>> trusted;  // balancers whose X-Forwarded-For counts

  Impl(core::Service& s, const core::ServerSettings& st)
      : service(s), settings(st), limits(LimitsFor(st)) {
    std::string_view list = settings.trusted_proxies;
    while (!list.empty()) {
      const auto comma = list.find(',');
      std::string_view item = list.substr(0, comma);
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
      while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
      beast::error_code ec;
      const auto address = asio::ip::make_address(std::string(item), ec);
      if (!ec) trusted.insert(address.to_string());
    }
  }

  // Takes a connection slot for `address`, or refuses: beyond the per-address limit, beyond
  // the total, and (in the last `reserve` slots) for an address that already holds one, so
  // that a player who is not connected yet always gets in.
  bool TakeSlot(const std::string& address) {
    std::lock_guard lock(slots_mutex);
    auto it = per_address.find(address);
    const int held = it == per_address.end() ? 0 : it->second;
    if (held >= limits.per_address || connections >= limits.max_connections) return false;
    if (held > 0 && connections >= limits.max_connections - limits.reserve) return false;
    ++connections;
    ++per_address[address];
    return true;
  }
  void ReleaseSlot(const std::string& address) {
    std::lock_guard lock(slots_mutex);
    --connections;
    auto it = per_address.find(address);
    if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
  }

  // One connection. `Stream` is a beast::tcp_stream, or an ssl_stream over one.
  template <class Stream>
  class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
   public:
    template <class... Args>
    Session(Impl& server, std::string peer, Args&&... args)
        : server_(server), stream_(std::forward<Args>(args)...), peer_(std::move(peer)) {}

    ~Session() override { server_.ReleaseSlot(peer_); }

    void Start() {
      asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
        if constexpr (kTls) {
          self->Lowest().expires_after(
              std::chrono::seconds(self->server_.settings.read_timeout_seconds));
          self->stream_.async_handshake(ssl::stream_base::server, [self](beast::error_code ec) {
            if (ec) return self->Finish();
            self->ReadHeader();
          });
        } else {
          self->ReadHeader();
        }
      });
    }

    // Closes the connection from any thread.
    void Close() override {
      asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
        beast::error_code ec;
        self->Lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
        self->Lowest().socket().close(ec);
      });
    }

   private:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

    void ReadHeader() {
      if (server_.stopping) return Finish();
      parser_.emplace();
      parser_->body_limit(server_.settings.body_limit);
      parser_->header_limit(16 * 1024);
      // Waiting for the next request of a kept-alive connection.
      Lowest().expires_after(std::chrono::seconds(server_.settings.idle_timeout_seconds));
      bhttp::async_read_header(stream_, buffer_, *parser_,
                               [self = this->shared_from_this()](
                                   beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
      if (ec) return OnReadError(ec);
      Lowest().expires_after(std::chrono::seconds(server_.settings.read_timeout_seconds));
      auto& header = parser_->get();
      if (auto length = parser_->content_length();
          length && *length > server_.settings.body_limit) {
        return Refuse(bhttp::status::payload_too_large, "the request body is too large");
      }
      auto expect = header[bhttp::field::expect];
      if (beast::iequals(expect, "100-continue")) {
        auto cont = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_,
                                                                         header.version());
        bhttp::async_write(
            stream_, *cont,
            [self = this->shared_from_this(), cont](beast::error_code ec2, std::size_t) {
              if (ec2) return self->Finish();
              self->ReadBody();
            });
        return;
      }
      ReadBody();
    }

    void ReadBody() {
      bhttp::async_read(stream_, buffer_, *parser_,
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                          self->OnBody(ec);
                        });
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
      Lowest().expires_never();
      auto message = parser_->release();
      auto incoming = std::make_shared<core::IncomingRequest>();
      incoming->method = std::string(message.method_string());
      incoming->target = std::string(message.target());
      for (const auto& field : message) {
        incoming->headers.emplace_back(std::string(field.name_string()),
                                       std::string(field.value()));
      }
      incoming->body = std::move(message.body());
      incoming->peer = server_.ClientAddress(peer_, std::string(message["X-Forwarded-For"]));
      const unsigned version = message.version();
      const bool keep_alive = message.keep_alive();
      const bool head = message.method() == bhttp::verb::head;
      ++server_.in_flight;
      if (server_.service.Quick(*incoming)) {
        // A cheap read: answered from this thread, without a hop to a worker and back.
        return Write(server_.Answer(*incoming), version, keep_alive, head);
      }
      auto run = [self = this->shared_from_this(), incoming, version, keep_alive,
                  head](bool hashing) {
        core::Reply reply = self->server_.Answer(*incoming);
        if (hashing) --self->server_.hashing;
        asio::post(self->stream_.get_executor(),
                   [self, reply = std::move(reply), version, keep_alive, head]() mutable {
                     self->Write(std::move(reply), version, keep_alive, head);
                   });
      };
      if (!server_.service.HashesPasswords(*incoming)) {
        asio::post(*server_.workers, [run] { run(false); });
        return;
      }
      // A full queue of password work is refused at once rather than queued without bound.
      if (++server_.hashing > server_.settings.hash_queue_limit) {
        --server_.hashing;
        server_.service.RecordRefused(incoming->method, incoming->target, 503);
        core::Reply busy;
        busy.status = 503;
        busy.content_type = "text/plain; charset=utf-8";
        busy.body = "the server is busy signing players in; try again shortly\n";
        busy.headers.emplace_back("Retry-After", "2");
        return Write(std::move(busy), version, keep_alive, head);
      }
      asio::post(*server_.hashers, [run] { run(true); });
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
      // A client that does not read its answers holds the connection only this long.
      Lowest().expires_after(std::chrono::seconds(server_.settings.write_timeout_seconds));
      bhttp::async_write(
          stream_, *response,
          [self = this->shared_from_this(), response, keep](beast::error_code ec, std::size_t) {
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
      Lowest().expires_after(std::chrono::seconds(5));
      bhttp::async_write(stream_, *response,
                         [self = this->shared_from_this(), response](
                             beast::error_code, std::size_t) { self->Finish(); });
    }

    void Finish() {
      beast::error_code ec;
      Lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
      Lowest().socket().close(ec);
      const auto self = this->shared_from_this();  // outlives the lock
      std::lock_guard lock(server_.sessions_mutex);
      server_.sessions.erase(self);
    }

    Impl& server_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::string peer_;
  };

  // The reply to one request: the page's files and cross-origin answers, else the service.
  core::Reply Answer(const core::IncomingRequest& incoming) {
    core::Reply reply;
    try {
      const WebFront* front = web.get();
      std::optional<core::Reply> early;
      if (front != nullptr) early = front->Preflight(incoming);
      if (front != nullptr && !early) early = front->Serve(incoming);
      reply = early ? std::move(*early) : service.Handle(incoming);
      if (front != nullptr) front->AddCorsHeaders(incoming, reply);
    } catch (const std::exception&) {
      reply.status = 500;
      reply.content_type = "text/plain; charset=utf-8";
      reply.body = "internal error\n";
    }
    return reply;
  }

  // The client's address: the connection's own, or for a trusted balancer the last address it
  // appended to "X-Forwarded-For" (the ones before it came from the client and prove nothing).
  std::string ClientAddress(const std::string& peer, std::string_view forwarded) const {
    if (forwarded.empty() || !trusted.count(peer)) return peer;
    const auto comma = forwarded.rfind(',');
    std::string_view last =
        comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    beast::error_code ec;
    const auto address = asio::ip::make_address(std::string(last), ec);
    return ec ? peer : address.to_string();
  }

  // Only a stop waits for the last request; the lock makes its wake-up certain.
  void RequestDone() {
    if (--in_flight == 0 && stopping) {
      std::lock_guard lock(flight_mutex);
      flight_done.notify_all();
    }
  }

  void Accept() {
    // New connections go to the loops in turn; a connection stays on its loop.
    asio::io_context& loop = next_loop == 0 ? io : *more_loops[next_loop - 1];
    next_loop = (next_loop + 1) % (more_loops.size() + 1);
    acceptor.async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
      if (stopping) return;
      if (ec) {
        // Out of descriptors, for instance: try again shortly instead of spinning.
        auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(50));
        timer->async_wait([this, timer](beast::error_code) {
          if (!stopping) Accept();
        });
        return;
      }
      beast::error_code peer_ec;
      const auto endpoint = socket.remote_endpoint(peer_ec);
      const std::string peer = peer_ec ? std::string() : endpoint.address().to_string();
      if (!TakeSlot(peer)) {
        // Refused: closed at once, before anything is read.
        socket.close(peer_ec);
        service.RecordRefused("", "", 503);
        return Accept();
      }
      std::shared_ptr<SessionBase> session;
      if (tls) {
        auto s = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
            *this, peer, std::move(socket), *tls);
        s->Start();
        session = s;
      } else {
        auto s = std::make_shared<Session<beast::tcp_stream>>(*this, peer, std::move(socket));
        s->Start();
        session = s;
      }
      {
        std::lock_guard lock(sessions_mutex);
        sessions.insert(std::move(session));
      }
      Accept();
    });
  }
};

HttpServer::HttpServer(core::Service& service, const core::ServerSettings& settings)
    : impl_(std::make_unique<Impl>(service, settings)) {
  // The configured origins get their cross-origin answers without a page folder.
  if (!settings.allowed_origins.empty()) {
    impl_->web = std::make_shared<const WebFront>(WebFrontOptions{{}, settings.allowed_origins});
  }
}

void HttpServer::SetWebFront(std::shared_ptr<const WebFront> web) {
  impl_->web = std::move(web);
}

HttpServer::~HttpServer() {
  Stop();
}

std::uint16_t HttpServer::Start(const std::string& host, std::uint16_t port) {
  Impl& s = *impl_;
  beast::error_code ec;
  if (!s.settings.tls_certificate_file.empty()) {
    s.tls.emplace(ssl::context::tls_server);
    s.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                       ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                       ssl::context::single_dh_use);
    s.tls->use_certificate_chain_file(s.settings.tls_certificate_file, ec);
    if (ec) {
      throw std::runtime_error("cannot read the TLS certificate " +
                               s.settings.tls_certificate_file + ": " + ec.message());
    }
    s.tls->use_private_key_file(s.settings.tls_private_key_file, ssl::context::pem, ec);
    if (ec) {
      throw std::runtime_error("cannot read the TLS private key " +
                               s.settings.tls_private_key_file + ": " + ec.message());
    }
  }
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
  s.workers = std::make_unique<asio::thread_pool>(WorkerThreads(s.settings.worker_threads));
  s.hashers = std::make_unique<asio::thread_pool>(std::max(1, s.settings.hash_threads));
  const int n = IoThreads(s.settings.io_threads);
  for (int i = 1; i < n; ++i) s.more_loops.push_back(std::make_unique<asio::io_context>(1));
  s.work.push_back(asio::make_work_guard(s.io));
  for (auto& loop : s.more_loops) s.work.push_back(asio::make_work_guard(*loop));
  s.Accept();
  s.threads.emplace_back([&s] { s.io.run(); });
  for (auto& loop : s.more_loops) s.threads.emplace_back([&loop] { loop->run(); });
  return bound;
}

bool HttpServer::tls() const {
  return impl_->tls.has_value();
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
    // Requests in flight finish and are answered (with "Connection: close"); an answer that
    // its client does not read ends with the write time-out.
    std::unique_lock lock(s.flight_mutex);
    s.flight_done.wait_for(lock, std::chrono::seconds(s.settings.shutdown_grace_seconds),
                           [&s] { return s.in_flight == 0; });
  }
  {
    std::lock_guard lock(s.sessions_mutex);
    for (const auto& session : s.sessions) session->Close();
  }
  if (s.workers) s.workers->join();
  if (s.hashers) s.hashers->join();
  s.work.clear();
  // Give the closes a moment to run, then stop the loops.
  s.io.run_for(std::chrono::milliseconds(0));
  s.io.stop();
  for (auto& loop : s.more_loops) loop->stop();
  for (auto& t : s.threads) {
    if (t.joinable()) t.join();
  }
  s.threads.clear();
  std::set<std::shared_ptr<Impl::SessionBase>> left;
  {
    std::lock_guard lock(s.sessions_mutex);
    left.swap(s.sessions);
  }
}

void HttpServer::RunUntilSignalled() {
  asio::io_context signals_io;
  asio::signal_set signals(signals_io, SIGINT, SIGTERM);
  signals.async_wait([](beast::error_code, int) {});
  signals_io.run();
  Stop();
}

}  // namespace server::http
