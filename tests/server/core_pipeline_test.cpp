// The request pipeline: bad input, replays by "uuid", the ledger under concurrent claims, the
// HTTP limits, rate limits, /healthz and /metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

#include <boost/asio.hpp>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <thread>

#include "protocol/aes_encryption.h"
#include "protocol/form.h"
#include "server/core/ledger.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

using nlohmann::json;

// Test paths on the real pipeline: a claim that credits 10 gold, a purchase that costs 30,
// and one that credits and then finds the request malformed.
void AddTestRoutes(TestServer& server) {
  // All three paths share these options: the caller must be a known player, and the "uuid" makes a
  // request idempotent, so a repeat gets the stored answer instead of running the handler again.
  core::RouteOptions once{.needs_player = true, .idempotent = true};
  auto& router = server.service().router();
  router.Add(
      "/test/claim",
      [](core::Context& ctx) {
        // The new balance goes into the answer, so a claim that was paid twice would show: the
        // second body would say 20 instead of 10.
        const auto balance = ctx.ledger().Credit(ctx.uid, 10, "test", ctx.uuid);
        return core::Answer::Ok({{"balance", balance}});
      },
      once);
  router.Add(
      "/test/spend",
      [](core::Context& ctx) {
        // Debit gives back no value when the balance does not cover the 30 gold. That becomes code
        // 2 inside a normal HTTP 200 answer, not an HTTP error.
        auto balance = ctx.ledger().Debit(ctx.uid, 30, "test", ctx.uuid);
        if (!balance) return core::Answer::Refuse(2, "not enough gold");
        return core::Answer::Ok({{"balance", *balance}});
      },
      once);
  router.Add(
      "/test/halfway",
      [](core::Context& ctx) {
        // The credit must come before the amount is read. A malformed "amount" then fails with a
        // ledger row already written, and the bad-input test can check that the whole request is
        // undone.
        ctx.ledger().Credit(ctx.uid, 10, "test", ctx.uuid);
        ctx.Decimal("amount");
        return core::Answer::Ok();
      },
      once);
}

// Counts the player's rows whatever their reason. COUNT(*) without grouping yields one row even
// for a player with no entries, so the result can be read without a check.
std::int64_t LedgerRows(TestServer& server, std::int64_t uid) {
  return store::TransactValue(server.store(), [&](store::Tx& tx) {
    return tx.QueryOne("SELECT COUNT(*) FROM ledger WHERE uid = ?", {uid})->Int(0);
  });
}

// Builds a whole form body with the encrypted JSON as its only field. The cipher text is appended
// without form escaping, which works because it is written as hex digits.
std::string Param(const std::string& key, const std::string& text) {
  return "param=" + protocol::AESEncryption::Encrypt(key, text);
}

