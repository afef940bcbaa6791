/*
 * Drives a two-part page in from above and back out. Record must run first, because SlideIn
 * measures its drop from the stored heights; SlideIn then keeps one sequence per part, which
 * SlideOut merely reverses.
 */
#include "game/account/slide_panel.h"

namespace game {

namespace {

// With rest 0, under 15 and over 4, the part reaches -15 at 0.3 s, 4 at 0.4 s and 0 at 0.5 s.
// Auto-kill is off so the finished sequence can still be played backwards.
engine::Sequence Bounce(engine::GameObject& part, float rest, float under, float over) {
  engine::Sequence s = engine::MakeSequence(part);
  s.Append(engine::DoLocalMoveY(part, rest - under, 0.3f))
      .Insert(0.3f, engine::DoLocalMoveY(part, rest + over, 0.1f))
      .Insert(0.4f, engine::DoLocalMoveY(part, rest, 0.1f))
      .SetAutoKill(false);
  return s;
}

}  // namespace

void SlidePair::Record(engine::GameObject* a, engine::GameObject* b) {
  a_ = engine::WeakRef<engine::GameObject>(a);
  b_ = engine::WeakRef<engine::GameObject>(b);
  if (a) originA = a->localPosition().y;
  if (b) originB = b->localPosition().y;
}

void SlidePair::SlideIn() {
  engine::GameObject* a = a_.get();
  engine::GameObject* b = b_.get();
  if (a == nullptr || b == nullptr) return;
  sequenceA.Kill();
  sequenceB.Kill();
  // From the resting height, so that a page slid out and in again does not drift upwards.
  engine::Vec3 pa = a->localPosition();
  pa.y = originA + 1000.0f;
  a->SetLocalPosition(pa);
  engine::Vec3 pb = b->localPosition();
  pb.y = pa.y + 1000.0f;
  b->SetLocalPosition(pb);
  sequenceA = Bounce(*a, originA, 15.0f, 4.0f);
  sequenceB = Bounce(*b, originB, 30.0f, 8.0f);
}

void SlidePair::SlideOut() {
  sequenceA.PlayBackwards();
  sequenceB.PlayBackwards();
}

}  // namespace game
