// The HTTP/1.1 front of the service: Boost.Beast over Asio with one event loop and thread per
// core (a connection stays on its loop), keep-alive, chunked request bodies, a body limit (413
// beyond it), read and write time-outs, connection limits (in total, per remote address, and a
// reserve for addresses not connected yet), TLS when a certificate is configured, a worker pool
// that runs the requests that write (so an I/O thread never waits for the write queue; cheap
// reads and refusals are answered on the I/O thread that read them), and a small separate pool
// with a bounded queue for the requests that hash passwords (a full queue gets HTTP 503 with
// Retry-After).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/core/service.h"
#include "server/http/web_front.h"

namespace server::http {

class HttpServer {
 public:
  HttpServer(core::Service& service, const core::ServerSettings& settings);
  ~HttpServer();  // stops like Stop()
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Serves the page's files and cross-origin answers too (call before Start).
  void SetWebFront(std::shared_ptr<const WebFront> web);

  // Binds and starts serving; returns the bound port (port 0 picks a free one). Throws
  // std::runtime_error when the address cannot be bound.
  std::uint16_t Start(const std::string& host, std::uint16_t port);

  // Graceful stop: stops accepting, lets requests in flight finish (up to the grace time),
  // then closes every connection and joins the threads. Safe to call more than once.
  void Stop();

  // Blocks until SIGINT or SIGTERM arrives, then stops gracefully.
  void RunUntilSignalled();

  // True when it speaks TLS (a certificate is configured).
  bool tls() const;

  // The connection limits the settings give (a configured 0 derived from the descriptor
  // limit).
  struct Limits {
    int max_connections = 0;
    int per_address = 0;
    int reserve = 0;
  };
  static Limits LimitsFor(const core::ServerSettings& settings);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server::http
