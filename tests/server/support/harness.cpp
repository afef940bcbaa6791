/*
 * Runs a real server inside the test process and talks to it over a loopback socket as a game
 * client would. TestServer sets up the configuration, store, manual clock, service and HTTP server
 * through Impl, and sends its requests through a Client made for each call. Client encrypts game
 * requests, opens a connection per request and parses the answer; a failed transport comes back as
 * status 0, which TestServer reports as a test failure and direct users of Client must check
 * themselves. Gold and Grant skip HTTP and work on the same store as the running service.
 */
#include "tests/server/support/harness.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "protocol/aes_encryption.h"
#include "protocol/form.h"
#include "server/core/ledger.h"
#include "server/http/http_server.h"
#include "tests/server/support/rerun_store.h"

namespace server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;

namespace {

// Header names are compared without regard to case. The length test must come first, because this
// form of std::equal reads as many characters from b as a has. The casts are needed because
// tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // The random number keeps test processes apart, and the counter keeps calls within one process
  // apart.
  auto dir = std::filesystem::temp_directory_path() /
             ("velotrix-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Gives exactly 16 lower-case digits, filled from the right, so 255 becomes fourteen zeros
// followed by "ff".
std::string Hex(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kDigits[v & 15];
  return out;
}

}  // namespace

// The environment variable selects PostgreSQL for the test run. An unset variable or one with
// another scheme counts as no.
bool OnPostgres() {
  const char* url = std::getenv("VELOTRIX_TEST_STORE");
  return url && (std::string_view(url).starts_with("postgresql:") ||
                 std::string_view(url).starts_with("postgres:"));
}

// Makes a new schema on each call and returns a URL that points to it, so tests can share one
// database without seeing each other's tables. Returns nothing when the run does not use
// PostgreSQL.
std::optional<std::string> PostgresUrlForTest() {
  if (!OnPostgres()) return std::nullopt;
  const std::string base = std::getenv("VELOTRIX_TEST_STORE");
  std::random_device rd;
  // The leading letter is needed because an unquoted SQL name cannot begin with a digit, which the
  // hex text may do.
  const std::string schema =
      "t" +
      Hex((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  store::PostgresOptions options;
  options.pool_size = 1;
  auto admin = store::OpenPostgresStore(base, options);
  admin->Transact([&](store::Tx& tx) { tx.Exec("CREATE SCHEMA " + schema); });
  // The option sets search_path on each connection made with this URL; %3D is an encoded equals
  // sign. A base URL that already has a query gets "&", since a second "?" would not start a new
  // parameter.
  return base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
         schema;
}

// The directory matters only for SQLite; with PostgreSQL the data goes to a fresh schema.
std::string StoreUrlForTest(const std::string& dir) {
  if (auto url = PostgresUrlForTest()) return *url;
  return "sqlite:" + dir + "/server.sqlite";
}

// -1 stands for an answer without an integer code, such as a page that is not JSON or a failed
// connection, so a comparison with an expected code fails instead of throwing.
int HttpResult::code() const {
  if (json.is_object() && json.contains("code") && json["code"].is_number_integer()) {
    return json["code"].get<int>();
  }
  return -1;
}

std::string HttpResult::msg() const {
  if (json.is_object() && json.contains("msg") && json["msg"].is_string()) {
    return json["msg"].get<std::string>();
  }
  return "";
}

// Returns a reference into this result, or to a shared null value when there is no data, so it
// must not be used after the result is gone.
const nlohmann::json& HttpResult::data() const {
  static const nlohmann::json kNull;
  if (json.is_object() && json.contains("data")) return json["data"];
  return kNull;
}

std::string HttpResult::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (SameName(k, name)) return v;
  }
  return "";
}

// Holds two kinds of state. The options, clock, store location and id counter last as long as the
// TestServer, while the service, HTTP server, port and rerun pointer are made anew by each Start.
// The HTTP server is declared after the service it refers to, so it is also destroyed first.
struct TestServer::Impl {
  TestServerOptions options;
  std::string dir;
  std::string db_path;
  std::string store_url;
  std::shared_ptr<core::ManualClock> clock;
  std::unique_ptr<core::Service> service;
  std::unique_ptr<http::HttpServer> http;
  std::uint16_t port = 0;
  std::atomic<std::uint64_t> guid_counter{0};
  RerunStore* rerun = nullptr;  // owned by the service

