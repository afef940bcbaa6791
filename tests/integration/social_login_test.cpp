// The desktop social login against the real server on loopback: the game opens the sign-in
// page, a scripted browser signs in on it and follows the redirect to the game's loopback
// port, the game exchanges the code and logs in with the proof. Also the provider's code
// exchange on its own: single use, bound to the verifier and the redirect address, short-lived.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/localization.h"
#include "game/account/account_hooks.h"
#include "game/core/user_data.h"
#include "game/net/net_config.h"
#include "game/platform/fb_manager.h"
#include "game/platform/fb_manager_browser.h"
#include "protocol/form.h"
#include "server/api/idp_authorize.h"
#include "server/core/players.h"
#include "tests/integration/support/game_client.h"
#include "tests/server/support/harness.h"

namespace {

using game::CommunicateState;
using game::testing::Game;
using server::testing::TestServer;

const std::string kDevice = "0b1c2d3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e";
// A second device id makes the server start a separate guest, which the sign-in then has to
// exchange for the first device's player.
const std::string kSecondDevice = "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9";

server::testing::TestServerOptions QuickHashing() {
  server::testing::TestServerOptions options;
  // Fewer hashing rounds make each password check cheap; registering and signing in work the same
  // way.
  options.configure = [](server::core::Config& c) { c.server.idp_pbkdf2_iterations = 1000; };
  return options;
}

// The form fields of a query text.
protocol::FormFields Query(const std::string& url) {
  // An address without a '?' counts as an empty query, so a later FieldOf on it gives "" and the
  // test fails on the value it expected.
  const auto q = url.find('?');
  return protocol::DecodeForm(q == std::string::npos ? "" : url.substr(q + 1)).value();
}

// A missing field and an empty one both come back as "", so checks for presence compare with the
// empty text.
std::string FieldOf(const protocol::FormFields& f, const std::string& name) {
  return protocol::FindFormField(f, name).value_or("");
}

// Plays the browser: the page the game opened, the form sent with `action`, and the
// redirect followed to the game's loopback port (in another thread, since the game answers
// it from its frame loop). Returns the redirect address ("" when there was none).
struct Browser {
  TestServer& server;
  // Holds the request to the game's loopback port. The game answers it from its frames, so frames
  // must be run before get(); waiting first would block the very thread that has to answer.
  std::future<server::testing::HttpResult> followed;

  std::string Submit(const std::string& opened, const std::string& action, const std::string& name,
                     const std::string& password) {
    // The page must lie on the server the game is configured for. The base is then cut off,
    // because the test server's Request takes only the path and query.
    const std::string base = game::NetConfig::Of(*game_eng).protocol.domainName;
    EXPECT_TRUE(opened.starts_with(base + "/idp/authorize?")) << opened;
    const std::string target = opened.substr(base.size());
    const auto page = server.Request("GET", target);
    EXPECT_EQ(page.status, 200) << page.body;
    // The form sends back every field of the opened address, among them the state, the redirect
    // address and the challenge, and adds what a person would type and the button pressed.
    protocol::FormFields form = Query(opened);
    form.emplace_back("name", name);
    form.emplace_back("password", password);
    form.emplace_back("action", action);
    const auto sent = server.Request("POST", std::string(server::api::kAuthorizePath),
                                     protocol::EncodeForm(form));
    // Only a 303 leads back to the game. Any other answer leaves `followed` without a request, so
    // callers must not call get() on it after an empty result.
    if (sent.status != 303) return "";
    const std::string location = sent.Header("Location");
    // "http://127.0.0.1:PORT/path?query"
    const auto colon = location.find(':', 7);
    const auto slash = location.find('/', colon);
    const auto port = static_cast<std::uint16_t>(std::stoi(location.substr(colon + 1, slash)));
    const std::string path = location.substr(slash);
    // The port and path are copied because the thread may outlive this call. The async policy
    // starts the request now; a deferred one would wait for get(), while the game is being run to
    // receive it.
    followed = std::async(std::launch::async, [port, path] {
      return server::testing::Client(port).Request("GET", path);
    });
    return location;
  }
  // Borrowed from the game and read at the start of Submit, so it must be set before that call and
  // the engine must still exist.
  engine::Engine* game_eng = nullptr;
};

// A game with a browser hook that records what it was asked to open.
struct LoginGame {
  LoginGame(TestServer& server, const std::string& device) : g(server, device) {
    // Both hooks keep `this`, so a LoginGame has to stay where it was built while its engine can
    // call them.
    game::NetConfig::Of(*g.eng).openUrl = [this](const std::string& url) { opened.push_back(url); };
    game::AccountHooks::Of(*g.eng).showPopUps = [this](const std::string& t) {
      toasts.push_back(t);
    };
    auto& texts = g.eng->Service<engine::Localization>();
    texts.SetTable(
        "English",
        {{"LoginSuccessful", "Login successful"}, {"Sorry", "Sorry"}, {"LogIn", "Log in"}});
  }
  game::FBManager& fb() { return game::FBManager::Instance(*g.eng); }

