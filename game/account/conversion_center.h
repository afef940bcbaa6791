// The conversion centre: gold for a payout on an outside payment platform. Two pages on one
// panel: the platform page (Panel1, the platforms the server offers) and the account page
// (Panel2: an amount and the receiving account). The entry is checked here, the server
// decides; the gold cost is booked only after the server accepted the request. Entered from
// the wallet and closed back to it; both pages link to the conversion records.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "engine/ui.h"
#include "engine/ui_input.h"
#include "engine/weak.h"
#include "game/account/slide_panel.h"
#include "protocol/records.h"

namespace game {

class MyPurse;
class QuotasController;

// One offered platform on the platform page (pooled under "ReceivePlatformEntry").
class ReceivePlatformEntry : public engine::Cloneable<ReceivePlatformEntry> {
 public:
  engine::Color Bg_WXcolor{0.16f, 0.69f, 0.33f, 1.0f};
  engine::Color Bg_PayPalcolor{0.0f, 0.44f, 0.73f, 1.0f};
  engine::Color Bg_ZHYZcolor{0.85f, 0.33f, 0.2f, 1.0f};
  engine::WeakRef<engine::Image> BgColor;
  engine::WeakRef<engine::Image> icon;
  engine::WeakRef<engine::Button> button;
  engine::WeakRef<engine::Text> PlatformType;
  protocol::ConversionCardTypeData receivePlatformData;
  bool updateImage = false;
  engine::WeakRef<engine::GameObject> ConversionType1;
  engine::WeakRef<engine::GameObject> ConversionType2;
  std::shared_ptr<const engine::Sprite> DefaultWx;
  std::shared_ptr<const engine::Sprite> DefaultPayPal;
  std::shared_ptr<const engine::Sprite> DefaultZHYZ;
  std::shared_ptr<const engine::Sprite> DefaultBDT;

  void SetData(const protocol::ConversionCardTypeData& platform);
  void ButtonOnClick();

 protected:
  void Awake() override;

 private:
  bool wired_ = false;
};

// One amount on the account page (pooled under "QuotaEntry"); one of many in its list.
class QuotaEntry : public engine::Cloneable<QuotaEntry>, public engine::IResetable {
 public:
  engine::WeakRef<engine::GameObject> SelectCheckmark;
  engine::WeakRef<engine::GameObject> UnSelectCheckmark;
  engine::WeakRef<engine::Text> SelectleftPrice;
  engine::WeakRef<engine::Text> SelectrightPrice;
  engine::WeakRef<engine::Text> UnSelectleftPrice;
  engine::WeakRef<engine::Text> UnSelectrightPrice;
  engine::WeakRef<engine::GameObject> Light;
  engine::WeakRef<QuotasController> quotasController;
  std::optional<protocol::CardItemsData> carditemsdata;
  engine::WeakRef<engine::Toggle> toggle;

  void SetData(const std::optional<protocol::CardItemsData>& item);
  void OnToggleValueChanged(bool on);
  void ResetForPool() override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void ShowSelected(bool on);
  bool wired_ = false;
};

// The amount list of the account page.
class QuotasController : public engine::Cloneable<QuotasController> {
 public:
  static constexpr const char* kPoolKey = "QuotaEntry";

  engine::Template quotaEntryTemplate;
  engine::WeakRef<engine::GameObject> quotasParent;
  // The one-of-many group: the switches of the entries in the list.
  std::vector<engine::WeakRef<engine::Toggle>> toggleGroup;

  void CreateQuotas();
  void ClearData();
  // Switches every other entry of the group off.
  void Selected(engine::Toggle* on);
  void Leave(engine::Toggle* toggle);
};

class ConversionCenter : public engine::SceneSingleton<ConversionCenter> {
 public:
  static constexpr const char* kPlatformPoolKey = "ReceivePlatformEntry";

  protocol::ConversionCardTypeData CurrentSelectPlatform;
  std::optional<protocol::CardItemsData> CurrentSelectCarditemsdata;
  std::string receiveAccount;
  engine::WeakRef<engine::Text> GoldText_ConversionSelet;
  engine::WeakRef<engine::Text> GoldText_ConversionPlatform;
  engine::Template receivePlatformEntryTemplate;
  engine::WeakRef<engine::GameObject> receivePlatformEntrysParent;
  engine::WeakRef<engine::Button> ConversionRecoadsbutton1;
  engine::WeakRef<engine::Button> ConversionRecoadsbutton2;
  engine::WeakRef<engine::GameObject> Panel1;
  engine::WeakRef<engine::GameObject> Panel2;
  engine::WeakRef<engine::Image> TwoDimensionCode;
  engine::WeakRef<QuotasController> quotasController;
  engine::WeakRef<engine::GameObject> WXAccount_1;
  engine::WeakRef<engine::GameObject> ZHYZAccount_2;
  engine::WeakRef<engine::GameObject> PPAccount_3;
  engine::WeakRef<engine::GameObject> BDTAccount_4;
  engine::WeakRef<engine::InputField> accountInputField_payPal;
  engine::WeakRef<engine::InputField> accountInputField_Wechat;
  engine::WeakRef<engine::InputField> accountInputField_PostOffice;
  engine::WeakRef<engine::InputField> NameInputField_PostOffice;
  engine::WeakRef<engine::InputField> accountInputField_OctopusCard;
  engine::WeakRef<engine::Button> confirmButton;
  engine::WeakRef<engine::Text> explain;
  engine::WeakRef<engine::GameObject> PostOfficeExplainPanel;
  engine::WeakRef<engine::Text> PostOfficeExplainText;
  engine::WeakRef<engine::Button> CloseExplainPanelBtn;
  engine::WeakRef<engine::Button> GoPaypalBtn;
  engine::WeakRef<engine::Button> ContinueBtn;
  bool TwoDimensionCodeImagDownloading = false;
  engine::WeakRef<engine::GameObject> ConversionBgPanel;
  engine::WeakRef<engine::GameObject> ConversionBtnPanel;
  engine::WeakRef<engine::GameObject> ConvetBgPanel;
  engine::WeakRef<engine::GameObject> ConvetInfoBgPanel;
  // The slides of the two pages (their resting heights and kept tweens).
  SlidePair platformSlide;
  SlidePair accountSlide;
  // The hub's panels this one leads to.
  engine::WeakRef<engine::GameObject> ConversionRecoadPanel;
  engine::WeakRef<engine::GameObject> MyPursePanel;
  engine::WeakRef<MyPurse> myPurse;

  void ConversionSelectPanel_AniDown();
  void ConversionSelectPanel_AniUp(int CloseType);
  void ConversionPlatform_AniDown();
  void ConversionPlatform_AniUp(int CloseType);
  void ShowConversionPage();
  void Confirm();
  void SendDataToServer();
  void WXUpload();
  void GoPaypal();
  void Continue1();
  void Continue2();
  void CloseExplainPanel();
  // The gold balance on both pages.
  void ShowGold();

  // Wires the buttons and records the resting heights; runs once (when the component wakes,
  // or earlier when the builder calls it after setting the references).
  void Wire();

 protected:
  void Awake() override;

 private:
  engine::Routine SendRoutine(std::string account);
  engine::Routine RecordsRoutine(bool fromPlatformPage);
  engine::Routine BackToWallet();
  void RefreshQRCode();
  void ShowForm();
  engine::InputField* AccountField(int id) const;
  engine::RoutineHandle sending_;
  bool wired_ = false;
};

}  // namespace game
