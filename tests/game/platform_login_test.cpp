// The social login with a stand-in provider and request centre, and the reporting channels:
// the login request's members, the failure message, the order of the start-up requests after
// the login, the attribution text forwarded, one statistics object per engine.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/localization.h"
#include "game/account/account_hooks.h"
#include "game/core/user_data.h"
#include "game/net/net_scene.h"
#include "game/net/reminder.h"
#include "game/platform/attribution.h"
#include "game/platform/fb_manager.h"
#include "game/platform/stats_bridge.h"
#include "tests/game/support/fake_request_center.h"

namespace {

using game::Operation;
using game::testing::FakeRequestCenter;

// The provider as the phone SDK behaves: the dialog ends on a later frame.
class FakeProvider : public game::SocialLoginProvider {
 public:
  // Keeps the callback without running it. Poll() runs it later, once a test has set finish, so
  // the caller has to cope with a dialog that is still open when LogIn() returns.
  void LogIn(const std::vector<std::string>& permissions,
             std::function<void()> dialogEnded) override {
    asked = permissions;
    ended = std::move(dialogEnded);
  }
  bool IsLoggedIn() const override { return loggedIn; }
  std::string AccessToken() const override { return loggedIn ? "signed-proof" : ""; }
  // Answers inside the call, unlike the dialog: done has already run with the profile when this
  // method returns.
  void GraphRequest(const std::string& query, std::function<void(std::string)> done) override {
    queries.push_back(query);
    done(profile);
  }
  // Moves the callback out and clears ended before the call, so one login ends once, and a LogIn()
  // made from inside the callback can store its own without having it wiped afterwards. The
  // explicit null is needed because a moved-from std::function is not guaranteed to be empty.
  void Poll() override {
    if (ended && finish) {
      auto e = std::move(ended);
      ended = nullptr;
      e();
    }
  }

  // Together with finish this picks the outcome: finish alone is a dialog closed without a login,
  // both are a successful login. Neither flag is reset by Poll(), so a second LogIn() ends at the
  // next poll.
  bool loggedIn = false;
  bool finish = false;
  std::string profile =
      R"({"id":"7301","name":"Rosa","picture":{"data":{"url":"http://pictures/rosa.png"}}})";
  std::vector<std::string> asked, queries;
  std::function<void()> ended;
};

struct World {
  // The request centre needs an engine at construction, so its initializer builds one. That works
  // because clock and eng are declared before center and already exist when MakeEngine() uses
  // them; keep that order.
  World() : center(MakeEngine()) {
    auto& texts = eng->Service<engine::Localization>();
    texts.SetTable("English", {{"Sorry", "Sorry"},
                               {"LoginSuccessful", "Login successful"},
                               {"Login to facebook failed", "Login to facebook failed"}});
    panels = game::BuildNetPanels(*eng);
    auto& fb = game::FBManager::Instance(*eng);
    // The manager and the test share this provider, so a test can change its flags after the login
    // has begun.
    provider = std::make_shared<FakeProvider>();
    fb.provider = provider;
    game::AccountHooks::Of(*eng).showPopUps = [this](const std::string& t) { toasts.push_back(t); };
  }
  engine::Engine& MakeEngine() {
    engine::EngineOptions options;
    options.clock = &clock;
    options.log = [this](std::string_view line) { logs.emplace_back(line); };
    eng = std::make_unique<engine::Engine>(std::move(options));
    return *eng;
  }
  game::FBManager& fb() { return game::FBManager::Instance(*eng); }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) eng->Tick(0.05);
  }

  engine::FakeClock clock;
  std::unique_ptr<engine::Engine> eng;
  FakeRequestCenter center;
  game::NetPanels panels;
  std::shared_ptr<FakeProvider> provider;
  std::vector<std::string> toasts, logs;
};

TEST(SocialLoginFlow, ACancelledDialogShowsTheFailureUnderSorryAndHidesTheWaitPanel) {
  World w;
  w.fb().FacebookLogin();
  // Checked before any frame has run: the wait panel has to appear within the FacebookLogin() call
  // itself.
  EXPECT_TRUE(w.panels.waitPanel->activeSelf());
  EXPECT_EQ(w.provider->asked, (std::vector<std::string>{"public_profile", "email"}));
  // The dialog ends while loggedIn is still false, which is how a cancelled login looks to the
  // manager.
  w.provider->finish = true;
  w.Frames(2);
  ASSERT_TRUE(w.panels.reminder->shown());
  EXPECT_EQ(w.panels.reminder->contentText(), "\nLogin to facebook failed");
  EXPECT_EQ(w.panels.reminder->titleText(), "Sorry");
  EXPECT_EQ(w.panels.reminder->okText(), "Ok");
  EXPECT_FALSE(w.panels.waitPanel->activeSelf());
  // Without a login there is nothing to prove to the server, so no request of any kind may go out.
  EXPECT_EQ(w.center.calls().size(), 0u);
}

