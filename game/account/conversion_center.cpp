/*
 * Runs the exchange of gold for a payout, from picking a platform to booking the cost. The
 * platform page is rebuilt from the account data on each entry; a click stores the platform in the
 * shared ConversionCenter, and the account page then builds its amounts and form from that stored
 * choice. Choosing an amount stores it there too, and confirming checks both before a routine
 * sends the request, waits and lowers the gold. Page changes follow one order: slide out, wait
 * half a second, swap the panels, then arm the close step that fits the new page.
 */
#include "game/account/conversion_center.h"

#include <algorithm>
#include <utility>

#include "engine/localization.h"
#include "engine/tween.h"
#include "game/account/account_hooks.h"
#include "game/account/personal_center.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/net/net_config.h"
#include "game/net/request_center.h"
#include "game/net/request_frame.h"

namespace game {

namespace {

std::string Text(engine::Engine& engine, std::string_view key) {
  return engine.Service<engine::Localization>().Get(key);
}

// Gates platform clicks and the records buttons; states other than LoginSuccess lead to the login
// prompt.
bool LoggedIn(engine::Engine& engine) {
  return UserData::Of(engine).AccountState == AccountState::LoginSuccess;
}

// Falls back to 0 when no Controller exists yet, so the balance labels show "0" rather than
// staying blank.
int Golds(engine::Engine& engine) {
  const Controller* c = Controller::Existing(engine);
  return c ? static_cast<int>(c->Golds) : 0;
}

void SetLabel(const engine::WeakRef<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.get()) t->SetText(text);
}

// A missing field reads as an empty string, so the checks in Confirm refuse it just like a field
// the player left blank.
std::string FieldText(const engine::WeakRef<engine::InputField>& field) {
  const engine::InputField* f = field.get();
  return f ? f->text() : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ReceivePlatformEntry

void ReceivePlatformEntry::Awake() {
  // The guard keeps a repeated wake from adding a second click listener, which would run
  // ButtonOnClick twice for one press.
  if (wired_) return;
  wired_ = true;
  if (engine::Image* bg = BgColor.get()) bg->SetColor(Bg_WXcolor);
  if (engine::Button* b = button.get()) b->onClick.AddListener([this] { ButtonOnClick(); });
}

// The id picks the colour, the placeholder icon and which of the two type objects is shown. Id 3
// is the one case that shows ConversionType2. Ids 3, 4 and unknown ones keep the starting colour
// Bg_ZHYZcolor, and an unknown id has no placeholder, so its image stays as it was until a
// download arrives.
void ReceivePlatformEntry::SetData(const protocol::ConversionCardTypeData& platform) {
  receivePlatformData = platform;
  engine::Color color = Bg_ZHYZcolor;
  bool second = false;
  std::shared_ptr<const engine::Sprite> placeholder;
  switch (platform.id) {
    case 1:
      color = Bg_WXcolor;
      placeholder = DefaultWx;
      break;
    case 2:
      color = Bg_PayPalcolor;
      placeholder = DefaultPayPal;
      break;
    case 3:
      second = true;
      placeholder = DefaultZHYZ;
      break;
    case 4:
      placeholder = DefaultBDT;
      break;
    default:
      break;
  }
  if (engine::Image* bg = BgColor.get()) bg->SetColor(color);
  SetShown(ConversionType1.get(), !second);
  SetShown(ConversionType2.get(), second);
  engine::Image* image = icon.get();
  // An entry reused from the pool keeps the icon it downloaded.
  if (image != nullptr && placeholder && !updateImage) image->SetSprite(placeholder);
  SetLabel(PlatformType, platform.title);
  if (!updateImage && !platform.icon.empty()) {
    // The download can outlive the entry, so the callback holds a weak reference. updateImage is
    // set only once a sprite has arrived; after a failed download the next SetData tries again.
    const engine::WeakRef<ReceivePlatformEntry> self(this);
    AccountHooks::Download(
        engine(), platform.icon,
        [self](std::shared_ptr<const engine::Sprite> sprite) {
          ReceivePlatformEntry* entry = self.get();
          if (entry == nullptr) return;
          if (engine::Image* i = entry->icon.get()) i->SetSprite(std::move(sprite));
          entry->updateImage = true;
        },
        nullptr);
  }
}

void ReceivePlatformEntry::ButtonOnClick() {
  AccountHooks::Click(engine());
  ConversionCenter& center = ConversionCenter::Instance(engine());
  // Stored before the login check and before the page change, because the account page reads its
  // form, description and amounts from this field.
  center.CurrentSelectPlatform = receivePlatformData;
  if (!LoggedIn(engine())) {
    AccountHooks::LoginPrompt(engine());
    return;
  }
  if (receivePlatformData.id == static_cast<int>(protocol::ConversionCardType::PostOffice_Taiwan)) {
    SetShown(center.PostOfficeExplainPanel.get(), true);
    if (engine::Button* b = center.ContinueBtn.get()) {
      // ContinueBtn is shared: here it must lead to the account page, while Confirm uses it to
      // send the request. Clearing the old listeners leaves one action on the button; otherwise a
      // single press could run both Continue1 and Continue2.
      b->onClick.RemoveAllListeners();
      b->onClick.AddListener([&center] { center.Continue1(); });
    }
    return;
  }
  center.ConversionSelectPanel_AniUp(0);
}

// ---------------------------------------------------------------------------------------------
// QuotaEntry and QuotasController

void QuotaEntry::Awake() {
  if (wired_) return;
  wired_ = true;
  ShowSelected(false);
  if (engine::Toggle* t = toggle.get()) {
    t->onValueChanged.AddListener([this](bool on) { OnToggleValueChanged(on); });
  }
}

// Sweeps the light from x = -200 to 200 in 1.5 seconds and then jumps back to the start, looping
// without end (-1).
void QuotaEntry::Start() {
  if (engine::GameObject* light = Light.get()) {
    engine::Vec3 p = light->localPosition();
    p.x = -200.0f;
    light->SetLocalPosition(p);
    engine::DoLocalMoveX(*light, 200.0f, 1.5f).SetLoops(-1, engine::LoopType::Restart);
  }
}

void QuotaEntry::ShowSelected(bool on) {
  SetShown(SelectCheckmark.get(), on);
  SetShown(UnSelectCheckmark.get(), !on);
}

// Fills both the selected and the unselected set of labels, so switching the checkmark needs no
// new text. The stored choice changes only if the switch is already on; CreateQuotas turns it off
// first, so filling the list selects nothing.
void QuotaEntry::SetData(const std::optional<protocol::CardItemsData>& item) {
  ConversionCenter& center = ConversionCenter::Instance(engine());
  const engine::Toggle* t = toggle.get();
  if (t != nullptr && t->isOn() && item) center.CurrentSelectCarditemsdata = item;
  const int id = center.CurrentSelectPlatform.id;
  // For other ids the right-hand labels are not written and keep the empty text that ResetForPool
  // gave them.
  if (id >= 1 && id <= 5) {
    SetLabel(SelectrightPrice, item ? item->price : "");
    SetLabel(UnSelectrightPrice, item ? item->price : "");
  }
  const std::string point = item ? std::to_string(item->point) : "";
  SetLabel(SelectleftPrice, point);
  SetLabel(UnSelectleftPrice, point);
}

// Switching on stores the amount and then turns the other entries off. Each of those calls back
// here with false and only changes its marks, so the choice just stored survives. Without an
// owning list or an amount, just the marks change.
void QuotaEntry::OnToggleValueChanged(bool on) {
  if (on && quotasController.get() != nullptr && carditemsdata) {
    ConversionCenter::Instance(engine()).CurrentSelectCarditemsdata = carditemsdata;
    quotasController.get()->Selected(toggle.get());
  }
  ShowSelected(on);
}

void QuotaEntry::ResetForPool() {
  // Switched off without notifying, so returning to the pool does not run the selection code.
  if (engine::Toggle* t = toggle.get()) t->SetIsOnWithoutNotify(false);
  ShowSelected(false);
  // The entry must leave the group while quotasController still points to it; after the next line
  // the owner can no longer be reached and would keep a reference to a pooled switch.
  if (QuotasController* owner = quotasController.get()) owner->Leave(toggle.get());
  quotasController = {};
  carditemsdata.reset();
  for (const auto& label :
       {SelectleftPrice, SelectrightPrice, UnSelectleftPrice, UnSelectrightPrice}) {
    SetLabel(label, "");
  }
}

// Notifies the switches it turns off, so their marks update. Skipping `on` itself keeps the new
// choice, and with amounts A, B and C where A was on, choosing C changes A alone.
void QuotasController::Selected(engine::Toggle* on) {
  for (const auto& ref : toggleGroup) {
    engine::Toggle* t = ref.get();
    if (t != nullptr && t != on && t->isOn()) t->SetIsOn(false);
  }
}

// Also drops references whose switch no longer exists, so the group does not collect dead entries.
void QuotasController::Leave(engine::Toggle* toggle) {
  std::erase_if(toggleGroup,
                [toggle](const auto& ref) { return ref.get() == nullptr || ref.get() == toggle; });
}

void QuotasController::ClearData() {
  auto& pool = engine::ObjectPool::Instance(engine());
  if (engine::GameObject* parent = quotasParent.get()) {
    for (engine::GameObject* child : parent->children()) pool.CollectObject(child, 0);
  }
  toggleGroup.clear();
}

void QuotasController::CreateQuotas() {
  ClearData();
  ConversionCenter& center = ConversionCenter::Instance(engine());
  // An amount chosen for another platform must not be sent with this one.
  center.CurrentSelectCarditemsdata.reset();
  engine::GameObject* parent = quotasParent.get();
  if (parent == nullptr || !quotaEntryTemplate) return;
  auto& pool = engine::ObjectPool::Instance(engine());
  for (const auto& item : center.CurrentSelectPlatform.cardItems) {
    engine::GameObject* object =
        pool.CreateObject(kPoolKey, quotaEntryTemplate, parent, engine::CoordinateSys::Local);
    auto* entry = object ? object->GetComponent<QuotaEntry>() : nullptr;
    if (entry == nullptr) continue;
    if (engine::Toggle* t = entry->toggle.get()) {
      // A pooled entry may still be on. It is turned off silently before SetData reads the switch,
      // so the choice cleared above stays empty and Confirm refuses until the player picks an
      // amount.
      t->SetIsOnWithoutNotify(false);
      toggleGroup.push_back(engine::WeakRef<engine::Toggle>(t));
    }
    entry->quotasController = engine::WeakRef<QuotasController>(this);
    entry->carditemsdata = item;
    entry->SetData(item);
  }
}

// ---------------------------------------------------------------------------------------------
// ConversionCenter

void ConversionCenter::Awake() {
  SceneSingleton<ConversionCenter>::Awake();
  Wire();
}

void ConversionCenter::Wire() {
  if (wired_) return;
  wired_ = true;
  // The resting positions are recorded before the first slide moves the panels away from them.
  platformSlide.Record(ConversionBgPanel.get(), ConversionBtnPanel.get());
  accountSlide.Record(ConvetBgPanel.get(), ConvetInfoBgPanel.get());
  auto wire = [](const engine::WeakRef<engine::Button>& ref, std::function<void()> action) {
    if (engine::Button* b = ref.get()) b->onClick.AddListener(std::move(action));
  };
  wire(confirmButton, [this] { Confirm(); });
  wire(CloseExplainPanelBtn, [this] { CloseExplainPanel(); });
  // Only a starting action: the post office click and Confirm each replace it before they show the
  // explanation panel.
  wire(ContinueBtn, [this] { CloseExplainPanel(); });
  wire(GoPaypalBtn, [this] { GoPaypal(); });
  if (engine::Image* code = TwoDimensionCode.get()) {
    if (auto* b = code->gameObject().GetComponent<engine::Button>()) {
      b->onClick.AddListener([this] { WXUpload(); });
    }
  }
  wire(ConversionRecoadsbutton1, [this] {
    AccountHooks::Click(engine());
    StartCoroutine(RecordsRoutine(true));
  });
  wire(ConversionRecoadsbutton2, [this] {
    AccountHooks::Click(engine());
    StartCoroutine(RecordsRoutine(false));
  });
}

void ConversionCenter::ShowGold() {
  const std::string gold = std::to_string(Golds(engine()));
  SetLabel(GoldText_ConversionSelet, gold);
  SetLabel(GoldText_ConversionPlatform, gold);
}

// Enters the platform page: the old entries go back to the pool and new ones are made from the
// account data, so calling it again does not pile up duplicates. The slide starts last, once the
// list is in place.
void ConversionCenter::ConversionSelectPanel_AniDown() {
  ShowGold();
  SetShown(Panel1.get(), true);
  SetShown(Panel2.get(), false);
  auto& pool = engine::ObjectPool::Instance(engine());
  engine::GameObject* parent = receivePlatformEntrysParent.get();
  if (parent != nullptr) {
    for (engine::GameObject* child : parent->children()) pool.CollectObject(child, 0);
  }
  for (const auto& platform : UserData::Of(engine()).AccountData().Conversioncardtypedata) {
    if (parent != nullptr && receivePlatformEntryTemplate) {
      engine::GameObject* object = pool.CreateObject(kPlatformPoolKey, receivePlatformEntryTemplate,
                                                     parent, engine::CoordinateSys::Local);
      if (auto* entry = object ? object->GetComponent<ReceivePlatformEntry>() : nullptr) {
        entry->SetData(platform);
      }
    }
    // Kept outside the block above, so the explanation text is set even when no entry could be
    // created.
    if (platform.id == static_cast<int>(protocol::ConversionCardType::PostOffice_Taiwan)) {
      SetLabel(PostOfficeExplainText, platform.describe);
    }
  }
  platformSlide.SlideIn();
}

// CloseType says where to go next: 0 to the account page, 1 to the wallet, 2 to the records.
// Another value just hides Panel1. For 0, CurrentSelectPlatform must already be set.
void ConversionCenter::ConversionSelectPanel_AniUp(int CloseType) {
  platformSlide.SlideOut();
  // Panel1 stays active for the half second of the slide; hiding it at once would cut the movement
  // off.
  engine::Timer::Schedule(this, 0.5f, [this, CloseType] {
    SetShown(Panel1.get(), false);
    switch (CloseType) {
      case 0:
        SetShown(Panel2.get(), true);
        ConversionPlatform_AniDown();
        ShowConversionPage();
        AccountHooks::ArmClose(engine(), close_step::CloseConversionPlatform);
        break;
      case 1:
        StartCoroutine(BackToWallet());
        break;
      case 2:
        SetShown(ConversionRecoadPanel.get(), true);
        // The close action undoes this step: it hides the records, reactivates the centre,
        // rebuilds the platform page and arms that page's own close step, so the next close
        // continues from there.
        AccountHooks::ArmClose(engine(), close_step::CloseConversionRecoads, [this] {
          SetShown(ConversionRecoadPanel.get(), false);
          SetShown(&gameObject(), true);
          SetShown(Panel1.get(), true);
          ConversionSelectPanel_AniDown();
          AccountHooks::ArmClose(engine(), close_step::CloseConversionSelect);
        });
        break;
      default:
        break;
    }
  });
}

// The balance request is waited for before the wallet appears, so UpdateMyWalletInfo runs after it
// and not on figures from before the exchange.
engine::Routine ConversionCenter::BackToWallet() {
  RequestCenter& center = RequestCenter::Of(engine());
  center.GetBanaceOfPaymentsInfoEventToServer();
  co_await engine::until(center.PassedWait(Operation::GetBanaceOfPaymentsInfoEventToServer));
  // Hiding the centre ends this routine after this step; what follows runs in it.
  SetShown(&gameObject(), false);
  SetShown(MyPursePanel.get(), true);
  if (MyPurse* purse = myPurse.get()) {
    purse->MyParseAniDown();
    purse->UpdateMyWalletInfo();
  }
}

void ConversionCenter::ConversionPlatform_AniDown() {
  accountSlide.SlideIn();
}

// CloseType has its own meaning here: 0 goes back to the platform page and 1 to the records,
// whereas in ConversionSelectPanel_AniUp 1 means the wallet. Closing the records returns to this
// page without rebuilding it, so the chosen amount is kept.
void ConversionCenter::ConversionPlatform_AniUp(int CloseType) {
  accountSlide.SlideOut();
  engine::Timer::Schedule(this, 0.5f, [this, CloseType] {
    SetShown(Panel2.get(), false);
    if (CloseType == 0) {
      SetShown(Panel1.get(), true);
      ConversionSelectPanel_AniDown();
      AccountHooks::ArmClose(engine(), close_step::CloseConversionSelect);
    } else if (CloseType == 1) {
      SetShown(ConversionRecoadPanel.get(), true);
      AccountHooks::ArmClose(engine(), close_step::CloseConversionRecoads, [this] {
        SetShown(ConversionRecoadPanel.get(), false);
        SetShown(&gameObject(), true);
        SetShown(Panel2.get(), true);
        ConversionPlatform_AniDown();
        AccountHooks::ArmClose(engine(), close_step::CloseConversionPlatform);
      });
    }
  });
}

void ConversionCenter::ShowConversionPage() {
  SetShown(Panel1.get(), false);
  SetShown(Panel2.get(), true);
  RefreshQRCode();
  // The callback reads CurrentSelectPlatform when it fires, not when it is scheduled. CreateQuotas
  // in it also clears the previous amount.
  engine::Timer::Schedule(this, 0.0f, [this] {
    SetLabel(explain, CurrentSelectPlatform.describe);
    ShowForm();
    if (QuotasController* quotas = quotasController.get()) quotas->CreateQuotas();
  });
}

// The numbers in the object names are not the platform ids: id 2 shows PPAccount_3 and id 3 shows
// ZHYZAccount_2. At most one form is visible, and none for other ids.
void ConversionCenter::ShowForm() {
  const int id = CurrentSelectPlatform.id;
  SetShown(WXAccount_1.get(), id == 1);
  SetShown(PPAccount_3.get(), id == 2);
  SetShown(ZHYZAccount_2.get(), id == 3);
  SetShown(BDTAccount_4.get(), id == 4);
}

void ConversionCenter::RefreshQRCode() {
  const auto& info = UserData::Of(engine()).UserInfo();
  // The flag allows one download at a time. Both callbacks clear it, so a failure does not block
  // later attempts, and reopening the page loads the image again.
  if (TwoDimensionCodeImagDownloading || !info || info->WechatQrcode.empty()) return;
  TwoDimensionCodeImagDownloading = true;
  const engine::WeakRef<ConversionCenter> self(this);
  AccountHooks::Download(
      engine(), info->WechatQrcode,
      [self](std::shared_ptr<const engine::Sprite> sprite) {
        ConversionCenter* c = self.get();
        if (c == nullptr) return;
        c->TwoDimensionCodeImagDownloading = false;
        if (engine::Image* code = c->TwoDimensionCode.get()) {
          code->SetSprite(std::move(sprite));
          code->gameObject().SetActive(true);
        }
      },
      [self] {
        if (ConversionCenter* c = self.get()) c->TwoDimensionCodeImagDownloading = false;
      });
}

engine::InputField* ConversionCenter::AccountField(int id) const {
  switch (id) {
    case 1:
      return accountInputField_Wechat.get();
    case 2:
      return accountInputField_payPal.get();
    case 3:
      return accountInputField_PostOffice.get();
    case 4:
      return accountInputField_OctopusCard.get();
    default:
      return nullptr;
  }
}

// Checks in a fixed order and stops at the first failure: amount, then the QR code for id 1, then
// the account fields. With id 1 and nothing filled in, the player is told about the amount first.
// Ids 1, 2 and 4 send at once; id 3 needs both of its fields and sends only after the explanation
// is confirmed.
void ConversionCenter::Confirm() {
  AccountHooks::Click(engine());
  const int id = CurrentSelectPlatform.id;
  const engine::InputField* field = AccountField(id);
  const std::string account = field ? field->text() : std::string();
  auto refuse = [this](const char* key) { AccountHooks::Toast(engine(), Text(engine(), key)); };
  if (!CurrentSelectCarditemsdata) return refuse("PleaseSelectTheRedemptionItem");
  const auto& info = UserData::Of(engine()).UserInfo();
  if (id == 1 && (!info || info->WechatQrcode.empty())) return refuse("PleaseUploadTheQRCode");
  if ((id == 1 || id == 2 || id == 4) && account.empty()) {
    return refuse("PleaseEnterAccountInformation");
  }
  if (id == 3 && (account.empty() || FieldText(NameInputField_PostOffice).empty())) {
    return refuse("PleaseEnterAccountAndPasswordInformation");
  }
  if (id == 1 || id == 2 || id == 4) {
    receiveAccount = account;
    SendDataToServer();
  } else if (id == 3) {
    receiveAccount = account;
    SetShown(PostOfficeExplainPanel.get(), true);
    if (engine::Button* b = ContinueBtn.get()) {
      b->onClick.RemoveAllListeners();
      b->onClick.AddListener([this] { Continue2(); });
    }
  } else {
    SendDataToServer();
  }
}

void ConversionCenter::SendDataToServer() {
  const int id = CurrentSelectPlatform.id;
  std::string account;
  if (id == 1 || id == 2 || id == 4) {
    const engine::InputField* field = AccountField(id);
    account = field ? field->text() : std::string();
  } else if (id == 3) {
    // Both post office fields travel in one string split by "#": account 1234 and name Lee become
    // "1234#Lee".
    account = FieldText(accountInputField_PostOffice) + "#" + FieldText(NameInputField_PostOffice);
  } else {
    return;  // platforms without an account form send nothing
  }
  // A request still waiting (refused, or a message shown) is replaced: only the last request
  // books its cost when the server accepts it, so one acceptance never books twice.
  sending_.Stop();
  sending_ = StartCoroutine(SendRoutine(std::move(account)));
}

engine::Routine ConversionCenter::SendRoutine(std::string account) {
  if (!CurrentSelectCarditemsdata) co_return;
  // Copied because CreateQuotas can clear or change the choice while the routine waits; the cost
  // booked below must be that of the amount that was sent.
  const protocol::CardItemsData item = *CurrentSelectCarditemsdata;
  RequestCenter& center = RequestCenter::Of(engine());
  center.SendConversionEventToServer(NewGuid(engine()), CurrentSelectPlatform.cardId, item.id,
                                     account);
  const RequestCenter* c = &center;
  const std::function<bool()> answered = [c] {
    return c->State(Operation::SendConversionEventToServer) != CommunicateState::Communicating;
  };
  co_await engine::until(answered);
  // The server accepted the request and debited the gold: the balance follows.
  if (Controller* controller = Controller::Existing(engine())) {
    // With 1000 gold and an item of 300 points the balance becomes 700. It must change before the
    // two refreshes below, which read it back from the Controller.
    controller->Golds = static_cast<int>(controller->Golds) - item.point;
  }
  ShowGold();
  AccountHooks::RefreshGold(engine());
}

// Both records buttons share this routine; the flag selects the page to slide out, so that closing
// the records returns to the page the player came from.
engine::Routine ConversionCenter::RecordsRoutine(bool fromPlatformPage) {
  if (!LoggedIn(engine())) {
    AccountHooks::LoginPrompt(engine());
    co_return;
  }
  RequestCenter& center = RequestCenter::Of(engine());
  center.SendConversionRecordsEventToServer();
  co_await engine::until(center.PassedWait(Operation::SendConversionRecordsEventToServer));
  if (fromPlatformPage) {
    ConversionSelectPanel_AniUp(2);
  } else {
    ConversionPlatform_AniUp(1);
  }
}

void ConversionCenter::WXUpload() {
  AccountHooks::Click(engine());
  // Trailing slashes are stripped so that a base ending in one and a path starting with one do not
  // join with a double slash.
  std::string base = NetConfig::Of(engine()).protocol.domainName;
  while (!base.empty() && base.back() == '/') base.pop_back();
  AccountHooks::OpenUrl(engine(), base + UserData::Of(engine()).AccountData().uploadwechat);
}

// Switches from the post office explanation to PayPal. The platform comes from the server's list,
// so when PayPal is not offered the panel closes and the selection stays unchanged.
void ConversionCenter::GoPaypal() {
  SetShown(PostOfficeExplainPanel.get(), false);
  const auto& platforms = UserData::Of(engine()).AccountData().Conversioncardtypedata;
  const auto paypal = std::find_if(platforms.begin(), platforms.end(), [](const auto& p) {
    return p.id == static_cast<int>(protocol::ConversionCardType::PayPal);
  });
  if (paypal == platforms.end()) return;
  CurrentSelectPlatform = *paypal;
  ConversionSelectPanel_AniUp(0);
}

// Continues from the platform page, where nothing has been entered yet, so it opens the account
// page.
void ConversionCenter::Continue1() {
  SetShown(PostOfficeExplainPanel.get(), false);
  ConversionSelectPanel_AniUp(0);
}

// Continues after Confirm has passed its checks. SendDataToServer reads the input fields again, so
// what they hold now is what gets sent.
void ConversionCenter::Continue2() {
  SetShown(PostOfficeExplainPanel.get(), false);
  SendDataToServer();
}

void ConversionCenter::CloseExplainPanel() {
  SetShown(PostOfficeExplainPanel.get(), false);
}

}  // namespace game
