/*
 * Sends requests through the transport to a scripted HTTP server and checks both what arrives
 * there and which callback the answer leads to. An exchange can end in the success callback, in
 * the error callback or in neither, and Outcome collects the first two. Replies are queued before
 * the send, then the world is stepped until the result is in. PumpUntil waits for a condition such
 * as a callback count, while Settle serves the cases where no callback may come.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/aes_encryption.h"
#include "protocol/form.h"
#include "protocol/network_url.h"
#include "protocol/requests.h"
#include "support/net_world.h"

namespace {

using game::WWWPostResult;
using game::testing::NetWorld;
using testing_support::ScriptedHttpServer;

// calls() counts both kinds, so a wait for one call also ends when the wrong callback fires, and
// the checks after it then show which one it was.
struct Outcome {
  std::vector<WWWPostResult> successes;
  std::vector<WWWPostResult> errors;
  int calls() const { return static_cast<int>(successes.size() + errors.size()); }
};

// Both callbacks hold a reference to out, so it must stay alive as long as the world is stepped
// with the exchange open. The default form is a single "param" field; passing nullopt instead
// turns the request into a GET.
void Send(NetWorld& w, Outcome& out, std::string path,
          std::optional<protocol::FormFields> form = protocol::FormFields{{"param", "00"}}) {
  w.net().SendPost(
      w.server.base() + path, std::move(form),
      [&out](WWWPostResult r) { out.successes.push_back(std::move(r)); },
      [&out](WWWPostResult r) { out.errors.push_back(std::move(r)); });
}

TEST(NetTransport, PostCarriesHeadersInOrderAndTheForm) {
  NetWorld w;
  const std::string key(protocol::AESEncryption::DEFAULT_KEY);
  protocol::UpdateLevelRequest level{42, 7, "3f2a", true};
  Outcome out;
  Send(w, out, std::string(protocol::NetworkCommunicationURL::INTERFACE_UPDATELEVEL),
       protocol::RequestForm(key, level, {{"device", R"({"id":"d 1&2"})"}}));
  ASSERT_TRUE(w.PumpUntil([&] { return out.calls() == 1; }));
  ASSERT_EQ(out.successes.size(), 1u);

  ASSERT_EQ(w.server.requests().size(), 1u);
  const auto& r = w.server.requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/velotrixGame/updateLevel");
  EXPECT_TRUE(r.chunked);
  // The four headers, in this order, before any other the client adds.
  std::vector<std::pair<std::string, std::string>> ours;
  // Keeps the four names in the order they arrived and skips whatever else the client sent. Since
  // the whole list is compared, a header sent twice fails just like one out of place.
  for (const auto& [name, value] : r.headers) {
    if (name == "APP" || name == "Token" || name == "languageCode" || name == "appVersion") {
      ours.emplace_back(name, value);
    }
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"APP", "8"}, {"Token", ""}, {"languageCode", "1"}, {"appVersion", "2.4.1"}};
  EXPECT_EQ(ours, expected);
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");

  // The device text contains quotes, a space and an "&". If the form were not encoded properly,
  // the "&" would split the text and the count would not be two.
  const auto form = protocol::DecodeForm(r.body);
  ASSERT_TRUE(form);
  ASSERT_EQ(form->size(), 2u);
  EXPECT_EQ((*form)[0], (std::pair<std::string, std::string>{"device", R"({"id":"d 1&2"})"}));
  EXPECT_EQ((*form)[1].first, "param");
  const auto param = protocol::ReadRequestParam(key, *form);
  ASSERT_TRUE(param);
  // Comparing the dumped text checks the order of the members as well as their values.
  EXPECT_EQ(param->dump(), R"({"uid":42,"carLevel":7,"uuid":"3f2a","isDouble":true})");
}

TEST(NetTransport, HeadersFollowTokenAndLanguage) {
  NetWorld w;
  game::NetConfig::Of(w.engine()).Token = "tok-123";
  w.engine().Service<engine::Localization>().SetLanguage("Chinese");
  Outcome out;
  Send(w, out, "/comm/login");
  ASSERT_TRUE(w.PumpUntil([&] { return out.calls() == 1; }));
  // Token and language were set just before the send, and the request has to carry these values,
  // not the empty token and code 1 seen in a fresh world.
  const auto& r = w.server.requests().at(0);
  EXPECT_EQ(r.Header("Token"), "tok-123");
  EXPECT_EQ(r.Header("languageCode"), "0");

  // Only the exact name "Chinese" gives 0.
  w.engine().Service<engine::Localization>().SetLanguage("chinese");
  EXPECT_EQ(game::CurrentLanguageCode(w.engine()), 1);
}

TEST(NetTransport, GetWithoutFormSendsNoGameHeaders) {
  NetWorld w;
  w.server.Enqueue({200, "PNGDATA"});
  Outcome out;
  // No form at all, which is different from an empty one, makes this a GET without the game's
  // headers.
  Send(w, out, "/pictures/car.png", std::nullopt);
  ASSERT_TRUE(w.Settle());
  const auto& r = w.server.requests().at(0);
  EXPECT_EQ(r.method, "GET");
  for (const char* h : {"APP", "Token", "languageCode", "appVersion"}) {
    EXPECT_FALSE(r.Header(h)) << h;
  }
  // A picture is not a JSON answer: the transport gives no callback for it.
  EXPECT_EQ(out.successes.size(), 0u);
}

// The HTTP status is judged first, then whether the body is a JSON object with a code. A 200 with
// code 4 is still a success, because the meaning of the code is left to the caller. A 500 is an
// error even though its body says code 1. A 200 with an unusable body, such as "[1]" or cut-off
// JSON, calls neither callback, so both counts are 0.
TEST(NetTransport, OutcomeOfEachKindOfAnswer) {
  struct Case {
    const char* what;
    ScriptedHttpServer::Reply reply;
    int successes;
    int errors;
    std::string errorText;  // for errors: the expected description (empty: any)
  };
  const std::string ok = R"({"code":1,"msg":"fine","data":{"boxReward":30}})";
  const Case cases[] = {
      {"code 1", {200, ok}, 1, 0, ""},
      {"another code still succeeds", {200, R"({"code":4,"msg":"no"})"}, 1, 0, ""},
      {"chunked answer", {200, ok, /*chunked=*/true}, 1, 0, ""},
      {"HTTP 500 with a JSON body",
       {500, R"({"code":1,"msg":"x","data":{}})"},
       0,
       1,
       "HTTP/1.1 500 Internal Server Error"},
      {"HTTP 404", {404, "missing"}, 0, 1, "HTTP/1.1 404 Not Found"},
      {"connection closed without an answer", {200, "", false, false, /*hangUp=*/true}, 0, 1, ""},
      {"not JSON", {200, "<html>busy</html>"}, 0, 0, ""},
      {"JSON without a code", {200, R"({"msg":"x"})"}, 0, 0, ""},
      {"JSON array", {200, "[1]"}, 0, 0, ""},
      {"truncated JSON", {200, R"({"code":1,"msg")"}, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NetWorld w;
    w.server.Enqueue(c.reply);
    Outcome out;
    // Settle rather than a wait for a callback: four of the cases never produce one.
    Send(w, out, "/velotrixReward/boxInfo");
    ASSERT_TRUE(w.Settle());
    EXPECT_EQ(static_cast<int>(out.successes.size()), c.successes);
    EXPECT_EQ(static_cast<int>(out.errors.size()), c.errors);
    const std::string url = w.server.base() + "/velotrixReward/boxInfo";
    if (!out.successes.empty()) {
      EXPECT_EQ(out.successes[0].Url, url);
      // The caller gets the body exactly as it was scripted; for the chunked case this also shows
      // that no chunk framing is left in it.
      EXPECT_EQ(out.successes[0].Data, c.reply.body);
    }
    if (!out.errors.empty()) {
      EXPECT_EQ(out.errors[0].Url, url);
      EXPECT_FALSE(out.errors[0].Data.empty());
      // An error describes the failure and does not pass on the body, so the JSON sent with the
      // 500 must not turn up here.
      EXPECT_EQ(out.errors[0].Data.find("\"code\""), std::string::npos);
      // For the closed connection the wording is left open, and only some text is required.
      if (!c.errorText.empty()) {
        EXPECT_EQ(out.errors[0].Data, c.errorText);
      }
    }
    EXPECT_FALSE(w.reminder->shown());
  }
}

