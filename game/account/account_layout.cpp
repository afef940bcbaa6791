/*
 * Builds the objects, pictures, texts and buttons of the account panels in code and stores weak
 * references to them in the panels' components. CreateAccountPanelObjects makes the empty, hidden
 * panels; BuildAccountPanelContents then fills whichever panels it is given and finally links the
 * components to each other, since some of them point both ways. Rows that are made later are
 * handed over as templates, whose builder lambdas fill one root object per row. Positions are
 * offsets from the parent's centre with y pointing up, so a block's edges are its offset plus or
 * minus half its size.
 */
#include "game/account/account_layout.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/resources.h"
#include "engine/ui.h"
#include "engine/ui_input.h"
#include "engine/ui_layout.h"
#include "game/account/conversion_center.h"
#include "game/account/conversion_records.h"
#include "game/account/invite_friends.h"
#include "game/account/personal_center.h"
#include "game/scenes/panel_kit.h"
#include "game/ui/localized_text.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// The game's pictures for panels, buttons and tabs (flat colours where there are none).
constexpr std::string_view kPanelBox = "UI/Panel";
constexpr std::string_view kGreenButton = "UI/ButtonGreen";
constexpr std::string_view kOrangeButton = "UI/ButtonYellow";
// The selected tab shares its picture with the ordinary orange buttons, so replacing that picture
// changes both.
constexpr std::string_view kTabOn = "UI/ButtonYellow";
constexpr std::string_view kTabOff = "UI/ButtonGrey";
constexpr std::string_view kGoldIcon = "UI/IconGold";
constexpr std::string_view kGoldEntry = "UI/PanelSmall";
constexpr std::string_view kPill = "UI/ToastPanelDark";
constexpr std::string_view kConvert = "UI/IconConversion";
constexpr std::string_view kHead = "UI/IconPersonal";

