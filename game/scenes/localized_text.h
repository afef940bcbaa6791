// A label whose text is a localization key: written when the label becomes visible and again
// whenever the language changes.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/localization.h"

namespace game {

class LocalizedText : public engine::Cloneable<LocalizedText> {
 public:
  std::string key;
  // Written before / after the looked-up text.
  std::string prefix;
  std::string suffix;

  void Refresh();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Localization::ListenerId listener_ = 0;
};

}  // namespace game
