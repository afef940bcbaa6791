// Start-up, access tokens, bans, the identity provider and the login that binds its accounts.
#include <gtest/gtest.h>

#include "server/core/identity.h"
#include "server/core/ledger.h"
#include "server/core/players.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

using nlohmann::json;

void Ban(TestServer& server, std::int64_t uid) {
  server.store().Transact(
      [&](store::Tx& tx) { core::Players(tx).SetBanned(uid, true, "cheating"); });
}

TEST(CoreIdentityTest, PasswordsAreStoredAsPbkdf2Sha256InLowercaseHex) {
  // The stored hashes of accounts and console operators: the first 32 bytes of the published
  // PBKDF2-HMAC-SHA256 test vector ("passwd", "salt", one iteration).
  EXPECT_EQ(core::Pbkdf2Hex("passwd", "salt", 1),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
}

TEST(CoreIdentityTest, StartUpCreatesAGuestOnceAndRotatesItsToken) {
  TestServerOptions options;
  options.configure = [](core::Config& c) { c.rules.new_player.gold = 250; };
  TestServer server(options);
  const Player first = server.StartUp();
  EXPECT_GT(first.uid, 0);
  EXPECT_EQ(first.token.size(), 64u);
  EXPECT_EQ(first.start_data["isNewUser"], 1);
  EXPECT_TRUE(first.start_data["boxNum"].is_number_integer());
  EXPECT_TRUE(first.start_data["isViewExchange"].is_number_integer());
  std::vector<std::string> members;
  for (const auto& [key, value] : first.ordered_user_info.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{
                         "uid", "tpName", "tpIcon", "loginState", "userLevel", "bullion", "coins",
                         "lastSaveTime", "nowTime", "token", "WechatQrcode", "useCarId",
                         "SpeedCountDown", "earningsSpeeds", "inviteCode", "luckyBox"}));
  EXPECT_EQ(first.user_info["loginState"], 0);
  EXPECT_EQ(first.user_info["nowTime"], server.clock().NowSeconds());
  EXPECT_FALSE(first.user_info["inviteCode"].get<std::string>().empty());

  const Player again = server.StartUp(first.device_id);
  EXPECT_EQ(again.uid, first.uid);
  EXPECT_NE(again.token, first.token);
  // A new guest's answer is made without reading its rows back: it is what the store holds,
  // as the next start-up reads it, and its starting gold is in the ledger.
  json made = first.user_info, read = again.user_info;
  for (const char* member : {"token", "nowTime"}) made.erase(member), read.erase(member);
  EXPECT_EQ(made, read);
  EXPECT_EQ(first.start_data["boxNum"], again.start_data["boxNum"]);
  EXPECT_EQ(first.user_info["bullion"], 250);
  const auto history = store::TransactValue(
      server.store(), [&](store::Tx& tx) { return core::Ledger(tx, 0).History(first.uid); });
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].change, 250);
  EXPECT_EQ(history[0].balance, 250);
  EXPECT_EQ(history[0].reason, "new_player");
  // The earlier token of the device no longer works; the new one does.
  EXPECT_EQ(server.Call(first, "/velotrixGame/userGameInfo").code(), 9);
  EXPECT_EQ(server.Call(again, "/velotrixGame/userGameInfo").code(), 1);

  const Player other = server.StartUp();
  EXPECT_NE(other.uid, first.uid);
  EXPECT_NE(other.user_info["inviteCode"], first.user_info["inviteCode"]);
}

TEST(CoreIdentityTest, StartUpRefusesAMissingOrMalformedDevice) {
  TestServer server;
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
      cases = {
          {"no device field", {}},
          {"not JSON", {{"device", "device-1"}}},
          {"not an object", {{"device", "[1,2]"}}},
          {"no deviceId", {{"device", R"({"os":"Linux"})"}}},
          {"deviceId not a text", {{"device", R"({"deviceId":12})"}}},
          {"deviceId not a GUID", {{"device", R"({"deviceId":"abc"})"}}},
          {"text after a NUL byte",
           {{"device", DeviceText(server.NewGuid()) + std::string("\0{\"deviceId\":1}", 15)}}},
      };
  for (const auto& [name, fields] : cases) {
    auto reply = server.Post("/comm/appstart", {{"languageCode", 1}}, {}, fields);
    EXPECT_EQ(reply.status, 200) << name;
    EXPECT_EQ(reply.code(), 0) << name;
    EXPECT_FALSE(reply.msg().empty()) << name;
  }
  auto count = store::TransactValue(server.store(), [](store::Tx& tx) {
    return tx.QueryOne("SELECT COUNT(*) FROM players")->Int(0);
  });
  EXPECT_EQ(count, 0);
}

