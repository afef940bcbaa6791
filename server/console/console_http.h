// The console's own HTTP listener (never the players' address): Boost.Beast over Asio with a
// small I/O pool, keep-alive, a body limit, read and write time-outs and a cap on connections.
// Requests are handled on a separate small worker pool, since a sign-in hashes a password and
// every page reads the store.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/core/service.h"

namespace server::console {

using ConsoleHandler = std::function<core::Reply(const core::IncomingRequest&)>;

class ConsoleHttp {
 public:
  explicit ConsoleHttp(ConsoleHandler handler, int max_connections = 64);
  ~ConsoleHttp();  // stops
  ConsoleHttp(const ConsoleHttp&) = delete;
  ConsoleHttp& operator=(const ConsoleHttp&) = delete;

  // Binds and starts; returns the bound port (0 picks a free one). Throws std::runtime_error
  // when the address cannot be bound.
  std::uint16_t Start(const std::string& host, std::uint16_t port);
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace server::console
