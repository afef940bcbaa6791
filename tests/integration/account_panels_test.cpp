// The account panels (personal centre, wallet, conversion centre, records, invitations)
// played through their buttons against the real server on loopback: what the player sees,
// what the server holds afterwards, and the operator's refusal coming back to the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/localization.h"
#include "engine/ui.h"
#include "engine/ui_input.h"
#include "game/account/account_hooks.h"
#include "game/account/account_layout.h"
#include "game/account/conversion_center.h"
#include "game/account/conversion_records.h"
#include "game/account/invite_friends.h"
#include "game/account/personal_center.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/net/network_communication.h"
#include "server/admin/admin.h"
#include "tests/integration/support/game_client.h"
#include "tests/server/support/harness.h"

namespace {

using game::CommunicateState;
using game::testing::Game;
using nlohmann::json;
using server::testing::TestServer;

// Two different device ids, so that two games on one server are two separate players. The
// invitation test needs both at once.
const std::string kDevice = "1f2e3d4c-5b6a-4978-8a9b-0c1d2e3f4a5b";
const std::string kFriendDevice = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d";

// Invokes the handler directly, without the input system, so it works whatever lies over the
// button. The assertion ends only this function on a null button; the calling test goes on.
void Click(engine::Button* button) {
  ASSERT_NE(button, nullptr);
  button->onClick.Invoke(nullptr);
}

template <class T>
T* Get(const engine::WeakRef<T>& ref) {
  // An ASSERT needs a function that returns nothing, so a lost reference is reported with EXPECT
  // and the null pointer is passed on. Callers use the result at once.
  T* p = ref.get();
  EXPECT_NE(p, nullptr);
  return p;
}

// The active children of `parent` that carry a T.
template <class T>
std::vector<T*> Lines(const engine::WeakRef<engine::GameObject>& parent) {
  // Looks at direct children only and skips inactive ones, so the result is the rows the player
  // can see, in child order. If the parent is gone the list is empty, which is why tests check the
  // size before taking an element.
  std::vector<T*> out;
  if (engine::GameObject* p = parent.get()) {
    for (engine::GameObject* child : p->children()) {
      if (!child->activeSelf()) continue;
      if (T* t = child->GetComponent<T>()) out.push_back(t);
    }
  }
  return out;
}

// One game with the account panels built under a canvas, hooks that record what they were
// asked, and a controller that only holds the live gold.
struct AccountGame {
  // Builds everything in the order it depends on: texts, controller, canvas, panel objects, then
  // their contents. The hooks capture this object's address, so an AccountGame must stay where it
  // was created and not be copied or moved.
  AccountGame(TestServer& s, const std::string& device) : server(s), g(s, device) {
    auto& texts = g.eng->Service<engine::Localization>();
    texts.LoadTree(std::filesystem::path(VX_SOURCE_DIR) / "assets" / "localization");
    engine::GameObject* holder = g.eng->CreateObject("Controller");
    // Switched off before the Controller is added, so that the component serves as a holder of
    // values and does not begin running the game.
    holder->SetActive(false);
    holder->AddComponent<game::Controller>();
    controller = &game::Controller::Instance(*g.eng);
    canvas = g.eng->CreateObject("UICanvas");
    objects = game::CreateAccountPanelObjects(*g.eng, canvas);
    panels = game::BuildAccountPanelContents(*g.eng, objects);
    auto& hooks = game::AccountHooks::Of(*g.eng);
    // The three hooks take the place of the main screen. Toasts and copied texts are only
    // recorded, in order, so a test reads the newest with back().
    hooks.showPopUps = [this](const std::string& t) { toasts.push_back(t); };
    hooks.copyText = [this](const std::string& a, const std::string&) { copied.push_back(a); };
    hooks.closeUIEvents = [this](int event, std::function<void()> action) {
      // Every armed close step is listed, but only the latest action is kept. Calling armedAction
      // therefore does what closing the page opened last would do.
      armed.push_back(event);
      armedAction = std::move(action);
    };
  }

