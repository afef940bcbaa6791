// The server's own settings (the [server], [store], [security], [identity] and [limits] tables
// of the TOML configuration) beside the game rules ([rules], owned by server/rules/config.h).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/rules/config.h"

namespace server::core {

// True for an origin as a browser sends it in its Origin header: "http://" or "https://", a
// lowercase host name or address ([...] for IPv6), an optional port other than the scheme's
// default; no path, no trailing "/", no wildcard.
bool IsWebOrigin(std::string_view origin);

struct ServerSettings {
  // [server]
  std::string listen_host = "127.0.0.1";
  int listen_port = 8640;
  // The address players reach this server at; picture addresses in answers start with it.
  std::string public_base_url = "http://127.0.0.1:8640";
  int io_threads = 0;  // 0: one per processor core
  // Threads that run handlers and the store: most of them wait for a shared commit, and the
  // more requests can wait together, the more share one; 0: four per core, at least 16.
  int worker_threads = 0;
  std::size_t body_limit = 64 * 1024;  // bytes of a request body; larger gets HTTP 413
  int read_timeout_seconds = 30;       // a request must arrive completely within this time
  int idle_timeout_seconds = 60;       // a kept-alive connection without requests is closed
  int write_timeout_seconds = 30;      // an answer must be taken by its client within this time
  int shutdown_grace_seconds = 20;     // requests in flight may finish within this time
  // On SIGINT or SIGTERM, /healthz answers 503 "stopping" for this long while the server still
  // serves, so that a balancer's checks take it out of rotation before it stops accepting.
  int shutdown_drain_seconds = 0;
  // /healthz fails when the store has not answered its probe within this time.
  int health_timeout_ms = 2000;
  // Open connections: in total (0: what the descriptor limit allows), per remote address, and
  // the last ones of the total kept for addresses that hold none yet.
  int max_connections = 0;
  int max_connections_per_address = 64;
  int connection_reserve = 32;
  // Requests that hash passwords (sign-in, payment-code upload) run on this many threads; at
  // most hash_queue_limit of them wait or run, more get HTTP 503 with Retry-After.
  int hash_threads = 2;
  int hash_queue_limit = 32;
  // Addresses of balancers in front of the server, comma-separated: for a connection from one
  // of them the client's address is the last one in its "X-Forwarded-For" header (used by the
  // per-address limits and logs). Empty: the connection's own address always.
  std::string trusted_proxies;
  // PEM files: with both set the server speaks only TLS (HTTPS) on its address.
  std::string tls_certificate_file;
  std::string tls_private_key_file;
  std::string log_level = "info";           // trace, debug, info, warn, error, off
  std::string pictures_path = "/pictures";  // URL path the generated pictures are served under
  // Origins ("https://play.example.com[:port]", as a browser sends them) whose pages may call
  // the game's paths; every other origin gets no cross-origin answers. Empty: none.
  std::vector<std::string> allowed_origins;

  // [store]
  // "sqlite:PATH" or "postgresql://..."; empty: the default file in the user's data directory
  std::string store_url;
  bool store_full_sync = true;
  // PostgreSQL: connections each instance keeps at most; 0: twice the cores, 8 to 64.
  int store_pool_size = 0;
  // Guests that never played (see server/core/pruning.h) are removed once none of their
  // devices has been seen for this many days; 0 keeps them forever.
  int prune_guests_after_days = 30;
  // Remembered answers of requests with a "uuid" (a retried request gets its first answer
  // again) are kept this many hours, then removed; 0 keeps them forever.
  int replay_answers_kept_hours = 72;

  // [security]
  std::string aes_key = "q7wz2mx9rb4tne8p";  // 16 characters; must match the game's setting
  int rate_limit_per_minute = 240;           // requests per player per minute
  int rate_limit_burst = 60;                 // requests a player may send at once
  // Requests without a player (start-up, sign-in) per remote address; higher, since many
  // players may share one address.
  int address_rate_limit_per_minute = 1200;
  int address_rate_limit_burst = 300;
  // Seconds an access token stays valid after the start-up that issued it; every start-up
  // issues a new one. Well above any play session: a game left open longer meets code 9 once
  // and starts again.
  int token_lifetime_seconds = 7 * 86400;

  // [identity]
  // HMAC key of the sign-in proofs. Empty: a random secret created on first start and kept
  // with the store (every instance on one store shares it).
  std::string idp_secret;
  int idp_token_ttl_seconds = 3600;
  int idp_min_password_length = 6;
  int idp_pbkdf2_iterations = 120000;
  // Failed sign-ins allowed within the window, per name and per remote address (a device that
  // signed in to the account before is counted on its own, with the per-name allowance).
  int idp_account_failures = 5;
  int idp_address_failures = 10;
  int idp_failure_window_seconds = 600;
  int idp_registrations_per_hour = 20;  // new accounts per remote address
  std::string default_head_picture = "head.png";

  bool operator==(const ServerSettings&) const = default;
};

// The whole configuration file.
struct Config {
  ServerSettings server;
  rules::RulesConfig rules;
};

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a configuration text; missing keys keep their defaults. Unknown keys, wrong types and
// values out of range throw ConfigError (rules problems included) naming the key.
Config LoadConfig(std::string_view toml_text, std::string_view source = "config");
Config LoadConfigFile(const std::string& path);

// The full configuration file with every default and a comment per key.
std::string DefaultConfigToml();

// The SQLite file used when no store is configured: $XDG_DATA_HOME/velotrix/server.sqlite,
// else ~/.local/share/velotrix/server.sqlite.
std::string DefaultStoreUrl();

}  // namespace server::core
