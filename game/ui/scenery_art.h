// The pictures of the scrolling scenery, drawn in code: for each of the six areas a far layer
// (hills against the sky) and a near layer (the roadside behind the parking grid), and the
// streaks shown on the road during a speed-up. Every picture repeats seamlessly from its right
// edge to its left edge, so two tiles side by side scroll without a visible seam.
#pragma once

#include <memory>

#include "engine/resources.h"

namespace game::scenery {

inline constexpr int kAreas = 6;

// The upper layer of area a (0..5); its natural size is one canvas width by 260 pixels.
std::shared_ptr<const engine::Sprite> UpperLayer(int area);
// The lower layer of area a; one canvas width by 1360 pixels.
std::shared_ptr<const engine::Sprite> LowerLayer(int area);
// The speed-up streaks; one canvas width by 300 pixels (the road band).
std::shared_ptr<const engine::Sprite> SpeedStripes();

}  // namespace game::scenery