  game::CommunicationCenter& c() { return *g.center; }
  std::string T(const std::string& key) { return g.Text(key); }
  // Runs frames (0.1 s each) while `keepGoing` holds and no message shows, for at most a
  // minute of real time. Game time stands still while a request is on its way, so that a slow
  // answer on a loaded machine never runs into the requests' 20-second time-out.
  void RunWhile(const std::function<bool()>& keepGoing) {
    // The limit is measured on the real clock, since game time may stand still. When it runs out
    // the loop simply ends, so callers check afterwards whether they got what they waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (keepGoing() && !g.reminder->shown() && std::chrono::steady_clock::now() < deadline) {
      // With a request on its way the frame lasts 0 s: the answer is still handled, but no
      // time-out comes nearer. Once nothing is active, frames last 0.1 s again and animations move
      // on.
      const bool answering = game::NetworkCommunication::Client(*g.eng).active() > 0;
      g.eng->Tick(answering ? 0.0 : 0.1);
      // A short real pause, so the loop does not use up the processor while the server works on
      // its answer.
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  // Unlike RunWhile(), this always advances game time and does not stop at a message. Eight frames
  // make 0.8 s, which the tests use to let a page finish sliding in or out.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) g.eng->Tick(0.1);
  }
  void StartUp() {
    // Sends the start event and waits for its state to leave Communicating. Only then is the
    // player's uid known, and the server checks of the tests depend on it.
    ASSERT_EQ(g.Run([&] { c().SendAppStartEventToServer(); }, c().SendAppStartEventToServerState),
              CommunicateState::Passed)
        << g.Why();
    uid = g.store().UserInfo()->uid;
  }
  // Gold granted straight on the server is not known to the game. This copies the server's figure
  // into the controller, so that both sides start from the same number.
  void SyncGold() { controller->Golds = static_cast<int>(server.Gold(uid)); }
  // Goes through the identity service as a real login does: sign in for an access token, use it to
  // fetch the profile, then send the profile's id, name and picture with the token to the game
  // server.
  void LogIn(const std::string& name) {
    auto signin = server.Request("POST", "/idp/signin",
                                 json{{"name", name}, {"password", "long enough"}}.dump(), {},
                                 "application/json");
    ASSERT_EQ(signin.status, 200) << signin.body;
    const std::string proof = signin.json.value("access_token", "");
    auto me = server.Request("GET", "/idp/me", "", {{"Authorization", "Bearer " + proof}});
    ASSERT_EQ(g.Run(
                  [&] {
                    c().SendLoginEventToServer(me.json.value("id", ""), name,
                                               me.json["picture"]["data"].value("url", ""), "1",
                                               proof);
                  },
                  c().SendLoginEventToServerState),
              CommunicateState::Passed)
        << g.Why();
    // The start event is repeated after the login, so that uid and the stored account are those of
    // the logged-in player and not of the earlier guest.
    ASSERT_NO_FATAL_FAILURE(StartUp());
  }
  // Opens the wallet from the personal centre (its requests pass first).
  void OpenWallet() {
    objects.PersonalCenterPanel->SetActive(true);
    // One frame lets the newly active panel run its start code before UpdateInfo() fills it and
    // the wallet button is pressed.
    Frames(1);
    panels.personalCenter->UpdateInfo();
    Click(Get(panels.personalCenter->MyPasuseBtn));
    RunWhile([&] { return !objects.MyPursePanel->activeSelf(); });
    // RunWhile() also returns when a message appears or the minute is over, so an open panel has
    // to be checked. Why() then gives the reason in the test's output.
    ASSERT_TRUE(objects.MyPursePanel->activeSelf()) << g.Why();
    EXPECT_FALSE(objects.PersonalCenterPanel->activeSelf());
  }
  // From the wallet into the conversion centre's platform page.
  void OpenConversion() {
    Click(Get(panels.myPurse->ConversionBtn));
    RunWhile([&] { return !objects.ConversionCenterPanel->activeSelf(); });
    ASSERT_TRUE(objects.ConversionCenterPanel->activeSelf()) << g.Why();
    EXPECT_TRUE(objects.ConversionSelectPanel->activeSelf());
    EXPECT_FALSE(objects.MyPursePanel->activeSelf());
  }
  // Chooses the platform of `kind` on the platform page; the account page opens.
  void ChoosePlatform(protocol::ConversionCardType kind) {
    auto entries =
        Lines<game::ReceivePlatformEntry>(panels.conversionCenter->receivePlatformEntrysParent);
    game::ReceivePlatformEntry* chosen = nullptr;
    for (auto* e : entries) {
      // Entries are matched by the id in their data, which is the numeric value of the card type,
      // so the order in which the server lists the platforms does not matter.
      if (e->receivePlatformData.id == static_cast<int>(kind)) chosen = e;
    }
    ASSERT_NE(chosen, nullptr);
    Click(Get(chosen->button));
    Frames(8);
    ASSERT_TRUE(objects.ConversionPlrformPanel->activeSelf());
  }
  std::vector<game::QuotaEntry*> Amounts() {
    return Lines<game::QuotaEntry>(panels.conversionCenter->quotasController.get()->quotasParent);
  }
  // Switches on the amount of `point` gold.
  void ChooseAmount(int point) {
    for (auto* q : Amounts()) {
      // A row may have no data yet, so the optional value is tested before its point is read.
      if (q->carditemsdata && q->carditemsdata->point == point) {
        Get(q->toggle)->SetIsOn(true);
        return;
      }
    }
    // Reports the missing amount without stopping the test. The selection then stays as it was.
    ADD_FAILURE() << "no amount of " << point;
  }
  // Presses confirm and waits for the toast or the server's message.
  void Confirm() {
    // The count is taken before the press, so that only a new toast ends the wait and not one left
    // over from an earlier step.
    const std::size_t before = toasts.size();
    // An open message would make RunWhile() return before its first frame, and the result of this
    // press would be missed.
    if (g.reminder->shown()) g.reminder->Hide();
    Click(Get(panels.conversionCenter->confirmButton));
    RunWhile([&] { return toasts.size() == before; });
  }
  // Runs an operator command directly on the server's store, with the server's own clock. The
  // printed output is dropped; a caller that needs the text calls RunAdminCommand itself.
  int Admin(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    return server::admin::RunAdminCommand(args, server.store(), server.clock().NowSeconds(), out,
                                          err);
  }

