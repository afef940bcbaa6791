/*
 * Drives a three-page panel in which each tab click ends in Select, which shows one page, moves
 * the tabs and refills that page from the account data. Wire has to record the tab heights before
 * the first Select, because Select moves the tabs. Select also asks for the promotional picture
 * until one has arrived. Confirming a code starts a routine that sends it, waits for the answer
 * and adds the reward to the local account data.
 */
#include "game/account/invite_friends.h"

#include <utility>

#include "engine/localization.h"
#include "game/account/account_hooks.h"
#include "game/core/user_data.h"
#include "game/net/request_center.h"
#include "game/net/request_frame.h"

namespace game {

namespace {

void SetLabel(const engine::WeakRef<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.get()) t->SetText(text);
}

void OnClick(const engine::WeakRef<engine::Button>& ref, std::function<void()> action) {
  if (engine::Button* b = ref.get()) b->onClick.AddListener(std::move(action));
}

}  // namespace

void InviteFriends::Awake() {
  SceneSingleton<InviteFriends>::Awake();
  Wire();
}

void InviteFriends::Wire() {
  // Both the builder and Awake may call this; the second call must not add listeners again or
  // record tabs that have already moved.
  if (wired_) return;
  wired_ = true;
  OnClick(UrlShareButton, [this] { SelectUrlSharePage_Toggle(); });
  OnClick(CodeShareButton, [this] { SelectCodeSharepage_Toggle(); });
  OnClick(InputCodeButton, [this] { SelectInputCodePage_Toggle(); });
  // The first tab's layout height becomes the selected height and the third tab's the unselected
  // one. With heights 40 and 30, choosing the third page puts that tab at 40 and the other two at
  // 30.
  if (engine::Button* up = UrlShareButton.get()) OriginUpY = up->gameObject().localPosition().y;
  if (engine::Button* down = InputCodeButton.get()) {
    OriginDownY = down->gameObject().localPosition().y;
  }
  OnClick(confirmButton, [this] { ConfirmToInvite(); });
  // Goes straight to Select, so the initial page does not trigger the click hook.
  Select(0);
  SetShown(CopeInfo.get(), false);
  OnClick(CopeButton, [this] { CopyInvitationCodeToClipboard(); });
  OnClick(ShareButton, [this] { ShareContentBySystemDefault(); });
  OnClick(url_ShareButton, [this] { ShareContentBySystemDefault(); });
}

void InviteFriends::SelectUrlSharePage_Toggle() {
  AccountHooks::Click(engine());
  Select(0);
}

void InviteFriends::SelectCodeSharepage_Toggle() {
  AccountHooks::Click(engine());
  Select(1);
}

void InviteFriends::SelectInputCodePage_Toggle() {
  AccountHooks::Click(engine());
  Select(2);
}

// `page` must be 0, 1 or 2. Another value would hide all pages and still run the enter-code
// branch.
void InviteFriends::Select(int page) {
  const engine::WeakRef<engine::GameObject> pages[] = {UrlSharepages, CodeSharepages,
                                                       InputCodepages};
  const engine::WeakRef<engine::Button> tabs[] = {UrlShareButton, CodeShareButton, InputCodeButton};
  for (int i = 0; i < 3; ++i) {
    SetShown(pages[i].get(), i == page);
    if (engine::Button* tab = tabs[i].get()) {
      engine::GameObject& object = tab->gameObject();
      const engine::Vec3 p = object.localPosition();
      object.SetLocalPosition({p.x, i == page ? OriginUpY : OriginDownY, 0.0f});
      if (auto* image = object.GetComponent<engine::Image>()) {
        image->SetSprite(i == page ? Selected : Unselected);
      }
    }
  }
  // Counters are read again at each selection, so a page shows the values as they were when it was
  // last chosen.
  const AccountData& account = UserData::Of(engine()).AccountData();
  if (page == 0) {
    SetLabel(url_invitationRewardNumber, std::to_string(account.InvitationRewardNumber));
    SetLabel(url_inviteSuccessNumber, std::to_string(account.InviteSuccessNumber));
  } else if (page == 1) {
    SetLabel(invitationRewardNumber, std::to_string(account.InvitationRewardNumber));
    SetLabel(inviteSuccessNumber, std::to_string(account.InviteSuccessNumber));
    SetLabel(invitationCode, account.InvitationCode);
  } else if (engine::InputField* field = invitationCodeInputField.get()) {
    field->SetText("");
    if (account.disabled) {
      // The hint is found by its child name. Without that child the message is skipped, but the
      // field and button are still locked.
      if (engine::GameObject* hint = field->gameObject().Find("Placeholder")) {
        if (auto* label = hint->GetComponent<engine::Text>()) {
          label->SetText(engine().Service<engine::Localization>().Get("YouHaveBeenInvited"));
        }
      }
      field->SetInteractable(false);
      if (engine::Button* confirm = confirmButton.get()) confirm->SetInteractable(false);
    }
  }
  // A failed download leaves `updateAd` false, so the next tab change tries again.
  if (!updateAd) RequestPicture();
}