TEST(CoreIdentityTest, OutdatedClientGetsTheUpdatePrompt) {
  TestServer server({.configure = [](core::Config& c) {
    c.rules.client.min_version = "1.2.0";
    c.rules.client.update_url = "https://example.test/get";
  }});
  const std::vector<std::pair<std::string, int>> cases = {
      {"1.1.9", 2}, {"", 2}, {"abc", 2}, {"1.2.0", 1}, {"1.10", 1}};
  for (const auto& [version, code] : cases) {
    auto reply = server.Post("/comm/appstart", {{"languageCode", 1}}, {{"appVersion", version}},
                             {{"device", DeviceText(server.NewGuid())}});
    EXPECT_EQ(reply.code(), code) << version;
    if (code == 2) {
      EXPECT_EQ(reply.data()["updateUrl"], "https://example.test/get");
      EXPECT_FALSE(reply.msg().empty());
    }
  }
}

TEST(CoreIdentityTest, RequestsWithoutTheTokenOfTheirUidGetCodeNineAndChangeNothing) {
  TestServer server;
  const Player a = server.StartUp();
  const Player b = server.StartUp();
  const json save = {{"gameInfo", R"({"listCars":[],"listBoxes":[]})"},
                     {"goodsInfo", nullptr},
                     {"useCarId", -1},
                     {"coin", "999"},
                     {"earningsSpeed", "0"},
                     {"speedCountDown", 0},
                     {"boxNum", 0}};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no token", ""},
      {"wrong token", std::string(64, 'a')},
      {"token of another player", b.token}};
  for (const auto& [name, token] : cases) {
    Player forged = a;
    forged.token = token;
    auto reply = server.Call(forged, "/velotrixGame/saveGameInfo", save);
    EXPECT_EQ(reply.status, 200) << name;
    EXPECT_EQ(reply.code(), 9) << name;
    EXPECT_FALSE(reply.msg().empty()) << name;
  }
  // Also on a path that needs no player, once the request names a uid.
  Player forged = a;
  forged.token = b.token;
  EXPECT_EQ(server.Call(forged, "/userCenter/contactUs", {{"languageCode", 1}}).code(), 9);
  EXPECT_EQ(server.Call(a, "/userCenter/contactUs", {{"languageCode", 1}}).code(), 1);
  auto coins = store::TransactValue(
      server.store(), [&](store::Tx& tx) { return core::Players(tx).Find(a.uid)->coins; });
  EXPECT_NE(coins, "999");

  // Every path that names a player refuses another player's token, before it reads anything
  // else of the request.
  const std::int64_t gold = server.Gold(a.uid);
  for (const auto& [path, route] : server.service().router().routes()) {
    if (path == "/comm/appstart") continue;  // names no player: it is how a token is obtained
    json request = {{"uuid", server.NewGuid()}, {"languageCode", 1}};
    if (path == "/comm/login") {
      request["userInfo"] = json{{"uid", a.uid}, {"tpid", "1"}, {"tpToken", "x"}}.dump();
    }
    EXPECT_EQ(server.Call(forged, path, request).code(), 9) << path;
  }
  EXPECT_EQ(server.Gold(a.uid), gold);
}

TEST(CoreIdentityTest, BannedPlayerGetsCodeNineAndStartsAsBanned) {
  TestServer server;
  const Player p = server.StartUp();
  Ban(server, p.uid);
  auto reply = server.Call(p, "/velotrixGame/userGameInfo");
  EXPECT_EQ(reply.code(), 9);
  EXPECT_EQ(reply.data()["loginState"], 2);
  const Player again = server.StartUp(p.device_id);
  EXPECT_EQ(again.user_info["loginState"], 2);
  EXPECT_EQ(server.Call(again, "/velotrixGame/userGameInfo").code(), 9);
}

// ---- The identity provider and the login ----

struct Account {
  std::string token;
  std::string id;
  std::string name;
};

