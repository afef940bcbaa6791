// The page's files served by the server (--web DIR) and the cross-origin answers for the
// configured origins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/core/settings.h"
#include "server/http/web_front.h"
#include "tests/server/support/harness.h"

namespace server::http {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, with a served page directory and one file beside it, and a
// WebFront that allows a single origin. Requests are built in memory and passed to it directly, so
// no socket is involved. The folder is removed after the test.
class WebFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests running side by side do not overwrite
    // or delete each other's files.
    dir_ = fs::temp_directory_path() /
           ("vx-web-front-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Both levels must exist before the writes below, because opening an output stream does not
    // create folders.
    fs::create_directories(dir_ / "page" / "test");
    Write("page/index.html", "<html>");
    Write("page/velotrix.wasm", "wasm");
    // The stored gzip is plain text unlike that of the wasm file, so the body alone tells which of
    // the two was served.
    Write("page/velotrix.wasm.gz", "gzipped");
    Write("page/test/play.txt", "click BuyBtn");
    // This lies one level above the served folder, which is where the ".." targets in the tests
    // point.
    Write("secret.txt", "outside the page");
    front_.emplace(WebFrontOptions{dir_ / "page", {"https://play.example.com"}});
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The name is relative to the test folder, not to the page. The temporary stream closes at the
  // end of the statement, so the text is on disk on return.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
  // The target is taken as it would stand in the request line, with query and percent escapes left
  // in. Header names keep their spelling, which lets tests pass them in lower case.
  static core::IncomingRequest Get(std::string target,
                                   std::vector<std::pair<std::string, std::string>> h = {}) {
    core::IncomingRequest r;
    r.method = "GET";
    r.target = std::move(target);
    r.headers = std::move(h);
    return r;
  }

  fs::path dir_;
  // Optional because it can be built only once SetUp has made the folder.
  std::optional<WebFront> front_;
};

TEST_F(WebFrontTest, ServesThePageFilesAndNothingOutsideThem) {
  struct Case {
    std::string target;
    // No value means that Serve returns no reply at all, which differs from a reply with an error
    // status: the request stays open for the game's paths.
    std::optional<std::string> body;
    std::string type;
  };
  // The query does not take part in finding the file, and the content type follows the extension.
  // A directory, a doubled slash, a dot segment, a backslash and a target without a leading slash
  // yield no file, even where a file system might resolve them to one.
  const std::vector<Case> cases = {
      {"/", "<html>", "text/html; charset=utf-8"},
      {"/?script=test/play.txt", "<html>", "text/html; charset=utf-8"},
      {"/velotrix.wasm", "wasm", "application/wasm"},
      {"/test/play.txt", "click BuyBtn", "text/plain; charset=utf-8"},
      // Not page files: the game's paths get them.
      {"/healthz", std::nullopt, ""},
      {"/test", std::nullopt, ""},
      {"/../secret.txt", std::nullopt, ""},
      {"/test/../../secret.txt", std::nullopt, ""},
      {"/%2e%2e/secret.txt", std::nullopt, ""},
      {"/test//play.txt", std::nullopt, ""},
      {"/./index.html", std::nullopt, ""},
      {"/test\\play.txt", std::nullopt, ""},
      {"relative.html", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto reply = front_->Serve(Get(c.target));
    ASSERT_EQ(reply.has_value(), c.body.has_value()) << c.target;
    // An absent reply was expected here, since the assertion above passed, and has no fields to
    // compare.
    if (!reply) continue;
    EXPECT_EQ(reply->status, 200) << c.target;
    EXPECT_EQ(reply->body, *c.body) << c.target;
    EXPECT_EQ(reply->content_type, c.type) << c.target;
  }
  // The file exists, so the method is the one thing that can stop this request.
  auto post = Get("/index.html");
  post.method = "POST";
  EXPECT_FALSE(front_->Serve(post).has_value()) << "only GET and HEAD read files";
  EXPECT_FALSE(WebFront(WebFrontOptions{}).Serve(Get("/")).has_value()) << "no folder, no files";
}

TEST_F(WebFrontTest, AStoredGzipGoesToBrowsersThatAcceptIt) {
  const auto plain = front_->Serve(Get("/velotrix.wasm"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->body, "wasm");
  // The header name is in lower case and gzip is one item of a list; both must be recognised for
  // the stored file to be chosen.
  const auto gz = front_->Serve(Get("/velotrix.wasm", {{"accept-encoding", "gzip, deflate"}}));
  ASSERT_TRUE(gz);
  EXPECT_EQ(gz->body, "gzipped");
  // The type describes the unpacked file, so it stays the same as for the plain answer.
  EXPECT_EQ(gz->content_type, "application/wasm");
  // Without this header the browser would take the compressed bytes for the module itself.
  const std::pair<std::string, std::string> encoding{"Content-Encoding", "gzip"};
  EXPECT_NE(std::find(gz->headers.begin(), gz->headers.end(), encoding), gz->headers.end());
}

TEST_F(WebFrontTest, OnlyConfiguredOriginsGetCrossOriginAnswers) {
  auto preflight = [&](const std::string& origin) {
    core::IncomingRequest r;
    r.method = "OPTIONS";
    r.target = "/game/save";
    r.headers = {{"Origin", origin}, {"Access-Control-Request-Headers", "token,app"}};
    return front_->Preflight(r);
  };
  // Returns an empty text for a missing header, so comparing with "" below checks that the
  // permission was not given. Names are compared exactly, case included.
  auto header = [](const core::Reply& r, const std::string& name) -> std::string {
    for (const auto& [n, v] : r.headers)
      if (n == name) return v;
    return "";
  };
  const auto allowed = preflight("https://play.example.com");
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 204);
  EXPECT_EQ(header(*allowed, "Access-Control-Allow-Origin"), "https://play.example.com");
  // The request asked for "token" and the search is case-sensitive, so finding "Token" shows that
  // the answer lists its own names and does not echo the request.
  EXPECT_NE(header(*allowed, "Access-Control-Allow-Headers").find("Token"), std::string::npos);

  // An origin matches as a whole: another port or scheme on the allowed host makes a different
  // one. Browsers send "null" for pages without an origin of their own.
  for (const std::string other : {"https://evil.example", "https://play.example.com:8443",
                                  "http://play.example.com", "null"}) {
    const auto refused = preflight(other);
    // A refused preflight is still answered, with 403, whereas a request that is not a preflight
    // gets no value, as checked below.
    ASSERT_TRUE(refused) << other;
    EXPECT_EQ(refused->status, 403) << other;
    EXPECT_EQ(header(*refused, "Access-Control-Allow-Origin"), "") << other;
  }
  auto options = Get("/");
  options.method = "OPTIONS";
  EXPECT_FALSE(front_->Preflight(options)) << "an OPTIONS without Origin is not a preflight";
  EXPECT_FALSE(front_->Preflight(Get("/", {{"Origin", "https://play.example.com"}})));

  // Answers: the allowed origin may read them (Vary keeps caches apart), others may not.
  core::Reply answer;
  // A Vary header that is already there must be extended, not replaced, or caches would mix plain
  // and gzipped answers.
  answer.headers = {{"Vary", "Accept-Encoding"}};
  front_->AddCorsHeaders(Get("/x", {{"origin", "https://play.example.com"}}), answer);
  EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), "https://play.example.com");
  EXPECT_EQ(header(answer, "Vary"), "Accept-Encoding, Origin");
  core::Reply other;
  // Both calls work on the same reply, so the final check covers a foreign origin and a missing
  // one: neither adds a header.
  front_->AddCorsHeaders(Get("/x", {{"Origin", "https://evil.example"}}), other);
  front_->AddCorsHeaders(Get("/x"), other);
  EXPECT_TRUE(other.headers.empty());
}