TEST(CorePipelineTest, BadInputGetsHttp400WithOneLineAndChangesNothing) {
  TestServer server;
  AddTestRoutes(server);
  const Player p = server.StartUp();
  const std::string key = server.config().server.aes_key;
  const std::string uuid = server.NewGuid();
  // Starts from a well-formed request and changes one thing per case: a null removes the member,
  // while another value replaces or adds it. So {"uid": null} sends no uid at all, {"uid": 0}
  // sends a zero, and a JSON null itself cannot be sent this way.
  auto request = [&](json extra) {
    json r = {{"uid", p.uid}, {"uuid", uuid}, {"amount", "5"}};
    for (auto& [k, v] : extra.items()) {
      if (v.is_null()) {
        r.erase(k);
      } else {
        r[k] = v;
      }
    }
    return Param(key, r.dump());
  };
  // Each case is a name for the failure message, a path and a raw body. Texts holding a NUL byte
  // are given with their length, since a plain literal would be cut at the NUL: {"a":1}, the NUL
  // and {"b":2} make 7 + 1 + 7 = 15. The body 00112233 is valid hex but only four bytes, less than
  // one 16-byte AES block.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"no param", "/test/claim", "other=1"},
      {"empty body", "/test/claim", ""},
      {"malformed form escape", "/test/claim", "param=%zz"},
      {"control bytes in a malformed form", "/test/claim", std::string("p\x01\x0b\x0c\x7f=%zz")},
      {"bad hex", "/test/claim", "param=xyz1"},
      {"odd hex length", "/test/claim", "param=abc"},
      {"not whole blocks", "/test/claim", "param=00112233"},
      {"bad padding (another key)", "/test/claim",
       Param("0123456789abcdef", json{{"uid", p.uid}, {"uuid", uuid}}.dump())},
      {"not JSON", "/test/claim", Param(key, "uid=1")},
      {"JSON but not an object", "/test/claim", Param(key, "[1,2]")},
      {"text after a NUL byte", "/test/claim",
       Param(key, json{{"uid", p.uid}, {"uuid", uuid}}.dump() + std::string("\0garbage", 8))},
      {"a second object after a NUL byte", "/test/claim",
       Param(key, json{{"uid", p.uid}, {"uuid", uuid}}.dump() +
                      std::string("\0{\"isDouble\":true", 17))},
      {"a NUL byte inside a member's text", "/test/claim",
       request({{"note", std::string("{\"a\":1}\0{\"b\":2}", 15)}})},
      {"nested too deeply", "/test/claim",
       Param(key, R"({"uid":1,"x":)" + std::string(12000, '[') + std::string(12000, ']') + "}")},
      {"uid missing", "/test/claim", request({{"uid", nullptr}})},
      {"uid of the wrong type", "/test/claim", request({{"uid", json::array()}})},
      {"uid not a number", "/test/claim", request({{"uid", "twelve"}})},
      {"uid out of range", "/test/claim", request({{"uid", 0}})},
      {"uuid missing", "/test/claim", request({{"uuid", nullptr}})},
      {"uuid not a GUID", "/test/claim", request({{"uuid", "1234"}})},
      {"uuid not a text", "/test/claim", request({{"uuid", 5}})},
      {"uuid not a GUID where nothing is replayed", "/velotrixGame/userGameInfo",
       request({{"uuid", "1234"}})},
      {"languageCode not a number", "/test/claim", request({{"languageCode", "x"}})},
      {"decimal text with a sign", "/test/halfway", request({{"amount", "-5"}})},
      {"decimal text with a point", "/test/halfway", request({{"amount", "1.5"}})},
      {"unknown path", "/test/nowhere", request({})},
      {"path in other capitals", "/TEST/CLAIM", request({})},
  };
  // The valid token goes along with every case, so a refusal comes from the input and not from a
  // failed sign-in.
  for (const auto& [name, path, body] : cases) {
    auto reply = server.Request("POST", path, body, {{"Token", p.token}});
    EXPECT_EQ(reply.status, 400) << name << ": " << reply.body;
    // Must end the test on an empty body: the checks below use size() - 1 and end() - 1, which
    // have no meaning for an empty string.
    ASSERT_FALSE(reply.body.empty()) << name;
    // The first line break has to be the last byte, which rules out both a missing line end and a
    // second line.
    EXPECT_EQ(reply.body.find('\n'), reply.body.size() - 1) << name << ": one line";
    // Leaves out the final line break. The cast matters where char is signed: a byte of 0x80 or
    // more would be negative there and count as a control character.
    EXPECT_TRUE(
        std::none_of(reply.body.begin(), reply.body.end() - 1,
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        << name << ": printable";
  }
  // The two /test/halfway cases credit 10 gold before they fail, so zero here shows the rollback.
  // Counting rows as well rules out a credit that was merely balanced by a second entry.
  EXPECT_EQ(server.Gold(p.uid), 0);
  EXPECT_EQ(LedgerRows(server, p.uid), 0);
  // The same uuid still works for a well-formed request: nothing was remembered.
  EXPECT_EQ(server.Call(p, "/test/claim", {{"uuid", uuid}}).code(), 1);
  EXPECT_EQ(server.Gold(p.uid), 10);
  // A known path called with the wrong method is told apart from bad input: 405, not 400.
  EXPECT_EQ(server.Request("GET", "/test/claim").status, 405);
}

TEST(CorePipelineTest, RepeatedUuidReturnsTheFirstAnswerAndPaysOnce) {
  TestServer server;
  AddTestRoutes(server);
  const Player p = server.StartUp();
  const Player q = server.StartUp();
  const std::string uuid = server.NewGuid();
  auto first = server.Call(p, "/test/claim", {{"uuid", uuid}});
  ASSERT_EQ(first.code(), 1);
  // Sends the uuid once as it was and once in capitals. Both must find the stored answer, so
  // letter case does not make a new request.
  for (const std::string& again :
       {uuid, [&] {
          std::string upper = uuid;
          for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          return upper;
        }()}) {
    auto replay = server.Call(p, "/test/claim", {{"uuid", again}});
    EXPECT_EQ(replay.body, first.body);
  }
  EXPECT_EQ(server.Gold(p.uid), 10);

  // The same uuid with a different request is refused and changes nothing.
  auto other = server.Call(p, "/test/claim", {{"uuid", uuid}, {"languageCode", 0}});
  // The replay is bound to the content of the request, not just to its uuid: one added member is
  // enough for a conflict.
  EXPECT_EQ(other.status, 409);
  // The uuid also cannot be moved to another path. With 10 gold the purchase itself would be
  // refused with code 2, so the 409 shows that the uuid is checked before the handler's answer
  // counts.
  EXPECT_EQ(server.Call(p, "/test/spend", {{"uuid", uuid}}).status, 409);
  EXPECT_EQ(server.Gold(p.uid), 10);

  // Another player's uuid space is its own.
  EXPECT_EQ(server.Call(q, "/test/claim", {{"uuid", uuid}}).code(), 1);
  EXPECT_EQ(server.Gold(q.uid), 10);

  // A refusal is not remembered: once the gold is there, the same request succeeds.
  const std::string spend = server.NewGuid();
  EXPECT_EQ(server.Call(p, "/test/spend", {{"uuid", spend}}).code(), 2);
  EXPECT_EQ(server.Gold(p.uid), 10);
  // 10 + 25 = 35 covers the price of 30 and leaves 5. Those 5 would not pay for a second purchase,
  // so the equal body below can only be the stored answer.
  server.Grant(p.uid, 25);
  auto paid = server.Call(p, "/test/spend", {{"uuid", spend}});
  EXPECT_EQ(paid.code(), 1);
  EXPECT_EQ(server.Call(p, "/test/spend", {{"uuid", spend}}).body, paid.body);
  EXPECT_EQ(server.Gold(p.uid), 5);

  // The same on a real reward path: a retried level-up pays once.
  const std::int64_t before = server.Gold(q.uid);
  const json level = {{"carLevel", 1}, {"uuid", server.NewGuid()}, {"isDouble", false}};
  auto claimed = server.Call(q, "/velotrixGame/updateLevel", level);
  ASSERT_EQ(claimed.code(), 1) << claimed.body;
  const std::int64_t after = server.Gold(q.uid);
  // Without a reward above zero, the unchanged balance after the retry would prove nothing.
  EXPECT_GT(after, before);
  EXPECT_EQ(server.Call(q, "/velotrixGame/updateLevel", level).body, claimed.body);
  EXPECT_EQ(server.Gold(q.uid), after);
}

// Eight threads spend from one balance of 100 at 30 a purchase. Whatever the order, three succeed
// (100, 70, 40, 10) and the other 21 of the 24 requests find too little gold.
TEST(CorePipelineTest, ConcurrentClaimsNeverTakeTheBalanceBelowZero) {
  TestServer server;
  AddTestRoutes(server);
  const Player p = server.StartUp();
  server.Grant(p.uid, 100);
  const Client client = server.client();
  std::vector<std::string> uuids;
  for (int i = 0; i < 24; ++i) uuids.push_back(server.NewGuid());
  std::atomic<int> paid{0}, refused{0}, other{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Steps of eight split the uuids without overlap: thread 0 takes 0, 8 and 16, thread 1 takes
      // 1, 9 and 17. Each uuid is thus sent by one thread, and its repeat follows its first
      // answer.
      for (std::size_t i = static_cast<std::size_t>(t); i < uuids.size(); i += 8) {
        // Each request twice: the replay must not pay again either.
        for (int repeat = 0; repeat < 2; ++repeat) {
          auto reply = client.Call(p, "/test/spend", {{"uuid", uuids[i]}});
          // Only first answers are counted, otherwise the totals would be doubled. A wrongly paid
          // repeat still shows up in the gold and in the ledger below.
          if (repeat == 1) continue;
          (reply.code() == 1 ? paid : reply.code() == 2 ? refused : other)++;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(paid, 3);
  EXPECT_EQ(refused, 21);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(server.Gold(p.uid), 10);
  // The ledger must agree with the balance: 100 - 3 * 30 = 10. The minimum looks at the balance
  // stored with each row, so a dip below zero on the way would be found even if the end value were
  // right. Refused purchases leave no row.
  server.store().Transact([&](store::Tx& tx) {
    auto row =
        tx.QueryOne("SELECT SUM(delta), MIN(balance), COUNT(*) FROM ledger WHERE uid = ?", {p.uid});
    EXPECT_EQ(row->Int(0), 10);
    EXPECT_GE(row->Int(1), 0);
    EXPECT_EQ(row->Int(2), 4);  // the grant and three purchases
  });
}

TEST(CorePipelineTest, HttpLimitsChunkedBodiesAndKeepAlive) {
  TestServer server;
  AddTestRoutes(server);
  const Player p = server.StartUp();
  const std::size_t limit = server.config().server.body_limit;
  const std::string padding = "&pad=";
  auto big = Param(server.config().server.aes_key,
                   json{{"uid", p.uid}, {"uuid", server.NewGuid()}}.dump());
  // Fills the body to exactly the limit with a second form field that the server ignores. With 200
  // bytes so far and a limit of 1000, that takes 5 bytes for "&pad=" and 795 for the filling. The
  // limit must exceed the first two parts, or the unsigned subtraction wraps around.
  auto at_limit = big + padding + std::string(limit - big.size() - padding.size(), 'x');
  EXPECT_EQ(server.Request("POST", "/test/claim", at_limit, {{"Token", p.token}}).code(), 1);
  const Client client = server.client();
  // One byte too many, sent both ways. A chunked body does not announce its length, so the server
  // can only notice the excess while reading.
  for (bool chunked : {false, true}) {
    auto reply = client.Request("POST", "/test/claim", at_limit + "x", {{"Token", p.token}},
                                "application/x-www-form-urlencoded", chunked);
    EXPECT_EQ(reply.status, 413) << (chunked ? "chunked" : "with length");
  }
  // Refused before they reach a handler, they are still counted.
  EXPECT_NE(
      server.Request("GET", "/metrics")
          .body.find("velotrix_requests_total{path=\"/test/claim\",status=\"413\",code=\"\"} 2\n"),
      std::string::npos);
  // The game sends its bodies chunked.
  auto body = Param(server.config().server.aes_key,
                    json{{"uid", p.uid}, {"uuid", server.NewGuid()}}.dump());
  auto chunked = client.Request("POST", "/test/claim", body, {{"Token", p.token}},
                                "application/x-www-form-urlencoded", true);
  EXPECT_EQ(chunked.code(), 1) << chunked.body;
  // Two claims of 10 were paid: the one exactly at the limit and the small chunked one.
  EXPECT_EQ(server.Gold(p.uid), 20);

  // Two requests on one kept-alive connection.
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
  const std::string get = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  // Both requests are written before anything is read, so the server has to keep the second one
  // while it answers the first.
  asio::write(socket, asio::buffer(get + get));
  std::string received;
  char buffer[4096];
  // Reads until a second "ok" line has arrived. While there is none, find gives npos, and npos + 1
  // wraps to 0, so the outer search simply starts at the beginning and fails too.
  while (received.find("ok\n", received.find("ok\n") + 1) == std::string::npos) {
    boost::system::error_code ec;
    const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
    // If the connection ends early, the loop stops and the check below fails with the received
    // text.
    if (ec) break;
    received.append(buffer, n);
  }
  EXPECT_NE(received.find("ok\n", received.find("ok\n") + 1), std::string::npos) << received;
}

TEST(CorePipelineTest, AnIncompleteRequestIsDroppedAfterTheReadTimeout) {
  // One second each keeps the test short, as it really waits for the time-out.
  TestServer server({.configure = [](core::Config& c) {
    c.server.read_timeout_seconds = 1;
    c.server.idle_timeout_seconds = 1;
  }});
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
  // Announces 100 bytes and sends six of them, then stays silent with the connection open.
  asio::write(socket, asio::buffer(std::string("POST /comm/appstart HTTP/1.1\r\nHost: x\r\n"
                                               "Content-Length: 100\r\n\r\nparam=")));
  std::string received;
  char buffer[1024];
  boost::system::error_code ec;
  // These reads block, so the loop ends only when the connection does. The failing read returns 0
  // bytes, which makes the append after it harmless.
  while (!ec) {
    const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
    received.append(buffer, n);
  }
  // The server closes the connection instead of waiting for ever, and answers nothing.
  EXPECT_TRUE(ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset)
      << ec.message();
  EXPECT_EQ(received, "");
  EXPECT_EQ(server.Request("GET", "/healthz").status, 200);
}

// True once the server no longer accepts connections on `port`.
bool RefusesConnections(std::uint16_t port) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  // The overload with an error code reports a failed connect instead of throwing. Any failure
  // counts as a refusal, and a successful probe is closed again when the socket goes out of scope.
  socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
  return ec.failed();
}

TEST(CorePipelineTest, StoppingFinishesTheRequestsInFlight) {
  TestServer server;
  std::atomic<bool> entered{false};
  // The handler is held until the stop has begun, so its answer is written by a stopping server.
  std::promise<void> stopBegun;
  // A promise hands out its future only once and a plain future cannot be copied. The shared one
  // can, so the handler keeps its own copy.
  std::shared_future<void> stopSeen = stopBegun.get_future().share();
  server.service().router().Add("/test/slow",
                                [&entered, stopSeen](core::Context&) {
                                  // Tells the test that the request is inside the handler.
                                  // Stopping earlier could turn the request away instead of
                                  // finding it in flight.
                                  entered = true;
                                  stopSeen.wait();
                                  return core::Answer::Ok({{"done", true}});
                                },
                                {.needs_player = false});
  const Client client = server.client();
  HttpResult reply;
  std::thread slow([&] { reply = client.Post("/test/slow", json::object()); });
  while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Restart waits for the held request, so it needs its own thread: called from here, it would
  // never reach the line that releases the handler.
  std::thread restart([&] { server.Restart(); });
  // The stop closes the listening socket first, then waits for the request in flight.
  bool refused = false;
  // The bound, at least 30 seconds of waiting, turns a server that keeps accepting into a failed
  // test instead of an endless one.
  for (int i = 0; i < 30000 && !refused; ++i) {
    refused = RefusesConnections(server.port());
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Released even if no refusal was seen, since the handler and both joins would otherwise wait
  // for ever.
  stopBegun.set_value();
  restart.join();
  slow.join();
  EXPECT_TRUE(refused);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.data()["done"], true);
  // The stopping server must tell the client not to reuse this connection.
  EXPECT_EQ(reply.Header("Connection"), "close");
}

TEST(CorePipelineTest, RateLimitPerPlayer) {
  // 60 a minute is one request a second. The test's clock moves only when told to, so nothing is
  // refilled between the calls however slowly they run.
  TestServer server({.configure = [](core::Config& c) {
    c.server.rate_limit_burst = 3;
    c.server.rate_limit_per_minute = 60;
    c.server.address_rate_limit_burst = 4;
    c.server.address_rate_limit_per_minute = 60;
  }});
  AddTestRoutes(server);
  const Player p = server.StartUp();
  const Player q = server.StartUp();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(server.Call(p, "/test/claim", {{"uuid", server.NewGuid()}}).code(), 1);
  }
  EXPECT_EQ(server.Call(p, "/test/claim", {{"uuid", server.NewGuid()}}).status, 429);
  EXPECT_EQ(server.Call(q, "/test/claim", {{"uuid", server.NewGuid()}}).code(), 1);
  // Requests naming q's uid without q's token do not use up q's allowance.
  Player pretender = q;
  // Five such requests exceed the burst of three. Had they been charged to q, the next call, only
  // q's second, would be refused.
  pretender.token = p.token;
  for (int i = 0; i < 5; ++i) server.Call(pretender, "/test/claim", {{"uuid", server.NewGuid()}});
  EXPECT_EQ(server.Call(q, "/test/claim", {{"uuid", server.NewGuid()}}).code(), 1);
  server.clock().AdvanceSeconds(1);
  EXPECT_EQ(server.Call(p, "/test/claim", {{"uuid", server.NewGuid()}}).code(), 1);
  // Four claims were paid, three from the burst and one after the clock moved. The one refused
  // with 429 added nothing.
  EXPECT_EQ(server.Gold(p.uid), 40);

  // Start-ups have no player yet: they are limited per address, more generously.
  EXPECT_EQ(server.config().server.address_rate_limit_burst, 4);
  // Each start-up names a new device, so only the shared address can make the limit apply.
  auto start = [&] {
    return server
        .Post("/comm/appstart", {{"languageCode", 1}}, {},
              {{"device", DeviceText(server.NewGuid())}})
        .status;
  };
  // Two start-ups above, one more allowed by the second that passed.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(start(), 200) << i;
  // The count is 4 - 2 + 1 = 3, then refusal. It also shows that the five requests with the wrong
  // token were not charged to the address.
  EXPECT_EQ(start(), 429);
}

TEST(CorePipelineTest, HealthAndMetrics) {
  TestServer server;
  const Player p = server.StartUp();
  server.Call(p, "/velotrixGame/userGameInfo");
  server.Request("POST", "/nowhere", "x=1");
  auto health = server.Request("GET", "/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok\n");
  auto metrics = server.Request("GET", "/metrics");
  EXPECT_EQ(metrics.status, 200);
  EXPECT_TRUE(metrics.Header("Content-Type").starts_with("text/plain"));
  // The total of 4 is the start-up, the game info, the unknown path and /healthz; the /metrics
  // request being answered is not in it yet. An unknown path is reported as "other", so callers
  // cannot add labels at will.
  for (const std::string& line :
       {std::string("velotrix_requests_total{path=\"/comm/appstart\",status=\"200\",code=\"1\"} 1"),
        std::string("velotrix_requests_total{path=\"/velotrixGame/userGameInfo\",status=\"200\","
                    "code=\"1\"} 1"),
        std::string("velotrix_requests_total{path=\"other\",status=\"400\",code=\"\"} 1"),
        std::string("velotrix_request_duration_seconds_bucket{le=\"+Inf\"} 4"),
        std::string("velotrix_request_duration_seconds_count 4")}) {
    // The line end belongs to the search: without it, a count of 1 would also match 10 or 12.
    EXPECT_NE(metrics.body.find(line + "\n"), std::string::npos) << line << "\n" << metrics.body;
  }
  EXPECT_EQ(metrics.body.find(p.token), std::string::npos);
}

TEST(CorePipelineTest, OneLogLinePerRequestWithoutSecrets) {
  TestServer server({.configure = [](core::Config& c) { c.server.log_level = "info"; }});
  auto lines = std::make_shared<std::ostringstream>();
  auto& log = server.service().log();
  // The sinks are exchanged before the first request, so the stream holds the lines of all three
  // requests and nothing is written elsewhere.
  log.sinks().clear();
  log.sinks().push_back(std::make_shared<spdlog::sinks::ostream_sink_mt>(*lines));
  const Player p = server.StartUp();
  server.Request("POST", "/idp/signin", json{{"name", "ivan"}, {"password", "hunter22"}}.dump(), {},
                 "application/json");
  server.Call(p, "/velotrixGame/userGameInfo");
  log.flush();
  const std::string text = lines->str();
  std::istringstream in(text);
  std::vector<json> entries;
  for (std::string line; std::getline(in, line);) {
    // Drops whatever the logger puts before the first brace; the rest of the line must be one JSON
    // object.
    entries.push_back(json::parse(line.substr(line.find('{'))));
  }
  // Has to stop the test on a wrong count, because the entries are read by index below.
  ASSERT_EQ(entries.size(), 3u) << text;
  EXPECT_EQ(entries[0]["path"], "/comm/appstart");
  EXPECT_EQ(entries[0]["code"], 1);
  EXPECT_EQ(entries[2]["path"], "/velotrixGame/userGameInfo");
  EXPECT_EQ(entries[2]["uid"], p.uid);
  for (const auto& e : entries) {
    // The members are required on every line, including the sign-in, which has no player token.
    for (const char* member : {"path", "uid", "status", "code", "ms"}) {
      EXPECT_TRUE(e.contains(member)) << member;
    }
  }
  // Searches the raw text and not the parsed members, so a secret in a prefix or an unexpected
  // member is found too.
  for (const std::string& secret : {p.token, server.config().server.aes_key,
                                    std::string("hunter22"), std::string("ivan"), p.device_id}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

TEST(CorePipelineTest, PicturesNamedByTheRulesAreServed) {
  TestServer server;
  for (const auto& slot : server.config().rules.wheel.slots) {
    auto reply = server.Request("GET", "/pictures/" + slot.image);
    EXPECT_EQ(reply.status, 200) << slot.image;
    EXPECT_EQ(reply.Header("Content-Type"), "image/png");
    // The eight bytes that open every PNG file. A shorter body gives a shorter substr and so fails
    // the comparison without an error.
    EXPECT_EQ(reply.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  }
  // A step out of the folder, a missing file, the same kind of step written as %2e%2e, and the
  // bare folder. Only success is ruled out; which error status comes back is left open.
  for (const char* bad : {"/pictures/../server.sqlite", "/pictures/nothing.png",
                          "/pictures/wheel/%2e%2e/1.png", "/pictures/"}) {
    EXPECT_NE(server.Request("GET", bad).status, 200) << bad;
  }
}

}  // namespace
}  // namespace server::testing
