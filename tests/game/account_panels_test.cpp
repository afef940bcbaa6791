// The account panels on their own, with the request centre's stand-in: the conversion
// centre's checks and pages, the records' tabs, the wallet, the personal centre's head
// picture and contact page, and the invitation tabs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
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
#include "game/net/net_config.h"
#include "game/net/net_scene.h"
#include "game/net/reminder.h"
#include "game/platform/fb_manager.h"
#include "tests/game/support/fake_request_center.h"

namespace {

using game::Operation;
using game::testing::FakeRequestCenter;
using protocol::ConversionCardType;

// Runs the button's onClick listeners directly, with no pointer event and no wait for a frame;
// effects spread over frames need Frames afterwards. On a null button the ASSERT returns from this
// helper alone: the calling test is marked failed but carries on.
void Click(engine::Button* button) {
  ASSERT_NE(button, nullptr);
  button->onClick.Invoke(nullptr);
}

// Collects the T components of the direct children that are switched on, in child order. Rows that
// a pool has hidden are skipped, so the size is the number of rows shown, not the number of
// objects made. A parent that is gone gives an empty list, the same as a parent with no visible
// rows.
template <class T>
std::vector<T*> Lines(const engine::WeakRef<engine::GameObject>& parent) {
  std::vector<T*> out;
  if (engine::GameObject* p = parent.get()) {
    for (engine::GameObject* child : p->children()) {
      if (!child->activeSelf()) continue;
      if (T* t = child->GetComponent<T>()) out.push_back(t);
    }
  }
  return out;
}

// Builds one platform record whose texts follow from the kind's number, so that tests can tell
// platforms apart by their labels. Points of 300 and 600 become items priced "$3" and "$6".
protocol::ConversionCardTypeData Platform(ConversionCardType kind, int cardId,
                                          std::vector<int> points) {
  protocol::ConversionCardTypeData p;
  p.id = static_cast<int>(kind);
  p.cardId = cardId;
  p.title = "platform " + std::to_string(p.id);
  p.describe = "about platform " + std::to_string(p.id);
  p.icon = "http://pictures/" + std::to_string(p.id) + ".png";
  // Item ids are the card id times 100 plus a position counted from 1, because id is incremented
  // before use: card 13 gives 1301, 1302 and so on. The sending test expects 1301 for its first
  // amount.
  int id = cardId * 100;
  for (int point : points) {
    p.cardItems.push_back({++id, point, "$" + std::to_string(point / 100), "", 1});
  }
  return p;
}

// A whole engine with the account panels built, a logged-in player and recording hooks in place of
// the platform. Each test makes its own, so recorded toasts, downloads and requests start empty.
// Tests change the player or account data, let the panels refresh, then read labels and recorded
// calls.
struct World {
  // center needs a live engine, so its initialiser calls MakeEngine, which fills eng and returns
  // it. That depends on the member order: eng and clock are declared before center and are
  // therefore already constructed here. Moving center above eng would have eng's own
  // initialisation run after the engine had been stored in it.
  World() : center(MakeEngine()) {
    texts().LoadTree(std::filesystem::path(VX_SOURCE_DIR) / "assets" / "localization");
    game::BuildNetPanels(*eng);
    reminder = game::ReminderProxy::Instance(*eng).reminder.get();
    engine::GameObject* holder = eng->CreateObject("Controller");
    holder->SetActive(false);
    holder->AddComponent<game::Controller>();
    controller = &game::Controller::Instance(*eng);
    // The panel objects come first and their contents second, since the contents are built into
    // the objects passed in. Both results are kept: objects to switch panels on and off, panels to
    // reach the components.
    objects = game::CreateAccountPanelObjects(*eng, eng->CreateObject("UICanvas"));
    panels = game::BuildAccountPanelContents(*eng, objects);
    auto& hooks = game::AccountHooks::Of(*eng);
    hooks.showPopUps = [this](const std::string& t) { toasts.push_back(t); };
    hooks.copyText = [this](const std::string& a, const std::string& b) {
      copied.push_back(a + "|" + b);
    };
    hooks.shareAction = [this](const std::string& a, const std::string& b) {
      shared.push_back(a + "|" + b);
    };
    // Answers inside the call itself: either failed or done runs before the hook returns, so tests
    // can check the picture straight after the refresh. failDownloads is read at each call, which
    // lets a test fail one download and let the next succeed. The address is recorded in both
    // cases.
    hooks.downloadPicture = [this](const std::string& url, auto done, auto failed) {
      downloads.push_back(url);
      if (failDownloads) {
        failed();
      } else {
        done(std::make_shared<engine::Sprite>());
      }
    };
    hooks.closeUIEvents = [this](int event, std::function<void()> action) {
      armed.push_back(event);
      armedAction = std::move(action);
    };
    auto& data = game::UserData::Of(*eng);
    // The later expectations are built from these values: "42" and "rosa" on the personal centre's
    // labels, and "RS42AB" as the copied code. The player has no picture address and no payment
    // code yet, so tests that need either set it themselves.
    game::UserInfo info;
    info.uid = 42;
    info.tpName = "rosa";
    info.inviteCode = "RS42AB";
    data.SetUserInfo(info);
    data.AccountState = game::AccountState::LoginSuccess;
  }