  Game g;
  std::vector<std::string> opened;
  std::vector<std::string> toasts;
};

// An ASSERT leaves only the function it stands in. Callers therefore wrap this helper in
// ASSERT_NO_FATAL_FAILURE, or they would go on with a game that never started.
void StartUp(Game& g) {
  ASSERT_EQ(g.Run([&] { g.center->SendAppStartEventToServer(); },
                  g.center->SendAppStartEventToServerState),
            CommunicateState::Passed)
      << g.Why();
}

// Runs the whole login through the browser; true when the game ended logged in.
void LogInThroughBrowser(TestServer& server, LoginGame& lg, const std::string& action,
                         const std::string& name) {
  lg.fb().FacebookLogin();
  // Expects the first login of this LoginGame: `opened` is never cleared, so a second login
  // through the same object would fail here.
  ASSERT_EQ(lg.opened.size(), 1u);
  EXPECT_TRUE(lg.g.wait->activeSelf());
  Browser browser{server, {}, lg.g.eng.get()};
  // The password is the same for every call, which is what lets "signin" on the second device
  // match the account made by "register" on the first.
  const std::string location = browser.Submit(lg.opened.back(), action, name, "long enough");
  ASSERT_FALSE(location.empty());
  const auto redirect = Query(location);
  // The state must come back unchanged; it ties the redirect to the login that this game began.
  EXPECT_EQ(FieldOf(redirect, "state"), FieldOf(Query(lg.opened.back()), "state"));
  EXPECT_FALSE(FieldOf(redirect, "code").empty());
  // These frames let the game take the browser's request, exchange the code and log in. A reminder
  // ends the wait as well, so a failure is reported by the assertion below.
  lg.g.Pump([&] { return !lg.fb().isLoginSuccess && !lg.g.reminder->shown(); });
  // By now the game has normally answered the request, so get() returns its page without a long
  // wait.
  EXPECT_EQ(browser.followed.get().status, 200);
  ASSERT_TRUE(lg.fb().isLoginSuccess) << lg.g.Why();
  // The start-up requests that follow the login.
  lg.g.Pump([&] {
    // Waits until this request is no longer open, so that the callers check a settled game and not
    // one in the middle of loading.
    return lg.g.center->GetClawMachineInfoEventToServerState == CommunicateState::Communicating;
  });
}

TEST(SocialLogin, AGuestSignsInThroughTheBrowserAndKeepsThePlayerOnASecondDevice) {
  TestServer server(QuickHashing());
  LoginGame first(server, kDevice);
  ASSERT_NO_FATAL_FAILURE(StartUp(first.g));
  const int uid = first.g.store().UserInfo()->uid;
  EXPECT_EQ(first.g.store().AccountState, game::AccountState::NotLogin);

  ASSERT_NO_FATAL_FAILURE(LogInThroughBrowser(server, first, "register", "kaia"));
  EXPECT_EQ(first.g.store().AccountState, game::AccountState::LoginSuccess);
  // Registering binds the account to the guest's existing player: the uid stays, and only the name
  // and login state change.
  EXPECT_EQ(first.g.store().UserInfo()->uid, uid);
  EXPECT_EQ(first.g.store().UserInfo()->tpName, "kaia");
  EXPECT_EQ(first.toasts, std::vector<std::string>{"Login successful"});
  EXPECT_FALSE(first.g.wait->activeSelf());
  EXPECT_FALSE(first.g.reminder->shown()) << first.g.Why();
  // The redirect address carried a fresh loopback port and a challenge of the S256 kind.
  const auto request = Query(first.opened.front());
  EXPECT_EQ(FieldOf(request, "code_challenge_method"), "S256");
  EXPECT_TRUE(server::api::IsLoopbackRedirect(FieldOf(request, "redirect_uri")));
  // Reads the player straight from the store, to show that the link to the account was saved on
  // the server and not just in the game.
  const std::string bound = server::store::TransactValue(
      server.store(), [&](auto& tx) { return server::core::Players(tx).Find(uid)->tp_id; });
  EXPECT_FALSE(bound.empty());

  LoginGame second(server, kSecondDevice);
  ASSERT_NO_FATAL_FAILURE(StartUp(second.g));
  // Without this check the equal uid after the sign-in would prove nothing, since both devices
  // might have shared a player from the start.
  ASSERT_NE(second.g.store().UserInfo()->uid, uid);
  ASSERT_NO_FATAL_FAILURE(LogInThroughBrowser(server, second, "signin", "kaia"));
  EXPECT_EQ(second.g.store().UserInfo()->uid, uid);
  EXPECT_EQ(second.g.store().AccountState, game::AccountState::LoginSuccess);
  // The game has changed players, so its start and its saved board must have been loaded without
  // error for the player it now has.
  EXPECT_EQ(second.g.center->SendAppStartEventToServerState, CommunicateState::Passed);
  EXPECT_EQ(second.g.center->GetUserGameInfoEventToServerState, CommunicateState::Passed);
}

TEST(SocialLogin, ARefusedSignInOrNoAnswerShowsTheFailureAndNothingHangs) {
  TestServer server(QuickHashing());
  // Both rounds use one server and one device id, each with a new game. The first must leave no
  // login behind, or the NotLogin check of the second would fail.
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled on the page" : "no answer from the browser");
    LoginGame lg(server, kDevice);
    ASSERT_NO_FATAL_FAILURE(StartUp(lg.g));
    lg.fb().FacebookLogin();
    ASSERT_EQ(lg.opened.size(), 1u);
    Browser browser{server, {}, lg.g.eng.get()};
    if (cancel) {
      const std::string location = browser.Submit(lg.opened.back(), "cancel", "", "");
      // A refusal travels by the same redirect as a success, with the standard OAuth error in
      // place of a code.
      EXPECT_EQ(FieldOf(Query(location), "error"), "access_denied");
      lg.g.Pump([&] { return !lg.g.reminder->shown(); });
      // The browser gets a proper page from the game even when the sign-in was cancelled.
      EXPECT_EQ(browser.followed.get().status, 200);
    } else {
      // Nobody signs in: after the time-out the login gives up.
      lg.g.eng->Tick(60);
      // One frame of 60 s is not enough to give up; the next brings the total to 260 s, so the
      // time-out lies between the two.
      EXPECT_FALSE(lg.g.reminder->shown());
      lg.g.eng->Tick(200);
    }
    ASSERT_TRUE(lg.g.reminder->shown());
    EXPECT_EQ(lg.g.reminder->contentText(), "\nLogin to facebook failed");
    EXPECT_EQ(lg.g.reminder->titleText(), "Sorry");
    EXPECT_EQ(lg.g.reminder->okText(), "Ok");
    // The wait panel must be gone, or it would stay over the game after the failure message.
    EXPECT_FALSE(lg.g.wait->activeSelf());
    EXPECT_FALSE(lg.fb().isLoginSuccess);
    EXPECT_EQ(lg.g.store().AccountState, game::AccountState::NotLogin);
  }
}

