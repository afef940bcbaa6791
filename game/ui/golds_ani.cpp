/*
 * Sends a burst of icons from this object to a target. The overload taking an object reads its
 * position once and forwards to the other, which gives each icon its own tween sequence: spread
 * out, fly, then trigger the arrival effects and remove the icon.
 */
#include "game/ui/golds_ani.h"

#include <cmath>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/tween.h"
#include "engine/weak.h"
#include "game/ui/music_manager.h"

namespace game {

int GoldsAni::startGoldsAni(engine::GameObject* target, engine::GameObject* aniObject,
                            bool isCoin) {
  if (target == nullptr) return 0;
  return startGoldsAni(target->position(), aniObject, isCoin);
}

int GoldsAni::startGoldsAni(engine::Vec3 targetWorld, engine::GameObject* aniObject, bool isCoin) {
  const engine::Template& icon = isCoin ? CoinIconTemplate : GoldIconTemplate;
  if (!icon) {
    engine().Log("GoldsAni: no icon template for the burst");
    return 0;
  }
  const int n = engine().random().Range(5, 9);
  // Whole-number division: 7 icons give a step of 51, so their rotations run from 0 to 306
  // degrees.
  const int step = 360 / n;
  const engine::WeakRef<engine::GameObject> animated(aniObject);
  engine::Engine* eng = &engine();
  for (int i = 0; i < n; ++i) {
    engine::GameObject* one = engine().Instantiate(icon, &gameObject(), false);
    if (one == nullptr) continue;
    one->SetLocalScale({0.6f, 0.6f, 0.6f});
    one->SetLocalPosition({0, 0, 0});
    one->SetLocalRotation(static_cast<float>(i * step));
    // The angle is taken in radians, which scatters the icons around the circle.
    const auto k = static_cast<float>(i * step);
    const engine::Vec3 spread{200.0f * std::sin(k), 200.0f * std::cos(k), 0.0f};
    // The completion step runs over a second later, when the icon or the animated object may be
    // gone. Weak references then give null, and the engine pointer avoids capturing this object.
    const engine::WeakRef<engine::GameObject> self(one);
    engine::Sequence sequence = engine::MakeSequence(*one);
    sequence.Append(engine::DoLocalMove(*one, spread, 0.5f));
    sequence.Insert(0.7f + 0.01f * static_cast<float>(i), engine::DoMove(*one, targetWorld, 0.5f));
    sequence.OnComplete([eng, animated, self, i] {
      if (engine::GameObject* a = animated.get()) {
        if (auto* animator = a->GetComponent<engine::Animator>()) animator->Play("TextAni");
      }
      if (i == 0) MusicManager::Instance(*eng).playReceiveCoins_GoldsSound();
      eng->Destroy(self.get());
    });
  }
  return n;
}

}  // namespace game
