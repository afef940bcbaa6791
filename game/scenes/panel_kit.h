// The building blocks the screens are laid out with: named objects of a size at a place,
// pictures by resource path (a flat colour where the picture is missing), plain and localized
// labels. The main scene and the account panels build on it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/ui.h"

namespace game {

class PanelKit {
 public:
  explicit PanelKit(engine::Engine& e) : res(e.FindService<engine::Resources>()) {}

  // The sprite at `path`, nullptr when there is none.
  std::shared_ptr<const engine::Sprite> Sprite(std::string_view path) const;

  static engine::GameObject* Obj(engine::GameObject* parent, std::string name, engine::Vec2 size,
                                 engine::Vec2 at);

  // An image of the picture at `path`, or a flat `fallback` rectangle without one; it stops
  // presses when `raycast`.
  engine::Image* Picture(engine::GameObject* o, std::string_view path, engine::Color fallback,
                         bool raycast = false) const;

  static engine::Text* Label(engine::GameObject* parent, std::string name, engine::Vec2 size,
                             engine::Vec2 at, int fontSize, engine::Color colour,
                             std::string text = "", bool bold = false);

  // A label showing the localized text of `key`.
  static engine::Text* Localized(engine::GameObject* parent, std::string name, engine::Vec2 size,
                                 engine::Vec2 at, int fontSize, engine::Color colour,
                                 std::string key, bool bold = true);

  engine::Resources* res;
};

}  // namespace game