void InviteFriends::RequestPicture() {
  const std::string& address = UserData::Of(engine()).AccountData().inviteImage;
  // Allows one download at a time. With an empty address no flag is set, so a later selection can
  // start once the address is known.
  if (aDImgDownloading || address.empty()) return;
  aDImgDownloading = true;
  // The panel may be destroyed before the answer, so both callbacks check a weak reference before
  // touching any member.
  const engine::WeakRef<InviteFriends> self(this);
  AccountHooks::Download(
      engine(), address,
      [self](std::shared_ptr<const engine::Sprite> sprite) {
        InviteFriends* f = self.get();
        if (f == nullptr) return;
        if (engine::Image* image = f->aD.get()) {
          image->SetSprite(std::move(sprite));
          image->gameObject().SetActive(true);
        }
        f->updateAd = true;
        f->aDImgDownloading = false;
      },
      [self] {
        if (InviteFriends* f = self.get()) f->aDImgDownloading = false;
      });
}

void InviteFriends::CopyInvitationCodeToClipboard() {
  AccountHooks::Click(engine());
  const engine::Text* label = invitationCode.get();
  // Copies what the label shows, which Select fills when the code page is chosen; a missing label
  // gives an empty string.
  AccountHooks::Copy(engine(), label ? label->text() : "");
  AccountHooks::Toast(engine(), engine().Service<engine::Localization>().Get("CopySuccessful"));
  SetShown(CopeInfo.get(), true);
  // The timer callback captures the notice weakly and not the panel, so it does nothing if the
  // notice is gone.
  const engine::WeakRef<engine::GameObject> info = CopeInfo;
  engine::Timer::Schedule(this, 1.0f, [info] { SetShown(info.get(), false); });
}

void InviteFriends::ShareContentBySystemDefault() {
  AccountHooks::Click(engine());
  const AccountData& account = UserData::Of(engine()).AccountData();
  // The text decides: a title alone is not shared.
  if (account.ShareText.empty()) return;
  AccountHooks::Share(engine(), account.ShareTitle, account.ShareText);
}

void InviteFriends::ConfirmToInvite() {
  AccountHooks::Click(engine());
  const engine::InputField* field = invitationCodeInputField.get();
  if (field == nullptr || field->text().empty()) return;
  StartCoroutine(Invite(field->text()));
}

// `code` is taken by value because the routine outlives the call, and the input field may be
// cleared or edited while it waits.
engine::Routine InviteFriends::Invite(std::string code) {
  RequestCenter& center = RequestCenter::Of(engine());
  center.SendInviteEventToServer(code, NewGuid(engine()));
  const RequestCenter* c = &center;
  // Waits for the end of communication and not for success, so a refused or failed request also
  // ends the wait. The state check after it lets only a passed request continue.
  const std::function<bool()> answered = [c] {
    return c->State(Operation::SendInviteEventToServer) != CommunicateState::Communicating;
  };
  co_await engine::until(answered);
  if (center.State(Operation::SendInviteEventToServer) != CommunicateState::Passed) co_return;
  AccountData& account = UserData::Of(engine()).AccountData();
  // The total is raised locally without fetching it again: 30 with a reward of 5 becomes 35. The
  // link page picks up the new total at its next Select.
  account.InvitationRewardNumber += center.InviteReward;
  SetLabel(invitationRewardNumber, std::to_string(account.InvitationRewardNumber));
}

}  // namespace game
