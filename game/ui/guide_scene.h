// The tutorial's layer: the canvas "CanvasGuid" with the GuideManager, its two masks
// ("guide1" for a lifted control, "guide2" on the parking grid with the grid-area outlines
// "Area0" and "Area1") and the pointing hand "Hander" with its clips.
#pragma once

#include "engine/engine.h"
#include "engine/object.h"

namespace game {

class GuideManager;

// Builds the layer under `parent` (nullptr = a root of the scene), covering the 1080 x 1920
// canvas. It must be drawn above every control it highlights: make it the last child of the
// canvas that holds them.
GuideManager* BuildGuideLayer(engine::Engine& engine, engine::GameObject* parent);

}  // namespace game
