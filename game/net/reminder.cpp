#include "game/net/reminder.h"

#include "engine/animation.h"

namespace game {

void Reminder::Show(const std::string& contentKey, Action okCallback,
                    const std::string& okButtonTextKey, bool showCloseButton,
                    Action closeCallback) {
  okButtonText = okButtonTextKey;
  content = "\n" + contentKey;
  if (engine::GameObject* close = closeButton.get()) close->SetActive(showCloseButton);
  OkCallback = std::move(okCallback);
  CloseCallback = std::move(closeCallback);
  if (engine::GameObject* ok = OKButton.get()) ok->SetActive(true);
  if (engine::GameObject* social = socialButton.get()) social->SetActive(false);
  gameObject().SetActive(true);
  if (auto* animator = gameObject().GetComponent<engine::Animator>()) {
    if (animator->HasClip(kOpenClip)) animator->Play(kOpenClip);
  }
}

void Reminder::OK() {
  if (clickSound) clickSound();
  Hide();
  // The action may show the panel again with a new message: run a copy.
  if (Action action = OkCallback) action();
}

void Reminder::Close() {
  if (clickSound) clickSound();
  Hide();
  if (Action action = CloseCallback) action();
}

void Reminder::Hide() {
  gameObject().SetActive(false);
}

bool Reminder::shown() const {
  return gameObject().activeSelf();
}

}  // namespace game
