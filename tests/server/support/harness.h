// The server test harness: a real server (HTTP stack, codec, store) started in-process
// on a free loopback port, with a manual clock and a seeded random source, and a client that
// speaks the game's protocol (encrypted "param", the four headers; answers are plain JSON).
//
//   server::testing::TestServer server;
//   auto player = server.StartUp();                       // a new guest with its token
//   auto reply = server.Call(player, "/roulette/item", {{"languageCode", 1}});
//   EXPECT_EQ(reply.code(), 1);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/clock.h"
#include "server/core/service.h"
#include "server/core/settings.h"
#include "server/store/store.h"

namespace server::http {
class HttpServer;
}

namespace server::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpResult {
  int status = 0;
  std::string body;
  Headers headers;
  nlohmann::json json;             // the parsed body; null when it is not JSON
  nlohmann::ordered_json ordered;  // the same, members in the order they were sent

  // The answer envelope's members (code -1 when absent).
  int code() const;
  std::string msg() const;
  const nlohmann::json& data() const;
  std::string Header(std::string_view name) const;
};

// A player as the game knows it after start-up.
struct Player {
  std::int64_t uid = 0;
  std::string token;
  std::string device_id;
  nlohmann::json user_info;                  // "userInfo" of the start-up answer
  nlohmann::json start_data;                 // the whole "data" of the start-up answer
  nlohmann::ordered_json ordered_user_info;  // "userInfo" with its members in answer order
};

// A protocol client of a server on a loopback port (the in-process one below, or a real
// program started by a test). Every exchange uses a new connection, so one client may be used
// from several threads.
class Client {
 public:
  explicit Client(std::uint16_t port, std::string aes_key = "q7wz2mx9rb4tne8p");

  std::uint16_t port() const { return port_; }

  // Connections come from `address` (on loopback any 127.x.y.z), by default 127.0.0.1.
  Client& From(std::string address) {
    source_ = std::move(address);
    return *this;
  }
  // Speaks TLS, trusting only the certificates in the PEM file `ca_file`.
  Client& OverTls(std::string ca_file) {
    ca_file_ = std::move(ca_file);
    return *this;
  }

  // A plain HTTP exchange. `chunked` sends the body with chunked transfer encoding, as the game
  // does. A failed exchange gives status 0 (and no test failure: the caller decides).
  HttpResult Request(const std::string& method, const std::string& target,
                     const std::string& body = "", const Headers& headers = {},
                     const std::string& content_type = "application/x-www-form-urlencoded",
                     bool chunked = false) const;

  HttpResult Post(std::string_view path, const nlohmann::json& request, const Headers& headers = {},
                  const std::vector<std::pair<std::string, std::string>>& before = {}) const;
  HttpResult Call(const Player& player, std::string_view path,
                  nlohmann::json request = nlohmann::json::object(),
                  const Headers& headers = {}) const;
  // Start-up of a device; status 0 or a code other than 1 leaves the player's uid at 0.
  Player StartUp(const std::string& device_id, int language_code = 1) const;

 private:
  std::uint16_t port_;
  std::string aes_key_;
  std::string source_ = "127.0.0.1";
  std::string ca_file_;  // empty: plain HTTP
};

// A self-signed certificate for 127.0.0.1 (and "localhost") with its private key, written as
// PEM files into `dir`.
struct TestCertificate {
  std::string certificate_file;
  std::string private_key_file;
};
TestCertificate MakeSelfSignedCertificate(const std::string& dir);

// A new empty directory under the system's temporary directory (the caller removes it).
std::string NewTempDir();