Account SignIn(TestServer& server, const std::string& name, const std::string& password) {
  auto reply =
      server.Request("POST", "/idp/signin", json{{"name", name}, {"password", password}}.dump(), {},
                     "application/json");
  EXPECT_EQ(reply.status, 200) << reply.body;
  Account account;
  account.token = reply.json.value("access_token", "");
  EXPECT_GT(reply.json.value("expires_in", 0), 0);
  auto me = server.Request("GET", "/idp/me?fields=id,name,picture", "",
                           {{"Authorization", "Bearer " + account.token}});
  EXPECT_EQ(me.status, 200) << me.body;
  account.id = me.json.value("id", "");
  account.name = me.json.value("name", "");
  return account;
}

HttpResult Login(TestServer& server, const Player& player, const std::string& tpid,
                 const json& proof) {
  json inner = {{"uid", player.uid},
                {"tpid", tpid},
                {"tpname", "someone"},
                {"tpIcon", "http://127.0.0.1/x.png"},
                {"tptype", "1"}};
  if (!proof.is_null()) inner["tpToken"] = proof;
  return server.Post("/comm/login", {{"userInfo", inner.dump()}, {"languageCode", 1}},
                     {{"Token", player.token}});
}

TEST(CoreIdentityTest, ProviderRegistersSignsInAndDescribesTheAccount) {
  TestServer server;
  const Account first = SignIn(server, "alice", "correct horse");
  EXPECT_EQ(first.name, "alice");
  EXPECT_FALSE(first.id.empty());
  const Account again = SignIn(server, "alice", "correct horse");
  EXPECT_EQ(again.id, first.id);

  auto me = server.Request("GET", "/idp/me?fields=id,name,picture", "",
                           {{"Authorization", "Bearer " + first.token}});
  const std::string url = me.json["picture"]["data"]["url"];
  EXPECT_TRUE(url.starts_with(server.config().server.public_base_url + "/pictures/")) << url;
  auto picture = server.Request("GET", url.substr(server.config().server.public_base_url.size()));
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body.substr(1, 3), "PNG");

  const std::vector<std::pair<std::string, json>> bad = {
      {"not JSON", "x"},
      {"no password", json{{"name", "bob"}}},
      {"name not text", json{{"name", 1}, {"password", "secret12"}}}};
  for (const auto& [name, body] : bad) {
    auto r = server.Request("POST", "/idp/signin", body.is_string() ? "x{" : body.dump(), {},
                            "application/json");
    EXPECT_EQ(r.status, 400) << name;
  }
  EXPECT_EQ(server
                .Request("POST", "/idp/signin", json{{"name", "bob"}, {"password", "x"}}.dump(), {},
                         "application/json")
                .status,
            400);
}

// A sign-in from `address`, carrying `device` (a known-device token) when given.
HttpResult SignInFrom(TestServer& server, const std::string& address, const std::string& name,
                      const std::string& password, const std::string& device = "",
                      const Headers& headers = {}) {
  json body = {{"name", name}, {"password", password}};
  if (!device.empty()) body["device_token"] = device;
  Client client = server.client();
  client.From(address);
  return client.Request("POST", "/idp/signin", body.dump(), headers, "application/json");
}

