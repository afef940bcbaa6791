// The modal message panel and its shared holder.
//
// `Reminder` lives on the panel's scene object: showing it activates the object, hiding it
// deactivates it. The texts it shows are kept in its text members (the panel's labels show
// them); the OK and close buttons and the panel's third (social) button are scene objects.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/scene_helpers.h"
#include "engine/weak.h"

namespace game {

class Reminder : public engine::Cloneable<Reminder> {
 public:
  using Action = std::function<void()>;

  // Title line, message body and the OK button's label, as shown.
  std::string TieleText;
  std::string content;
  std::string okButtonText;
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
  void ShowTitle(const std::string& text) { TieleText = text; }
  // Click sound, hide, then the OK (or close) action if there is one.
  void OK();
  void Close();
  void Hide();
  bool shown() const;
};

// The shared message panel for code that has no panel of its own.
class ReminderProxy : public engine::SceneSingleton<ReminderProxy> {
 public:
  engine::WeakRef<Reminder> reminder;
};

}  // namespace game
