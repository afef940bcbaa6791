// The HTTP front under hostile clients, through the real stack: clients that pipeline requests
// and never read the answers, connection limits per address with a reserve for players not yet
// connected, shutdown with such clients connected, TLS, and the separate pool for password
// hashing.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "protocol/aes_encryption.h"
#include "protocol/form.h"
#include "server/http/http_server.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using nlohmann::json;

// A connection that sends requests back to back and never reads an answer. It keeps writing
// until the server stops taking them; `closed` turns true once the server has dropped it.
class StalledReader {
 public:
  explicit StalledReader(std::uint16_t port) : socket_(io_) {
    socket_.open(tcp::v4());
    // A small receive window: the server's answers pile up quickly.
    socket_.set_option(asio::socket_base::receive_buffer_size(4096));
    socket_.connect({asio::ip::make_address("127.0.0.1"), port});
    writer_ = std::thread([this] {
      // A picture: a large answer served from memory, so the answers pile up fast.
      const std::string request = "GET /pictures/invite.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      std::string batch;
      for (int i = 0; i < 64; ++i) batch += request;
      boost::system::error_code ec;
      while (!ec) written_ += asio::write(socket_, asio::buffer(batch), ec);
      closed_ = true;
    });
  }
  ~StalledReader() {
    boost::system::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    if (writer_.joinable()) writer_.join();
  }
  bool closed() const { return closed_; }
  // True once the server has stopped taking requests: the writer makes no progress.
  bool Stuck() const {
    const std::size_t before = written_;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return before > 0 && written_ == before;
  }

 private:
  asio::io_context io_;
  tcp::socket socket_;
  std::thread writer_;
  std::atomic<bool> closed_{false};
  std::atomic<std::size_t> written_{0};
};

// Waits (generously) for a condition that the server brings about on its own.
bool Eventually(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

TEST(CoreConnectionsTest, ReadersThatStallAreDroppedAndCannotLockOthersOut) {
  TestServer server({.configure = [](core::Config& c) {
    c.server.write_timeout_seconds = 1;
    c.server.max_connections_per_address = 4;
  }});
  std::vector<std::unique_ptr<StalledReader>> stalled;
  for (int i = 0; i < 4; ++i) stalled.push_back(std::make_unique<StalledReader>(server.port()));
  // A fifth connection from the same address is refused; another address still gets in.
  Client same = server.client();
  EXPECT_EQ(same.Request("GET", "/healthz").status, 0);
  Client other = server.client();
  other.From("127.0.0.2");
  EXPECT_GT(other.StartUp(server.NewGuid()).uid, 0);
  // The stalled connections are dropped once their answers wait longer than the time-out;
  // then their address is served again.
  EXPECT_TRUE(Eventually([&] {
    return std::all_of(stalled.begin(), stalled.end(), [](const auto& s) { return s->closed(); });
  }));
  EXPECT_TRUE(Eventually([&] { return same.Request("GET", "/healthz").status == 200; }));
}

TEST(CoreConnectionsTest, TheLastConnectionsAreKeptForAddressesNotConnectedYet) {
  TestServer server({.configure = [](core::Config& c) {
    c.server.max_connections = 6;
    c.server.connection_reserve = 2;
    c.server.max_connections_per_address = 100;
  }});
  // Four idle connections from one address fill everything but the reserve.
  asio::io_context io;
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 4; ++i) {
    idle.emplace_back(io);
    idle.back().connect({asio::ip::make_address("127.0.0.1"), server.port()});
  }
  Client same = server.client();
  EXPECT_EQ(same.Request("GET", "/healthz").status, 0);
  // A player from another address starts up within the reserve.
  Client newcomer = server.client();
  newcomer.From("127.0.0.3");
  EXPECT_GT(newcomer.StartUp(server.NewGuid()).uid, 0);
  for (auto& s : idle) s.close();
  EXPECT_TRUE(Eventually([&] { return same.Request("GET", "/healthz").status == 200; }));

  const auto derived = http::HttpServer::LimitsFor(core::ServerSettings{});
  EXPECT_GT(derived.max_connections, 0);
  EXPECT_LE(derived.reserve, derived.max_connections / 2);
}