// The store the tests run on. By default each TestServer gets a fresh SQLite file. When the
// environment variable VELOTRIX_TEST_STORE holds a PostgreSQL URL (the test script sets it for
// the second run of server_tests and integration_tests, on a throw-away cluster it starts), each
// TestServer gets a fresh empty schema in that database instead: tests run in parallel
// processes and never see each other's rows.
//
// True when this run uses PostgreSQL.
bool OnPostgres();
// A fresh, empty PostgreSQL store URL for this test (a schema of its own in the test cluster;
// every call gives another one; several servers given the same URL share one store), or nullopt
// when no cluster is configured (the SQLite run). A test that needs PostgreSQL skips without it:
//   auto url = PostgresUrlForTest();
//   if (!url) GTEST_SKIP() << "no PostgreSQL cluster configured";
std::optional<std::string> PostgresUrlForTest();
// A fresh store of the kind this run uses: "sqlite:FILE" with FILE in `dir`, or a PostgreSQL
// URL as above.
std::string StoreUrlForTest(const std::string& dir);

// Skips the current test when the run uses PostgreSQL: for tests about the SQLite store itself
// (its file, its journal, a killed process holding it).
#define VX_SQLITE_ONLY()                               \
  do {                                                 \
    if (::server::testing::OnPostgres()) {             \
      GTEST_SKIP() << "about the SQLite store itself"; \
    }                                                  \
  } while (false)

struct TestServerOptions {
  core::Config config;                      // port and store are set by the harness
  std::int64_t start_seconds = 1767225600;  // 2026-01-01 00:00:00 UTC
  std::uint64_t seed = 7;
  std::string db_path;  // empty: a fresh file in a temporary directory
  // A store URL instead of db_path (e.g. one from PostgresUrlForTest shared by two servers);
  // empty: the kind this run uses (see OnPostgres).
  std::string store_url;
  // Changes to the configuration before start (rules, limits, ...). The plausibility limits
  // (rules.plausibility) start switched off; a test of them sets them.
  std::function<void(core::Config&)> configure;
  // Runs every transaction twice, the first time rolled back (see rerun_store.h); also on for
  // every server when the environment holds VELOTRIX_TEST_RERUN=1.
  bool rerun_transactions = false;
};

class RerunStore;

class TestServer {
 public:
  TestServer();
  explicit TestServer(TestServerOptions options);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::uint16_t port() const;
  core::ManualClock& clock();
  core::Service& service();
  http::HttpServer& http();
  store::Store& store();
  // The store that runs transactions twice, or nullptr when this server does not.
  RerunStore* rerun();
  const core::Config& config() const;
  // The SQLite file (empty on PostgreSQL) and the URL of the store, for a second server or
  // the operator's commands on the same store.
  const std::string& db_path() const;
  const std::string& store_url() const;

  // Stops the server and starts it again on the same store.
  void Restart();

  // A client of this server (for use from several threads).
  Client client() const;

  // A plain HTTP exchange on a new connection.
  HttpResult Request(const std::string& method, const std::string& target,
                     const std::string& body = "", const Headers& headers = {},
                     const std::string& content_type = "application/x-www-form-urlencoded");

  // A protocol POST: `request` is encrypted into "param" with the configured key; `before`
  // fields come first in the form (start-up's "device"). Missing headers get the game's
  // defaults (APP 8, empty Token, languageCode 1, appVersion 1.0.0).
  HttpResult Post(std::string_view path, const nlohmann::json& request, const Headers& headers = {},
                  const std::vector<std::pair<std::string, std::string>>& before = {});

  // A protocol POST as `player`: adds "uid" to the request (unless present) and its token.
  HttpResult Call(const Player& player, std::string_view path,
                  nlohmann::json request = nlohmann::json::object(), const Headers& headers = {});

  // Start-up of a device (a new guest on first sight); fails the test unless it succeeds.
  Player StartUp(const std::string& device_id = "", int language_code = 1);

  // The player's gold balance, read from the ledger.
  std::int64_t Gold(std::int64_t uid);
  // Credits gold through the ledger (test setup).
  void Grant(std::int64_t uid, std::int64_t amount);

  // A fresh GUID text (deterministic sequence).
  std::string NewGuid();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The device text the game's desktop bridge sends at start-up.
std::string DeviceText(const std::string& device_id);

}  // namespace server::testing
