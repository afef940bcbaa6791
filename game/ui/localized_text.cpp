/*
 * Keeps a label's text in step with the language table. Awake fetches the table and subscribes to
 * it; the listener, the setters and OnEnable all end in Refresh, which rewrites the engine::Text
 * on the same object. Before Awake, Refresh returns early, so a key set then is merely stored.
 */
#include "game/ui/localized_text.h"

#include "engine/engine.h"
#include "engine/object.h"

namespace game {

void LocalizedText::Awake() {
  table_ = &engine().Service<engine::Localization>();
  // The listener holds a weak reference, so a call that finds the component gone does nothing.
  const engine::WeakRef<LocalizedText> self(this);
  listener_ = table_->AddListener([self](const std::string&) {
    if (LocalizedText* text = self.get()) text->Refresh();
  });
}

void LocalizedText::OnDestroy() {
  // The table is a service of the engine, which outlives every component.
  if (table_ != nullptr && engine().FindService<engine::Localization>() == table_) {
    table_->RemoveListener(listener_);
  }
  table_ = nullptr;
}

void LocalizedText::SetKey(std::string newKey) {
  key = std::move(newKey);
  // Refresh prefers a compose function to the key, so a leftover one would hide the new key.
  compose = nullptr;
  Refresh();
}

void LocalizedText::SetCompose(Compose c) {
  compose = std::move(c);
  Refresh();
}

void LocalizedText::Refresh() {
  if (table_ == nullptr) return;
  engine::Text* label = gameObject().GetComponent<engine::Text>();
  if (label == nullptr) return;
  // With neither a compose function nor a key, the label keeps the text it has.
  if (compose) {
    label->SetText(compose(*table_));
  } else if (!key.empty()) {
    label->SetText(prefix + table_->Get(key) + suffix);
  }
}

LocalizedText* LocalizedText::Bind(engine::Text& label, std::string key) {
  LocalizedText* text = label.gameObject().GetComponent<LocalizedText>();
  if (text == nullptr) text = label.gameObject().AddComponent<LocalizedText>();
  text->SetKey(std::move(key));
  return text;
}

LocalizedText* LocalizedText::Bind(engine::Text& label, Compose c) {
  LocalizedText* text = label.gameObject().GetComponent<LocalizedText>();
  if (text == nullptr) text = label.gameObject().AddComponent<LocalizedText>();
  text->SetCompose(std::move(c));
  return text;
}

}  // namespace game
