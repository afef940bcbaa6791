// The request pipeline, independent of the HTTP library: one incoming request in, one reply
// out. It serves the protocol paths (form, "param" decryption, JSON, token and ban checks,
// rate limits, "uuid" replays, one transaction per request), the identity provider, the
// pictures, /healthz and /metrics, and writes one log line per request.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/core/clock.h"
#include "server/core/router.h"
#include "server/core/settings.h"
#include "server/store/store.h"

namespace spdlog {
class logger;
}

namespace server::core {

struct IncomingRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string peer;  // remote address, for logs and sign-in throttling

  // The first header of that name, ignoring letter case.
  std::optional<std::string> Header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class Metrics;
class IdentityProvider;
class ReadCharges;
class Pictures;

// Several instances may serve one store: what must hold across them (players, tokens, the
// ledger, remembered answers, daily counters, cash-outs, sessions, the request allowances) is
// kept in the store, never here. What a Service keeps itself is per process on purpose: its
// metrics (each instance is scraped on its own), its health probe and whether it is draining;
// the HTTP layer's connection limits and password-hashing queue likewise guard this process's
// own descriptors and threads.
class Service {
 public:
  // Applies the migrations of every feature to `store` and registers every handler.
  Service(Config config, std::unique_ptr<store::Store> store, std::shared_ptr<const Clock> clock,
          std::uint64_t seed);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Handles one request completely (runs handlers and the store: call it off the I/O threads).
  Reply Handle(const IncomingRequest& request);

  // True for a request whose handling may hash a password (a POST outside the protocol paths:
  // sign-in, the payment-code upload, account pages): the HTTP layer runs those apart from the
  // game's requests.
  bool HashesPasswords(const IncomingRequest& request) const;

  // True for a request that is cheap and never waits for the write queue (a protocol path
  // that only reads, on a read connection of its own): the HTTP layer answers it on the thread
  // that read it instead of handing it to a worker.
  bool Quick(const IncomingRequest& request) const;

  // Counts and logs a request that the HTTP layer refused before it could be handled (a body
  // over the limit, headers too large, a malformed request), like every handled one.
  void RecordRefused(std::string_view method, std::string_view target, int status);

  // While draining, /healthz answers 503 "stopping" and everything else is served as usual:
  // a balancer's checks take the instance out of rotation before it stops accepting.
  void SetDraining(bool draining);

  // Writes the allowance charges of read-only requests now (otherwise within 50 ms).
  void FlushReadCharges();

  const Config& config() const { return config_; }
  store::Store& store() { return *store_; }
  const Clock& clock() const { return *clock_; }
  Router& router() { return router_; }
  Metrics& metrics() { return *metrics_; }
  IdentityProvider& identity() { return *identity_; }
  spdlog::logger& log() { return *log_; }

 private:
  Reply Dispatch(const IncomingRequest& request, std::string_view path, std::string_view query,
                 std::string& label, std::int64_t& uid_for_log, int& code_for_log);
  Reply HandleProtocol(const Route& route, const IncomingRequest& request,
                       std::int64_t& uid_for_log, int& code_for_log);
  Reply HandleSignIn(const IncomingRequest& request);
  Reply HandleMe(const IncomingRequest& request, std::string_view query);
  Reply CheckHealth();
  // Takes one request from a bucket of the shared allowances, in a loose transaction of its own.
  bool Allow(const std::string& key, std::int64_t now_ms, int per_minute, int burst);
  void LogRequest(std::string_view label, std::string_view method, std::int64_t uid, int status,
                  int code, double seconds);

  Config config_;
  std::unique_ptr<store::Store> store_;
  std::shared_ptr<const Clock> clock_;
  SeedSource seeds_;
  Router router_;
  std::unique_ptr<Metrics> metrics_;
  std::unique_ptr<IdentityProvider> identity_;
  std::unique_ptr<Pictures> pictures_;
  std::shared_ptr<spdlog::logger> log_;
  // Per-process by nature: the probe thread and whether this process is stopping.
  struct Health;
  std::unique_ptr<Health> health_;
  std::atomic<bool> draining_{false};
  std::unique_ptr<ReadCharges> read_charges_;
};

}  // namespace server::core