TEST(CoreIdentityTest, FailedSignInsAreLimitedPerNameAndAddressButNeverLockOutTheOwner) {
  TestServer server;
  const auto& s = server.config().server;
  auto owner = SignInFrom(server, "127.0.0.1", "alice", "correct horse");
  ASSERT_EQ(owner.status, 200) << owner.body;
  const std::string device = owner.json.value("device_token", "");
  ASSERT_EQ(device.size(), 64u);

  // A stranger guesses from elsewhere: after the allowance even the right password waits.
  for (int i = 0; i < s.idp_account_failures; ++i) {
    EXPECT_EQ(SignInFrom(server, "127.0.0.2", "alice", "guess" + std::to_string(i)).status, 401);
  }
  auto locked = SignInFrom(server, "127.0.0.2", "alice", "correct horse");
  EXPECT_EQ(locked.status, 429);
  EXPECT_FALSE(locked.Header("Retry-After").empty());
  EXPECT_EQ(SignInFrom(server, "127.0.0.3", "alice", "correct horse").status, 429)
      << "a new device waits too";
  // The owner's known device still signs in, and keeps its token.
  auto known = SignInFrom(server, "127.0.0.1", "alice", "correct horse", device);
  EXPECT_EQ(known.status, 200) << known.body;
  EXPECT_EQ(known.json.value("device_token", ""), device);
  // Another account's device token is no key to this one.
  auto bob = SignInFrom(server, "127.0.0.1", "bob", "password1");
  EXPECT_EQ(
      SignInFrom(server, "127.0.0.2", "alice", "correct horse", bob.json.value("device_token", ""))
          .status,
      429);
  // After the window the count starts again.
  server.clock().AdvanceSeconds(s.idp_failure_window_seconds);
  EXPECT_EQ(SignInFrom(server, "127.0.0.2", "alice", "correct horse").status, 200);

  // One address guessing across many names is limited as well.
  for (int i = 0; i <= s.idp_address_failures; ++i) {
    ASSERT_EQ(SignInFrom(server, "127.0.0.1", "user" + std::to_string(i), "password1").status, 200);
  }
  for (int i = 0; i < s.idp_address_failures; ++i) {
    EXPECT_EQ(SignInFrom(server, "127.0.0.4", "user" + std::to_string(i), "wrong one").status, 401);
  }
  const std::string last = "user" + std::to_string(s.idp_address_failures);
  EXPECT_EQ(SignInFrom(server, "127.0.0.4", last, "password1").status, 429);
  EXPECT_EQ(SignInFrom(server, "127.0.0.5", last, "password1").status, 200);
}

TEST(CoreIdentityTest, BehindATrustedBalancerTheForwardedAddressIsTheClients) {
  TestServer server({.configure = [](core::Config& c) { c.server.trusted_proxies = "127.0.0.8"; }});
  const int allowed = server.config().server.idp_address_failures;
  for (int i = 0; i <= allowed; ++i) {
    ASSERT_EQ(SignInFrom(server, "127.0.0.1", "xff" + std::to_string(i), "password1").status, 200);
  }
  auto via = [&](const std::string& proxy, const std::string& forwarded, int i,
                 const std::string& password) {
    return SignInFrom(server, proxy, "xff" + std::to_string(i), password, "",
                      {{"X-Forwarded-For", forwarded}})
        .status;
  };
  // One client behind the balancer guesses; the address it claims first proves nothing.
  for (int i = 0; i < allowed; ++i) {
    EXPECT_EQ(via("127.0.0.8", "198.51.100.1, 203.0.113.5", i, "wrong one"), 401);
  }
  EXPECT_EQ(via("127.0.0.8", "203.0.113.5", allowed, "password1"), 429);
  // Another client behind the same balancer is not held back by it.
  EXPECT_EQ(via("127.0.0.8", "203.0.113.6", allowed, "password1"), 200);
  // A connection that is not the balancer cannot pick its address by the header.
  for (int i = 0; i < allowed; ++i) {
    EXPECT_EQ(via("127.0.0.9", "203.0.113." + std::to_string(10 + i), i, "wrong one"), 401);
  }
  EXPECT_EQ(via("127.0.0.9", "203.0.113.99", allowed, "password1"), 429);
  EXPECT_THROW(core::LoadConfig("[server]\ntrusted_proxies = \"10.0.0.1; rm\"\n"),
               core::ConfigError);
}

TEST(CoreIdentityTest, RegistrationsArePerAddressPerHour) {
  TestServer server(
      {.configure = [](core::Config& c) { c.server.idp_registrations_per_hour = 3; }});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SignInFrom(server, "127.0.0.6", "new" + std::to_string(i), "password1").status, 200);
  }
  auto refused = SignInFrom(server, "127.0.0.6", "new3", "password1");
  EXPECT_EQ(refused.status, 429);
  EXPECT_FALSE(refused.Header("Retry-After").empty());
  // Signing in to an existing account is not a registration.
  EXPECT_EQ(SignInFrom(server, "127.0.0.6", "new0", "password1").status, 200);
  EXPECT_EQ(SignInFrom(server, "127.0.0.7", "new3", "password1").status, 200);
  server.clock().AdvanceSeconds(3600);
  EXPECT_EQ(SignInFrom(server, "127.0.0.6", "new4", "password1").status, 200);
}