  // Creates the engine with this World's fake clock and a fixed seed, so runs are repeatable. The
  // options hold a pointer to clock and a callback on this World, so the World has to stay at its
  // address and outlive the engine; clock is declared before eng and so is destroyed after it.
  engine::Engine& MakeEngine() {
    engine::EngineOptions options;
    options.clock = &clock;
    options.seed = 5;
    options.log = [this](std::string_view line) { logs.emplace_back(line); };
    eng = std::make_unique<engine::Engine>(std::move(options));
    return *eng;
  }
  engine::Localization& texts() { return eng->Service<engine::Localization>(); }
  // Looks up a text in the engine's current language. Expected toasts and labels go through this
  // instead of being spelled out, so they hold whatever language is in use.
  std::string T(const char* key) { return texts().Get(key); }
  game::UserData& data() { return game::UserData::Of(*eng); }
  game::ConversionCenter& cc() { return *panels.conversionCenter; }
  // Advances the engine by n ticks of dt seconds each. The seven frames used after a page change
  // make 0.7 seconds, enough for the pages to finish moving before they are checked.
  void Frames(int n = 1, double dt = 0.1) {
    for (int i = 0; i < n; ++i) eng->Tick(dt);
  }

  // The conversion centre opened on its platform page with these platforms.
  void OpenCentre(std::vector<protocol::ConversionCardTypeData> platforms) {
    // The list is stored before the page is opened, so the page finds it when it makes its
    // entries. Its order is kept, and the test of the entry checks picks platforms from it by
    // index.
    data().AccountData().Conversioncardtypedata = std::move(platforms);
    objects.ConversionCenterPanel->SetActive(true);
    cc().ConversionSelectPanel_AniDown();
    Frames();
  }
  // Finds the visible entry for a platform by comparing the kind's number with the id that
  // Platform stored. It returns null when no visible entry matches, so callers that are not sure
  // of a match have to check.
  game::ReceivePlatformEntry* Entry(ConversionCardType kind) {
    for (auto* e : Lines<game::ReceivePlatformEntry>(cc().receivePlatformEntrysParent)) {
      if (e->receivePlatformData.id == static_cast<int>(kind)) return e;
    }
    return nullptr;
  }
  // Goes through the entry's real button and then waits out the page change. If the platform is
  // not listed, the ASSERT ends this helper only, and the test goes on with the page unchanged.
  void Choose(ConversionCardType kind) {
    game::ReceivePlatformEntry* e = Entry(kind);
    ASSERT_NE(e, nullptr);
    Click(e->button.get());
    Frames(7);
  }
  // Reads the amounts shown at this moment. The rows belong to a pool, so ask again after the page
  // has been rebuilt instead of keeping the pointers from an earlier visit.
  std::vector<game::QuotaEntry*> Amounts() {
    return Lines<game::QuotaEntry>(cc().quotasController.get()->quotasParent);
  }

