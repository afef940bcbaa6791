/*
 * Moves a loading bar through the start-up requests and lets the main scene in once the bar is
 * full. Start launches a routine that sends one request at a time, suspends until it has settled,
 * and raises the bar in fixed steps up to 0.5. The routine then stores the background load in
 * `async`; from there Update fills the rest of the bar and decides when the scene may activate.
 * BuildPreloadingScene creates the objects and gives the component weak references to the slider
 * and label.
 */
#include "game/platform/preloading_scene.h"

#include <cmath>
#include <sstream>

#include "engine/object.h"
#include "engine/resources.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/net/net_scene.h"
#include "game/platform/analytics.h"
#include "game/platform/android_helper.h"
#include "game/platform/platform_art.h"

namespace game {

namespace {

// Default stream formatting keeps six significant digits and drops trailing zeros: 0.3 gives "30%"
// and 0.125 gives "12.5%".
std::string Percent(float value) {
  std::ostringstream s;
  s << value * 100.0f;
  return s.str() + "%";
}

std::shared_ptr<const engine::Sprite> SpriteAt(engine::Engine& engine, const char* path) {
  auto* resources = engine.FindService<engine::Resources>();
  return resources != nullptr ? resources->LoadSprite(path) : nullptr;
}

}  // namespace

void PreloadingScene::SetProgress(float p) {
  engine::Slider* slider = LoadingSlider.get();
  if (slider != nullptr) slider->SetValue(p);
  // Read back from the slider, so the label and log show the value it kept; without a slider they
  // show `p`.
  const float shown = slider != nullptr ? slider->value() : p;
  // 0.1f * 100 is 10.000001: the label shows the value as the player reads it.
  const float rounded = std::round(shown * 1000.0f) / 1000.0f;
  if (engine::Text* text = LoadingText.get()) text->SetText(Percent(rounded));
  engine().Log("loading " + Percent(rounded));
}

// Awake comes before Start, so Init has been called by the time the routine waits for
// AndroidDeviceInfo.
void PreloadingScene::Awake() {
  AndroidHelper::Instance(engine()).Init();
}

void PreloadingScene::Start() {
  StartCoroutine(LoadMianScene());
}

void PreloadingScene::Update() {
  if (!async) return;
  engine::Slider* slider = LoadingSlider.get();
  if (slider == nullptr) return;
  // The main scene replaces this one in the frame after the bar is full, so the player sees
  // it reach 100%.
  async->allowSceneActivation = slider->value() >= slider->maxValue();
  // Half the load's progress is added per frame. With progress 1 and a maximum of 1, a bar at 0.5
  // is full after this line, and the next Update allows the activation.
  slider->SetValue(slider->value() + async->progress() * 0.5f);
  if (engine::Text* text = LoadingText.get()) {
    // The cast drops the fraction, so 0.579 reads "57%" and "100%" waits for a value of 1.
    text->SetText(std::to_string(static_cast<int>(slider->value() * 100.0f)) + "%");
  }
}

engine::Routine PreloadingScene::LoadMianScene() {
  auto& helper = AndroidHelper::Instance(engine());
  auto& center = CommunicationCenter::Instance(engine());
  SetProgress(0.1f);
  co_await engine::until([&helper] { return !helper.AndroidDeviceInfo.empty(); });
  SetProgress(0.2f);
  center.SendAppStartEventToServer();
  // Any state other than Communicating ends the wait. The outcome is not checked here, so a
  // request that did not succeed does not hold up the start; the waits below work alike.
  co_await engine::until([&center] {
    return center.SendAppStartEventToServerState != CommunicateState::Communicating;
  });
  // There may be no user information at this point, and then nothing is logged.
  if (const auto& info = UserData::Of(engine()).UserInfo()) {
    engine().Log("player " + std::to_string(info->uid));
  }
  SetProgress(0.3f);
  center.GetUserGameInfoEventToServer();
  co_await engine::until([&center] {
    return center.GetUserGameInfoEventToServerState != CommunicateState::Communicating;
  });
  SetProgress(0.4f);
  center.GetUserSpeedInfoEventToServer();
  co_await engine::until([&center] {
    return center.GetUserSpeedInfoEventToServerState != CommunicateState::Communicating;
  });
  // This request has no step of its own: the bar rests at 0.4 until both it and the speed request
  // have settled.
  center.GetClawMachineInfoEventToServer();
  co_await engine::until([&center] {
    return center.GetClawMachineInfoEventToServerState != CommunicateState::Communicating;
  });
  SetProgress(0.5f);
  center.GetTaskInfoEventToServer();
  co_await engine::until([&center] {
    return center.GetTaskInfoEventToServerState != CommunicateState::Communicating;
  });
  async = engine().LoadSceneAsync(mainScene);
  // Held back so that the new scene cannot replace this one before Update has seen a full bar.
  if (async) async->allowSceneActivation = false;
}

void BuildPreloadingScene(engine::Engine& engine) {
  namespace art = platform_art;
  engine::GameObject* canvas = engine.CreateObject("Canvas");
  canvas->SetSize({engine::kCanvasWidth, engine::kCanvasHeight});

  engine::GameObject* bg = canvas->CreateChild("Background");
  bg->SetSize({engine::kCanvasWidth, engine::kCanvasHeight});
  bg->AddComponent<engine::Image>(SpriteAt(engine, art::kLoadingBg),
                                  engine::Color{0.75f, 0.82f, 0.95f, 1.0f});

  engine::GameObject* logo = canvas->CreateChild("Logo");
  logo->SetSize({760, 220});
  logo->SetLocalPosition({0, 380});
  logo->AddComponent<engine::Image>(SpriteAt(engine, art::kLogo));

  engine::GameObject* car = canvas->CreateChild("Car");
  car->SetSize({420, 280});
  car->SetLocalPosition({0, 0});
  // The car is drawn only if the resource is a Model; otherwise its object stays empty.
  if (auto* resources = engine.FindService<engine::Resources>()) {
    auto model = resources->Find("CarModel/1");
    if (model && std::holds_alternative<engine::Model>(*model)) {
      car->AddComponent<engine::Image>(std::get<engine::Model>(*model).sprite)->preserveAspect =
          true;
    }
  }

  engine::GameObject* bar = canvas->CreateChild("LoadingSlider");
  bar->SetSize({800, 56});
  bar->SetLocalPosition({0, -520});
  bar->AddComponent<engine::Image>(SpriteAt(engine, art::kBarBack),
                                   engine::Color{0.1f, 0.1f, 0.15f, 0.85f});
  engine::GameObject* fill = bar->CreateChild("Fill");
  fill->SetSize({800, 56});
  auto* fill_image =
      fill->AddComponent<engine::Image>(SpriteAt(engine, art::kBarFill), engine::Color{1, 1, 1, 1});
  auto* slider = bar->AddComponent<engine::Slider>();
  slider->fillImage = engine::WeakRef<engine::Image>(fill_image);
  // The bar only displays progress, so the player must not be able to drag it.
  slider->SetInteractable(false);
  slider->SetValueWithoutNotify(0.0f);

  engine::GameObject* label = canvas->CreateChild("LoadingText");
  label->SetSize({400, 80});
  label->SetLocalPosition({0, -600});
  auto* text = label->AddComponent<engine::Text>("0%", 48, engine::Color::White());
  text->bold = true;

  // SetProgress and Update reach the slider and label through these references and skip whichever
  // is gone.
  auto* scene = canvas->AddComponent<PreloadingScene>();
  scene->LoadingSlider = engine::WeakRef<engine::Slider>(slider);
  scene->LoadingText = engine::WeakRef<engine::Text>(text);
  BuildNetPanels(engine);
  StartReportingChannels(engine);
}

}  // namespace game
