/*
 * Connects the personal centre to its sub-pages, and the wallet to the conversion centre. The
 * opening routines share one pattern: send the request, wait until it has passed, show the target
 * page, arm the close step, then hide the current object. Hiding comes last because it ends the
 * routine running on that object. The pages draw on shared user and account data, so the wait also
 * ensures that they are filled from fetched values.
 */
#include "game/account/personal_center.h"

#include <utility>

#include "engine/localization.h"
#include "game/account/account_hooks.h"
#include "game/account/conversion_center.h"
#include "game/account/conversion_records.h"
#include "game/account/invite_friends.h"
#include "game/core/user_data.h"
#include "game/net/net_config.h"
#include "game/net/request_center.h"
#include "game/platform/fb_manager.h"

namespace game {

namespace {

std::string Text(engine::Engine& engine, std::string_view key) {
  return engine.Service<engine::Localization>().Get(key);
}

// Any state other than LoginSuccess, including a login still in progress, counts as not logged in.
bool LoggedIn(engine::Engine& engine) {
  return UserData::Of(engine).AccountState == AccountState::LoginSuccess;
}

void SetLabel(const engine::WeakRef<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.get()) t->SetText(text);
}

void OnClick(const engine::WeakRef<engine::Button>& ref, std::function<void()> action) {
  if (engine::Button* b = ref.get()) b->onClick.AddListener(std::move(action));
}

// Removes every trailing slash so that a path with a leading slash can be appended: "base//" and
// "/p" give "base/p". No slash is added here, so the path must bring its own. An empty base stays
// empty.
std::string ServerBase(engine::Engine& engine) {
  std::string base = NetConfig::Of(engine).protocol.domainName;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// MyPurse

void MyPurse::Awake() {
  Wire();
}

void MyPurse::Wire() {
  if (wired_) return;
  wired_ = true;
  // The resting places are taken once, before any slide. Recording again later could store a
  // position from the middle of a movement.
  slide.Record(purseBg.get(), BananceOfPaymentsBg.get());
  if (engine::Button* b = ConversionBtn.get()) {
    conversionButtonPos = b->gameObject().localPosition();
    b->onClick.AddListener([this] {
      AccountHooks::Click(engine());
      StartCoroutine(EnterConversion());
    });
  }
}

void MyPurse::OnEnable() {
  // Whenever the wallet becomes visible it slides in.
  MyParseAniDown();
}

// Sends no request, so the wallet and payment data must already be in the account data. OpenWallet
// waits for both before calling this.
void MyPurse::UpdateMyWalletInfo() {
  const protocol::MyWalletInfo& wallet = UserData::Of(engine()).AccountData().myWalletInfo;
  SetLabel(GoldBarNum, std::to_string(wallet.userBullion));
  SetLabel(TodayGoldBarNum, std::to_string(wallet.rewardCountToday));
  SetLabel(CumulativeGoldBarNum, std::to_string(wallet.rewardCount));
  if (engine::Button* b = ConversionBtn.get()) {
    engine::GameObject& button = b->gameObject();
    // The guide may have moved the button elsewhere: it goes back to its place.
    if (engine::GameObject* home = gameObject().Find("bg/PurseBg"); home != nullptr) {
      if (button.parent() != home) button.SetParent(home, false);
    }
    // Set after the parent is restored, because a local position counts from the parent; under a
    // foreign parent the same numbers would mean another place.
    button.SetLocalPosition(conversionButtonPos);
    // The way into conversion is visible only while the wallet data allows an exchange.
    button.SetActive(wallet.isExchange);
  }
  if (BalanceOfPaymentsRecords* list = balanceOfPayments.get()) list->CreateRecords();
}

void MyPurse::MyParseAniDown() {
  slide.SlideIn();
}

void MyPurse::MyParseAniUp() {
  slide.SlideOut();
}

engine::Routine MyPurse::EnterConversion() {
  // Without a login no request is sent; the player gets the login prompt and the wallet stays
  // open.
  if (!LoggedIn(engine())) {
    AccountHooks::LoginPrompt(engine());
    co_return;
  }
  RequestCenter& center = RequestCenter::Of(engine());
  center.GetConversionInfoEventToServer();
  co_await engine::until(center.PassedWait(Operation::GetConversionInfoEventToServer));
  MyParseAniUp();
  // Gives the slide started above half a second to play, since hiding the wallet at once would cut
  // it off.
  co_await engine::seconds(0.5);
  // Showing the centre first: hiding the wallet ends this routine after this step.
  SetShown(ConversionCenterPanel.get(), true);
  if (ConversionCenter* c = conversionCenter.get()) {
    SetShown(c->Panel1.get(), true);
    c->ConversionSelectPanel_AniDown();
  }
  AccountHooks::ArmClose(engine(), close_step::CloseConversionSelect);
  SetShown(&gameObject(), false);
}

// ---------------------------------------------------------------------------------------------
// PersonalCenter

void PersonalCenter::Start() {
  if (wired_) return;
  wired_ = true;
  OnClick(CopyBtn, [this] { Copy(); });
  OnClick(MyPasuseBtn, [this] {
    AccountHooks::Click(engine());
    StartCoroutine(OpenWallet());
  });
  // No click hook here: OpenInvitations ends in SelectUrlSharePage_Toggle, which calls it. Copy
  // and OpenAboutUs also call it themselves.
  OnClick(InviteBtn, [this] { StartCoroutine(OpenInvitations()); });
  OnClick(ContactUsBtn, [this] {
    AccountHooks::Click(engine());
    StartCoroutine(OpenContactUs());
  });
  OnClick(AbountUsBtn, [this] { OpenAboutUs(); });
}

void PersonalCenter::SetReminder(bool shown, const std::string* text) {
  engine::GameObject* line = loginAccountReminder.get();
  if (line == nullptr) return;
  line->SetActive(shown);
  // A null `text` changes the visibility alone and keeps the wording set earlier.
  if (text != nullptr) {
    if (auto* label = line->GetComponentInChildren<engine::Text>(true)) label->SetText(*text);
  }
}

void PersonalCenter::UpdateInfo() {
  // User info can be absent. The labels then show an empty name, the number 0 and an empty code
  // behind their captions.
  const auto& info = UserData::Of(engine()).UserInfo();
  const std::string name = info ? info->tpName : "";
  const int uid = info ? info->uid : 0;
  const std::string code = info ? info->inviteCode : "";
  SetLabel(Name, Text(engine(), "Name") + ":" + name);
  SetLabel(ID, Text(engine(), "AccountId") + ":" + std::to_string(uid));
  SetLabel(InviteCode, Text(engine(), "InvitationCode") + ":" + code);
  if (LoggedIn(engine())) {
    SetReminder(false);
  } else {
    const std::string hint = Text(engine(), "Pleaselogin");
    SetReminder(true, &hint);
  }
  // Runs after the login hint is set, because the picture step may replace that line with its own
  // download message.
  UpdateHeadPortrait();
}

// Two flags steer this: `isAlreadyUpdataHeadPortrait` means the picture is in place, `downloading`
// means a request is open. Repeated calls from UpdateInfo therefore do not start parallel
// downloads.
void PersonalCenter::UpdateHeadPortrait() {
  if (FBManager* login = FBManager::Existing(engine()); login && login->isLoginSuccess) {
    // The login signal is used up here. It discards the earlier picture state once, so a new
    // account gets its own picture and later calls do not load it again.
    login->isLoginSuccess = false;
    isAlreadyUpdataHeadPortrait = false;
  }
  const auto& info = UserData::Of(engine()).UserInfo();
  const std::string icon = info ? info->tpIcon : "";
  engine::Image* head = HeadImage.get();
  if (icon.empty()) {
    if (head) head->SetSprite(defaultHeadPortraitImage);
    // Cleared so that an icon address arriving later is downloaded.
    isAlreadyUpdataHeadPortrait = false;
    SetReminder(true);
    return;
  }
  if (isAlreadyUpdataHeadPortrait) {
    SetReminder(false);
    return;
  }
  // The default picture stands in until the download delivers, and it stays if the download fails.
  if (head) head->SetSprite(defaultHeadPortraitImage);
  if (downloading) return;
  downloading = true;
  const std::string loading = Text(engine(), "Is downloading...");
  SetReminder(true, &loading);
  // The panel may be gone when the answer comes, so the callbacks reach it through a weak
  // reference.
  const engine::WeakRef<PersonalCenter> self(this);
  AccountHooks::Download(
      engine(), icon,
      [self](std::shared_ptr<const engine::Sprite> sprite) {
        PersonalCenter* p = self.get();
        if (p == nullptr) return;
        if (engine::Image* h = p->HeadImage.get()) h->SetSprite(std::move(sprite));
        p->isAlreadyUpdataHeadPortrait = true;
        p->downloading = false;
        p->SetReminder(false);
      },
      [self] {
        PersonalCenter* p = self.get();
        if (p == nullptr) return;
        const std::string failed = Text(p->engine(), "Download Pictures Failed");
        p->SetReminder(true, &failed);
        // Both outcomes must clear `downloading`, or no later call could start a download. The
        // other flag stays false here, so the next UpdateInfo tries again.
        p->downloading = false;
      });
}

void PersonalCenter::Copy() {
  AccountHooks::Click(engine());
  const auto& info = UserData::Of(engine()).UserInfo();
  // Taken from the user data and not from the label, whose text also holds the caption and a
  // colon.
  AccountHooks::Copy(engine(), info ? info->inviteCode : "");
  AccountHooks::Toast(engine(), Text(engine(), "CopySuccessful"));
}

engine::Routine PersonalCenter::OpenWallet() {
  RequestCenter& center = RequestCenter::Of(engine());
  center.MyWalletEventToServer();
  co_await engine::until(center.PassedWait(Operation::MyWalletEventToServer));
  // Sent only after the wallet request has passed. UpdateMyWalletInfo needs both answers: the
  // first for the counters, the second for the payment list.
  center.GetBanaceOfPaymentsInfoEventToServer();
  co_await engine::until(center.PassedWait(Operation::GetBanaceOfPaymentsInfoEventToServer));
  SetShown(MyPursePanel.get(), true);
  if (MyPurse* purse = myPurse.get()) purse->UpdateMyWalletInfo();
  AccountHooks::ArmClose(engine(), close_step::CloseMyPurse);
  SetShown(&gameObject(), false);
}

engine::Routine PersonalCenter::OpenInvitations() {
  RequestCenter& center = RequestCenter::Of(engine());
  center.GetInviteInfoEventToServer();
  co_await engine::until(center.PassedWait(Operation::GetInviteInfoEventToServer));
  SetShown(InviteFriendsPanel.get(), true);
  AccountHooks::InviteBg(engine(), true);
  if (engine::GameObject* panel = InviteFriendsPanel.get()) {
    // The search includes inactive children, so the component is found even if its own object is
    // still hidden.
    if (auto* invite = panel->GetComponentInChildren<InviteFriends>(true)) {
      // Returns the panel to its first page and refreshes the counters with the values just
      // fetched.
      invite->SelectUrlSharePage_Toggle();
    }
  }
  AccountHooks::ArmClose(engine(), close_step::CloseInviteFriends);
  SetShown(&gameObject(), false);
}

engine::Routine PersonalCenter::OpenContactUs() {
  RequestCenter& center = RequestCenter::Of(engine());
  center.GetContactUrlInfoEventToServer();
  // ContactUs builds its buttons once from the account data, so its panel should not appear before
  // the contacts have arrived.
  co_await engine::until(center.PassedWait(Operation::GetContactUrlInfoEventToServer));
  SetShown(ContactUsPanel.get(), true);
  AccountHooks::ArmClose(engine(), close_step::CloseContactUs);
  SetShown(&gameObject(), false);
}

// A plain function, as this page needs no server data and has nothing to wait for.
void PersonalCenter::OpenAboutUs() {
  AccountHooks::Click(engine());
  SetShown(AboutUsPanel.get(), true);
  AccountHooks::ArmClose(engine(), close_step::CloseAboutUs);
  SetShown(&gameObject(), false);
}

// ---------------------------------------------------------------------------------------------
// Contact and about pages

void ContactUsBtn::init(const protocol::contactUs& c) {
  // The listener reads the address from this copy at click time, so the caller's object need not
  // live on.
  contact = c;
  if (engine::GameObject* first = gameObject().GetChild(0)) {
    if (auto* label = first->GetComponent<engine::Text>()) label->SetText(c.name);
  }
  if (auto* button = gameObject().GetComponent<engine::Button>()) {
    // Makes init repeatable: without this, a second call would leave two listeners and one click
    // would open the address twice.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([this] {
      AccountHooks::Click(engine());
      AccountHooks::OpenUrl(engine(), contact.url);
    });
  }
}

