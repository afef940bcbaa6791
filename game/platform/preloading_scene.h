// The loading scene: starts the device bridge, waits for the device information, runs the
// start-up operations one after the other (each until its state leaves Communicating) while
// the progress bar rises, then loads "MainScene" in the background.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

class PreloadingScene : public engine::Component {
 public:
  std::shared_ptr<engine::SceneLoad> async;
  engine::WeakRef<engine::Slider> LoadingSlider;
  engine::WeakRef<engine::Text> LoadingText;
  // The scene loaded at the end.
  std::string mainScene = "MainScene";

  // Sets the bar to `p` and the label to the bar's value as a percentage ("10%").
  void SetProgress(float p);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  engine::Routine LoadMianScene();
};

// The name of the loading scene.
inline constexpr const char* kPreloadingSceneName = "PreloadingScene";

// Builds the loading scene's objects (background, logo, bar, percentage, the network panels)
// as roots of the current scene.
void BuildPreloadingScene(engine::Engine& engine);

}  // namespace game
