// The invitation panel: the link page (share text and counters), the code page (the player's
// own code with copy and share) and the enter-code page, where an invited player enters the
// inviter's code once. The counters, texts and the promotional picture come from the server.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "engine/ui.h"
#include "engine/ui_input.h"
#include "engine/weak.h"

namespace game {

class InviteFriends : public engine::SceneSingleton<InviteFriends> {
 public:
  engine::WeakRef<engine::Button> UrlShareButton;
  engine::WeakRef<engine::Button> CodeShareButton;
  engine::WeakRef<engine::Button> InputCodeButton;
  engine::WeakRef<engine::GameObject> UrlSharepages;
  engine::WeakRef<engine::GameObject> CodeSharepages;
  engine::WeakRef<engine::GameObject> InputCodepages;
  engine::WeakRef<engine::Text> url_invitationRewardNumber;
  engine::WeakRef<engine::Text> url_inviteSuccessNumber;
  engine::WeakRef<engine::Button> url_ShareButton;
  engine::WeakRef<engine::Button> CopeButton;
  engine::WeakRef<engine::Text> invitationRewardNumber;
  engine::WeakRef<engine::Text> inviteSuccessNumber;
  engine::WeakRef<engine::Text> invitationCode;
  engine::WeakRef<engine::GameObject> CopeInfo;
  engine::WeakRef<engine::Button> ShareButton;
  engine::WeakRef<engine::InputField> invitationCodeInputField;
  engine::WeakRef<engine::Button> confirmButton;
  bool updateAd = false;
  engine::WeakRef<engine::Image> aD;
  float OriginUpY = 0.0f;
  float OriginDownY = 0.0f;
  std::shared_ptr<const engine::Sprite> Selected;
  std::shared_ptr<const engine::Sprite> Unselected;
  bool aDImgDownloading = false;

  void SelectUrlSharePage_Toggle();
  void SelectCodeSharepage_Toggle();
  void SelectInputCodePage_Toggle();
  void CopyInvitationCodeToClipboard();
  void ShareContentBySystemDefault();
  void ConfirmToInvite();

  // Wires the buttons and records the tab heights (once; when the component wakes, or
  // earlier when the builder calls it after setting the references).
  void Wire();

 protected:
  void Awake() override;

 private:
  void Select(int page);
  void RequestPicture();
  engine::Routine Invite(std::string code);
  bool wired_ = false;
};

}  // namespace game
