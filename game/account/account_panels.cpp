// Fills the personal centre, wallet, conversion centre, records, invitation, contact and about
// panels of the main scene (see game/scenes/panel_builders.h), and wires the hub's calls into
// them and their calls into the hub.
#include <functional>
#include <string>
#include <utility>

#include "engine/weak.h"
#include "game/account/account_hooks.h"
#include "game/account/account_layout.h"
#include "game/account/conversion_center.h"
#include "game/account/invite_friends.h"
#include "game/account/personal_center.h"
#include "game/core/controller.h"
#include "game/scenes/panel_builders.h"
#include "game/ui/ui_manager.h"

namespace game {

void BuildAccountPanels(const PanelContext& context) {
  UIManager& hub = context.hub;
  AccountPanelObjects objects;
  objects.PersonalCenterPanel = hub.PersonalCenterPanel.get();
  objects.MyPursePanel = hub.MyPursePanel.get();
  objects.ConversionCenterPanel = hub.ConversionCenterPanel.get();
  objects.ConversionSelectPanel = hub.ConversionSelectPanel.get();
  objects.ConversionPlrformPanel = hub.ConversionPlrformPanel.get();
  objects.ConversionRecoadPanel = hub.ConversionRecoadPanel.get();
  objects.InviteFriendsPanel = hub.InviteFriendsPanel.get();
  objects.ContactUsPanel = hub.ContactUsPanel.get();
  objects.AboutUsPanel = hub.AboutUsPanel.get();
  const AccountPanels panels = BuildAccountPanelContents(context.engine, objects);

  // The panels' calls into the hub.
  const engine::WeakRef<UIManager> ui(&hub);
  auto& hooks = AccountHooks::Of(context.engine);
  hooks.showPopUps = [ui](const std::string& text) {
    if (UIManager* h = ui.get()) h->showPopUps(text);
  };
  hooks.closeUIEvents = [ui](int event, std::function<void()> action) {
    if (UIManager* h = ui.get()) h->CloseUIEvents(static_cast<ClosePanelEvent>(event), action);
  };
  hooks.refreshGold = [ui] {
    UIManager* h = ui.get();
    const Controller* c = h ? Controller::Existing(h->engine()) : nullptr;
    if (c == nullptr) return;
    const std::string gold = std::to_string(static_cast<int>(c->Golds));
    for (const auto& label : {h->UI_GoldsText, h->MainGoldsText}) {
      if (engine::Text* t = label.get()) t->SetText(gold);
    }
  };
  hooks.showInviteBg = [ui](bool shown) {
    if (UIManager* h = ui.get()) h->ShowInviteBg(shown);
  };

  // The hub's calls into the panels.
  const engine::WeakRef<PersonalCenter> personal(panels.personalCenter);
  const engine::WeakRef<ConversionCenter> centre(panels.conversionCenter);
  const engine::WeakRef<InviteFriends> invite(panels.inviteFriends);
  hub.hooks.personalCenterUpdateInfo = [personal] {
    if (PersonalCenter* p = personal.get()) p->UpdateInfo();
  };
  // Closing the platform page goes back to the wallet; closing the account page goes back to
  // the platform page.
  hub.hooks.conversionSelectAniUp = [centre](bool toWallet) {
    if (ConversionCenter* c = centre.get()) c->ConversionSelectPanel_AniUp(toWallet ? 1 : 0);
  };
  hub.hooks.conversionPlatformAniUp = [centre](bool toRecords) {
    if (ConversionCenter* c = centre.get()) c->ConversionPlatform_AniUp(toRecords ? 1 : 0);
  };
  hub.hooks.conversionSelectAniDown = [centre] {
    if (ConversionCenter* c = centre.get()) c->ConversionSelectPanel_AniDown();
  };
  hub.hooks.conversionPlatformAniDown = [centre] {
    if (ConversionCenter* c = centre.get()) c->ConversionPlatform_AniDown();
  };
  hub.hooks.inviteSelectSharePage = [invite] {
    if (InviteFriends* i = invite.get()) i->SelectUrlSharePage_Toggle();
  };
}

}  // namespace game