TEST(CoreConnectionsTest, StoppingEndsEvenWithReadersThatStall) {
  TestServer server({.configure = [](core::Config& c) {
    c.server.write_timeout_seconds = 1;
    c.server.shutdown_grace_seconds = 3600;
  }});
  std::vector<std::unique_ptr<StalledReader>> stalled;
  for (int i = 0; i < 3; ++i) stalled.push_back(std::make_unique<StalledReader>(server.port()));
  // Wait until the answers are stuck: the writers block.
  for (const auto& s : stalled) ASSERT_TRUE(Eventually([&] { return s->Stuck(); }));
  auto stopped = std::async(std::launch::async, [&] { server.http().Stop(); });
  // Far sooner than the grace time: the stalled answers end with the write time-out.
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  stopped.wait();
}

TEST(CoreConnectionsTest, TlsServesTheProtocolAndRefusesPlainOrUntrustedClients) {
  const std::string dir = NewTempDir();
  const TestCertificate cert = MakeSelfSignedCertificate(dir);
  {
    TestServer server({.configure = [&](core::Config& c) {
      c.server.tls_certificate_file = cert.certificate_file;
      c.server.tls_private_key_file = cert.private_key_file;
    }});
    EXPECT_TRUE(server.http().tls());
    EXPECT_TRUE(server.config().server.public_base_url.starts_with("https://"));
    const Player p = server.StartUp();
    ASSERT_GT(p.uid, 0);
    EXPECT_EQ(server.Call(p, "/velotrixGame/userGameInfo").code(), 1);

    // Plain HTTP gets no answer, nor does a client that does not trust the certificate.
    Client plain(server.port(), server.config().server.aes_key);
    EXPECT_EQ(plain.Request("GET", "/healthz").status, 0);
    const std::string other_dir = NewTempDir();
    Client untrusting = server.client();
    untrusting.OverTls(MakeSelfSignedCertificate(other_dir).certificate_file);
    EXPECT_EQ(untrusting.Request("GET", "/healthz").status, 0);
    std::filesystem::remove_all(other_dir);
    // The server still serves trusting clients afterwards.
    EXPECT_EQ(server.Request("GET", "/healthz").status, 200);
  }
  EXPECT_THROW(core::LoadConfig("[server]\ntls_certificate_file = \"/x.pem\"\n"),
               core::ConfigError);
  std::filesystem::remove_all(dir);
}

TEST(CoreConnectionsTest, PasswordWorkHasItsOwnBoundedQueue) {
  TestServer server({.configure = [](core::Config& c) {
    c.server.hash_threads = 1;
    c.server.hash_queue_limit = 2;
    c.server.idp_pbkdf2_iterations = 2'000'000;  // slow on purpose: the queue fills
    c.server.address_rate_limit_burst = 1000;
  }});
  EXPECT_TRUE(server.service().HashesPasswords({.method = "POST", .target = "/idp/signin"}));
  EXPECT_FALSE(server.service().HashesPasswords({.method = "POST", .target = "/comm/appstart"}));
  // Many registrations at once: beyond the queue's limit they are told to come back later.
  std::vector<std::future<HttpResult>> signins;
  for (int i = 0; i < 8; ++i) {
    signins.push_back(std::async(std::launch::async, [&, i] {
      return server.client().Request(
          "POST", "/idp/signin",
          json{{"name", "crowd" + std::to_string(i)}, {"password", "password1"}}.dump(), {},
          "application/json");
    }));
  }
  // Game requests meanwhile are served by their own workers.
  const Player p = server.StartUp();
  EXPECT_EQ(server.Call(p, "/velotrixGame/userGameInfo").code(), 1);
  int busy = 0, done = 0;
  for (auto& f : signins) {
    const HttpResult r = f.get();
    if (r.status == 503) {
      ++busy;
      EXPECT_FALSE(r.Header("Retry-After").empty());
    } else {
      EXPECT_EQ(r.status, 200) << r.body;
      ++done;
    }
  }
  EXPECT_GT(busy, 0);
  EXPECT_GE(done, 1);
}

}  // namespace
}  // namespace server::testing