// The origins of the configuration file, through the real server: the preflight and the
// answer of a game path carry the permission for a listed origin and for no other.
TEST(WebFrontServerTest, ConfiguredOriginsGetCrossOriginAnswersOverHttp) {
  const core::Config config = core::LoadConfig(
      "[server]\nallowed_origins = [\"https://play.example.com\", \"http://127.0.0.1:8000\"]\n");
  // Stops here if the list was not read, since the checks below depend on both origins.
  ASSERT_EQ(config.server.allowed_origins.size(), 2u);
  // The lambda refers to config, which is declared before the server and so outlives it.
  server::testing::TestServer server({.configure = [&](core::Config& c) {
    c.server.allowed_origins = config.server.allowed_origins;
  }});
  const server::testing::Client client = server.client();
  auto preflight = [&](const std::string& origin) {
    return client.Request("OPTIONS", "/game/save", "",
                          {{"Origin", origin},
                           {"Access-Control-Request-Method", "POST"},
                           {"Access-Control-Request-Headers", "token,app"}});
  };
  for (const std::string allowed : {"https://play.example.com", "http://127.0.0.1:8000"}) {
    const auto r = preflight(allowed);
    EXPECT_EQ(r.status, 204) << allowed;
    EXPECT_EQ(r.Header("Access-Control-Allow-Origin"), allowed);
    // The status is not checked: the permission must be there whatever the path says about this
    // device text.
    const auto answer =
        client.Post("/comm/appstart", {{"device", "not a device"}}, {{"Origin", allowed}});
    EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), allowed);
  }
  // Port 8001 differs from the listed 8000 by one digit and counts as another origin.
  for (const std::string other : {"https://evil.example", "http://127.0.0.1:8001", "null"}) {
    const auto r = preflight(other);
    EXPECT_EQ(r.status, 403) << other;
    EXPECT_EQ(r.Header("Access-Control-Allow-Origin"), "") << other;
    const auto answer =
        client.Post("/comm/appstart", {{"device", "not a device"}}, {{"Origin", other}});
    // A request without any answer would also show no header, so a non-zero status is required as
    // well.
    EXPECT_NE(answer.status, 0);
    EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "") << other;
  }
  // Without configured origins nobody gets them.
  server::testing::TestServer plain;
  const auto r =
      plain.client().Request("OPTIONS", "/game/save", "", {{"Origin", "https://play.example.com"}});
  EXPECT_EQ(r.Header("Access-Control-Allow-Origin"), "");
}