  void Start() {
    core::Config config = options.config;
    config.server.log_level = "warn";
    config.server.io_threads = 2;
    config.server.worker_threads = 4;
    // PBKDF2 takes time in proportion to its iterations, so a low count keeps tests that hash
    // passwords quick.
    config.server.idp_pbkdf2_iterations = 1000;
    config.server.shutdown_grace_seconds = 5;
    // The plausibility limits are off unless a test turns them on: tests claim level-ups and
    // rewards far faster than anyone plays.
    config.rules.plausibility = {.board_levels_below = 0,
                                 .level_up_base_ms = 0,
                                 .level_up_ms_per_level = 0,
                                 .invite_min_level = 0};
    // Runs after the test defaults, so a test can override any of them. It runs again on each
    // Restart.
    if (options.configure) options.configure(config);
    // Answers name pictures by the public address, so it must be the port the server gets:
    // a free port is picked first (again, in the unlikely case another program takes it).
    for (int attempt = 0;; ++attempt) {
      const std::uint16_t free_port = FreePort();
      config.server.public_base_url =
          std::string(config.server.tls_certificate_file.empty() ? "http" : "https") +
          "://127.0.0.1:" + std::to_string(free_port);
      store::SqliteOptions sqlite;
      sqlite.full_sync = false;
      // A known SQLite path is opened directly; otherwise the URL decides which store is used.
      std::unique_ptr<store::Store> opened = db_path.empty()
                                                 ? store::OpenStore(store_url, sqlite)
                                                 : store::OpenSqliteStore(db_path, sqlite);
      rerun = nullptr;
      if (options.rerun_transactions || RerunRequested()) {
        auto twice = std::make_unique<RerunStore>(std::move(opened));
        // The wrapper is about to be moved into the service, so a plain pointer is kept for tests
        // that inspect it. It is valid only as long as that service.
        rerun = twice.get();
        opened = std::move(twice);
      }
      // The service takes the store over, so every attempt has to open it again.
      service = std::make_unique<core::Service>(config, std::move(opened), clock, options.seed);
      http = std::make_unique<http::HttpServer>(*service, service->config().server);
      try {
        port = http->Start("127.0.0.1", free_port);
        return;
      } catch (const std::exception&) {
        // The HTTP server refers to the service and must go first. Only a failure to start
        // listening is retried, up to eleven attempts in all, after which the last exception goes
        // to the caller; an error while opening the store is passed on at once.
        http.reset();
        service.reset();
        if (attempt >= 10) throw;
      }
    }
  }

  // Binding to port 0 makes the system choose a free port. The acceptor closes on return, so the
  // port is only likely, not certain, to be free when the server binds it.
  static std::uint16_t FreePort() {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
  }