  // Held by reference, so the server has to be declared before the game in each test. Two games
  // can share it, as in the invitation test.
  TestServer& server;
  Game g;
  game::Controller* controller = nullptr;
  engine::GameObject* canvas = nullptr;
  game::AccountPanelObjects objects;
  game::AccountPanels panels;
  std::vector<std::string> toasts;
  std::vector<std::string> copied;
  std::vector<int> armed;
  // Empty until a page arms a close step. Calling an empty std::function throws, so it must not be
  // used before a page has opened.
  std::function<void()> armedAction;
  int uid = 0;
};

TEST(AccountPanels, AGuestsAccountActionsAskForTheLogin) {
  TestServer server;
  AccountGame a(server, kDevice);
  ASSERT_NO_FATAL_FAILURE(a.StartUp());
  a.objects.PersonalCenterPanel->SetActive(true);
  a.Frames(1);
  a.panels.personalCenter->UpdateInfo();
  // The reminder is part of the personal centre itself and shows at once for a guest. The message
  // checked further down is a separate window.
  engine::GameObject* reminder = a.panels.personalCenter->loginAccountReminder.get();
  ASSERT_TRUE(reminder->activeSelf());
  EXPECT_EQ(reminder->GetComponentInChildren<engine::Text>()->text(), a.T("Pleaselogin"));

  // The wallet opens for a guest; its conversion button asks for the login.
  ASSERT_NO_FATAL_FAILURE(a.OpenWallet());
  Click(Get(a.panels.myPurse->ConversionBtn));
  a.Frames(2);
  ASSERT_TRUE(a.g.reminder->shown());
  EXPECT_EQ(a.g.reminder->contentText(), "\n" + a.T("NotLogin"));
  EXPECT_EQ(a.g.reminder->okText(), a.T("LogIn"));
  EXPECT_FALSE(a.objects.ConversionCenterPanel->activeSelf());

  // Inside the centre (as after a login elsewhere), a platform and the records ask too.
  a.g.reminder->Hide();
  // A guest is turned away at the wallet's button, so the platform list would not be loaded on the
  // usual way. The request is made here by hand to have entries to press.
  ASSERT_EQ(a.g.Run([&] { a.c().GetConversionInfoEventToServer(); },
                    a.c().GetConversionInfoEventToServerState),
            CommunicateState::Passed);
  a.objects.ConversionCenterPanel->SetActive(true);
  a.panels.conversionCenter->ConversionSelectPanel_AniDown();
  auto entries =
      Lines<game::ReceivePlatformEntry>(a.panels.conversionCenter->receivePlatformEntrysParent);
  ASSERT_FALSE(entries.empty());
  Click(Get(entries.front()->button));
  EXPECT_TRUE(a.g.reminder->shown());
  // Waits as long as ChoosePlatform() does, so a page that was opening in spite of the message
  // would be active by now.
  a.Frames(8);
  EXPECT_FALSE(a.objects.ConversionPlrformPanel->activeSelf());
  // Hidden again, so that the message checked below can only come from the records button.
  a.g.reminder->Hide();
  Click(Get(a.panels.conversionCenter->ConversionRecoadsbutton1));
  a.Frames(2);
  EXPECT_TRUE(a.g.reminder->shown());
  EXPECT_EQ(a.g.reminder->okText(), a.T("LogIn"));
}

TEST(AccountPanels, ConversionChecksAnAcceptedRequestUnderReviewAndTheOperatorsRefusal) {
  TestServer server;
  AccountGame a(server, kDevice);
  ASSERT_NO_FATAL_FAILURE(a.StartUp());
  ASSERT_NO_FATAL_FAILURE(a.LogIn("rosa"));
  // The gold is booked on the server alone, hence the SyncGold() that follows. startGold is read
  // afterwards and includes what the account already had, so later checks compare with it and not
  // with 30000.
  server.Grant(a.uid, 30000);
  a.SyncGold();
  const auto startGold = server.Gold(a.uid);

  ASSERT_NO_FATAL_FAILURE(a.OpenWallet());
  EXPECT_EQ(Get(a.panels.myPurse->GoldBarNum)->text(), std::to_string(startGold));
  EXPECT_TRUE(Get(a.panels.myPurse->ConversionBtn)->gameObject().activeSelf());
  ASSERT_NO_FATAL_FAILURE(a.OpenConversion());
  EXPECT_EQ(a.armed.back(), game::close_step::CloseConversionSelect);
  EXPECT_EQ(Get(a.panels.conversionCenter->GoldText_ConversionSelet)->text(),
            std::to_string(startGold));
  const auto& cards = a.g.store().AccountData().Conversioncardtypedata;
  const auto entries =
      Lines<game::ReceivePlatformEntry>(a.panels.conversionCenter->receivePlatformEntrysParent);
  EXPECT_EQ(entries.size(), cards.size());
  // Their icons come from the server's picture addresses.
  const auto iconsMissing = [&] {
    // The waiting condition and the check share this lambda. RunWhile() may end at its time limit,
    // so the same question is asked once more afterwards.
    return std::any_of(entries.begin(), entries.end(), [](auto* e) { return !e->updateImage; });
  };
  a.RunWhile(iconsMissing);
  EXPECT_FALSE(iconsMissing());
  EXPECT_NE(Get(entries.front()->icon)->sprite(), nullptr);

  // WeChat without an uploaded payment code.
  ASSERT_NO_FATAL_FAILURE(a.ChoosePlatform(protocol::ConversionCardType::Wechat));
  EXPECT_TRUE(Get(a.panels.conversionCenter->WXAccount_1)->activeSelf());
  EXPECT_FALSE(Get(a.panels.conversionCenter->PPAccount_3)->activeSelf());
  // An amount and an account name are both given, so the missing payment code is the only thing
  // left for the game to complain about.
  a.ChooseAmount(5000);
  Get(a.panels.conversionCenter->accountInputField_Wechat)->SetText("rosa_wx");
  a.Confirm();
  EXPECT_EQ(a.toasts.back(), a.T("PleaseUploadTheQRCode"));
  // Back to the platform page through the close step the account page armed.
  EXPECT_EQ(a.armed.back(), game::close_step::CloseConversionPlatform);
  a.panels.conversionCenter->ConversionPlatform_AniUp(0);
  a.Frames(8);
  ASSERT_TRUE(a.objects.ConversionSelectPanel->activeSelf());

  ASSERT_NO_FATAL_FAILURE(a.ChoosePlatform(protocol::ConversionCardType::PayPal));
  EXPECT_TRUE(Get(a.panels.conversionCenter->PPAccount_3)->activeSelf());
  ASSERT_EQ(a.Amounts().size(), 4u);
  // The amount chosen for WeChat does not carry over.
  EXPECT_FALSE(a.panels.conversionCenter->CurrentSelectCarditemsdata);
  engine::InputField* account = Get(a.panels.conversionCenter->accountInputField_payPal);

  // The rows depend on their order. An amount stays selected once it is chosen, so the row without
  // one has to come first, and a point of 0 leaves the selection alone. The game's own checks
  // answer with a toast, while a refusal by the server opens a message.
  struct Case {
    const char* name;
    int point;  // 0: none chosen
    std::string account;
    std::string toast;   // a check of the game, or
    bool serverRefusal;  // the server's message
  };
  const Case cases[] = {
      {"no amount", 0, "rosa@example.com", a.T("PleaseSelectTheRedemptionItem"), false},
      {"empty account", 5000, "", a.T("PleaseEnterAccountInformation"), false},
      {"wrong form", 5000, "not an e-mail address", "", true},
      {"too little gold", 50000, "rosa@example.com", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.point) a.ChooseAmount(c.point);
    account->SetText(c.account);
    a.Confirm();
    if (c.serverRefusal) {
      ASSERT_TRUE(a.g.reminder->shown());
      EXPECT_EQ(a.g.reminder->okText(), "Ok");
      // Frames() is used because RunWhile() would stop at the open message. The request's state
      // stays Communicating until the player answers that message.
      a.Frames(3);
      EXPECT_EQ(a.c().SendConversionEventToServerState, CommunicateState::Communicating);
    } else {
      EXPECT_EQ(a.toasts.back(), c.toast);
    }
    // Whatever the reason for the refusal, neither the server's balance nor the one shown by the
    // game may move.
    EXPECT_EQ(server.Gold(a.uid), startGold);
    EXPECT_EQ(static_cast<int>(a.controller->Golds), startGold);
  }

  // Accepted, with a time-out on the way: the retry repeats the request, paid once.
  a.ChooseAmount(20000);
  account->SetText("rosa@example.com");
  // Clears the message of the last refused row, so that the one expected after the long frame
  // below can only be the time-out.
  a.g.reminder->Hide();
  Click(Get(a.panels.conversionCenter->confirmButton));
  // One frame longer than the whole time-out makes the game give up at once, without 20 s of real
  // waiting.
  a.g.eng->Tick(game::RequestFrameHost::kTimeoutSeconds + 1.0);
  ASSERT_TRUE(a.g.reminder->shown());
  // Waits until the server has booked the first request, although the game has already given it
  // up. Retrying earlier would not show that a repeated request is recognised.
  a.g.Pump([&] { return server.Gold(a.uid) == startGold; });
  a.g.reminder->OK();  // Retry
  a.RunWhile(
      [&] { return a.c().SendConversionEventToServerState == CommunicateState::Communicating; });
  ASSERT_EQ(a.c().SendConversionEventToServerState, CommunicateState::Passed) << a.g.Why();
  a.Frames(2);
  EXPECT_EQ(a.g.reminder->titleText(), a.T("Convert"));
  // Paid once: from 30000 gold, for example, 10000 would be left. A retry booked as a new request
  // would try to take 20000 a second time.
  EXPECT_EQ(server.Gold(a.uid), startGold - 20000);
  EXPECT_EQ(static_cast<int>(a.controller->Golds), startGold - 20000);
  EXPECT_EQ(Get(a.panels.conversionCenter->GoldText_ConversionPlatform)->text(),
            std::to_string(startGold - 20000));

  // A second request the same day: the server refuses that amount, nothing is booked.
  a.Confirm();
  // Amount and account are still filled in from the accepted request, so confirm sends a new one.
  // The visible message is the refusal, since Confirm() has hidden the previous message.
  ASSERT_TRUE(a.g.reminder->shown());
  EXPECT_EQ(server.Gold(a.uid), startGold - 20000);
  EXPECT_EQ(static_cast<int>(a.controller->Golds), startGold - 20000);
  a.g.reminder->Hide();

  // The records show the request under review.
  Click(Get(a.panels.conversionCenter->ConversionRecoadsbutton2));
  a.RunWhile([&] { return !a.objects.ConversionRecoadPanel->activeSelf(); });
  ASSERT_TRUE(a.objects.ConversionRecoadPanel->activeSelf()) << a.g.Why();
  a.Frames(2);
  auto open =
      Lines<game::ConversionRecordEntry>(a.panels.conversionRecords->ConvertingrecordsParent);
  // One record in all: neither the retry nor the refused second request has left a row of its own.
  ASSERT_EQ(open.size(), 1u);
  EXPECT_TRUE(Get(open[0]->Pengding)->activeSelf());
  EXPECT_EQ(Get(open[0]->price)->text(), "$2");
  EXPECT_EQ(a.armed.back(), game::close_step::CloseConversionRecoads);
  // Checked first because calling an empty std::function throws.
  ASSERT_TRUE(a.armedAction);
  a.armedAction();  // back to the account page
  a.Frames(2);
  EXPECT_FALSE(a.objects.ConversionRecoadPanel->activeSelf());
  EXPECT_TRUE(a.objects.ConversionPlrformPanel->activeSelf());

  // The operator refuses it: the gold comes back and the record shows the reason.
  std::string id;
  {
    std::ostringstream out, err;
    ASSERT_EQ(server::admin::RunAdminCommand({"cashouts", "--player", std::to_string(a.uid)},
                                             server.store(), server.clock().NowSeconds(), out, err),
              0);
    std::istringstream lines(out.str());
    std::string line;
    // "#ID  player UID  ..."
    while (std::getline(lines, line)) {
      // Takes the text between the # and the first space. In "#17  player 3" the space is at
      // position 3, so substr(1, 2) gives "17". If several lines match, the last one is kept.
      if (line.starts_with("#")) id = line.substr(1, line.find(' ') - 1);
    }
  }
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(a.Admin({"refuse", id, "--reason", "the account does not exist"}), 0);
  // The refusal gives back the whole amount on the server at once, before the game has asked for
  // anything.
  EXPECT_EQ(server.Gold(a.uid), startGold);
  Click(Get(a.panels.conversionCenter->ConversionRecoadsbutton2));
  a.Frames(8);
  a.RunWhile([&] { return !a.objects.ConversionRecoadPanel->activeSelf(); });
  a.Frames(2);
  open = Lines<game::ConversionRecordEntry>(a.panels.conversionRecords->ConvertingrecordsParent);
  ASSERT_EQ(open.size(), 1u) << "each record once";
  EXPECT_TRUE(Get(open[0]->Failture)->activeSelf());
  EXPECT_FALSE(Get(open[0]->Pengding)->activeSelf());
  EXPECT_EQ(Get(open[0]->viewReason)->text(), "the account does not exist");

  // Back to the wallet: its income and expense list shows the ledger's rows.
  a.armedAction();
  // The way back runs through the same pages in reverse: records, account page, platform page,
  // wallet. Each needs its frames before the next step is taken.
  a.Frames(2);
  a.panels.conversionCenter->ConversionPlatform_AniUp(0);
  a.Frames(8);
  a.panels.conversionCenter->ConversionSelectPanel_AniUp(1);
  a.RunWhile([&] { return !a.objects.MyPursePanel->activeSelf(); });
  ASSERT_TRUE(a.objects.MyPursePanel->activeSelf());
  EXPECT_FALSE(a.objects.ConversionCenterPanel->activeSelf());
  // Counts the rows in the server's database, so the wallet is compared with the ledger itself and
  // not with a number written into the test.
  const auto ledgerRows = server::store::TransactValue(server.store(), [&](auto& tx) {
    return tx.QueryOne("SELECT COUNT(*) FROM ledger WHERE uid = ?", {std::int64_t{a.uid}})->Int(0);
  });
  const auto lines = Lines<game::Balance_of_paymentsEntry>(
      a.panels.myPurse->balanceOfPayments.get()->recordsParent);
  EXPECT_EQ(static_cast<std::int64_t>(lines.size()), ledgerRows);
  bool debit = false, refund = false;
  for (auto* line : lines) {
    // The rows are searched without relying on their order. The payment and its refund must both
    // be listed, so the refusal adds an entry instead of removing the first one.
    debit |= Get(line->Price)->text() == "-20000";
    refund |= Get(line->Price)->text() == "+20000" || Get(line->Price)->text() == "20000";
  }
  EXPECT_TRUE(debit);
  EXPECT_TRUE(refund);
}

TEST(AccountPanels, InvitationsOwnCodeACodeTwiceAndAnUnknownCode) {
  TestServer server;
  // Both games stay open on the same server for the whole test. The inviter logs in first, so that
  // an account with a code exists before the other player enters it.
  AccountGame inviter(server, kFriendDevice);
  ASSERT_NO_FATAL_FAILURE(inviter.StartUp());
  ASSERT_NO_FATAL_FAILURE(inviter.LogIn("tomas"));
  AccountGame a(server, kDevice);
  ASSERT_NO_FATAL_FAILURE(a.StartUp());
  ASSERT_NO_FATAL_FAILURE(a.LogIn("rosa"));
  const std::string friendCode = inviter.g.store().UserInfo()->inviteCode;
  const std::string ownCode = a.g.store().UserInfo()->inviteCode;

  a.objects.PersonalCenterPanel->SetActive(true);
  a.Frames(1);
  a.panels.personalCenter->UpdateInfo();
  EXPECT_EQ(Get(a.panels.personalCenter->InviteCode)->text(),
            a.T("InvitationCode") + ":" + ownCode);
  Click(Get(a.panels.personalCenter->CopyBtn));
  // Compares the whole list, so one press must copy exactly the code, without the label that is
  // shown in front of it.
  EXPECT_EQ(a.copied, std::vector<std::string>{ownCode});
  EXPECT_EQ(a.toasts.back(), a.T("CopySuccessful"));

  Click(Get(a.panels.personalCenter->InviteBtn));
  a.RunWhile([&] { return !a.objects.InviteFriendsPanel->activeSelf(); });
  ASSERT_TRUE(a.objects.InviteFriendsPanel->activeSelf());
  EXPECT_EQ(a.armed.back(), game::close_step::CloseInviteFriends);
  game::InviteFriends* invite = a.panels.inviteFriends;
  EXPECT_TRUE(Get(invite->UrlSharepages)->activeSelf());
  invite->SelectCodeSharepage_Toggle();
  EXPECT_EQ(Get(invite->invitationCode)->text(), ownCode);
  EXPECT_FALSE(Get(invite->UrlSharepages)->activeSelf());
  invite->SelectInputCodePage_Toggle();
  EXPECT_TRUE(Get(invite->InputCodepages)->activeSelf());
  // The reward total before any code is entered. The refused codes must leave it alone, and the
  // accepted one must raise it by exactly the amount paid.
  const int rewardBefore = a.g.store().AccountData().InvitationRewardNumber;

  // Enters a code as the player would and returns the final state of the request. A message from
  // the previous attempt is hidden first, because RunWhile() would otherwise return before the new
  // answer arrives.
  auto enter = [&](const std::string& code) {
    Get(invite->invitationCodeInputField)->SetText(code);
    if (a.g.reminder->shown()) a.g.reminder->Hide();
    Click(Get(invite->confirmButton));
    a.RunWhile(
        [&] { return a.c().SendInviteEventToServerState == CommunicateState::Communicating; });
    a.Frames(2);  // the panel's routine takes the answer in the next frame
    return a.c().SendInviteEventToServerState;
  };
  const auto inviterGold = server.Gold(inviter.uid);
  // Both wrong codes are tried before the valid one. After a success a refusal could simply mean
  // that the player was already invited.
  EXPECT_EQ(enter(ownCode), CommunicateState::NotPassed);
  EXPECT_EQ(enter("ZZZZZZZZ"), CommunicateState::NotPassed);
  EXPECT_TRUE(a.g.reminder->shown());
  EXPECT_EQ(a.g.store().AccountData().InvitationRewardNumber, rewardBefore);
  EXPECT_EQ(enter(friendCode), CommunicateState::Passed) << a.g.Why();
  const int paid = a.c().InviteReward;
  // The size of the reward is set by the server, so the test asks only for a positive amount and
  // uses it in the sums that follow.
  EXPECT_GT(paid, 0);
  EXPECT_EQ(Get(invite->invitationRewardNumber)->text(), std::to_string(rewardBefore + paid));
  // The inviter is paid as well. This is read on the server, because the inviter's own game has
  // not been told.
  EXPECT_GT(server.Gold(inviter.uid), inviterGold);
  EXPECT_EQ(enter(friendCode), CommunicateState::NotPassed) << "a code only once";
  EXPECT_EQ(a.g.store().AccountData().InvitationRewardNumber, rewardBefore + paid);

  // Opened again, the enter-code page says the player was invited and takes no input.
  ASSERT_EQ(
      a.g.Run([&] { a.c().GetInviteInfoEventToServer(); }, a.c().GetInviteInfoEventToServerState),
      CommunicateState::Passed);
  // The request above has refreshed the invitation data. Choosing the page again makes it read
  // that data and lock the field.
  invite->SelectInputCodePage_Toggle();
  engine::InputField* field = Get(invite->invitationCodeInputField);
  EXPECT_FALSE(field->interactable());
  EXPECT_EQ(field->gameObject().Find("Placeholder")->GetComponent<engine::Text>()->text(),
            a.T("YouHaveBeenInvited"));
}

}  // namespace
