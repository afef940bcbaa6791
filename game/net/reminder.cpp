#include "game/net/reminder.h"

#include "engine/animation.h"

namespace game {
namespace {

void SetLabel(const engine::WeakRef<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.get()) t->SetText(text);
}

}  // namespace

void Reminder::BindButtons() {
  const engine::WeakRef<Reminder> self(this);
  if (engine::GameObject* ok = OKButton.get()) {
    engine::Button* button = ok->GetComponent<engine::Button>();
    if (button && bound_ok_.get() != button) {
      button->onClick.AddListener([self] {
        if (Reminder* r = self.get()) r->OK();
      });
      bound_ok_ = button;
    }
  }
  if (engine::GameObject* close = closeButton.get()) {
    engine::Button* button = close->GetComponent<engine::Button>();
    if (button && bound_close_.get() != button) {
      button->onClick.AddListener([self] {
        if (Reminder* r = self.get()) r->Close();
      });
      bound_close_ = button;
    }
  }
}

void Reminder::Show(const std::string& contentKey, Action okCallback,
                    const std::string& okButtonTextKey, bool showCloseButton,
                    Action closeCallback) {
  ok_ = okButtonTextKey;
  SetLabel(okButtonText, ok_);
  content_ = "\n" + contentKey;
  SetLabel(content, content_);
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

void Reminder::ShowTitle(const std::string& text) {
  title_ = text;
  SetLabel(TieleText, title_);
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