  // Ends HTTP before the service it calls into. The null check allows a call when nothing is
  // running, and the rerun pointer is cleared because its owner is gone.
  void Stop() {
    if (http) http->Stop();
    http.reset();
    service.reset();
    rerun = nullptr;
  }
};

TestServer::TestServer() : TestServer(TestServerOptions{}) {}

// The store is chosen in this order: an explicit URL, a database path, PostgreSQL from the
// environment, and last a new SQLite file in a temporary directory. dir is set only in the last
// case, so the destructor removes no directory that a test supplied.
TestServer::TestServer(TestServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->clock = std::make_shared<core::ManualClock>(impl_->options.start_seconds);
  if (!impl_->options.store_url.empty()) {
    impl_->store_url = impl_->options.store_url;
    // Cuts off the seven characters of "sqlite:", so sqlite:/tmp/a.db gives the path /tmp/a.db.
    if (impl_->store_url.starts_with("sqlite:")) impl_->db_path = impl_->store_url.substr(7);
  } else if (!impl_->options.db_path.empty()) {
    impl_->db_path = impl_->options.db_path;
    impl_->store_url = "sqlite:" + impl_->db_path;
  } else if (auto url = PostgresUrlForTest()) {
    impl_->store_url = *url;
  } else {
    impl_->dir = TempDir();
    impl_->db_path = impl_->dir + "/server.sqlite";
    impl_->store_url = "sqlite:" + impl_->db_path;
  }
  impl_->Start();
}

TestServer::~TestServer() {
  // The database must be closed before its directory is deleted. The error code form of remove_all
  // reports a failed deletion without throwing from the destructor.
  impl_->Stop();
  if (!impl_->dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(impl_->dir, ec);
  }
}

std::uint16_t TestServer::port() const {
  return impl_->port;
}
// The running service uses this same clock object, so advancing it moves the server's time at
// once.
core::ManualClock& TestServer::clock() {
  return *impl_->clock;
}
// This reference, like those from store, config and http, ends with the current service or HTTP
// server, so fetch it again after Restart.
core::Service& TestServer::service() {
  return *impl_->service;
}
store::Store& TestServer::store() {
  return impl_->service->store();
}
RerunStore* TestServer::rerun() {
  return impl_->rerun;
}
const core::Config& TestServer::config() const {
  return impl_->service->config();
}
const std::string& TestServer::db_path() const {
  return impl_->db_path;
}
const std::string& TestServer::store_url() const {
  return impl_->store_url;
}

// Keeps the store and the clock, so saved data and the test's time carry over. The port is picked
// anew, so a Client made earlier may point to the old one.
void TestServer::Restart() {
  impl_->Stop();
  impl_->Start();
}

Client::Client(std::uint16_t port, std::string aes_key)
    : port_(port), aes_key_(std::move(aes_key)) {}

// Sends one request on a connection of its own. Any exception, from connecting to reading, becomes
// status 0 with its text as the body, and the JSON fields are left unparsed.
HttpResult Client::Request(const std::string& method, const std::string& target,
                           const std::string& body, const Headers& headers,
                           const std::string& content_type, bool chunked) const {
  HttpResult result;
  try {
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    beast::ssl_stream<beast::tcp_stream> secure(io, tls);
    // The TCP layer under the TLS stream makes the connection and also carries plain HTTP. Without
    // a CA file no handshake takes place and the TLS layer stays unused.
    beast::tcp_stream& stream = beast::get_lowest_layer(secure);
    stream.expires_after(std::chrono::seconds(30));
    stream.socket().open(asio::ip::tcp::v4());
    // Binding before connecting sets the address that the server sees as the peer, so a test can
    // appear as different loopback clients. Port 0 leaves the local port to the system.
    stream.socket().bind(asio::ip::tcp::endpoint(asio::ip::make_address(source_), 0));
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
    if (!ca_file_.empty()) {
      tls.load_verify_file(ca_file_);
      secure.set_verify_mode(asio::ssl::verify_peer);
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(secure.native_handle()), "127.0.0.1");
      secure.handshake(asio::ssl::stream_base::client);
    }
    bhttp::request<bhttp::string_body> req(bhttp::string_to_verb(method), target, 11);
    req.set(bhttp::field::host, "127.0.0.1");
    if (!body.empty() || method == "POST") req.set(bhttp::field::content_type, content_type);
    // set replaces a field of the same name, so a caller's header wins over the host and content
    // type set above.
    for (const auto& [name, value] : headers) req.set(name, value);
    req.body() = body;
    if (chunked) {
      req.chunked(true);
    } else {
      // Sets Content-Length from the body; a chunked request must go out without it.
      req.prepare_payload();
    }
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    // Raises the parser's default limit, so that large answers such as downloads can be read
    // whole.
    parser.body_limit(64 * 1024 * 1024);
    if (ca_file_.empty()) {
      bhttp::write(stream, req);
      bhttp::read(stream, buffer, parser);
    } else {
      bhttp::write(secure, req);
      bhttp::read(secure, buffer, parser);
    }
    auto response = parser.release();
    result.status = static_cast<int>(response.result_int());
    result.body = response.body();
    for (const auto& field : response) {
      result.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    beast::error_code ec;
    // The answer is complete by now, so an error while closing is ignored and cannot turn the
    // result into a failure.
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  } catch (const std::exception& e) {
    result.status = 0;
    result.body = e.what();
    return result;
  }
  // Parsing without exceptions lets tests receive bodies that are not JSON; they end up as null.
  // The body is parsed a second time below because this type sorts the keys and only the ordered
  // one shows the order the server sent.
  result.json = nlohmann::json::parse(result.body, nullptr, false);
  if (result.json.is_discarded()) result.json = nullptr;
  result.ordered = nlohmann::ordered_json::parse(result.body, nullptr, false);
  if (result.ordered.is_discarded()) result.ordered = nullptr;
  return result;
}

// Sends the request as JSON, encrypted in the form field "param". The fields in before come ahead
// of it in the form, as StartUp does with the device text.
HttpResult Client::Post(std::string_view path, const nlohmann::json& request,
                        const Headers& headers,
                        const std::vector<std::pair<std::string, std::string>>& before) const {
  protocol::FormFields fields(before.begin(), before.end());
  fields.emplace_back("param", protocol::AESEncryption::Encrypt(aes_key_, request.dump(2)));
  Headers all = {{"APP", "8"}, {"Token", ""}, {"languageCode", "1"}, {"appVersion", "1.0.0"}};
  // A caller's header replaces the default of the same name, ignoring case, so "token" overrides
  // "Token" and is not sent twice. Other names are added.
  for (const auto& [name, value] : headers) {
    bool replaced = false;
    for (auto& [n, v] : all) {
      if (SameName(n, name)) {
        v = value;
        replaced = true;
      }
    }
    if (!replaced) all.emplace_back(name, value);
  }
  return Request("POST", std::string(path), protocol::EncodeForm(fields), all);
}

HttpResult Client::Call(const Player& player, std::string_view path, nlohmann::json request,
                        const Headers& headers) const {
  // An uid already in the request is kept, so a test can send one that does not belong to the
  // token.
  if (!request.contains("uid")) request["uid"] = player.uid;
  // The player's token comes first and Post applies headers in order, so a Token passed by the
  // caller still replaces it.
  Headers all = {{"Token", player.token}};
  all.insert(all.end(), headers.begin(), headers.end());
  return Post(path, request, all);
}

// Registers or resumes a device and collects the player from the answer. On a refusal or a failed
// connection the player has only its device id, and uid stays 0, which TestServer::StartUp checks.
Player Client::StartUp(const std::string& device_id, int language_code) const {
  Player player;
  player.device_id = device_id;
  auto reply = Post("/comm/appstart", {{"languageCode", language_code}},
                    {{"languageCode", std::to_string(language_code)}},
                    {{"device", DeviceText(player.device_id)}});
  if (reply.status != 200 || reply.code() != 1) return player;
  player.start_data = reply.data();
  if (reply.ordered.is_object() && reply.ordered.contains("data")) {
    player.ordered_user_info = reply.ordered["data"].value("userInfo", nlohmann::ordered_json());
  }
  player.user_info = reply.data().value("userInfo", nlohmann::json::object());
  player.uid = player.user_info.value("uid", std::int64_t{0});
  player.token = player.user_info.value("token", std::string());
  return player;
}

// Built from the current port and settings on each call, so it is right after a Restart too.
Client TestServer::client() const {
  Client c(impl_->port, config().server.aes_key);
  // The test certificates are self-signed: the certificate is its own authority.
  if (!config().server.tls_certificate_file.empty())
    c.OverTls(config().server.tls_certificate_file);
  return c;
}

std::string NewTempDir() {
  return TempDir();
}

http::HttpServer& TestServer::http() {
  return *impl_->http;
}

TestCertificate MakeSelfSignedCertificate(const std::string& dir) {
  TestCertificate out{dir + "/server.crt", dir + "/server.key"};
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("cannot make a test certificate");
  // The stored number is one below the version: 2 means X.509 version 3, which the extensions
  // below require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Starting an hour in the past avoids a certificate that is not valid yet when clocks differ
  // slightly. It lasts seven days.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate here, as with the name above.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // The first extension lists the names that a client may check; the second marks the certificate
  // as an authority, so it can serve as its own CA file.
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one still has to be freed.
    X509_EXTENSION_free(ext);
  }
  // The signature covers the fields and extensions, so it must come after all of them are set.
  X509_sign(cert, key, EVP_sha256());
  FILE* f = std::fopen(out.certificate_file.c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);
  f = std::fopen(out.private_key_file.c_str(), "w");
  // No cipher is given, so the key is written unencrypted and can be loaded without a password.
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

HttpResult TestServer::Request(const std::string& method, const std::string& target,
                               const std::string& body, const Headers& headers,
                               const std::string& content_type) {
  auto result = client().Request(method, target, body, headers, content_type);
  // Records a failure without stopping the test, and the result is still returned. A test that
  // expects the connection to fail should use client() instead.
  if (result.status == 0) ADD_FAILURE() << "no HTTP answer: " << result.body;
  return result;
}

HttpResult TestServer::Post(std::string_view path, const nlohmann::json& request,
                            const Headers& headers,
                            const std::vector<std::pair<std::string, std::string>>& before) {
  auto result = client().Post(path, request, headers, before);
  if (result.status == 0) ADD_FAILURE() << "no HTTP answer: " << result.body;
  return result;
}

HttpResult TestServer::Call(const Player& player, std::string_view path, nlohmann::json request,
                            const Headers& headers) {
  auto result = client().Call(player, path, std::move(request), headers);
  if (result.status == 0) ADD_FAILURE() << "no HTTP answer: " << result.body;
  return result;
}

Player TestServer::StartUp(const std::string& device_id, int language_code) {
  // An empty device id is replaced by a new one, so the call starts a new guest. Passing the id of
  // an earlier player starts the same device again.
  Player player = client().StartUp(device_id.empty() ? NewGuid() : device_id, language_code);
  EXPECT_GT(player.uid, 0) << "start-up failed";
  return player;
}

std::int64_t TestServer::Gold(std::int64_t uid) {
  // Reads the balance from the ledger in the store, at the manual clock's time, so it does not
  // depend on what an HTTP answer claims.
  return store::TransactValue(
      store(), [&](store::Tx& tx) { return core::Ledger(tx, clock().NowSeconds()).Balance(uid); });
}

void TestServer::Grant(std::int64_t uid, std::int64_t amount) {
  store().Transact([&](store::Tx& tx) {
    core::Ledger(tx, clock().NowSeconds()).Credit(uid, amount, "test_grant", NewGuid());
  });
}

// Ids are counted, not random, so runs are repeatable: the first is
// 00000000-0000-4000-8000-000000000001, which has the form of a version 4 GUID. The counter
// belongs to this TestServer and survives Restart, but two servers on one store would produce the
// same ids.
std::string TestServer::NewGuid() {
  const std::uint64_t n = ++impl_->guid_counter;
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llx",
                static_cast<unsigned long long>(n));
  return text;
}

std::string DeviceText(const std::string& device_id) {
  return nlohmann::json{{"deviceId", device_id}, {"os", "Linux"}, {"screen", "1080x1920"}}.dump();
}

}  // namespace server::testing
