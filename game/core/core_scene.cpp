/*
 * Assembles the scene in which the car board runs. The parking manager, the UI hub and the
 * controller are created at once, while cars, gift boxes, parking spaces, shop entries and
 * speed-up streaks are only described by templates, each with a function that equips the root
 * object. The references and templates are then stored in the fields of the controller and the
 * parking manager. This has to be complete before the next frame, when the controller starts and
 * fills the board.
 */
#include "game/core/core_scene.h"

#include "engine/animation.h"
#include "engine/input.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "game/board/car.h"
#include "game/board/gift_box.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/economy/store_car_entry.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace {

// Size of a car and of a parking space on the canvas, in pixels.
constexpr engine::Vec2 kCarSize{200.0f, 120.0f};
constexpr engine::Vec2 kSpaceSize{240.0f, 160.0f};
constexpr float kSpaceGap = 60.0f;

// A short swell of the object's scale and back: the "MergeDone" and "GiftBoxAni" clips.
void Pop(engine::Sequence& sequence, engine::GameObject& object) {
  // The swell is relative to the scale found here, so a scale of 1 goes to 1.2 and back to 1 in
  // 0.24 s.
  const engine::Vec3 rest = object.localScale();
  sequence.Append(engine::DoScale(object, rest * 1.2f, 0.12f))
      .Append(engine::DoScale(object, rest, 0.12f));
}

engine::Template CarTemplate() {
  return engine::Template("Car", [](engine::GameObject& root) {
    root.SetTag("Car");
    root.SetSize(kCarSize);
    root.AddComponent<engine::Image>();
    root.AddComponent<engine::BoxCollider2D>();
    // The effect must stay the first child, because the car template is expected to have it at
    // that position; the label is expected at the path TextBg/Text.
    engine::GameObject* effect = root.CreateChild("MergeEffect");
    effect->SetActive(false);
    root.CreateChild("TextBg")->CreateChild("Text")->AddComponent<engine::Text>();
    root.AddComponent<engine::Animator>()->AddClip("MergeDone", Pop);
    root.AddComponent<Car>();
  });
}

engine::Template GiftBoxTemplate() {
  return engine::Template("GiftBox", [](engine::GameObject& root) {
    root.SetTag("Box");
    root.SetSize(kCarSize);
    root.AddComponent<engine::Image>();
    root.AddComponent<engine::BoxCollider2D>();
    root.AddComponent<engine::Animator>()->AddClip("GiftBoxAni", Pop);
    root.AddComponent<GiftBox>();
  });
}

}  // namespace

CoreScene BuildCoreScene(engine::Engine& engine) {
  CoreScene scene;

  engine::GameObject* parkingObject = engine.CreateObject("ParkingManager");
  auto* parking = parkingObject->AddComponent<ParkingManager>();
  engine::GameObject* spaces = parkingObject->CreateChild("ParkingSpaces");
  // Three columns of four rows; the grid places the spaces while the board is built and is
  // then frozen, so that cars moved between spaces never make it re-arrange them.
  spaces->SetSize({3 * kSpaceSize.x + 2 * kSpaceGap, 4 * kSpaceSize.y + 3 * kSpaceGap});
  // The size set above is 840 by 820 pixels, exactly three columns and four rows with their gaps.
  // A change to the column count below must be matched there.
  auto* grid = spaces->AddComponent<engine::GridLayoutGroup>();
  grid->cellSize = kSpaceSize;
  grid->spacing = {kSpaceGap, kSpaceGap};
  grid->columns = 3;
  grid->align = engine::GridLayoutGroup::Align::Center;
  parking->ParkingSpaceParent = spaces;
  parking->ParkingSpaceLayout = grid;
  parking->ParkingSpaceTemplate = engine::Template("ParkingSpace", [](engine::GameObject& root) {
    root.SetSize(kSpaceSize);
    root.AddComponent<ParkingSpace>();
  });
  scene.parking = parking;

  // The controller wires the UI hub when it starts, so the hub must exist by then.
  engine.CreateObject("UIManager")->AddComponent<UIManager>();

  engine::GameObject* controllerObject = engine.CreateObject("Controller");
  auto* controller = controllerObject->AddComponent<Controller>();
  controller->carTemplates = CarTemplate();
  controller->GiftBoxTemplate = GiftBoxTemplate();
  controller->CarModelParent = engine.CreateObject("CarModelParent");
  engine::GameObject* bin = engine.CreateObject("DeleteBin");
  // The highlight is identified by being the first child, so it is created before the refund text.
  bin->CreateChild("Highlight")->SetActive(false);
  bin->CreateChild("CoinsTextAniTemplate")->SetActive(false);
  controller->deleteBin = bin;
  engine::GameObject* road = engine.CreateObject("CarRoad");
  // The collider gives the road the area that a dragged car can touch.
  road->AddComponent<engine::BoxCollider2D>();
  controller->CarRoad = road;
  engine::GameObject* rain = engine.CreateObject("Rain");
  rain->SetActive(false);
  controller->Rain = rain;
  controller->storeCarParent = engine.CreateObject("StoreCarList");
  controller->storeCarTemplate = engine::Template(
      "StoreCarEntry", [](engine::GameObject& root) { root.AddComponent<StoreCarEntry>(); });
  controller->SpeedUpEffects = engine::Template("SpeedUpEffect", [](engine::GameObject&) {});
  scene.controller = controller;
  return scene;
}

}  // namespace game