TEST(NetTransport, NoServerGivesTheErrorCallback) {
  NetWorld w;
  Outcome out;
  // Calls SendPost directly, because the helper would put the scripted server's base in front of
  // the path. The port is one where no server is expected, so the connection itself fails.
  w.net().SendPost(
      "http://127.0.0.1:1/comm/appstart", protocol::FormFields{{"param", "00"}},
      [&out](WWWPostResult r) { out.successes.push_back(r); },
      [&out](WWWPostResult r) { out.errors.push_back(r); });
  ASSERT_TRUE(w.PumpUntil([&] { return out.calls() == 1; }));
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0].Url, "http://127.0.0.1:1/comm/appstart");
  EXPECT_FALSE(out.errors[0].Data.empty());
}

// Code 9 is handled by the transport itself: the caller hears nothing through either callback, and
// the player gets the server's own message.
TEST(NetTransport, CodeNineShowsTheMessageAndQuitsOnOk) {
  NetWorld w;
  // Showing a message leaves the title alone, so without this older title the test could not tell
  // that the transport sets "Sorry!" itself.
  w.reminder->ShowTitle("earlier title");
  w.server.Enqueue({200, R"({"code":9,"msg":"Your account is closed.","data":{}})"});
  Outcome out;
  Send(w, out, "/userCenter/MyWallet");
  ASSERT_TRUE(w.Settle());
  EXPECT_EQ(out.calls(), 0);
  ASSERT_TRUE(w.reminder->shown());
  EXPECT_EQ(w.reminder->contentText(), "\nYour account is closed.");
  EXPECT_EQ(w.reminder->okText(), "Ok");
  EXPECT_EQ(w.reminder->titleText(), "Sorry!");
  // Without a close button, OK is the way out of this message, and pressing it requests the quit.
  // The request must not be there any earlier.
  EXPECT_FALSE(w.reminder->closeButton->activeSelf());
  EXPECT_FALSE(w.engine().quitRequested());
  w.reminder->OK();
  EXPECT_FALSE(w.reminder->shown());
  EXPECT_EQ(w.clicks, 1);
  EXPECT_TRUE(w.engine().quitRequested());
}

