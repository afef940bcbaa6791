/*
 * Runs the message panel: Show fills in the texts, stores the two actions and activates the
 * object, and a press on a bound button hides it and runs the matching action. Scene objects are
 * held weakly, so a missing label or button is skipped while the rest still works.
 */
#include "game/net/reminder.h"

#include "engine/animation.h"

namespace game {
namespace {

void SetLabel(const engine::WeakRef<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.get()) t->SetText(text);
}

}  // namespace

// Runs at both Awake and Start, so buttons assigned between the two are still bound. The
// remembered button prevents a second listener, which would run the action twice for one press.
void Reminder::BindButtons() {
  const engine::WeakRef<Reminder> self(this);
  // Binds the Button of `object` to `press` unless that very button is bound already.
  const auto bind = [&self](const engine::WeakRef<engine::GameObject>& object,
                            engine::WeakRef<engine::Button>& bound, void (Reminder::*press)()) {
    engine::GameObject* o = object.get();
    engine::Button* button = o ? o->GetComponent<engine::Button>() : nullptr;
    if (!button || bound.get() == button) return;
    button->onClick.AddListener([self, press] {
      if (Reminder* r = self.get()) (r->*press)();
    });
    bound = button;
  };
  bind(OKButton, bound_ok_, &Reminder::OK);
  bind(closeButton, bound_close_, &Reminder::Close);
}

void Reminder::Show(const std::string& contentKey, Action okCallback,
                    const std::string& okButtonTextKey, bool showCloseButton,
                    Action closeCallback) {
  ok_ = okButtonTextKey;
  SetLabel(okButtonText, ok_);
  // The stored text includes the leading line break: "Hi" is kept and shown as "\nHi".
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
  // Hiding comes before the action; the other way round, a message shown by the action would be
  // hidden at once.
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
