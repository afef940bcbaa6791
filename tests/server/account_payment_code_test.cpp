// The payment code upload page through the real server: the form, the refusals, and an upload
// that sets the player's "WechatQrcode" to an address the server serves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/players.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

using nlohmann::json;

// These are the eight bytes of the PNG signature followed by text that no decoder could read. The
// upload test expects 200 for it, so the page judges a picture by its leading bytes and doesn't
// need a decodable image.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture-bytes";
const std::string kBoundary = "----vx-boundary";

// Builds the request body by hand: each part opens with "--" and the boundary, and the closing
// line adds "--" after it. Names and values go in unescaped, so a value must not contain the
// boundary line itself.
std::string Multipart(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
    // The part is declared as image/png whatever bytes it holds. The tests use this to send
    // "<svg/>" and a JPEG under a PNG label.
    if (name == "picture") body += "; filename=\"code.png\"\r\nContent-Type: image/png";
    body += "\r\n\r\n" + value + "\r\n";
  }
  return body + "--" + kBoundary + "--\r\n";
}

// Members are built in the order written, which matters here: the player can start up only once
// the server exists, and the path is read from that server's configuration.
struct PaymentCodeFixture : ::testing::Test {
  TestServer server;
  Player player = server.StartUp();
  std::string path = server.config().rules.account.payout.upload_path;

  // Registers `name` at the identity provider and binds it to `player`.
  void Bind(const std::string& name) {
    auto signin = server.Request("POST", "/idp/signin",
                                 json{{"name", name}, {"password", "secret-pw"}}.dump(), {},
                                 "application/json");
    ASSERT_EQ(signin.status, 200) << signin.body;
    // The access token from the sign-in is exchanged for the account's id, since the binding below
    // stores the id and not just the name.
    auto me = server.Request(
        "GET", "/idp/me", "",
        {{"Authorization", "Bearer " + signin.json["access_token"].get<std::string>()}});
    // The binding is written straight to the store, so these tests don't depend on the game's own
    // login.
    server.store().Transact([&](store::Tx& tx) {
      core::Players(tx).SetAccount(player.uid, me.json["id"], name, "", "1");
    });
  }
  HttpResult Upload(const std::vector<std::pair<std::string, std::string>>& fields,
                    const std::string& content_type = "") {
    // An empty content type stands for multipart with the boundary that Multipart writes; the two
    // must agree or the parts can't be found.
    return server.Request(
        "POST", path, Multipart(fields), {},
        content_type.empty() ? "multipart/form-data; boundary=" + kBoundary : content_type);
  }
  // Reads the stored value and not what a client was told. The result of Find is used unchecked,
  // so the player must exist.
  std::string Qrcode() {
    return store::TransactValue(server.store(), [&](store::Tx& tx) {
      return core::Players(tx).Find(player.uid)->wechat_qrcode;
    });
  }
};

TEST_F(PaymentCodeFixture, ThePageShowsTheFormInTheRequestedLanguage) {
  auto page = server.Request("GET", path);
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.Header("Content-Type").starts_with("text/html"));
  EXPECT_NE(page.body.find("enctype=\"multipart/form-data\""), std::string::npos);
  EXPECT_NE(page.body.find("name=\"picture\""), std::string::npos);
  // The code 0 asks for Chinese and 1 for English, the same numbers the game's requests send.
  EXPECT_NE(server.Request("GET", path + "?languageCode=0").body.find("上传微信收款码"),
            std::string::npos);
  EXPECT_NE(server.Request("GET", path, "", {{"Accept-Language", "zh-CN,zh;q=0.9"}})
                .body.find("lang=\"zh-Hans\""),
            std::string::npos);
  // The sign-in page's choice reads the same: "lang", and a choice in the address wins over
  // the browser's language.
  EXPECT_NE(server.Request("GET", path + "?lang=zh").body.find("lang=\"zh-Hans\""),
            std::string::npos);
  EXPECT_NE(server.Request("GET", path + "?languageCode=1", "", {{"Accept-Language", "zh-CN"}})
                .body.find("lang=\"en\""),
            std::string::npos);
}