  engine::FakeClock clock;
  std::unique_ptr<engine::Engine> eng;
  FakeRequestCenter center;
  game::Reminder* reminder = nullptr;
  game::Controller* controller = nullptr;
  game::AccountPanelObjects objects;
  game::AccountPanels panels;
  std::vector<std::string> toasts, copied, shared, downloads, logs;
  std::vector<int> armed;
  std::function<void()> armedAction;
  bool failDownloads = false;
};

// Each case leaves out one thing and expects the toast for it. The first case has an account but
// no amount, so the amount is asked for; the others choose an amount and fail on the code, account
// or name.
TEST(AccountConversion, TheEntryIsCheckedInOrderForEveryForm) {
  World w;
  w.OpenCentre({Platform(ConversionCardType::Wechat, 11, {300}),
                Platform(ConversionCardType::PayPal, 12, {300}),
                Platform(ConversionCardType::PostOffice_Taiwan, 13, {300}),
                Platform(ConversionCardType::OctopusCard, 14, {300})});
  struct Case {
    ConversionCardType kind;
    bool chooseAmount;
    std::string account, name;
    const char* toast;
  };
  const Case cases[] = {
      {ConversionCardType::PayPal, false, "a@b.c", "", "PleaseSelectTheRedemptionItem"},
      {ConversionCardType::Wechat, true, "rosa_wx", "", "PleaseUploadTheQRCode"},
      {ConversionCardType::PayPal, true, "", "", "PleaseEnterAccountInformation"},
      {ConversionCardType::OctopusCard, true, "", "", "PleaseEnterAccountInformation"},
      {ConversionCardType::PostOffice_Taiwan, true, "12345678901234", "",
       "PleaseEnterAccountAndPasswordInformation"},
      {ConversionCardType::PostOffice_Taiwan, true, "", "Lin",
       "PleaseEnterAccountAndPasswordInformation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // The platform is set directly instead of by a click, which skips the page change and the post
    // office's explanation. The index follows the order given to OpenCentre: PayPal is 1, the post
    // office 2, and the octopus card takes the final 3.
    w.cc().CurrentSelectPlatform = w.data().AccountData().Conversioncardtypedata.at(
        static_cast<std::size_t>(c.kind == ConversionCardType::Wechat              ? 0
                                 : c.kind == ConversionCardType::PayPal            ? 1
                                 : c.kind == ConversionCardType::PostOffice_Taiwan ? 2
                                                                                   : 3));
    w.cc().ShowConversionPage();
    w.Frames();
    if (c.chooseAmount) w.Amounts().at(0)->toggle.get()->SetIsOn(true);
    // The same account goes into the fields of all four forms, so a value left over from an
    // earlier case cannot decide the result, whichever form the confirm button reads.
    for (auto* f :
         {w.cc().accountInputField_Wechat.get(), w.cc().accountInputField_payPal.get(),
          w.cc().accountInputField_PostOffice.get(), w.cc().accountInputField_OctopusCard.get()}) {
      f->SetText(c.account);
    }
    w.cc().NameInputField_PostOffice.get()->SetText(c.name);
    Click(w.cc().confirmButton.get());
    ASSERT_FALSE(w.toasts.empty());
    EXPECT_EQ(w.toasts.back(), w.T(c.toast));
  }
  EXPECT_EQ(w.center.calls().size(), 0u) << "nothing was sent";
}

// The explanation comes up twice, and its continue button acts differently each time: after
// choosing the platform it opens the form, and after confirming the form it sends the request.
TEST(AccountConversion, PostOfficeExplainsFirstAndSendsAccountHashName) {
  World w;
  w.controller->Golds = 1000;
  w.OpenCentre({Platform(ConversionCardType::PayPal, 12, {300}),
                Platform(ConversionCardType::PostOffice_Taiwan, 13, {300})});
  // Choosing the post office shows the explanation; "PayPal" there opens the PayPal page.
  w.Choose(ConversionCardType::PostOffice_Taiwan);
  EXPECT_TRUE(w.cc().PostOfficeExplainPanel.get()->activeSelf());
  // The explanation appears while the selection page is still on; the form page has not been
  // opened yet.
  EXPECT_TRUE(w.objects.ConversionSelectPanel->activeSelf());
  EXPECT_EQ(w.cc().PostOfficeExplainText.get()->text(), "about platform 3");
  Click(w.cc().GoPaypalBtn.get());
  w.Frames(7);
  EXPECT_FALSE(w.cc().PostOfficeExplainPanel.get()->activeSelf());
  ASSERT_TRUE(w.objects.ConversionPlrformPanel->activeSelf());
  // The PayPal button replaces the chosen platform, not just the visible form: the id is now 2,
  // and the explanation text below is PayPal's.
  EXPECT_EQ(w.cc().CurrentSelectPlatform.id, 2);
  EXPECT_TRUE(w.cc().PPAccount_3.get()->activeSelf());
  EXPECT_EQ(w.cc().explain.get()->text(), "about platform 2");

  // Back, then the post office with continue: both fields, the explanation again, then sent.
  w.cc().ConversionPlatform_AniUp(0);
  w.Frames(7);
  w.Choose(ConversionCardType::PostOffice_Taiwan);
  Click(w.cc().ContinueBtn.get());
  w.Frames(7);
  ASSERT_TRUE(w.cc().ZHYZAccount_2.get()->activeSelf());
  w.Amounts().at(0)->toggle.get()->SetIsOn(true);
  w.cc().accountInputField_PostOffice.get()->SetText("12345678901234");
  w.cc().NameInputField_PostOffice.get()->SetText("Lin");
  Click(w.cc().confirmButton.get());
  // Confirming a complete form sends nothing by itself. It brings the explanation back, and the
  // request waits for the continue button.
  EXPECT_TRUE(w.cc().PostOfficeExplainPanel.get()->activeSelf());
  EXPECT_EQ(w.center.CountOf(Operation::SendConversionEventToServer), 0u);
  // The answer has to be set up before the click that sends, because the request is made during
  // that click.
  w.center.PassWith(Operation::SendConversionEventToServer);
  Click(w.cc().ContinueBtn.get());
  ASSERT_EQ(w.center.CountOf(Operation::SendConversionEventToServer), 1u);
  const auto call = w.center.CallsOf(Operation::SendConversionEventToServer)[0].args;
  // The account and the name travel in one field, joined by "#". The item id is 13 * 100 + 1 =
  // 1301, the first amount of card 13 as Platform numbered it.
  EXPECT_EQ(call["Accounts"], "12345678901234#Lin");
  EXPECT_EQ(call["cardId"], 13);
  EXPECT_EQ(call["CardItemsid"], 1301);
  // 36 characters is the length of a UUID in its usual text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(call["uuid"].get<std::string>().size(), 36u);
  // Accepted: 1000 - 300 on both of the centre's labels and the live gold.
  w.Frames(2);
  EXPECT_EQ(static_cast<int>(w.controller->Golds), 700);
  EXPECT_EQ(w.cc().GoldText_ConversionPlatform.get()->text(), "700");
  EXPECT_EQ(w.cc().GoldText_ConversionSelet.get()->text(), "700");
}

TEST(AccountConversion, ThePaymentCodeOpensTheUploadPageAndShowsTheUploadedCode) {
  World w;
  std::vector<std::string> opened;
  auto& net = game::NetConfig::Of(*w.eng);
  // The domain ends with a slash and the upload path begins with one. The opened address must have
  // a single slash between them, so this pair checks the joining too.
  net.protocol.domainName = "http://127.0.0.1:8640/";
  net.openUrl = [&](const std::string& url) { opened.push_back(url); };
  w.data().AccountData().uploadwechat = "/userCenter/uploadWechat";
  w.OpenCentre({Platform(ConversionCardType::Wechat, 11, {300})});
  w.Choose(ConversionCardType::Wechat);
  engine::Image* code = w.cc().TwoDimensionCode.get();
  // The payment code picture is itself the button that opens the upload page: the Button sits on
  // the same object as the Image.
  Click(code->gameObject().GetComponent<engine::Button>());
  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:8640/userCenter/uploadWechat"});
  EXPECT_EQ(w.downloads.size(), 1u) << "only the platform icon: no payment code yet";

  // After the upload the player record names the picture: the page shows it.
  auto info = *w.data().UserInfo();
  info.WechatQrcode = "http://127.0.0.1:8640/pictures/payment/ab.png";
  // The record is copied, changed and stored again, and the page is then shown anew so that it
  // reads the new address.
  w.data().SetUserInfo(info);
  w.cc().ShowConversionPage();
  EXPECT_EQ(w.downloads.back(), info.WechatQrcode);
  EXPECT_NE(code->sprite(), nullptr);
  EXPECT_FALSE(w.cc().TwoDimensionCodeImagDownloading);
}

// Runs two kinds that have no form of their own through choosing, picking an amount and
// confirming. The request count is checked once, after both.
TEST(AccountConversion, PlatformsWithoutAFormSendNothingAndBananaKeepsItsPayoutLabels) {
  World w;
  w.OpenCentre({Platform(ConversionCardType::HKZJ, 15, {300}),
                Platform(ConversionCardType::Banana, 16, {300, 600})});
  EXPECT_EQ(w.Entry(ConversionCardType::Banana)->BgColor.get()->color(),
            w.Entry(ConversionCardType::Banana)->Bg_ZHYZcolor);
  for (auto kind : {ConversionCardType::HKZJ, ConversionCardType::Banana}) {
    SCOPED_TRACE(static_cast<int>(kind));
    w.cc().ConversionSelectPanel_AniDown();
    w.Frames();
    w.Choose(kind);
    // None of the four forms may be left on, otherwise a player would be asked for an account that
    // belongs to another platform.
    for (auto* form : {w.cc().WXAccount_1.get(), w.cc().ZHYZAccount_2.get(),
                       w.cc().PPAccount_3.get(), w.cc().BDTAccount_4.get()}) {
      EXPECT_FALSE(form->activeSelf());
    }
    auto amounts = w.Amounts();
    ASSERT_FALSE(amounts.empty());
    amounts[0]->toggle.get()->SetIsOn(true);
    // Platform gives both kinds the price "$3" for 300 points. Banana's price label still stays
    // empty while its points label reads "300"; HKZJ shows both.
    const std::string right = amounts[0]->SelectrightPrice.get()->text();
    EXPECT_EQ(right, kind == ConversionCardType::Banana ? "" : "$3");
    EXPECT_EQ(amounts[0]->SelectleftPrice.get()->text(), "300");
    Click(w.cc().confirmButton.get());
    w.cc().ConversionPlatform_AniUp(0);
    w.Frames(7);
  }
  EXPECT_EQ(w.center.CountOf(Operation::SendConversionEventToServer), 0u);
}

// Choosing a second amount must take back the first, in the toggle and in its check mark as well
// as in the stored choice. Coming back to the page must then reuse the entries and forget the
// choice.
TEST(AccountConversion, AmountsAreOneOfManyAndAPooledPlatformKeepsItsIcon) {
  World w;
  w.OpenCentre({Platform(ConversionCardType::PayPal, 12, {300, 600, 900})});
  EXPECT_EQ(w.downloads.size(), 1u);
  w.Choose(ConversionCardType::PayPal);
  auto amounts = w.Amounts();
  ASSERT_EQ(amounts.size(), 3u);
  // With the first amount on, switching on the third has to switch the first off. The stored item
  // then has 900 points, the value of the third.
  amounts[0]->toggle.get()->SetIsOn(true);
  amounts[2]->toggle.get()->SetIsOn(true);
  EXPECT_FALSE(amounts[0]->toggle.get()->isOn());
  EXPECT_FALSE(amounts[0]->SelectCheckmark.get()->activeSelf());
  EXPECT_TRUE(amounts[2]->SelectCheckmark.get()->activeSelf());
  EXPECT_EQ(w.cc().CurrentSelectCarditemsdata->point, 900);
  // The page again: the same pooled entries, no second icon download, no stale choice.
  w.cc().ConversionPlatform_AniUp(0);
  w.Frames(7);
  EXPECT_EQ(Lines<game::ReceivePlatformEntry>(w.cc().receivePlatformEntrysParent).size(), 1u);
  EXPECT_EQ(w.downloads.size(), 1u);
  w.Choose(ConversionCardType::PayPal);
  EXPECT_EQ(w.Amounts().size(), 3u);
  for (auto* q : w.Amounts()) EXPECT_FALSE(q->toggle.get()->isOn());
  EXPECT_FALSE(w.cc().CurrentSelectCarditemsdata);
}

// Three records cover the three states: 0 is pending, 1 is paid and 2 is refused. Pending and
// refused records share the converting tab, two rows in all, and the paid one stands alone on the
// converted tab.
TEST(AccountRecords, TabsMarksColoursAndEachRecordOnce) {
  World w;
  // A reference into the account data, not a copy: assigning here, and clearing further down,
  // changes what the panel reads the next time it opens.
  auto& records = w.data().AccountData().ConversionRecordDatas;
  records = {{1, "", "300", "$3", 0, "", "2026-01-01 10:00", "http://i/1.png", "", 0, 1},
             {2, "", "300", "$3", 1, "", "2026-01-02 10:00", "", "", 0, 2},
             {4, "", "300", "HK$2", 2, "no such card", "2026-01-03 10:00", "", "", 0, 4}};
  game::ConversionRecords& r = *w.panels.conversionRecords;
  // The second visit repeats the same checks on a reopened panel. If opening added rows without
  // putting the old ones away, the counts would be 4 and 2 instead of 2 and 1.
  for (int visit = 0; visit < 2; ++visit) {
    w.objects.ConversionRecoadPanel->SetActive(true);
    w.Frames(2);
    auto open = Lines<game::ConversionRecordEntry>(r.ConvertingrecordsParent);
    auto paid = Lines<game::ConversionRecordEntry>(r.ConvertedrecordsParent);
    ASSERT_EQ(open.size(), 2u);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_TRUE(open[0]->Pengding.get()->activeSelf());
    EXPECT_FALSE(open[0]->Failture.get()->activeSelf());
    // The row's colour follows the record's number: 1 takes the WX colour, 2 the PayPal colour and
    // 4 the ZHYZ colour.
    EXPECT_EQ(open[0]->BgColor.get()->color(), open[0]->Bg_WXcolor);
    EXPECT_TRUE(open[1]->Failture.get()->activeSelf());
    EXPECT_EQ(open[1]->viewReason.get()->text(), "no such card");
    EXPECT_EQ(open[1]->BgColor.get()->color(), open[1]->Bg_ZHYZcolor);
    EXPECT_TRUE(paid[0]->Success.get()->activeSelf());
    EXPECT_EQ(paid[0]->BgColor.get()->color(), paid[0]->Bg_PayPalcolor);
    EXPECT_EQ(paid[0]->time.get()->text(), "2026-01-02 10:00");
    EXPECT_FALSE(r.noRecordsReminder.get()->activeSelf());
    w.objects.ConversionRecoadPanel->SetActive(false);
    w.Frames();
  }
  // This leaves the converted tab selected while the panel is closed. The reopening below must
  // show the converting tab again, so the choice of tab does not outlast a visit.
  Click(r.ConvertedBtn.get());
  EXPECT_TRUE(r.ConvertedrecordsScrollView.get()->activeSelf());
  EXPECT_FALSE(r.ConvertingfrecordsScrollView.get()->activeSelf());

  records.clear();
  w.objects.ConversionRecoadPanel->SetActive(true);
  w.Frames(2);
  // With no records left, the reminder is on and the rows from the earlier visits are no longer
  // visible.
  EXPECT_TRUE(r.noRecordsReminder.get()->activeSelf());
  EXPECT_TRUE(r.ConvertingfrecordsScrollView.get()->activeSelf());
  EXPECT_TRUE(Lines<game::ConversionRecordEntry>(r.ConvertingrecordsParent).empty());
}

TEST(AccountWallet, LabelsTheConversionButtonAndTheHistory) {
  World w;
  auto& account = w.data().AccountData();
  // In order: 900 earned in total, 40 today, a balance of 350, and conversion not allowed. The
  // three numbers differ so that swapped labels would be noticed.
  account.myWalletInfo = {900, 40, 350, false};
  account.Balanceofpaymentsdata = {{1, "+50", "Sign-in", "2026-01-01"},
                                   {2, "-300", "PayPal $3", "2026-01-02"}};
  w.objects.MyPursePanel->SetActive(true);
  w.Frames();
  game::MyPurse& purse = *w.panels.myPurse;
  purse.UpdateMyWalletInfo();
  EXPECT_EQ(purse.GoldBarNum.get()->text(), "350");
  EXPECT_EQ(purse.TodayGoldBarNum.get()->text(), "40");
  EXPECT_EQ(purse.CumulativeGoldBarNum.get()->text(), "900");
  engine::GameObject& button = purse.ConversionBtn.get()->gameObject();
  EXPECT_FALSE(button.activeSelf());
  auto lines = Lines<game::Balance_of_paymentsEntry>(purse.balanceOfPayments.get()->recordsParent);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]->PlatForm.get()->text(), "PayPal $3");
  EXPECT_EQ(lines[1]->Price.get()->text(), "-300");

