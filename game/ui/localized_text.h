// A text label that shows the current language's text of a key and follows every language
// switch at once, so changing the language in the settings changes every visible text in the
// same frame. A label whose text is built from several pieces gives a `compose` function
// instead of a key; it is called again after every switch.
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/localization.h"
#include "engine/ui.h"

namespace game {

class LocalizedText : public engine::Cloneable<LocalizedText> {
 public:
  using Compose = std::function<std::string(const engine::Localization&)>;

  LocalizedText() = default;
  LocalizedText(const LocalizedText& other)
      : Cloneable<LocalizedText>(other),
        key(other.key),
        prefix(other.prefix),
        suffix(other.suffix),
        compose(other.compose) {}

  // The key looked up, written between `prefix` and `suffix`; ignored when `compose` is set.
  std::string key;
  std::string prefix;
  std::string suffix;
  Compose compose;

  // Shows `newKey` from now on.
  void SetKey(std::string newKey);
  void SetCompose(Compose c);
  // Writes the text of the current language into the label of the same object.
  void Refresh();

  // Adds a LocalizedText for `key` to the object of `label` (or reuses the one there).
  static LocalizedText* Bind(engine::Text& label, std::string key);
  static LocalizedText* Bind(engine::Text& label, Compose c);

 protected:
  void Awake() override;
  void OnEnable() override { Refresh(); }
  void OnDestroy() override;

 private:
  engine::Localization* table_ = nullptr;
  engine::Localization::ListenerId listener_ = 0;
};

}  // namespace game
