// The modal message panel and its shared holder.
//
// `Reminder` lives on the panel's scene object: showing it activates the object, hiding it
// deactivates it. Its labels show the title, the body and the OK button's text; the texts are
// also kept by the panel itself (titleText(), contentText(), okText()), so a panel without
// labels still knows what it shows. When it wakes and when it starts, the panel binds its OK
// and close buttons (the Button components of OKButton and closeButton) to OK() and Close(),
// once each.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/scene_helpers.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

class Reminder : public engine::Cloneable<Reminder> {
 public:
  using Action = std::function<void()>;

  engine::WeakRef<engine::Text> TieleText;
  engine::WeakRef<engine::Text> content;
  engine::WeakRef<engine::Text> okButtonText;
  engine::WeakRef<engine::GameObject> OKButton;
  engine::WeakRef<engine::GameObject> closeButton;
  // The third button, a social button that no message uses.
  engine::WeakRef<engine::GameObject> socialButton;
  Action OkCallback;
  Action CloseCallback;

  // The opening animation that Show plays on the panel's Animator (when it has that clip).
  static constexpr std::string_view kOpenClip = "OpenReminder";
  // Plays the click sound of OK and close; set by the scene (silent without).
  Action clickSound;

  // Shows a message: the OK label, the body (a line break, then the text), the close button
  // if asked, the two actions (replacing earlier ones), the OK button shown and the social
  // button hidden, then the panel with its opening animation. The title is left as it is.
  // Both texts are shown as given.
  void Show(const std::string& contentKey, Action okCallback, const std::string& okButtonTextKey,
            bool showCloseButton, Action closeCallback);
  void ShowTitle(const std::string& text);
  // Click sound, hide, then the OK (or close) action if there is one.
  void OK();
  void Close();
  void Hide();
  bool shown() const;

  const std::string& titleText() const { return title_; }
  const std::string& contentText() const { return content_; }
  const std::string& okText() const { return ok_; }

 protected:
  void Awake() override { BindButtons(); }
  void Start() override { BindButtons(); }

 private:
  void BindButtons();
  std::string title_;
  std::string content_;
  std::string ok_;
  engine::WeakRef<engine::Button> bound_ok_;
  engine::WeakRef<engine::Button> bound_close_;
};

// The shared message panel for code that has no panel of its own.
class ReminderProxy : public engine::SceneSingleton<ReminderProxy> {
 public:
  engine::WeakRef<Reminder> reminder;
};

}  // namespace game
