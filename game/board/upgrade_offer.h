// What the two upgrade offers (one car, every car) share: their closing clip and the wiring of
// the close button and of the button that pays for the upgrade with a rewarded video.
#pragma once

#include <functional>

#include "engine/object.h"
#include "engine/ui.h"

namespace game::upgrade_offer {

// The offer panel's closing clip; the panel is hidden once it has played (0.383 s).
inline constexpr float kCloseSeconds = 0.383f;

// Plays the closing clip on `panel` when it has one and is shown.
void PlayCloseClip(engine::GameObject& panel);

// The close button plays the click, the closing clip, and hides `panel` after it. The up
// button plays the click, shows the waiting panel and asks for a rewarded video; the waiting
// panel is hidden on every outcome, and `watched` runs once the video was seen to its end.
// Neither runs once `panel` is gone.
void Wire(engine::GameObject& panel, engine::Button* close, engine::Button* up,
          std::function<void()> watched);

}  // namespace game::upgrade_offer