  // The guide moved the button away: it comes back to its place, shown when allowed.
  const engine::Vec3 home = button.localPosition();
  button.SetParent(nullptr, true);
  account.myWalletInfo.isExchange = true;
  // One history line fewer, so the refresh has to remove or hide a row it made before; the last
  // check expects one visible line.
  account.Balanceofpaymentsdata.pop_back();
  purse.UpdateMyWalletInfo();
  EXPECT_TRUE(button.activeSelf());
  EXPECT_EQ(button.parent(), w.objects.MyPursePanel->Find("bg/PurseBg"));
  EXPECT_EQ(button.localPosition().y, home.y);
  EXPECT_EQ(
      Lines<game::Balance_of_paymentsEntry>(purse.balanceOfPayments.get()->recordsParent).size(),
      1u);
}

// Follows the head picture through no address, a failed download, a good one and a new login, then
// checks copying and the contact page. Each UpdateInfo call depends on the state left by the one
// before.
TEST(AccountPersonalCentre, HeadPictureStatusCopyAndContactButtonsOnce) {
  World w;
  w.objects.PersonalCenterPanel->SetActive(true);
  w.Frames();
  game::PersonalCenter& pc = *w.panels.personalCenter;
  engine::GameObject* status = pc.loginAccountReminder.get();
  // Logged in without a picture address: the default picture and the status line.
  pc.UpdateInfo();
  EXPECT_EQ(pc.Name.get()->text(), w.T("Name") + ":rosa");
  EXPECT_EQ(pc.ID.get()->text(), w.T("AccountId") + ":42");
  EXPECT_TRUE(status->activeSelf());
  EXPECT_TRUE(w.downloads.empty());

  auto info = *w.data().UserInfo();
  info.tpIcon = "http://pictures/head-1.png";
  w.data().SetUserInfo(info);
  // A failed download must not count as done: the status line shows the failure, and the next
  // UpdateInfo asks for the same address again.
  w.failDownloads = true;
  pc.UpdateInfo();
  EXPECT_EQ(status->GetComponentInChildren<engine::Text>()->text(),
            w.T("Download Pictures Failed"));
  w.failDownloads = false;
  pc.UpdateInfo();
  EXPECT_FALSE(status->activeSelf());
  EXPECT_TRUE(pc.isAlreadyUpdataHeadPortrait);
  pc.UpdateInfo();
  // Two downloads are the failed one and the good one. The third UpdateInfo adds none, because
  // isAlreadyUpdataHeadPortrait is set.
  EXPECT_EQ(w.downloads.size(), 2u) << "a downloaded picture is not fetched again";
  // A second social login with another picture: downloaded and shown again.
  info.tpIcon = "http://pictures/head-2.png";
  w.data().SetUserInfo(info);
  // A fresh social login overrides the flag that blocks a second download. UpdateInfo also clears
  // isLoginSuccess, so one login causes one new fetch and later refreshes do not repeat it.
  game::FBManager::Instance(*w.eng).isLoginSuccess = true;
  pc.UpdateInfo();
  EXPECT_EQ(w.downloads.back(), "http://pictures/head-2.png");
  EXPECT_FALSE(game::FBManager::Instance(*w.eng).isLoginSuccess);

  Click(pc.CopyBtn.get());
  // The copy hook takes two texts, and the invitation code is passed as both.
  EXPECT_EQ(w.copied, std::vector<std::string>{"RS42AB|RS42AB"});
  EXPECT_EQ(w.toasts.back(), w.T("CopySuccessful"));

  // The contacts are filled in when the request is answered, so the contact page gets its data the
  // way it does in play and not from data prepared beforehand.
  w.center.PassWith(Operation::GetContactUrlInfoEventToServer, [&](FakeRequestCenter&) {
    w.data().AccountData().contacts = {{"http://mail", "Mail"}, {"http://chat", "Chat"}};
    w.data().AccountData().privacyPolicyUrl = "/privacy";
  });
  // Opening the contact page switches the personal centre off, so each visit has to switch it on
  // again first.
  for (int visit = 0; visit < 2; ++visit) {
    w.objects.PersonalCenterPanel->SetActive(true);
    w.Frames();
    Click(pc.ContactUsBtn.get());
    w.Frames(2);
    ASSERT_TRUE(w.objects.ContactUsPanel->activeSelf());
    EXPECT_FALSE(w.objects.PersonalCenterPanel->activeSelf());
    EXPECT_EQ(w.armed.back(), game::close_step::CloseContactUs);
    w.objects.ContactUsPanel->SetActive(false);
  }
  // childCount also counts hidden children, unlike Lines. Two children after two visits therefore
  // means that the buttons were not made a second time.
  EXPECT_EQ(w.panels.contactUs->contactButtonParent.get()->childCount(), 2u);
}

