/*
 * Writes prefix, looked-up text and suffix into the label, and listens for language changes only
 * while enabled, because the listener holds a pointer to this object.
 */
#include "game/scenes/localized_text.h"

#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

void LocalizedText::Refresh() {
  if (auto* label = gameObject().GetComponent<engine::Text>()) {
    label->SetText(prefix + engine().Service<engine::Localization>().Get(key) + suffix);
  }
}

void LocalizedText::OnEnable() {
  Refresh();
  if (listener_ == 0) {
    listener_ = engine().Service<engine::Localization>().AddListener(
        [this](const std::string&) { Refresh(); });
  }
}

void LocalizedText::OnDisable() {
  if (listener_ != 0) {
    // A missing localization service is tolerated here.
    if (auto* texts = engine().FindService<engine::Localization>()) texts->RemoveListener(listener_);
    listener_ = 0;
  }
}

}  // namespace game