TEST(SocialLoginFlow, TheLoginCarriesTheProfileAndTheProofThenTheStartUpRequestsInOrder) {
  World w;
  // The answers are scripted before the login starts, because the later requests go out after the
  // login has passed.
  w.center.PassWith(Operation::SendLoginEventToServer);
  for (Operation op :
       {Operation::SendAppStartEventToServer, Operation::GetUserGameInfoEventToServer,
        Operation::GetUserSpeedInfoEventToServer, Operation::GetClawMachineInfoEventToServer}) {
    w.center.PassWith(op);
  }
  w.fb().FacebookLogin();
  w.provider->loggedIn = true;
  w.provider->finish = true;
  w.Frames(8);
  EXPECT_EQ(w.provider->queries, std::vector<std::string>{"me?fields=id,name,picture"});
  // Stops the test here if calls are missing, since indexes 0 to 4 are read below: one login and
  // four start-up requests.
  ASSERT_GE(w.center.calls().size(), 5u);
  const auto& login = w.center.calls()[0];
  ASSERT_EQ(login.operation, Operation::SendLoginEventToServer);
  // The members come from the provider's profile text; the picture's address is taken from the
  // nested picture.data.url and sent flat as imageUrl.
  EXPECT_EQ(login.args["id"], "7301");
  EXPECT_EQ(login.args["name"], "Rosa");
  EXPECT_EQ(login.args["imageUrl"], "http://pictures/rosa.png");
  EXPECT_EQ(login.args["type"], "1");
  EXPECT_EQ(login.args["proof"], "signed-proof");
  const Operation order[] = {
      Operation::SendAppStartEventToServer, Operation::GetUserGameInfoEventToServer,
      Operation::GetUserSpeedInfoEventToServer, Operation::GetClawMachineInfoEventToServer};
  // Index 0 is the login, so the start-up request at order[i] is call i + 1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.center.calls()[i + 1].operation, order[i]) << i;
  EXPECT_EQ(w.toasts, std::vector<std::string>{"Login successful"});
  EXPECT_TRUE(w.fb().isLoginSuccess);
  EXPECT_FALSE(w.panels.waitPanel->activeSelf());
}

TEST(SocialLoginFlow, ARefusedLoginWaitsAndANewLoginReplacesIt) {
  World w;
  w.fb().FacebookLogin();
  w.provider->loggedIn = true;
  w.provider->finish = true;
  w.Frames(3);
  // No answer has been scripted for the login, so it is sent once and then stays waiting.
  EXPECT_EQ(w.center.CountOf(Operation::SendLoginEventToServer), 1u);
  w.Frames(5);
  EXPECT_EQ(w.center.CountOf(Operation::SendAppStartEventToServer), 0u) << "waits for Passed";
  w.center.PassWith(Operation::SendLoginEventToServer);
  // The provider still has loggedIn and finish set, so this second dialog ends without further
  // help. From now on the login is answered with Passed, which the first, still waiting login
  // could pick up too if it had not been replaced.
  w.fb().FacebookLogin();
  w.Frames(5);
  EXPECT_EQ(w.center.CountOf(Operation::SendLoginEventToServer), 2u);
  // Only the second login goes on: one start-up request, not two.
  EXPECT_EQ(w.center.CountOf(Operation::SendAppStartEventToServer), 1u);
}

TEST(ReportingChannels, AnAttributionTextIsForwardedUnlessEmptyAndStatsHaveOneObject) {
  World w;
  engine::GameObject* holder = w.eng->CreateObject("Attribution");
  // The object is switched off before the component is added, so getConversionData is already
  // false when the receiver first becomes active.
  holder->SetActive(false);
  auto* receiver = holder->AddComponent<game::AttributionReceiver>();
  receiver->getConversionData = false;
  holder->SetActive(true);
  w.Frames();
  EXPECT_EQ(w.center.CountOf(Operation::SendAppsFlyerInfoEventToServer), 0u);
  // Hands the text over as the attribution service would; it has to reach the request centre
  // unchanged, character for character.
  receiver->onConversionDataSuccess(R"({"media_source":"organic"})");
  ASSERT_EQ(w.center.CountOf(Operation::SendAppsFlyerInfoEventToServer), 1u);
  EXPECT_EQ(w.center.conversionData, R"({"media_source":"organic"})");
  receiver->onConversionDataSuccess("");
  EXPECT_EQ(w.center.CountOf(Operation::SendAppsFlyerInfoEventToServer), 1u);

  w.eng->CreateObject("Stats 1")->AddComponent<game::StatsBridge>();
  // This pointer is compared below and never dereferenced, because the first component stays the
  // instance and the second need not survive.
  auto* second = w.eng->CreateObject("Stats 2")->AddComponent<game::StatsBridge>();
  EXPECT_EQ(game::StatsBridge::objectsCreated(*w.eng), 1);
  EXPECT_NE(game::StatsBridge::instance(*w.eng), second);
  game::StatsBridge::instance(*w.eng)->updateLevel(12);
  // The engine's log function fills logs, so the bridge's report can be found there as one whole
  // line, the call's name followed by its value.
  EXPECT_NE(std::find(w.logs.begin(), w.logs.end(), "stats: updateLevel 12"), w.logs.end());
}

}  // namespace
