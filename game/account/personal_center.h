// The personal centre (name, account number, invitation code, head picture, copying the code)
// with its four sub-pages: the wallet (MyPurse, with the income and expense list and the way
// into the conversion centre), invitations, contact us and about us. Each sub-page is opened
// after its requests have passed and closes back to the personal centre through the hub's
// shared close button.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "game/account/slide_panel.h"
#include "protocol/records.h"

namespace game {

class BalanceOfPaymentsRecords;
class ConversionCenter;
class InviteFriends;

// The wallet.
class MyPurse : public engine::Cloneable<MyPurse> {
 public:
  engine::WeakRef<engine::Button> ConversionBtn;
  engine::WeakRef<engine::Text> GoldBarNum;
  engine::WeakRef<engine::Text> TodayGoldBarNum;
  engine::WeakRef<engine::Text> CumulativeGoldBarNum;
  engine::WeakRef<engine::GameObject> purseBg;
  engine::WeakRef<engine::GameObject> BananceOfPaymentsBg;
  SlidePair slide;
  engine::WeakRef<BalanceOfPaymentsRecords> balanceOfPayments;
  // The conversion button's resting place: under "bg/PurseBg" at `conversionButtonPos`.
  engine::Vec3 conversionButtonPos{};
  engine::WeakRef<engine::GameObject> ConversionCenterPanel;
  engine::WeakRef<ConversionCenter> conversionCenter;

  void UpdateMyWalletInfo();
  void MyParseAniDown();
  void MyParseAniUp();
  // Wires the conversion button and records the resting heights (once).
  void Wire();

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  engine::Routine EnterConversion();
  bool wired_ = false;
};

class PersonalCenter : public engine::Cloneable<PersonalCenter> {
 public:
  bool isAlreadyUpdataHeadPortrait = false;
  bool downloading = false;
  std::shared_ptr<const engine::Sprite> defaultHeadPortraitImage;
  engine::WeakRef<engine::Image> HeadImage;
  engine::WeakRef<engine::GameObject> loginAccountReminder;
  engine::WeakRef<engine::Text> Name;
  engine::WeakRef<engine::Text> ID;
  engine::WeakRef<engine::Text> InviteCode;
  engine::WeakRef<engine::Button> HeadBtn;
  engine::WeakRef<engine::Button> CopyBtn;
  engine::WeakRef<engine::Button> MyPasuseBtn;
  engine::WeakRef<engine::Button> InviteBtn;
  engine::WeakRef<engine::Button> AbountUsBtn;
  engine::WeakRef<engine::Button> ContactUsBtn;
  engine::WeakRef<engine::GameObject> MyPursePanel;
  engine::WeakRef<engine::GameObject> ContactUsPanel;
  engine::WeakRef<engine::GameObject> InviteFriendsPanel;
  engine::WeakRef<engine::GameObject> AboutUsPanel;
  engine::WeakRef<MyPurse> myPurse;

  void UpdateInfo();
  void Copy();

 protected:
  void Start() override;

 private:
  void UpdateHeadPortrait();
  void SetReminder(bool shown, const std::string* text = nullptr);
  engine::Routine OpenWallet();
  engine::Routine OpenInvitations();
  engine::Routine OpenContactUs();
  void OpenAboutUs();
  bool wired_ = false;
};

// One contact button.
class ContactUsBtn : public engine::Cloneable<ContactUsBtn> {
 public:
  protocol::contactUs contact;
  void init(const protocol::contactUs& c);
};

// The contact page: one button per channel, built once, and the privacy policy button.
class ContactUs : public engine::SceneSingleton<ContactUs> {
 public:
  engine::Template contactusBtn;
  engine::WeakRef<engine::GameObject> contactButtonParent;
  engine::WeakRef<engine::Button> PrivacyBtn;

 protected:
  void Start() override;

 private:
  bool built_ = false;
};

// The about page: the product name and the version.
class AuoutUs : public engine::Cloneable<AuoutUs> {
 public:
  engine::WeakRef<engine::Text> _text;
  std::string productName = "Velotrix";

 protected:
  void Start() override;
};

}  // namespace game