TEST(AccountInvitations, TabsDisabledEntryAndTheRewardOfAnAcceptedCode) {
  World w;
  auto& account = w.data().AccountData();
  account.InvitationRewardNumber = 100;
  account.InviteSuccessNumber = 2;
  account.InvitationCode = "RS42AB";
  account.ShareTitle = "Velotrix";
  account.ShareText = "Play with me";
  w.objects.InviteFriendsPanel->SetActive(true);
  w.Frames();
  game::InviteFriends& invite = *w.panels.inviteFriends;
  // The order returns to the input and code tabs after others have been open, so a page or a
  // raised tab left over from an earlier choice would show up in the counts below.
  const std::function<void()> tabs[] = {
      [&] { invite.SelectCodeSharepage_Toggle(); }, [&] { invite.SelectInputCodePage_Toggle(); },
      [&] { invite.SelectUrlSharePage_Toggle(); }, [&] { invite.SelectInputCodePage_Toggle(); },
      [&] { invite.SelectCodeSharepage_Toggle(); }};
  for (const auto& select : tabs) {
    select();
    int shown = 0, raised = 0;
    for (auto* page :
         {invite.UrlSharepages.get(), invite.CodeSharepages.get(), invite.InputCodepages.get()}) {
      shown += page->activeSelf();
    }
    for (auto* tab : {invite.UrlShareButton.get(), invite.CodeShareButton.get(),
                      invite.InputCodeButton.get()}) {
      // The height is compared exactly with OriginUpY. A tab that was moved by a step on each
      // choice, instead of being set to a fixed height, would drift away from it and fail here.
      raised += tab->gameObject().localPosition().y == invite.OriginUpY;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(raised, 1);
  }
  EXPECT_EQ(invite.invitationCode.get()->text(), "RS42AB");
  Click(invite.ShareButton.get());
  EXPECT_EQ(w.shared, std::vector<std::string>{"Velotrix|Play with me"});

  // An accepted code paying 50 after 100 shows 150; an empty code sends nothing.
  invite.SelectInputCodePage_Toggle();
  Click(invite.confirmButton.get());
  EXPECT_EQ(w.center.CountOf(Operation::SendInviteEventToServer), 0u);
  w.center.PassWith(Operation::SendInviteEventToServer,
                    [](FakeRequestCenter& c) { c.InviteReward = 50; });
  invite.invitationCodeInputField.get()->SetText("FRIEND1");
  Click(invite.confirmButton.get());
  w.Frames(2);
  EXPECT_EQ(w.center.CallsOf(Operation::SendInviteEventToServer)[0].args["invitationCode"],
            "FRIEND1");
  EXPECT_EQ(invite.invitationRewardNumber.get()->text(), "150");
  // Refused afterwards: unchanged.
  w.center.On(Operation::SendInviteEventToServer, [](FakeRequestCenter& c, const auto& call) {
    c.State(call.operation) = game::CommunicateState::NotPassed;
  });
  invite.invitationCodeInputField.get()->SetText("FRIEND2");
  Click(invite.confirmButton.get());
  w.Frames(2);
  EXPECT_EQ(account.InvitationRewardNumber, 150);

  // Already invited: the hint and no input.
  account.disabled = true;
  invite.SelectInputCodePage_Toggle();
  engine::InputField* field = invite.invitationCodeInputField.get();
  EXPECT_FALSE(field->interactable());
  EXPECT_FALSE(invite.confirmButton.get()->interactable());
  EXPECT_EQ(field->gameObject().Find("Placeholder")->GetComponent<engine::Text>()->text(),
            w.T("YouHaveBeenInvited"));
}

// Every card carries its title on the header band of its picture (its top tenth), and nothing
// else stands there: tabs, buttons and pictures start below it.
TEST(AccountLayout, NothingButTheTitleStandsOnACardsTitleBand) {
  World w;
  // The cards: what holds a "Title" object of its own (a title label is a text of a card).
  std::vector<engine::GameObject*> cards;
  // Walks the panels' trees with a stack. children() also returns objects that are switched off,
  // so pages that are hidden at the start are checked without being opened.
  std::vector<engine::GameObject*> todo = {
      w.objects.PersonalCenterPanel,   w.objects.MyPursePanel,
      w.objects.ConversionCenterPanel, w.objects.ConversionRecoadPanel,
      w.objects.InviteFriendsPanel,    w.objects.ContactUsPanel,
      w.objects.AboutUsPanel};
  while (!todo.empty()) {
    engine::GameObject* o = todo.back();
    todo.pop_back();
    for (engine::GameObject* c : o->children()) todo.push_back(c);
    if (o->name() == "Title" && o->GetComponent<engine::Text>() == nullptr) {
      cards.push_back(o->parent());
    }
  }
  // Guards against an empty pass: if the titles were renamed or given a Text, no cards would be
  // found and the loop below would check nothing.
  ASSERT_GE(cards.size(), 8u);
  // The comparisons are strict, so rectangles that only share an edge do not overlap. An element
  // may therefore end exactly where the band begins.
  auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
  };
  for (engine::GameObject* card : cards) {
    const engine::Rect r = card->WorldRect();
    // The band runs from 88% to 98% of the card's height, with y growing upwards. For a card 500
    // high standing at y = 0 that is 440 to 490; the top 2% is left out.
    const engine::Rect band{r.x, r.yMax() - r.height * 0.12f, r.width, r.height * 0.1f};
    engine::GameObject* title = card->Find("Title");
    EXPECT_TRUE(overlap(title->WorldRect(), band)) << card->name();
    todo = card->children();
    while (!todo.empty()) {
      engine::GameObject* o = todo.back();
      todo.pop_back();
      // The title's children are not pushed either, so its whole subtree is exempt from the check.
      if (o == title) continue;
      for (engine::GameObject* c : o->children()) todo.push_back(c);
      const engine::Rect own = o->WorldRect();
      // An object without an area draws nothing, yet a point inside the band would pass the
      // overlap test. Its children were pushed before this line, so a plain grouping object does
      // not hide what it holds.
      if (own.width <= 0 || own.height <= 0) continue;
      EXPECT_FALSE(overlap(own, band))
          << card->parent()->name() << "/" << card->name() << ": " << o->name();
    }
  }
}