TEST_F(PaymentCodeFixture, RefusalsStoreNothing) {
  Bind("payer");
  const Player other = server.StartUp();
  // This account exists at the identity provider but is never bound. Its correct password
  // therefore gets past the 401 cases and reaches the 403 for an account without a player.
  auto lone = server.Request("POST", "/idp/signin",
                             json{{"name", "unbound"}, {"password", "secret-pw"}}.dump(), {},
                             "application/json");
  ASSERT_EQ(lone.status, 200);
  // An empty content type in the last column means multipart with the usual boundary. Each case
  // breaks one thing: "not a picture", for example, has the right name and password, so its 400
  // can come only from the picture.
  const std::vector<std::tuple<std::string, int, std::string, std::string>> cases = {
      // name, status, body, content type
      {"wrong password", 401,
       Multipart({{"name", "payer"}, {"password", "wrong-pw"}, {"picture", kPng}}), ""},
      {"unknown name", 401,
       Multipart({{"name", "nobody"}, {"password", "secret-pw"}, {"picture", kPng}}), ""},
      {"account without a player", 403,
       Multipart({{"name", "unbound"}, {"password", "secret-pw"}, {"picture", kPng}}), ""},
      {"not a picture", 400,
       Multipart({{"name", "payer"}, {"password", "secret-pw"}, {"picture", "<svg/>"}}), ""},
      {"no picture", 400, Multipart({{"name", "payer"}, {"password", "secret-pw"}}), ""},
      {"not multipart", 400, "name=payer&password=secret-pw", "application/x-www-form-urlencoded"},
      {"unterminated part", 400,
       "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\npayer", ""},
  };
  for (const auto& [name, status, body, type] : cases) {
    auto reply = server.Request("POST", path, body, {},
                                type.empty() ? "multipart/form-data; boundary=" + kBoundary : type);
    EXPECT_EQ(reply.status, status) << name << ": " << reply.body;
  }
  // One look after the loop covers the cases signed as "payer", because a picture stored by an
  // earlier case would still be there.
  EXPECT_EQ(Qrcode(), "");
  // The unknown name was not registered by the page.
  EXPECT_FALSE(store::TransactValue(server.store(), [](store::Tx& tx) {
    return tx.QueryOne("SELECT 1 FROM idp_accounts WHERE name = 'nobody'").has_value();
  }));
  EXPECT_EQ(other.user_info["WechatQrcode"], "");
}

TEST_F(PaymentCodeFixture, AnUploadIsServedAtThePlayersAddressAndAReplacementRetiresIt) {
  Bind("payer");
  auto reply = Upload({{"name", "payer"}, {"password", "secret-pw"}, {"picture", kPng}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  // Starting up again with the same device id gives the same player a fresh user_info, so this is
  // the address the game itself would receive. It must equal the stored one.
  const std::string address = server.StartUp(player.device_id).user_info["WechatQrcode"];
  ASSERT_EQ(address, Qrcode());
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  ASSERT_TRUE(address.starts_with(base + server.config().server.pictures_path + "/payment/"))
      << address;
  // Cutting off the scheme, host and port leaves the path, which is what Request takes.
  auto picture = server.Request("GET", address.substr(base.size()));
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body, kPng);
  EXPECT_EQ(picture.Header("Content-Type"), "image/png");

  // This upload is still labelled image/png by Multipart, yet it must come back as image/jpeg
  // below: the served type follows the bytes, not the label.
  const std::string jpeg = "\xff\xd8\xff\xe0-jpeg";
  ASSERT_EQ(Upload({{"name", "payer"}, {"password", "secret-pw"}, {"picture", jpeg}}).status, 200);
  EXPECT_NE(Qrcode(), address);
  // The replaced picture must be gone from its old address, not merely unlinked from the player.
  EXPECT_EQ(server.Request("GET", address.substr(base.size())).status, 404);
  auto replaced = server.Request("GET", Qrcode().substr(base.size()));
  EXPECT_EQ(replaced.body, jpeg);
  EXPECT_EQ(replaced.Header("Content-Type"), "image/jpeg");
}

}  // namespace
}  // namespace server::testing