TEST(NetTransport, ExchangesInFlightAnswerInTheOrderTheyFinish) {
  NetWorld w;
  w.server.Enqueue({200, R"({"code":1,"msg":"first"})", false, /*hold=*/true});
  w.server.Enqueue({200, R"({"code":1,"msg":"second"})"});
  Outcome out;
  Send(w, out, "/roulette/item");
  // Waiting until the server holds the first request makes sure that the second one gets the
  // second reply. Sent together, the two could be answered the other way round.
  ASSERT_TRUE(w.PumpUntil([&] { return w.server.heldCount() == 1; }));
  Send(w, out, "/roulette/getLuckyReward");
  ASSERT_TRUE(w.PumpUntil([&] { return out.calls() == 1; }));
  // The answer to the later request comes first, so an exchange that is still open must not block
  // the ones behind it.
  EXPECT_NE(out.successes.at(0).Data.find("second"), std::string::npos);
  for (int i = 0; i < 50; ++i) w.Step();
  EXPECT_EQ(out.calls(), 1);  // the held one is still waiting
  w.server.ReleaseHeld();
  ASSERT_TRUE(w.PumpUntil([&] { return out.calls() == 2; }));
  EXPECT_NE(out.successes.at(1).Data.find("first"), std::string::npos);
}

TEST(NetTransport, DestroyedTransportDropsItsExchanges) {
  NetWorld w;
  w.server.Enqueue({200, R"({"code":1})", false, /*hold=*/true});
  Outcome out;
  Send(w, out, "/roulette/item");
  // The request has to be at the server before the transport goes, otherwise nothing would be in
  // flight to drop.
  ASSERT_TRUE(w.PumpUntil([&] { return w.server.heldCount() == 1; }));
  w.engine().Destroy(&w.net().gameObject());
  w.Step();
  // The client must have let go of the exchange too, not just of its callbacks.
  EXPECT_EQ(w.client().active(), 0u);
  w.server.ReleaseHeld();
  // The late reply gets twenty steps in which it could still arrive; neither callback may run, as
  // their owner is gone.
  for (int i = 0; i < 20; ++i) w.Step();
  EXPECT_EQ(out.calls(), 0);
}

}  // namespace
