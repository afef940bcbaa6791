/*
 * Creates the scene objects that screens are laid out from. Label hangs a named child under its
 * parent through Obj and adds a text component; Localized goes through Label and then binds a key
 * to the result. Picture instead works on an object the caller already has, taking its sprite from
 * the resource service found at construction.
 */
#include "game/scenes/panel_kit.h"

#include <utility>
#include <variant>

#include "game/ui/localized_text.h"

namespace game {

std::shared_ptr<const engine::Sprite> PanelKit::Sprite(std::string_view path) const {
  // Without a resource service the lookup yields null, so Picture falls back to its flat colour.
  if (res == nullptr) return nullptr;
  auto found = res->Find(path);
  if (found == nullptr || !std::holds_alternative<engine::Sprite>(*found)) return nullptr;
  // The returned pointer shares ownership of the whole resource variant while pointing at the
  // sprite inside it, so the sprite lives as long as a caller holds the pointer.
  return std::shared_ptr<const engine::Sprite>(found, &std::get<engine::Sprite>(*found));
}

engine::GameObject* PanelKit::Obj(engine::GameObject* parent, std::string name, engine::Vec2 size,
                                  engine::Vec2 at) {
  engine::GameObject* o = parent->CreateChild(std::move(name));
  o->SetSize(size);
  o->SetLocalPosition(engine::Vec3(at));
  return o;
}

engine::Image* PanelKit::Picture(engine::GameObject* o, std::string_view path,
                                 engine::Color fallback, bool raycast) const {
  auto* image = o->AddComponent<engine::Image>();
  if (auto sprite = Sprite(path)) {
    image->SetSprite(std::move(sprite));
  } else {
    image->SetColor(fallback);
  }
  image->raycastTarget = raycast;
  return image;
}

engine::Text* PanelKit::Label(engine::GameObject* parent, std::string name, engine::Vec2 size,
                              engine::Vec2 at, int fontSize, engine::Color colour, std::string text,
                              bool bold) {
  auto* label = Obj(parent, std::move(name), size, at)->AddComponent<engine::Text>();
  label->SetFontSize(fontSize);
  label->SetColor(colour);
  label->SetText(std::move(text));
  label->bold = bold;
  return label;
}

engine::Text* PanelKit::Localized(engine::GameObject* parent, std::string name, engine::Vec2 size,
                                  engine::Vec2 at, int fontSize, engine::Color colour,
                                  std::string key, bool bold) {
  engine::Text* label = Label(parent, std::move(name), size, at, fontSize, colour, "", bold);
  LocalizedText::Bind(*label, std::move(key));
  return label;
}

}  // namespace game