TEST(AccountTexts, EveryTextHasAnEnglishAndAChineseForm) {
  const auto folder = std::filesystem::path(VX_SOURCE_DIR) / "assets" / "localization" / "account";
  // One separate table per language, so a key missing from one cannot be covered by the other.
  engine::Localization english, chinese;
  ASSERT_TRUE(english.LoadTableFile("English", folder / "English.json"));
  ASSERT_TRUE(chinese.LoadTableFile("Chinese", folder / "Chinese.json"));
  english.SetLanguage("English");
  chinese.SetLanguage("Chinese");
  // Every panel shown once: their labels ask for their keys, and none may be missing.
  World w;
  for (auto* panel :
       {w.objects.PersonalCenterPanel, w.objects.MyPursePanel, w.objects.ConversionCenterPanel,
        w.objects.ConversionRecoadPanel, w.objects.InviteFriendsPanel, w.objects.ContactUsPanel,
        w.objects.AboutUsPanel}) {
    panel->SetActive(true);
  }
  w.objects.ConversionPlrformPanel->SetActive(true);
  w.Frames(2);
  // The check rests on the localization's log line for a missing key, which World collects in
  // logs. If the wording "no text for" changes there, it has to change here too, or this loop
  // passes without checking anything.
  for (const auto& line : w.logs) {
    EXPECT_EQ(line.find("no text for"), std::string::npos) << line;
  }
  // Opening panels does not reach these texts. The request for a payment code, for example,
  // appears only on confirming, and the invited hint only for a disabled account, so they are
  // looked up directly in both tables.
  for (const char* key : {"Login to facebook failed", "LoginSuccessful", "LoginReturnToGame",
                          "NotLogin", "PleaseUploadTheQRCode", "YouHaveBeenInvited"}) {
    EXPECT_TRUE(english.Has(key)) << key;
    EXPECT_TRUE(chinese.Has(key)) << key;
  }
}

}  // namespace