TEST(CoreIdentityTest, ProviderTokensAreSignedAndExpire) {
  TestServer server;
  const Account account = SignIn(server, "carol", "password1");
  std::string forged = account.token;
  forged[forged.size() / 3] = forged[forged.size() / 3] == 'A' ? 'B' : 'A';
  for (const std::string& token : {forged, std::string("abc"), std::string()}) {
    auto me = server.Request("GET", "/idp/me", "", {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(me.status, 401) << token;
  }
  // The proof may also come as a query parameter, as some clients send it.
  auto by_query = server.Request("GET", "/idp/me?fields=name&access_token=" + account.token);
  EXPECT_EQ(by_query.status, 200);
  EXPECT_EQ(by_query.body, R"({"name":"carol"})");
  server.clock().AdvanceSeconds(server.config().server.idp_token_ttl_seconds);
  auto me = server.Request("GET", "/idp/me", "", {{"Authorization", "Bearer " + account.token}});
  EXPECT_EQ(me.status, 401);
}

TEST(CoreIdentityTest, LoginRefusesUnprovenAccountsAndBindsNothing) {
  TestServer server;
  const Player player = server.StartUp();
  const Account account = SignIn(server, "dave", "password1");
  const Account other = SignIn(server, "erin", "password1");
  std::string forged = account.token;
  forged.back() = forged.back() == 'A' ? 'B' : 'A';
  // Only the canonical text of the signature is accepted: "QR" and "QQ" would both give "A".
  EXPECT_EQ(core::Base64UrlDecode("QQ"), "A");
  EXPECT_FALSE(core::Base64UrlDecode("QR").has_value());
  // Proofs made with another secret: an attacker's own, and the value earlier versions
  // shipped as the built-in default (which anyone could read).
  auto signed_with = [&](const std::string& secret) {
    core::ServerSettings foreign = server.config().server;
    foreign.idp_secret = secret;
    return core::IdentityProvider(foreign, server.clock()).IssueProof(account.id, "dave");
  };
  // Proofs signed with the server's real secret but naming another audience or provider, or
  // neither: only a proof the provider issued for the game binds.
  const std::string& secret = server.service().config().server.idp_secret;
  const core::IdentityProvider provider(server.service().config().server, server.clock());
  const std::int64_t exp = server.clock().NowSeconds() + 600;
  auto claims = [&](const json& issuer, const json& audience) {
    json c = {{"sub", account.id}, {"name", "dave"}, {"exp", exp}};
    if (!issuer.is_null()) c["iss"] = issuer;
    if (!audience.is_null()) c["aud"] = audience;
    return core::SignClaims(secret, c);
  };

  const std::vector<std::pair<std::string, json>> cases = {
      {"no proof", nullptr},
      {"empty proof", ""},
      {"forged signature", forged},
      {"foreign secret", signed_with("some-other-secret-of-an-attacker")},
      {"former built-in secret", signed_with("change-me-velotrix-idp-secret")},
      {"another audience", provider.IssueProof(account.id, "dave", "velotrix-console")},
      {"another provider", claims("someone-else", core::kGameAudience)},
      {"no audience", claims(core::kProofIssuer, nullptr)},
      {"no provider", claims(nullptr, core::kGameAudience)},
      {"proof of another account", other.token},
  };
  for (const auto& [name, proof] : cases) {
    auto reply = Login(server, player, account.id, proof);
    EXPECT_EQ(reply.status, 200) << name;
    EXPECT_EQ(reply.code(), 0) << name;
  }
  server.clock().AdvanceSeconds(server.config().server.idp_token_ttl_seconds + 1);
  EXPECT_EQ(Login(server, player, account.id, account.token).code(), 0) << "expired";
  auto bound = store::TransactValue(server.store(), [&](store::Tx& tx) {
    return core::Players(tx).FindByAccount(account.id).has_value();
  });
  EXPECT_FALSE(bound);
}

TEST(CoreIdentityTest, SecretIsRandomPerStoreKeptAcrossRestartsAndSharedByInstances) {
  TestServer server;
  const std::string secret = server.service().config().server.idp_secret;
  EXPECT_EQ(secret.size(), 64u);
  const Account account = SignIn(server, "heidi", "password1");
  // A proof issued before a restart still holds after it: the secret lives in the store.
  server.Restart();
  EXPECT_EQ(server.service().config().server.idp_secret, secret);
  auto me = server.Request("GET", "/idp/me", "", {{"Authorization", "Bearer " + account.token}});
  EXPECT_EQ(me.status, 200) << me.body;
  // A second instance on the same store signs with the same secret.
  {
    core::Config config;
    config.server.log_level = "off";
    core::Service second(config, store::OpenStore(server.store_url()),
                         std::make_shared<core::ManualClock>(), 1);
    EXPECT_EQ(second.config().server.idp_secret, secret);
  }
  // Another store has another secret, and a configured secret wins over the stored one.
  TestServer other;
  EXPECT_NE(other.service().config().server.idp_secret, secret);
  TestServer configured({.configure = [](core::Config& c) {
    c.server.idp_secret = "an operator's own secret text";
  }});
  EXPECT_EQ(configured.service().config().server.idp_secret, "an operator's own secret text");

  // Account ids are random, not a count of the accounts.
  const Account a = SignIn(other, "ivan", "password1");
  const Account b = SignIn(other, "judy", "password1");
  for (const Account* x : {&a, &b}) {
    EXPECT_EQ(x->id.size(), 16u) << x->id;
    EXPECT_TRUE(core::IsDecimalText(x->id)) << x->id;
  }
  EXPECT_NE(a.id, b.id);

  // The default configuration carries no secret, and the former built-in one is refused.
  EXPECT_NE(core::DefaultConfigToml().find("\nsecret = \"\"\n"), std::string::npos);
  EXPECT_THROW(core::LoadConfig("[identity]\nsecret = \"change-me-velotrix-idp-secret\"\n"),
               core::ConfigError);
  EXPECT_THROW(core::LoadConfig("[identity]\nsecret = \"short\"\n"), core::ConfigError);
}

TEST(CoreIdentityTest, LoginBindsTheAccountAndMovesAnotherDeviceToItsPlayer) {
  TestServer server;
  const Player phone = server.StartUp();
  const Account account = SignIn(server, "frank", "password1");
  auto reply = Login(server, phone, account.id, account.token);
  ASSERT_EQ(reply.code(), 1) << reply.body;
  EXPECT_EQ(reply.data()["loginUser"]["uid"], phone.uid);
  EXPECT_EQ(reply.data()["loginUser"]["loginState"], 1);
  EXPECT_EQ(reply.data()["loginUser"]["tpName"], "frank");

  // Another device signs in to the same account: it continues as the first player.
  const Player tablet = server.StartUp();
  ASSERT_NE(tablet.uid, phone.uid);
  auto moved = Login(server, tablet, account.id, account.token);
  ASSERT_EQ(moved.code(), 1) << moved.body;
  EXPECT_EQ(moved.data()["loginUser"]["uid"], phone.uid);
  const Player restarted = server.StartUp(tablet.device_id);
  EXPECT_EQ(restarted.uid, phone.uid);
  EXPECT_EQ(restarted.user_info["loginState"], 1);

  // A player bound to one account signing in to another does not lose the first account's
  // progress: the new account starts as its own player on this device.
  const Account second = SignIn(server, "grace", "password1");
  server.Grant(phone.uid, 70);
  const Player phone_now = server.StartUp(phone.device_id);
  auto switched = Login(server, phone_now, second.id, second.token);
  ASSERT_EQ(switched.code(), 1) << switched.body;
  const std::int64_t fresh = switched.data()["loginUser"]["uid"];
  EXPECT_NE(fresh, phone.uid);
  EXPECT_EQ(switched.data()["loginUser"]["tpName"], "grace");
  EXPECT_EQ(server.StartUp(phone.device_id).uid, fresh);
  EXPECT_EQ(server.Gold(phone.uid), 70);
  // Signing in to the first account again brings the device back to its player.
  const Player on_fresh = server.StartUp(phone.device_id);
  ASSERT_EQ(Login(server, on_fresh, account.id, account.token).code(), 1);
  EXPECT_EQ(server.StartUp(phone.device_id).uid, phone.uid);

  // The login's own player check: a token of another uid is code 9.
  Player impostor = tablet;
  impostor.uid = phone.uid + 1000;
  EXPECT_EQ(Login(server, impostor, account.id, account.token).code(), 9);
}

// ---- One active device per player, and tokens that expire ----

// A board text with one car, members in the game's order (the order the server stores).
std::string BoardWithCar(int index) {
  return R"({"listCars":[{"index":)" + std::to_string(index) +
         R"(,"parkingIndex":0}],"listBoxes":[]})";
}

json SaveOf(const std::string& board) {
  return {{"gameInfo", board},    {"goodsInfo", nullptr}, {"useCarId", -1}, {"coin", "100"},
          {"earningsSpeed", "0"}, {"speedCountDown", 0},  {"boxNum", 0}};
}

std::string StoredBoard(TestServer& server, std::int64_t uid) {
  return store::TransactValue(
      server.store(), [&](store::Tx& tx) { return core::Players(tx).Find(uid)->game_info; });
}

TEST(CoreIdentityTest, OnlyTheDeviceOfTheLatestStartUpChangesTheAccountsPlayer) {
  TestServer server;
  // The account is played on a phone, then also on a tablet, which starts as that player.
  const Player phone = server.StartUp();
  const Account account = SignIn(server, "kate", "password1");
  ASSERT_EQ(Login(server, phone, account.id, account.token).code(), 1);
  const Player tablet_guest = server.StartUp();
  ASSERT_EQ(Login(server, tablet_guest, account.id, account.token).code(), 1);
  const Player tablet = server.StartUp(tablet_guest.device_id);
  ASSERT_EQ(tablet.uid, phone.uid);

  const std::string newer = BoardWithCar(5);
  ASSERT_EQ(server.Call(tablet, "/velotrixGame/saveGameInfo", SaveOf(newer)).code(), 1);
  // The phone, still open, saves its older board: refused with a clear message in the
  // player's language, and the tablet's board stays.
  for (const auto& [language, text] : std::vector<std::pair<int, std::string>>{
           {1, "This account is now playing on another device."},
           {0, "此账号正在另一台设备上游戏。"}}) {
    json save = SaveOf(BoardWithCar(1));
    save["languageCode"] = language;
    auto refused = server.Call(phone, "/velotrixGame/saveGameInfo", save);
    EXPECT_EQ(refused.code(), 9) << refused.body;
    EXPECT_EQ(refused.msg(), text);
  }
  EXPECT_EQ(server.Call(phone, "/velotrixGame/userGameInfo").code(), 9);
  EXPECT_EQ(Login(server, phone, account.id, account.token).code(), 9);
  EXPECT_EQ(StoredBoard(server, phone.uid), newer);

  // The phone's next start-up takes the account back: now the tablet is the older device.
  const Player phone_again = server.StartUp(phone.device_id);
  ASSERT_EQ(phone_again.uid, phone.uid);
  auto loaded = server.Call(phone_again, "/velotrixGame/userGameInfo");
  EXPECT_EQ(loaded.data()["gameInfo"], newer);
  EXPECT_EQ(server.Call(tablet, "/velotrixGame/saveGameInfo", SaveOf(BoardWithCar(0))).code(), 9);
  EXPECT_EQ(server.Call(phone_again, "/velotrixGame/saveGameInfo", SaveOf(BoardWithCar(6))).code(),
            1);
  EXPECT_EQ(StoredBoard(server, phone.uid), BoardWithCar(6));
}

TEST(CoreIdentityTest, AccessTokensExpireAndEveryStartUpRenewsThem) {
  TestServer server;
  const std::int64_t lifetime = server.config().server.token_lifetime_seconds;
  EXPECT_GE(lifetime, 24 * 3600) << "well above a long play session";
  const Player p = server.StartUp();
  server.clock().AdvanceSeconds(lifetime - 1);
  EXPECT_EQ(server.Call(p, "/velotrixGame/userGameInfo").code(), 1);
  server.clock().AdvanceSeconds(1);
  auto expired = server.Call(p, "/velotrixGame/userGameInfo");
  EXPECT_EQ(expired.code(), 9);
  EXPECT_EQ(expired.msg(), "Your session has expired. Please restart the game.");
  const Account account = SignIn(server, "liam", "password1");
  EXPECT_EQ(Login(server, p, account.id, account.token).code(), 9);

  // A stolen token is of no use after its lifetime; the owner's start-up gets a fresh one.
  const Player renewed = server.StartUp(p.device_id);
  EXPECT_EQ(renewed.uid, p.uid);
  server.clock().AdvanceSeconds(lifetime - 1);
  EXPECT_EQ(server.Call(renewed, "/velotrixGame/userGameInfo").code(), 1);
}
}  // namespace
}  // namespace server::testing
