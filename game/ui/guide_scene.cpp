/*
 * Builds the guide's objects in code: a canvas with the manager, two masks and the hand, whose
 * picture is drawn pixel by pixel. The masks and the hand start hidden, and the manager shows them
 * as its steps need them. The hand's drag clips take their end points from the manager, so those
 * must be set before a clip plays.
 */
#include "game/ui/guide_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/animation.h"
#include "engine/resources.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "game/ui/guide.h"
#include "game/ui/guide_manager.h"

namespace game {

namespace {

constexpr int kHandW = 96;
constexpr int kHandH = 128;

// Distance from p to a rounded box (negative inside).
float RoundBox(float px, float py, float cx, float cy, float hw, float hh, float r) {
  // qx and qy measure how far the point lies beyond the centre of the nearest rounded corner.
  // Outside, the length of their positive parts counts; inside, the larger negative one. For the
  // finger box, the point (52, 34) gives qx = 16 and qy = -19, so 16 - 11 = 5 pixels outside; its
  // centre gives -11.
  const float qx = std::fabs(px - cx) - hw + r;
  const float qy = std::fabs(py - cy) - hh + r;
  const float ox = std::max(qx, 0.0f);
  const float oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A pointing hand, index finger up, drawn from rounded boxes: skin with a dark outline.
std::shared_ptr<const engine::Sprite> HandSprite() {
  auto pixels = std::make_shared<engine::Pixels>();
  pixels->width = kHandW;
  pixels->height = kHandH;
  // Zero alpha everywhere, so the pixels skipped below stay transparent.
  pixels->rgba.assign(static_cast<std::size_t>(kHandW) * kHandH * 4, 0);
  for (int y = 0; y < kHandH; ++y) {
    for (int x = 0; x < kHandW; ++x) {
      // Distances are measured from the middle of the pixel.
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      const float finger = RoundBox(px, py, 36, 34, 11, 30, 11);
      const float palm = RoundBox(px, py, 52, 92, 30, 30, 14);
      const float knuckles = RoundBox(px, py, 62, 66, 22, 10, 9);
      const float thumb = RoundBox(px, py, 20, 84, 9, 17, 9);
      // The smallest distance joins the four boxes: a pixel inside any of them belongs to the
      // hand.
      const float d = std::min(std::min(finger, palm), std::min(knuckles, thumb));
      if (d > 0.0f) continue;
      // Rows follow one another with four bytes per pixel, so x = 1, y = 1 starts at (96 + 1) * 4
      // = 388.
      const std::size_t i =
          (static_cast<std::size_t>(y) * kHandW + static_cast<std::size_t>(x)) * 4;
      // Pixels less than 4 deep form the dark outline: -2 is rim, -10 is skin.
      const bool rim = d > -4.0f;
      pixels->rgba[i] = rim ? 90 : 255;
      pixels->rgba[i + 1] = rim ? 52 : 221;
      pixels->rgba[i + 2] = rim ? 30 : 186;
      pixels->rgba[i + 3] = 255;
    }
  }
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = "GuideHand";
  // Shown at one and a half times the drawn size, 144 by 192.
  sprite->size = {kHandW * 1.5f, kHandH * 1.5f};
  sprite->pixels = std::move(pixels);
  return sprite;
}

engine::Vec3 DragPoint(engine::GameObject& owner, bool from) {
  GuideManager* guide = GuideManager::Existing(owner.engine());
  // Without a manager both ends are the hand's own position, so the drag goes nowhere.
  if (guide == nullptr) return owner.position();
  return from ? guide->handDragFrom : guide->handDragTo;
}

void AddHandClips(engine::Animator& animator) {
  // A tap: the hand presses down and lifts again, over and over.
  animator.AddClip("HanderAni", [](engine::Sequence& s, engine::GameObject& o) {
    const engine::Vec3 base = o.localScale();
    // Keeps the sign of the x scale, so a mirrored hand stays mirrored while it taps.
    const float sx = base.x < 0 ? -1.0f : 1.0f;
    s.Append(engine::DoScale(o, engine::Vec3{0.82f * sx, 0.82f, 1}, 0.35f)
                 .SetEase(engine::Ease::InOutSine))
        .Append(engine::DoScale(o, engine::Vec3{sx, 1, 1}, 0.35f).SetEase(engine::Ease::InOutSine))
        .AppendInterval(0.2f)
        .SetLoops(-1);
  });
  // A drag from one parking space to the next, then back to the start.
  auto drag = [](bool pressFirst) {
    return [pressFirst](engine::Sequence& s, engine::GameObject& o) {
      // Read inside the clip's function, not when the clip is added, because the points change
      // with each step.
      const engine::Vec3 from = DragPoint(o, true);
      const engine::Vec3 to = DragPoint(o, false);
      o.SetPosition(from);
      // A tap that was cut short may have left the hand smaller or mirrored.
      o.SetLocalScale({1, 1, 1});
      if (pressFirst) s.Append(engine::DoScale(o, 0.85f, 0.2f));
      // The callback puts the hand back at the start in one jump. It holds the object by
      // reference, so the object must outlive the sequence. One round takes 1.5 seconds, or 1.7
      // with the press.
      s.Append(engine::DoMove(o, to, 0.8f).SetEase(engine::Ease::InOutSine))
          .AppendInterval(0.3f)
          .AppendCallback([&o, from] { o.SetPosition(from); })
          .Append(engine::DoScale(o, 1.0f, 0.15f))
          .AppendInterval(0.25f)
          .SetLoops(-1);
    };
  };
  animator.AddClip("HanderMove2", drag(true));
  animator.AddClip("HanderMove", drag(false));
}

engine::GameObject* FullCanvas(engine::GameObject& parent, const char* name) {
  engine::GameObject* o = parent.CreateChild(name);
  o->SetSize({engine::kCanvasWidth, engine::kCanvasHeight});
  return o;
}

}  // namespace

GuideManager* BuildGuideLayer(engine::Engine& engine, engine::GameObject* parent) {
  // Guide::Canvas looks for this name above each mask.
  engine::GameObject* canvas = engine.CreateObject("CanvasGuid", parent);
  canvas->SetSize({engine::kCanvasWidth, engine::kCanvasHeight});
  auto* manager = canvas->AddComponent<GuideManager>();

  engine::GameObject* one = FullCanvas(*canvas, "guide1");
  manager->guide1 = one->AddComponent<Guide>();
  one->SetActive(false);

  engine::GameObject* two = FullCanvas(*canvas, "guide2");
  manager->guide2 = two->AddComponent<Guide>();
  // Two areas suffice for the steps, which frame spaces 0 and 1 or 1 and 2.
  for (int i = 0; i < 2; ++i) {
    // Outlines of the grid areas; placed over their spaces when a step shows them.
    engine::GameObject* area = two->CreateChild("Area" + std::to_string(i));
    area->SetSize({400, 200});
    // Invisible and closed to raycasts, so the outline does not take the presses meant for the
    // spaces beneath.
    area->AddComponent<engine::Image>(nullptr, engine::Color::Clear())->raycastTarget = false;
  }
  two->SetActive(false);

  engine::GameObject* hand = canvas->CreateChild("Hander");
  // 0.375 is 36 / 96, the finger's centre across the picture.
  hand->SetPivot({0.375f, 1.0f});  // the finger tip
  auto* picture = hand->AddComponent<engine::Image>(HandSprite());
  // The hand lies above the highlighted control and must let presses through.
  picture->raycastTarget = false;
  picture->SetNativeSize();
  AddHandClips(*hand->AddComponent<engine::Animator>());
  hand->SetActive(false);
  manager->Hander = hand;
  return manager;
}

}  // namespace game