void ContactUs::Start() {
  // The contact list is read at this one moment; a second run would add every button again.
  if (built_) return;
  built_ = true;
  const AccountData& account = UserData::Of(engine()).AccountData();
  if (engine::Button* privacy = PrivacyBtn.get()) {
    if (auto* label = privacy->gameObject().GetComponentInChildren<engine::Text>(true)) {
      label->SetText(account.privacyPolicyName);
    }
    privacy->onClick.AddListener([this] {
      AccountHooks::Click(engine());
      // The address is put together at click time from the current data, while the button's
      // caption is fixed when the page is built.
      AccountHooks::OpenUrl(
          engine(), ServerBase(engine()) + UserData::Of(engine()).AccountData().privacyPolicyUrl);
    });
  }
  engine::GameObject* parent = contactButtonParent.get();
  // Checked after the privacy button is set up, so that button works even without a contact list.
  if (parent == nullptr || !contactusBtn) return;
  for (const auto& contact : account.contacts) {
    engine::GameObject* button = engine().Instantiate(contactusBtn, parent);
    if (button == nullptr) continue;
    auto* bound = button->GetComponent<ContactUsBtn>();
    // A template without the component gets one here, so every created button can be bound to its
    // contact.
    if (bound == nullptr) bound = button->AddComponent<ContactUsBtn>();
    bound->init(contact);
  }
}

void AuoutUs::Start() {
  // Written once at start, so a different `productName` has to be set before then.
  SetLabel(_text, productName + " " + engine().version());
}

}  // namespace game