constexpr Color kCream{1.0f, 0.97f, 0.9f, 1.0f};
constexpr Color kNavy{0.12f, 0.16f, 0.3f, 0.95f};
constexpr Color kDark{0.15f, 0.15f, 0.22f, 1.0f};
constexpr Color kGrey{0.45f, 0.45f, 0.52f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kGold{1.0f, 0.8f, 0.2f, 1.0f};
constexpr Color kGreen{0.3f, 0.75f, 0.3f, 1.0f};
constexpr Color kOrange{1.0f, 0.58f, 0.15f, 1.0f};
constexpr Color kRed{0.9f, 0.25f, 0.2f, 1.0f};
constexpr Color kField{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kRow{0.93f, 0.9f, 0.84f, 1.0f};
constexpr Color kTabOnColour{1.0f, 0.7f, 0.2f, 1.0f};
constexpr Color kTabOffColour{0.7f, 0.68f, 0.62f, 1.0f};

// Adds the account panels' own building blocks to PanelKit. The methods that load pictures are
// const members because they need the kit's state; CardTitle and List load none and are static, so
// they can be called without a kit. Template lambdas capture a Kit by value, so it has to stay
// cheap to copy and must not hold anything that belongs to a single panel.
class Kit : public PanelKit {
 public:
  using PanelKit::PanelKit;

  // With the default empty path only the flat colour is left, as for the light strip of a quota.
  engine::Image* Box(GameObject* parent, std::string name, Vec2 size, Vec2 at, Color colour,
                     std::string_view path = {}) const {
    return Picture(Obj(parent, std::move(name), size, at), path, colour);
  }

  // A button with a picture and a localized caption.
  engine::Button* Btn(GameObject* parent, std::string name, Vec2 size, Vec2 at,
                      std::string_view path, Color fallback, std::string key,
                      int fontSize = 40) const {
    GameObject* o = Obj(parent, std::move(name), size, at);
    Picture(o, path, fallback, true);
    auto* button = o->AddComponent<engine::Button>();
    // An empty key leaves the button without a Text child, as for the close button of the
    // post-office explanation. Code that looks for a caption below a button must allow for that.
    if (!key.empty()) {
      Localized(o, "Text", size, {0, 0}, fontSize, kWhite, std::move(key));
    }
    return button;
  }

  // A one-line input field with its label and placeholder.
  engine::InputField* Field(GameObject* parent, std::string name, Vec2 size, Vec2 at,
                            std::string placeholderKey) const {
    GameObject* o = Obj(parent, std::move(name), size, at);
    Picture(o, {}, kField, true);
    auto* field = o->AddComponent<engine::InputField>();
    // The text is 30 units narrower than the field and centred in it, which leaves 15 units free
    // at each side: a field 560 wide gets a text 530 wide. The placeholder uses the same box, so
    // the hint stands where the typed text will appear.
    engine::Text* text = Label(o, "Text", {size.x - 30, size.y}, {0, 0}, 34, kDark);
    text->alignment = engine::TextAlignment::MiddleLeft;
    engine::Text* hint = Localized(o, "Placeholder", {size.x - 30, size.y}, {0, 0}, 32, kGrey,
                                   placeholderKey, false);
    hint->alignment = engine::TextAlignment::MiddleLeft;
    field->textComponent = engine::WeakRef<engine::Text>(text);
    field->placeholder = hint->gameObject().weak();
    // One limit for every field built here, from the payout accounts to the invitation code. If a
    // form needs longer input, raising this number changes all the others too.
    field->SetCharacterLimit(64);
    return field;
  }

  // The panel's card with its title; returns the card.
  GameObject* Card(GameObject* panel, Vec2 size, Vec2 at, std::string titleKey) const {
    GameObject* card = Obj(panel, "Card", size, at);
    Picture(card, kPanelBox, kCream, true);
    CardTitle(card, std::move(titleKey));
    return card;
  }

  // The title of a card with the panel picture, on the picture's header band (its top tenth).
  static void CardTitle(GameObject* card, std::string titleKey) {
    // Everything below is derived from the card's size, so the card must have its final size
    // before this runs; a later resize does not move the title. A card of 940 by 1380 gets a title
    // box of 752 by about 124, centred about 596 above the card's middle.
    const Vec2 size = card->size();
    GameObject* title = Obj(card, "Title", {size.x * 0.8f, size.y * 0.09f}, {0, size.y * 0.432f});
    // The cast drops the fraction and 50 is the ceiling. The wallet card, 560 high, gives 47.6 and
    // so a size of 47; a card 1380 high would give 117 and is held at 50. Cards of about 589 units
    // and up therefore share one title size.
    const int fontSize = std::min(50, static_cast<int>(size.y * 0.085f));
    Localized(title, "Text", title->size(), {0, 0}, fontSize, kWhite, std::move(titleKey));
  }

  // A vertical list: a clipping viewport with a scroll list over a content object whose
  // children are laid out in one column of `cell`. Returns the content.
  static GameObject* List(GameObject* parent, std::string name, Vec2 size, Vec2 at, Vec2 cell,
                          GameObject** viewport = nullptr) {
    GameObject* view = Obj(parent, std::move(name), size, at);
    view->SetClipChildren(true);
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    // The content starts with no height at the top edge of the view: for a view 760 high that is y
    // = 380. With the pivot at its own top, the content extends downwards as it grows, so the
    // first row stays at the top; a centred pivot would push rows out above the view.
    GameObject* content = Obj(view, "Content", {size.x, 0}, {0, size.y / 2});
    content->SetPivot({0.5f, 1.0f});
    auto* grid = content->AddComponent<engine::GridLayoutGroup>();
    grid->cellSize = cell;
    grid->spacing = {0, 14};
    grid->columns = 1;
    grid->align = engine::GridLayoutGroup::Align::Center;
    grid->paddingTop = 8;
    // Without this the content would keep its starting height of 0 however many rows it holds.
    // Seven rows of 96 need 8 + 7 * 96 + 6 * 14 = 764 units, just more than the 760 of the
    // wallet's view, so scrolling begins about there.
    grid->fitHeight = true;
    scroll->content = content->weak();
    // Rows go into the returned content, but a caller that shows or hides the whole list needs the
    // view, so it is handed out on request.
    if (viewport) *viewport = view;
    return content;
  }
};

// ---------------------------------------------------------------------------------------------
// Personal centre

PersonalCenter* BuildPersonalCenter(const Kit& k, GameObject* panel) {
  // The visible parts hang below the card, while the PersonalCenter component sits on the panel
  // itself. Its references to the other panels and to the wallet are not set here;
  // BuildAccountPanelContents adds them once those exist.
  GameObject* card = k.Card(panel, {940, 1380}, {0, -20}, "PersonalCenter");
  auto* pc = panel->AddComponent<PersonalCenter>();
  GameObject* head = Kit::Obj(card, "HeadImage", {210, 210}, {0, 405});
  pc->HeadImage = engine::WeakRef<engine::Image>(k.Picture(head, kHead, kGrey, true));
  pc->defaultHeadPortraitImage = k.Sprite(kHead);
  // The button is added to the object that already carries the portrait, so the picture itself is
  // what the player presses.
  pc->HeadBtn = engine::WeakRef<engine::Button>(head->AddComponent<engine::Button>());
  // The component gets the object around the red text, not the text, so the reminder can be
  // switched on and off as a whole.
  GameObject* reminder = Kit::Obj(card, "loginAccountReminder", {820, 60}, {0, 270});
  Kit::Label(reminder, "Text", {820, 60}, {0, 0}, 32, kRed);
  pc->loginAccountReminder = reminder->weak();
  pc->Name =
      engine::WeakRef<engine::Text>(Kit::Label(card, "Name", {820, 60}, {0, 180}, 40, kDark));
  pc->ID = engine::WeakRef<engine::Text>(Kit::Label(card, "ID", {820, 60}, {0, 110}, 40, kDark));
  pc->InviteCode = engine::WeakRef<engine::Text>(
      Kit::Label(card, "InviteCode", {600, 60}, {-100, 40}, 40, kDark));
  pc->CopyBtn = engine::WeakRef<engine::Button>(
      k.Btn(card, "CopyBtn", {180, 76}, {320, 40}, kOrangeButton, kOrange, "Copy", 34));
  // Each row names the PersonalCenter field that receives its button, through a pointer to member,
  // so a new menu button needs one line here plus its field. The steps of 140 leave 28 units
  // between buttons 112 high, and the lowest edge, at -540 - 56 = -596, is still inside the card,
  // which ends at -690.
  const struct {
    const char* name;
    const char* key;
    float y;
    engine::WeakRef<engine::Button> PersonalCenter::*field;
  } rows[] = {{"MyPasuseBtn", "MyWallet", -120, &PersonalCenter::MyPasuseBtn},
              {"InviteBtn", "InviteFriends", -260, &PersonalCenter::InviteBtn},
              {"ContactUsBtn", "ContactUs", -400, &PersonalCenter::ContactUsBtn},
              {"AbountUsBtn", "AboutUs", -540, &PersonalCenter::AbountUsBtn}};
  for (const auto& row : rows) {
    pc->*row.field = engine::WeakRef<engine::Button>(
        k.Btn(card, row.name, {680, 112}, {0, row.y}, kGreenButton, kGreen, row.key, 44));
  }
  return pc;
}

// ---------------------------------------------------------------------------------------------
// Wallet and the income and expense list

engine::Template BalanceLineTemplate(const Kit& k) {
  // The lambda runs when a row is made, after this function has returned, so it must not capture
  // anything local by reference. The root size has to match the cell of 860 by 96 that
  // BuildMyPurse gives its list. The columns run from -410 to 10 for the platform, 10 to 170 for
  // the price and 160 to 420 for the time, inside the row's edges at -430 and 430.
  return engine::Template("Balance_of_paymentsEntry", [k](GameObject& root) {
    root.SetSize({860, 96});
    k.Picture(&root, {}, kRow);
    auto* entry = root.AddComponent<Balance_of_paymentsEntry>();
    engine::Text* platform = Kit::Label(&root, "PlatForm", {420, 90}, {-200, 0}, 32, kDark);
    platform->alignment = engine::TextAlignment::MiddleLeft;
    engine::Text* price = Kit::Label(&root, "Price", {160, 90}, {90, 0}, 36, kOrange, "", true);
    engine::Text* time = Kit::Label(&root, "Time", {260, 90}, {290, 0}, 26, kGrey);
    entry->PlatForm = engine::WeakRef<engine::Text>(platform);
    entry->Price = engine::WeakRef<engine::Text>(price);
    entry->Time = engine::WeakRef<engine::Text>(time);
  });
}

// Builds two cards one above the other, the balance on top and the income and expense list below,
// and connects the list's component to the purse. The line template is only stored here; no row is
// made yet.
MyPurse* BuildMyPurse(const Kit& k, GameObject* panel, const engine::Template& line) {
  auto* purse = panel->AddComponent<MyPurse>();
  // The upper card reaches from 190 to 750 and the lower one, 900 high at -300, from -750 to 150.
  // That leaves a gap of 40 and centres the pair on the panel, so changing one height means moving
  // both cards.
  GameObject* bg = Kit::Obj(panel, "bg", {940, 560}, {0, 470});
  GameObject* top = Kit::Obj(bg, "PurseBg", {940, 560}, {0, 0});
  k.Picture(top, kPanelBox, kCream, true);
  Kit::CardTitle(top, "MyWallet");
  k.Box(top, "GoldIcon", {110, 110}, {-250, 110}, kGold, kGoldIcon);
  Kit::Localized(top, "GoldBarCaption", {400, 50}, {40, 150}, 32, kGrey, "GoldBars", false);
  purse->GoldBarNum = engine::WeakRef<engine::Text>(
      Kit::Label(top, "GoldBarNum", {400, 90}, {40, 90}, 72, kOrange, "", true));
  Kit::Localized(top, "TodayCaption", {400, 50}, {-210, -20}, 30, kGrey, "TodayGoldBars", false);
  purse->TodayGoldBarNum = engine::WeakRef<engine::Text>(
      Kit::Label(top, "TodayGoldBarNum", {400, 60}, {-210, -75}, 44, kDark, "", true));
  Kit::Localized(top, "CumulativeCaption", {400, 50}, {210, -20}, 30, kGrey, "CumulativeGoldBars",
                 false);
  purse->CumulativeGoldBarNum = engine::WeakRef<engine::Text>(
      Kit::Label(top, "CumulativeGoldBarNum", {400, 60}, {210, -75}, 44, kDark, "", true));
  purse->ConversionBtn = engine::WeakRef<engine::Button>(k.Btn(
      top, "ConversionBtn", {520, 110}, {0, -190}, kGreenButton, kGreen, "ConvertButton", 46));
  purse->purseBg = top->weak();

  GameObject* lower = Kit::Obj(panel, "BananceOfPaymentsBg", {940, 900}, {0, -300});
  k.Picture(lower, kPanelBox, kCream, true);
  Kit::Localized(lower, "Title", {800, 70}, {0, 395}, 42, kDark, "IncomeAndExpense");
  auto* list = lower->AddComponent<BalanceOfPaymentsRecords>();
  // List returns the content and passes the view out through this pointer. The component needs
  // both: the view as the scroll list and the content as the parent of the rows.
  GameObject* view = nullptr;
  GameObject* content =
      Kit::List(lower, "recordsScrollView", {880, 760}, {0, -30}, {860, 96}, &view);
  list->recordsScrollView = view->weak();
  list->recordsParent = content->weak();
  list->BalanceOfPaymentsEntryTemplate = line;
  list->noRecordsReminder =
      Kit::Localized(lower, "noRecordsReminder", {800, 80}, {0, 0}, 38, kGrey, "NoRecords", false)
          ->gameObject()
          .weak();
  purse->BananceOfPaymentsBg = lower->weak();
  purse->balanceOfPayments = engine::WeakRef<BalanceOfPaymentsRecords>(list);
  // Comes last so that Wire finds every reference set above. The conversion centre is not linked
  // yet at this point: BuildAccountPanelContents fills in ConversionCenterPanel and
  // conversionCenter afterwards, so Wire must not depend on them.
  purse->Wire();
  return purse;
}

// ---------------------------------------------------------------------------------------------
// Conversion centre

engine::Template PlatformTemplate(const Kit& k) {
  // The root size has to match the cell of 820 by 150 that the platform page gives its list. The
  // background and the icon get no picture here, only a flat colour, and the title stays empty;
  // the references let each entry be filled in after it is made.
  return engine::Template("ReceivePlatformEntry", [k](GameObject& root) {
    root.SetSize({820, 150});
    auto* entry = root.AddComponent<ReceivePlatformEntry>();
    entry->BgColor = engine::WeakRef<engine::Image>(k.Picture(&root, {}, kGreen, true));
    entry->button = engine::WeakRef<engine::Button>(root.AddComponent<engine::Button>());
    GameObject* icon = Kit::Obj(&root, "icon", {110, 110}, {-320, 0});
    entry->icon = engine::WeakRef<engine::Image>(k.Picture(icon, {}, kWhite));
    engine::Text* title =
        Kit::Label(&root, "PlatformType", {460, 100}, {-10, 0}, 46, kWhite, "", true);
    title->alignment = engine::TextAlignment::MiddleLeft;
    entry->PlatformType = engine::WeakRef<engine::Text>(title);
    // Both marks are centred on x = 330 and both are left active, so the code that fills the entry
    // has to choose which of them stays visible.
    entry->ConversionType1 =
        k.Box(&root, "ConversionType1", {70, 70}, {330, 0}, kWhite, kConvert)->gameObject().weak();
    entry->ConversionType2 =
        k.Box(&root, "ConversionType2", {60, 60}, {330, 0}, kGold, kGoldIcon)->gameObject().weak();
    entry->Bg_WXcolor = {0.16f, 0.69f, 0.33f, 1.0f};
    entry->Bg_PayPalcolor = {0.0f, 0.44f, 0.73f, 1.0f};
    entry->Bg_ZHYZcolor = {0.85f, 0.33f, 0.2f, 1.0f};
  });
}

// Builds one amount the player can choose. It has two complete faces lying on each other, one for
// the unselected and one for the selected state, each with its own pair of price texts, so a price
// has to be written to both faces.
engine::Template QuotaTemplate(const Kit& k) {
  return engine::Template("QuotaEntry", [k](GameObject& root) {
    root.SetSize({390, 150});
    root.SetClipChildren(true);
    auto* entry = root.AddComponent<QuotaEntry>();
    auto* toggle = root.AddComponent<engine::Toggle>();
    k.Picture(&root, kGoldEntry, kRow, true);
    entry->toggle = engine::WeakRef<engine::Toggle>(toggle);
    // Makes one face over the full entry, fills the two text references passed in and returns the
    // face's object. Capturing by reference is fine for this lambda, since it is called only while
    // the entry is being built.
    auto look = [&](const char* name, Color colour, engine::WeakRef<engine::Text>& left,
                    engine::WeakRef<engine::Text>& right) {
      GameObject* o = Kit::Obj(&root, name, {390, 150}, {0, 0});
      k.Picture(o, {}, colour);
      k.Box(o, "GoldIcon", {50, 50}, {-150, 30}, kGold, kGoldIcon);
      left = engine::WeakRef<engine::Text>(
          Kit::Label(o, "LeftPrice", {240, 60}, {20, 30}, 40, kDark, "", true));
      right = engine::WeakRef<engine::Text>(
          Kit::Label(o, "RightPrice", {360, 60}, {0, -35}, 36, kOrange, "", true));
      return o->weak();
    };
    // An alpha of 0 keeps this face's own background invisible, so the entry's root picture shows
    // behind the prices. The selected face is opaque and covers that picture.
    entry->UnSelectCheckmark =
        look("UnSelect", {1, 1, 1, 0.0f}, entry->UnSelectleftPrice, entry->UnSelectrightPrice);
    entry->SelectCheckmark =
        look("Select", {1.0f, 0.85f, 0.4f, 1.0f}, entry->SelectleftPrice, entry->SelectrightPrice);
    // The strip reaches from -230 to -170 while the entry's left edge is at -195, so 35 of its 60
    // units lie outside. The clipping set on the root cuts them off; without it the strip would
    // stick out beside the entry.
    entry->Light =
        k.Box(&root, "Light", {60, 150}, {-200, 0}, {1, 1, 1, 0.35f})->gameObject().weak();
  });
}

// Builds the platform page, the account page and the explanation that covers them, all driven by
// one ConversionCenter on the outer panel. The function uses five panels of p without testing
// them, so the caller must make sure that none of them is null.
ConversionCenter* BuildConversionCenter(const Kit& k, const AccountPanelObjects& p,
                                        const engine::Template& platform,
                                        const engine::Template& quota) {
  auto* cc = p.ConversionCenterPanel->AddComponent<ConversionCenter>();
  cc->Panel1 = p.ConversionSelectPanel->weak();
  cc->Panel2 = p.ConversionPlrformPanel->weak();
  cc->receivePlatformEntryTemplate = platform;

  // The platform page.
  GameObject* bg1 = Kit::Obj(p.ConversionSelectPanel, "ConversionBgPanel", {940, 1380}, {0, -20});
  // The card and the page's content are siblings below the page's panel, and the component holds a
  // reference to each, so they can be shown or moved independently. The account page is split in
  // the same way.
  k.Picture(bg1, kPanelBox, kCream, true);
  Kit::CardTitle(bg1, "ConversionCenter");
  GameObject* content1 =
      Kit::Obj(p.ConversionSelectPanel, "ConversionBtnPanel", {900, 1200}, {0, -60});
  k.Box(content1, "GoldIcon", {70, 70}, {-120, 520}, kGold, kGoldIcon);
  cc->GoldText_ConversionSelet = engine::WeakRef<engine::Text>(
      Kit::Label(content1, "GoldText", {300, 70}, {60, 520}, 48, kOrange, "", true));
  Kit::Localized(content1, "Choose", {800, 60}, {0, 440}, 36, kGrey, "ChoosePlatform", false);
  // Four platforms take 8 + 4 * 150 + 3 * 14 = 650 units and fit the view of 760; a fifth brings
  // it to 814 and makes the list scroll.
  GameObject* platforms = Kit::List(content1, "Platforms", {860, 760}, {0, 20}, {820, 150});
  cc->receivePlatformEntrysParent = platforms->weak();
  cc->ConversionRecoadsbutton1 = engine::WeakRef<engine::Button>(
      k.Btn(content1, "ConversionRecoadsbutton1", {480, 100}, {0, -490}, kOrangeButton, kOrange,
            "ConversionRecords", 40));
  cc->ConversionBgPanel = bg1->weak();
  cc->ConversionBtnPanel = content1->weak();

  // The account page.
  GameObject* bg2 = Kit::Obj(p.ConversionPlrformPanel, "ConvetBgPanel", {940, 1380}, {0, -20});
  k.Picture(bg2, kPanelBox, kCream, true);
  Kit::CardTitle(bg2, "ConversionCenter");
  GameObject* info = Kit::Obj(p.ConversionPlrformPanel, "ConvetInfoBgPanel", {900, 1200}, {0, -60});
  k.Box(info, "GoldIcon", {70, 70}, {-120, 520}, kGold, kGoldIcon);
  cc->GoldText_ConversionPlatform = engine::WeakRef<engine::Text>(
      Kit::Label(info, "GoldText", {300, 70}, {60, 520}, 48, kOrange, "", true));
  GameObject* quotas = Kit::Obj(info, "Quotas", {820, 330}, {0, 300});
  // Two columns take 2 * 390 + 30 = 810 of the 820 units, and two rows take 2 * 150 + 24 = 324 of
  // the 330, so four amounts fill the area. Unlike the platform list, this one neither clips nor
  // scrolls: a third row would need 498 units and leave the area.
  auto* grid = quotas->AddComponent<engine::GridLayoutGroup>();
  grid->cellSize = {390, 150};
  grid->spacing = {30, 24};
  grid->columns = 2;
  grid->align = engine::GridLayoutGroup::Align::Center;
  // The controller sits on the page's content, while the entries go below the separate Quotas
  // object, so the grid arranges only the amounts and not the rest of the page.
  auto* qc = info->AddComponent<QuotasController>();
  qc->quotaEntryTemplate = quota;
  qc->quotasParent = quotas->weak();
  cc->quotasController = engine::WeakRef<QuotasController>(qc);
  engine::Text* explain = Kit::Label(info, "explain", {820, 120}, {0, 70}, 30, kGrey);
  cc->explain = engine::WeakRef<engine::Text>(explain);

  // The four account forms.
  GameObject* wx = Kit::Obj(info, "WXAccount_1", {820, 300}, {0, -130});
  cc->accountInputField_Wechat = engine::WeakRef<engine::InputField>(
      k.Field(wx, "accountInputField", {560, 90}, {-120, 80}, "WechatAccountHint"));
  GameObject* code = Kit::Obj(wx, "TwoDimensionCode", {200, 200}, {300, 10});
  cc->TwoDimensionCode = engine::WeakRef<engine::Image>(k.Picture(code, {}, kWhite, true));
  // ConversionCenter gets no separate reference to this button; it is reached through the object
  // of the TwoDimensionCode picture.
  code->AddComponent<engine::Button>();
  Kit::Localized(wx, "UploadHint", {560, 90}, {-120, -40}, 30, kGrey, "UploadQRCode", false);
  GameObject* post = Kit::Obj(info, "ZHYZAccount_2", {820, 300}, {0, -130});
  cc->accountInputField_PostOffice = engine::WeakRef<engine::InputField>(
      k.Field(post, "accountInputField", {760, 90}, {0, 70}, "PostOfficeAccountHint"));
  cc->NameInputField_PostOffice = engine::WeakRef<engine::InputField>(
      k.Field(post, "NameInputField", {760, 90}, {0, -50}, "PostOfficeNameHint"));
  GameObject* pp = Kit::Obj(info, "PPAccount_3", {820, 300}, {0, -130});
  cc->accountInputField_payPal = engine::WeakRef<engine::InputField>(
      k.Field(pp, "accountInputField", {760, 90}, {0, 40}, "PayPalAccountHint"));
  GameObject* bdt = Kit::Obj(info, "BDTAccount_4", {820, 300}, {0, -130});
  cc->accountInputField_OctopusCard = engine::WeakRef<engine::InputField>(
      k.Field(bdt, "accountInputField", {760, 90}, {0, 40}, "OctopusAccountHint"));
  // The four forms share one rectangle of 820 by 300 at y = -130, so at most one may be visible at
  // a time. All start hidden, and the form that fits the chosen platform has to be switched on
  // later. A new form must be added to this list as well.
  for (GameObject* form : {wx, post, pp, bdt}) form->SetActive(false);
  cc->WXAccount_1 = wx->weak();
  cc->ZHYZAccount_2 = post->weak();
  cc->PPAccount_3 = pp->weak();
  cc->BDTAccount_4 = bdt->weak();
  cc->confirmButton = engine::WeakRef<engine::Button>(
      k.Btn(info, "confirmButton", {520, 110}, {0, -360}, kGreenButton, kGreen, "Confirm", 46));
  // Each of the two pages has its own button for the records, because the pages are separate
  // panels and a button on one is not visible with the other.
  cc->ConversionRecoadsbutton2 =
      engine::WeakRef<engine::Button>(k.Btn(info, "ConversionRecoadsbutton2", {480, 96}, {0, -490},
                                            kOrangeButton, kOrange, "ConversionRecords", 40));
  cc->ConvetBgPanel = bg2->weak();
  cc->ConvetInfoBgPanel = info->weak();

  // The post-office explanation, over both pages.
  GameObject* explainPanel =
      Kit::Obj(p.ConversionCenterPanel, "PostOfficeExplainPanel", {1080, 1920}, {0, 0});
  // The black picture at 60 percent covers the whole panel area and dims the page behind the box.
  // It belongs to the explanation's object, so hiding that object removes the box and the dimming
  // together.
  k.Picture(explainPanel, {}, {0, 0, 0, 0.6f}, true);
  GameObject* box = Kit::Obj(explainPanel, "Box", {860, 760}, {0, 0});
  k.Picture(box, kPanelBox, kCream, true);
  Kit::Localized(box, "Title", {760, 80}, {0, 300}, 44, kDark, "PostOfficeExplainTitle");
  cc->PostOfficeExplainText = engine::WeakRef<engine::Text>(
      Kit::Label(box, "PostOfficeExplainText", {760, 360}, {0, 60}, 32, kDark));
  cc->GoPaypalBtn = engine::WeakRef<engine::Button>(
      k.Btn(box, "GoPaypalBtn", {360, 100}, {-200, -250}, kOrangeButton, kOrange, "GoPaypal", 36));
  cc->ContinueBtn = engine::WeakRef<engine::Button>(
      k.Btn(box, "ContinueBtn", {360, 100}, {200, -250}, kGreenButton, kGreen, "Continue", 36));
  // At (380, 330) with a size of 90 the button ends 5 units inside the box's upper right corner,
  // whose edges are at 430 and 380.
  cc->CloseExplainPanelBtn = engine::WeakRef<engine::Button>(
      k.Btn(box, "CloseExplainPanelBtn", {90, 90}, {380, 330}, "UI/CloseBtnRed", kRed, "", 36));
  explainPanel->SetActive(false);
  cc->PostOfficeExplainPanel = explainPanel->weak();
  cc->ConversionRecoadPanel = p.ConversionRecoadPanel->weak();
  cc->MyPursePanel = p.MyPursePanel->weak();
  // Runs after the pages, forms and explanation are in place, so that Wire finds their references
  // set. Only myPurse is still missing here; BuildAccountPanelContents sets it after this function
  // returns.
  cc->Wire();
  return cc;
}

// ---------------------------------------------------------------------------------------------
// Conversion records

engine::Template RecordTemplate(const Kit& k) {
  // Builds one line of the records, with the same size of 860 by 150 as the cells of both lists in
  // BuildRecords. The texts stay empty until the line is filled in.
  return engine::Template("ConversionRecordEntry", [k](GameObject& root) {
    root.SetSize({860, 150});
    auto* entry = root.AddComponent<ConversionRecordEntry>();
    entry->BgColor = engine::WeakRef<engine::Image>(k.Picture(&root, {}, kGreen));
    GameObject* icon = Kit::Obj(&root, "icon", {100, 100}, {-360, 0});
    entry->icon = engine::WeakRef<engine::Image>(k.Picture(icon, {}, kWhite));
    entry->price = engine::WeakRef<engine::Text>(
        Kit::Label(&root, "price", {300, 60}, {-130, 30}, 40, kWhite, "", true));
    entry->time = engine::WeakRef<engine::Text>(
        Kit::Label(&root, "time", {300, 50}, {-130, -35}, 26, kWhite));
    entry->viewReason = engine::WeakRef<engine::Text>(
        Kit::Label(&root, "viewReason", {260, 120}, {160, 0}, 26, kWhite));
    // The three review marks stand on the same spot, so only one may be shown for a record. The
    // table pairs each with the field that receives it, and the loop hides them all; a new line
    // therefore shows no state until one is switched on.
    const struct {
      const char* name;
      const char* key;
      Color colour;
      engine::WeakRef<GameObject> ConversionRecordEntry::*field;
    } marks[] = {{"Success", "ReviewPassed", kGreen, &ConversionRecordEntry::Success},
                 {"Failture", "ReviewRefused", kRed, &ConversionRecordEntry::Failture},
                 {"Pengding", "UnderReview", kOrange, &ConversionRecordEntry::Pengding}};
    for (const auto& m : marks) {
      GameObject* mark = Kit::Obj(&root, m.name, {150, 60}, {350, 0});
      k.Picture(mark, kPill, m.colour);
      Kit::Localized(mark, "Text", {150, 60}, {0, 0}, 26, kWhite, m.key);
      mark->SetActive(false);
      entry->*m.field = mark->weak();
    }
  });
}

// Builds two lists behind two tabs. They occupy the same rectangle and share one line template, so
// a change to the template affects open and finished conversions alike.
ConversionRecords* BuildRecords(const Kit& k, GameObject* panel, const engine::Template& line) {
  GameObject* card = k.Card(panel, {940, 1380}, {0, -20}, "ConversionRecords");
  auto* records = panel->AddComponent<ConversionRecords>();
  records->ConvertingBtn = engine::WeakRef<engine::Button>(
      k.Btn(card, "ConvertingBtn", {400, 96}, {-210, 440}, kTabOn, kTabOnColour, "Converting", 38));
  records->ConvertedBtn = engine::WeakRef<engine::Button>(
      k.Btn(card, "ConvertedBtn", {400, 96}, {210, 440}, kTabOff, kTabOffColour, "Converted", 38));
  GameObject* open = nullptr;
  GameObject* paid = nullptr;
  GameObject* openList =
      Kit::List(card, "ConvertingfrecordsScrollView", {880, 960}, {0, -100}, {860, 150}, &open);
  GameObject* paidList =
      Kit::List(card, "ConvertedrecordsScrollView", {880, 960}, {0, -100}, {860, 150}, &paid);
  // Hides the view of the second list and not just its content. This matches the tabs above, where
  // the first is drawn as selected, so the panel starts out consistent; swapping the starting tab
  // means changing the pictures and this line together.
  paid->SetActive(false);
  records->ConvertingfrecordsScrollView = open->weak();
  records->ConvertedrecordsScrollView = paid->weak();
  records->ConvertingrecordsParent = openList->weak();
  records->ConvertedrecordsParent = paidList->weak();
  records->conversionRecordEntryTemplate = line;
  // Localized returns the text component, while the field wants the object around it, hence the
  // step through gameObject. The reminder is left active here.
  records->noRecordsReminder =
      Kit::Localized(card, "noRecordsReminder", {800, 80}, {0, 0}, 38, kGrey, "NoRecords", false)
          ->gameObject()
          .weak();
  return records;
}

// ---------------------------------------------------------------------------------------------
// Invitations

InviteFriends* BuildInvite(const Kit& k, GameObject* panel) {
  // Builds three tabs with one page each, and an advertisement picture above the pages that stays
  // the same object for all of them.
  GameObject* card = k.Card(panel, {940, 1380}, {0, -20}, "InviteFriends");
  auto* invite = panel->AddComponent<InviteFriends>();
  // These are the same two pictures the tab buttons are created with below, so that swapping them
  // at a tab change gives the look of the first state.
  invite->Selected = k.Sprite(kTabOn);
  invite->Unselected = k.Sprite(kTabOff);
  // Below the title band. The link tab raised, the enter-code tab lowered: their heights are the
  // two tab heights.
  invite->UrlShareButton = engine::WeakRef<engine::Button>(k.Btn(
      card, "UrlShareButton", {290, 96}, {-300, 440}, kTabOn, kTabOnColour, "InviteLink", 34));
  invite->CodeShareButton = engine::WeakRef<engine::Button>(k.Btn(
      card, "CodeShareButton", {290, 96}, {0, 426}, kTabOff, kTabOffColour, "MyInviteCode", 34));
  invite->InputCodeButton = engine::WeakRef<engine::Button>(k.Btn(
      card, "InputCodeButton", {290, 96}, {300, 426}, kTabOff, kTabOffColour, "EnterCode", 34));

  GameObject* ad = Kit::Obj(card, "aD", {820, 320}, {0, 190});
  engine::Image* picture = k.Picture(ad, {}, kRow);
  // The advertisement can have any shape; this keeps its proportions instead of stretching it to
  // 820 by 320.
  picture->preserveAspect = true;
  invite->aD = engine::WeakRef<engine::Image>(picture);

  // The link page and the code page show the same two numbers in separate texts. The references
  // passed in decide which pair of fields is filled, so both pairs have to be updated when the
  // numbers change.
  auto counters = [&](GameObject* page, engine::WeakRef<engine::Text>& reward,
                      engine::WeakRef<engine::Text>& friends) {
    Kit::Localized(page, "RewardCaption", {380, 50}, {-200, 30}, 30, kGrey, "InvitationReward",
                   false);
    reward = engine::WeakRef<engine::Text>(
        Kit::Label(page, "RewardNumber", {380, 80}, {-200, -30}, 60, kOrange, "", true));
    Kit::Localized(page, "FriendsCaption", {380, 50}, {200, 30}, 30, kGrey, "InvitedFriends",
                   false);
    friends = engine::WeakRef<engine::Text>(
        Kit::Label(page, "FriendsNumber", {380, 80}, {200, -30}, 60, kOrange, "", true));
  };
  // The three pages share one rectangle, 900 by 600 at y = -200, and this function hides none of
  // them. Whoever changes the tab must show one page and hide the other two.
  GameObject* url = Kit::Obj(card, "UrlSharepages", {900, 600}, {0, -200});
  counters(url, invite->url_invitationRewardNumber, invite->url_inviteSuccessNumber);
  invite->url_ShareButton = engine::WeakRef<engine::Button>(
      k.Btn(url, "url_ShareButton", {480, 110}, {0, -200}, kGreenButton, kGreen, "Share", 44));

  GameObject* code = Kit::Obj(card, "CodeSharepages", {900, 600}, {0, -200});
  counters(code, invite->invitationRewardNumber, invite->inviteSuccessNumber);
  invite->invitationCode = engine::WeakRef<engine::Text>(
      Kit::Label(code, "invitationCode", {440, 90}, {-120, -140}, 56, kDark, "", true));
  invite->CopeButton = engine::WeakRef<engine::Button>(
      k.Btn(code, "CopeButton", {200, 84}, {250, -140}, kOrangeButton, kOrange, "Copy", 36));
  // The "copied" note sits just above the copy button, at the same x of 250. It is kept as one
  // object, so its dark pill and its text appear and disappear together.
  GameObject* copied = Kit::Obj(code, "CopeInfo", {300, 60}, {250, -70});
  k.Picture(copied, kPill, {0, 0, 0, 0.7f});
  Kit::Localized(copied, "Text", {300, 60}, {0, 0}, 28, kWhite, "Copied", false);
  invite->CopeInfo = copied->weak();
  invite->ShareButton = engine::WeakRef<engine::Button>(
      k.Btn(code, "ShareButton", {480, 110}, {0, -250}, kGreenButton, kGreen, "Share", 44));

  GameObject* input = Kit::Obj(card, "InputCodepages", {900, 600}, {0, -200});
  invite->invitationCodeInputField = engine::WeakRef<engine::InputField>(
      k.Field(input, "invitationCodeInputField", {700, 100}, {0, 60}, "EnterInvitationCode"));
  invite->confirmButton = engine::WeakRef<engine::Button>(
      k.Btn(input, "confirmButton", {480, 110}, {0, -120}, kGreenButton, kGreen, "Confirm", 44));
  invite->UrlSharepages = url->weak();
  invite->CodeSharepages = code->weak();
  invite->InputCodepages = input->weak();
  // Must follow the page and button references set above; anything assigned after this call would
  // not be there while Wire runs.
  invite->Wire();
  return invite;
}

// ---------------------------------------------------------------------------------------------
// Contact and about pages

ContactUs* BuildContact(const Kit& k, GameObject* panel) {
  GameObject* card = k.Card(panel, {940, 1100}, {0, -20}, "ContactUs");
  auto* contact = panel->AddComponent<ContactUs>();
  // Only the empty grid and the button template are prepared here; the contact buttons themselves
  // are made later below this object. Five of them in one column take 5 * 110 + 4 * 24 = 646 of
  // its 700 units, and a sixth would need 780.
  GameObject* buttons = Kit::Obj(card, "Contacts", {820, 700}, {0, -10});
  auto* grid = buttons->AddComponent<engine::GridLayoutGroup>();
  grid->cellSize = {680, 110};
  grid->spacing = {0, 24};
  grid->align = engine::GridLayoutGroup::Align::Center;
  contact->contactButtonParent = buttons->weak();
  // The size repeats the grid's cell of 680 by 110, so change the two together. The caption is a
  // plain label without a localization key, because its text is set for each contact.
  contact->contactusBtn = engine::Template("ContactButton", [k](GameObject& root) {
    root.SetSize({680, 110});
    k.Picture(&root, kGreenButton, kGreen, true);
    Kit::Label(&root, "Text", {640, 100}, {0, 0}, 40, kWhite, "", true);
    root.AddComponent<engine::Button>();
    root.AddComponent<ContactUsBtn>();
  });
  GameObject* privacy = Kit::Obj(card, "PrivacyBtn", {680, 90}, {0, -420});
  // The fully transparent picture gives the button an area of 680 by 90 without drawing a box, so
  // the blue text looks like a link.
  k.Picture(privacy, {}, {0, 0, 0, 0}, true);
  Kit::Label(privacy, "Text", {680, 90}, {0, 0}, 34, {0.1f, 0.35f, 0.8f, 1.0f});
  contact->PrivacyBtn = engine::WeakRef<engine::Button>(privacy->AddComponent<engine::Button>());
  return contact;
}

// The card has a single empty text for its component to fill, and no buttons or references to
// other panels.
AuoutUs* BuildAbout(const Kit& k, GameObject* panel) {
  GameObject* card = k.Card(panel, {940, 700}, {0, 0}, "AboutUs");
  auto* about = panel->AddComponent<AuoutUs>();
  about->_text = engine::WeakRef<engine::Text>(
      Kit::Label(card, "_text", {820, 120}, {0, 0}, 48, kDark, "", true));
  return about;
}

}  // namespace

// Fills the panels in p and returns their components; a null panel is skipped and its component
// stays null in the result. Call it once for a set of panels, since each call adds new components
// and children to them.
AccountPanels BuildAccountPanelContents(engine::Engine& engine, const AccountPanelObjects& p) {
  // The templates' builders keep a copy of the kit (a pointer to the engine's resources).
  const Kit k(engine);
  AccountPanels out;
  if (p.PersonalCenterPanel) out.personalCenter = BuildPersonalCenter(k, p.PersonalCenterPanel);
  if (p.MyPursePanel) out.myPurse = BuildMyPurse(k, p.MyPursePanel, BalanceLineTemplate(k));
  // The conversion centre needs five panels, because it also keeps references to the records and
  // the wallet. If only MyPursePanel is null, both the wallet and the conversion centre are left
  // out, while the records are still built.
  if (p.ConversionCenterPanel && p.ConversionSelectPanel && p.ConversionPlrformPanel &&
      p.ConversionRecoadPanel && p.MyPursePanel) {
    out.conversionCenter = BuildConversionCenter(k, p, PlatformTemplate(k), QuotaTemplate(k));
  }
  if (p.ConversionRecoadPanel) {
    out.conversionRecords = BuildRecords(k, p.ConversionRecoadPanel, RecordTemplate(k));
  }
  if (p.InviteFriendsPanel) out.inviteFriends = BuildInvite(k, p.InviteFriendsPanel);
  if (p.ContactUsPanel) out.contactUs = BuildContact(k, p.ContactUsPanel);
  if (p.AboutUsPanel) out.aboutUs = BuildAbout(k, p.AboutUsPanel);

  // The links are made in a second pass because the wallet and the conversion centre refer to each
  // other, so whichever is built first cannot know the other yet. A panel or component that was
  // skipped above is passed on as null, so code that follows these references must expect them to
  // be empty.
  if (out.personalCenter) {
    out.personalCenter->MyPursePanel = engine::WeakRef<GameObject>(p.MyPursePanel);
    out.personalCenter->ContactUsPanel = engine::WeakRef<GameObject>(p.ContactUsPanel);
    out.personalCenter->InviteFriendsPanel = engine::WeakRef<GameObject>(p.InviteFriendsPanel);
    out.personalCenter->AboutUsPanel = engine::WeakRef<GameObject>(p.AboutUsPanel);
    out.personalCenter->myPurse = engine::WeakRef<MyPurse>(out.myPurse);
  }
  if (out.myPurse) {
    out.myPurse->ConversionCenterPanel = engine::WeakRef<GameObject>(p.ConversionCenterPanel);
    out.myPurse->conversionCenter = engine::WeakRef<ConversionCenter>(out.conversionCenter);
  }
  if (out.conversionCenter) out.conversionCenter->myPurse = engine::WeakRef<MyPurse>(out.myPurse);
  return out;
}

// Creates the panels that BuildAccountPanelContents fills. A null canvas is allowed: the panels
// are then created directly in the engine, without a parent.
AccountPanelObjects CreateAccountPanelObjects(engine::Engine& engine, GameObject* canvas) {
  auto panel = [&](GameObject* parent, const char* name) {
    GameObject* o = parent ? parent->CreateChild(name) : engine.CreateObject(name);
    o->SetSize({engine::kCanvasWidth, engine::kCanvasHeight});
    // Each panel starts hidden, including the two conversion pages. Showing the conversion centre
    // alone therefore shows neither page; the page has to be activated as well.
    o->SetActive(false);
    return o;
  };
  AccountPanelObjects p;
  p.PersonalCenterPanel = panel(canvas, "PersonalCenterPanel");
  p.MyPursePanel = panel(canvas, "MyPursePanel");
  p.ConversionCenterPanel = panel(canvas, "ConversionCenterPanel");
  // The two pages are children of the conversion centre, so that panel must be created first; with
  // a null parent they would end up beside it. The records panel is attached to the canvas
  // instead, so it can be visible while the conversion centre is hidden.
  p.ConversionSelectPanel = panel(p.ConversionCenterPanel, "ConversionSelectPanel");
  p.ConversionPlrformPanel = panel(p.ConversionCenterPanel, "ConversionPlrformPanel");
  p.ConversionRecoadPanel = panel(canvas, "ConversionRecoadPanel");
  p.InviteFriendsPanel = panel(canvas, "InviteFriendsPanel");
  p.ContactUsPanel = panel(canvas, "ContactUsPanel");
  p.AboutUsPanel = panel(canvas, "AboutUsPanel");
  return p;
}

}  // namespace game