TEST(WebFrontServerTest, AnOriginThatNoBrowserSendsIsRefusedInTheConfiguration) {
  // Accepted are http or https with a lower-case host or a bracketed IPv6 address, and a port
  // where it is not the scheme's default.
  for (const std::string good : {"https://play.example.com", "http://localhost:8641",
                                 "http://[::1]:8080", "https://a-b.c"}) {
    EXPECT_TRUE(core::IsWebOrigin(good)) << good;
  }
  // Browsers leave out a default port, so 443 with https and 80 with http could not match a sent
  // origin. Other entries fail by a trailing slash or path, a capital letter, a wildcard, a port
  // above 65535 or one with a leading zero.
  for (const std::string bad :
       {"*", "null", "play.example.com", "https://play.example.com/", "https://Play.example.com",
        "https://play.example.com/game", "ftp://play.example.com", "https://", "https://:80",
        "https://play.example.com:", "https://play.example.com:443", "http://x:80",
        "https://x:99999", "https://x:08", "https://*.example.com", "http://[::1", "http://[]"}) {
    EXPECT_FALSE(core::IsWebOrigin(bad)) << bad;
  }
  // One bad entry fails the whole load. The next two fail by type: a bare string in place of a
  // list, and a number inside the list.
  EXPECT_THROW(core::LoadConfig("[server]\nallowed_origins = [\"https://x.example/\"]\n"),
               core::ConfigError);
  EXPECT_THROW(core::LoadConfig("[server]\nallowed_origins = \"https://x.example\"\n"),
               core::ConfigError);
  EXPECT_THROW(core::LoadConfig("[server]\nallowed_origins = [1]\n"), core::ConfigError);
  // The default configuration lists the key, empty, and reads back.
  const std::string defaults = core::DefaultConfigToml();
  EXPECT_NE(defaults.find("allowed_origins = []"), std::string::npos);
  EXPECT_TRUE(core::LoadConfig(defaults).server.allowed_origins.empty());
}

}  // namespace
}  // namespace server::http