// The provider's two steps without the game: a code for `redirect` and `challenge`.
std::string CodeFor(TestServer& server, const std::string& redirect, const std::string& challenge,
                    const std::string& name) {
  // The action is "register" each time, though the tests call this again with the same name. They
  // rely on the server answering a known name with its right password by a new code.
  const protocol::FormFields form = {{"response_type", "code"},
                                     {"client_id", "velotrix"},
                                     {"redirect_uri", redirect},
                                     {"state", "s1"},
                                     {"code_challenge", challenge},
                                     {"code_challenge_method", "S256"},
                                     {"name", name},
                                     {"password", "long enough"},
                                     {"action", "register"}};
  const auto sent = server.Request("POST", "/idp/authorize", protocol::EncodeForm(form));
  EXPECT_EQ(sent.status, 303) << sent.body;
  // The code is read from the redirect header and nobody follows it, so no listener is needed at
  // the address.
  return FieldOf(Query(sent.Header("Location")), "code");
}

TEST(SocialLogin, ACodeIsExchangedOnceWithItsVerifierAndRedirectBeforeItExpires) {
  TestServer server(QuickHashing());
  const std::string verifier = game::RandomBase64Url(32);
  const std::string challenge = game::S256Challenge(verifier);
  // The game and the server each have their own function for the challenge; if the two differed,
  // no real login could pass the exchange.
  EXPECT_EQ(challenge, server::api::PkceChallenge(verifier));
  const std::string redirect = "http://127.0.0.1:4711/velotrix-signin";
  // Only the code, the verifier and the redirect address vary, so a refused exchange can be put
  // down to one of these.
  auto exchange = [&](const std::string& code, const std::string& v, const std::string& r) {
    return server.Request("POST", "/idp/token",
                          protocol::EncodeForm({{"grant_type", "authorization_code"},
                                                {"code", code},
                                                {"redirect_uri", r},
                                                {"client_id", "velotrix"},
                                                {"code_verifier", v}}));
  };

  const std::string code = CodeFor(server, redirect, challenge, "ines");
  const auto ok = exchange(code, verifier, redirect);
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.json.value("token_type", ""), "Bearer");
  // Uses the access token at once, to show that the exchange gave one that really opens the
  // profile of the user who signed in.
  const auto me =
      server.Request("GET", "/idp/me?fields=id,name,picture", "",
                     {{"Authorization", "Bearer " + ok.json.value("access_token", "")}});
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.json.value("name", ""), "ines");
  EXPECT_FALSE(me.json["picture"]["data"].value("url", "").empty());

  struct Case {
    const char* name;
    std::string verifier, redirect;
    // Seconds to move the server's clock between getting the code and exchanging it.
    std::int64_t wait;
  };
  const std::string other = game::RandomBase64Url(32);
  // Each case changes one thing and keeps the rest right, so no refusal can have a second cause.
  // The last one waits a single second past the code's lifetime.
  const Case refused[] = {
      {"another verifier", other, redirect, 0},
      {"another redirect address", verifier, "http://127.0.0.1:4712/velotrix-signin", 0},
      {"after the code expired", verifier, redirect, server::api::kCodeSeconds + 1},
  };
  EXPECT_EQ(exchange(code, verifier, redirect).status, 400) << "a code is good for one exchange";
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // Every case needs a new code, since an exchange, even a refused one, uses the code up.
    const std::string fresh = CodeFor(server, redirect, challenge, "ines");
    // Moves the test clock and does not sleep, so expiry is tested without a real wait.
    server.clock().AdvanceSeconds(c.wait);
    const auto r = exchange(fresh, c.verifier, c.redirect);
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.json.value("error", ""), "invalid_grant");
    // A refused attempt used the code up: the right verifier does not help afterwards.
    EXPECT_EQ(exchange(fresh, verifier, redirect).status, 400);
  }

  // Requests that may not be redirected at all get a page, never a redirect.
  for (const std::string bad : {"https://example.com/cb", "http://127.0.0.1/cb",
                                "http://10.0.0.1:80/cb", "http://127.0.0.1:80/cb?x=1"}) {
    // The addresses break different rules: https on an outside host, loopback without a port, a
    // host that is not loopback, and a loopback address with a query of its own.
    SCOPED_TRACE(bad);
    EXPECT_FALSE(server::api::IsLoopbackRedirect(bad));
    const auto page = server.Request(
        "GET", "/idp/authorize?" + protocol::EncodeForm({{"response_type", "code"},
                                                         {"client_id", "velotrix"},
                                                         {"redirect_uri", bad},
                                                         {"code_challenge", challenge},
                                                         {"code_challenge_method", "S256"}}));
    EXPECT_EQ(page.status, 400);
    // The error may not be sent to the address either, because the address itself is what was
    // refused.
    EXPECT_TRUE(page.Header("Location").empty());
  }
  // With the "plain" method the challenge is the verifier itself, hence the verifier in that
  // field. The redirect address is a good one here, so the method alone causes the refusal.
  const auto plain = server.Request(
      "GET", "/idp/authorize?" + protocol::EncodeForm({{"response_type", "code"},
                                                       {"client_id", "velotrix"},
                                                       {"redirect_uri", redirect},
                                                       {"code_challenge", verifier},
                                                       {"code_challenge_method", "plain"}}));
  EXPECT_EQ(plain.status, 400) << "only S256 challenges";
}

}  // namespace
