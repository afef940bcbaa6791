/*
 * Steps an engine by hand and checks where tweens and sequences have brought their properties
 * after each step. A tween made by a Do function is advanced by the engine's ticks, and its handle
 * turns invalid once it completes with auto-kill on, is killed, or loses its target. A sequence
 * takes tweens, intervals and callbacks onto one timeline and then drives them itself. Most tweens
 * use a linear ease, so the expected value follows directly from the time elapsed. Log lines are
 * captured as well, because errors and misuse are expected to be reported there and not thrown.
 */
#include "engine/tween.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/render.h"

namespace engine {
namespace {

// A component with a colour, as images and labels have.
class Tint : public Component, public IColored {
 public:
  Color color() const override { return c; }
  void SetColor(Color v) override { c = v; }
  // Starts at full alpha, so a fade to 0 over one second must read 0.5 after half a second.
  Color c = Color::White();
};

struct TweenTest : ::testing::Test {
  // The engine keeps a pointer to the clock and a callback that writes to the log lines, so both
  // are declared before it. Members are destroyed in reverse order, which makes the engine go
  // first.
  FakeClock clock;
  std::vector<std::string> logged;
  // The longest step in these tests is one second, well below the limit of 10 given here.
  Engine engine{EngineOptions{
      &clock, 1, "1.0.0", {1080, 1920}, /*maximumDeltaTime=*/10.0, [this](std::string_view m) {
        logged.emplace_back(m);
      }}};
  GameObject* obj = engine.CreateObject("Obj");

  float X() const { return obj->localPosition().x; }
  // Many small ticks are not the same as one large one: callbacks, completion and the freeing of
  // destroyed objects get a chance to happen at each tick.
  void Frames(int n, double dt) {
    for (int i = 0; i < n; ++i) engine.Tick(dt);
  }
};

TEST_F(TweenTest, MoveReachesItsEndAndCompletesOnce) {
  int completed = 0;
  // With a linear ease, 0.25 s of the one second gives a quarter of (100, 50, 0), hence x 25 and y
  // 12.5.
  Tween t =
      DoLocalMove(*obj, {100, 50, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  EXPECT_TRUE(t.isPlaying());
  engine.Tick(0.25);
  EXPECT_FLOAT_EQ(X(), 25.0f);
  EXPECT_FLOAT_EQ(obj->localPosition().y, 12.5f);
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(X(), 75.0f);
  engine.Tick(0.5);  // overshooting the end lands on it exactly
  EXPECT_EQ(obj->localPosition(), Vec3(100, 50, 0));
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.valid());  // auto-killed
  // More frames after the end would expose a completion callback that runs twice or a tween that
  // is still held.
  Frames(3, 0.5);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(TweenCount(engine), 0);
  EXPECT_TRUE(logged.empty());
}

TEST_F(TweenTest, KindsOfTweenMoveTheirProperty) {
  GameObject* holder = engine.CreateObject("Holder");
  holder->SetLocalPosition({1000, 0, 0});
  holder->SetLocalScale({2, 2, 1});
  GameObject* child = engine.CreateObject("Child", holder);
  obj->SetLocalPosition({1000, 0, 0});
  auto* tint = obj->AddComponent<Tint>();
  float value = 2.0f;
  // The holder's scale of 2 and offset of 1000 make the world and local targets differ: world x 0
  // is local x -500 for this child.
  DoMove(*child, {0, 0, 0}, 1.0f).SetEase(Ease::Linear);  // world position
  DoScale(*obj, 3.0f, 1.0f).SetEase(Ease::Linear);
  DoSize(*obj, {200, 100}, 1.0f).SetEase(Ease::Linear);
  DoRotate(*obj, 90.0f, 1.0f).SetEase(Ease::Linear);
  DoFade(*tint, 0.0f, 1.0f).SetEase(Ease::Linear);
  DoFloat(
      *obj, [&] { return value; }, [&](float v) { value = v; }, 4.0f, 1.0f)
      .SetEase(Ease::Linear);
  // This runs on the same child as the world move above, whose target has y 0. The expected local
  // y of 10 needs this tween's value to be the one that stands when both end in the same frame.
  DoLocalMoveY(*child, 10.0f, 1.0f).SetRelative().SetEase(Ease::Linear);
  // One world axis of a child of a scaled parent; the other axis stays.
  GameObject* lifted = engine.CreateObject("Lifted", holder);
  // Local x 10 under the holder is world x 1000 + 2 * 10 = 1020, which must not change while only
  // the world y is tweened.
  lifted->SetLocalPosition({10, 0, 0});
  DoMoveY(*lifted, 400.0f, 1.0f).SetEase(Ease::Linear);
  // Half way, scale 1 to 3 gives 2, rotation 0 to 90 gives 45, and the plain float going from 2 to
  // 4 gives 3.
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(obj->localScale().x, 2.0f);
  EXPECT_EQ(obj->size(), Vec2(100, 50));
  EXPECT_FLOAT_EQ(obj->localRotation(), 45.0f);
  EXPECT_FLOAT_EQ(tint->c.a, 0.5f);
  EXPECT_FLOAT_EQ(value, 3.0f);
  engine.Tick(0.5);
  EXPECT_NEAR(child->position().x, 0.0f, 1e-3f);
  EXPECT_NEAR(child->localPosition().y, 10.0f, 1e-3f);
  EXPECT_NEAR(lifted->position().y, 400.0f, 1e-3f);
  EXPECT_NEAR(lifted->position().x, 1020.0f, 1e-3f);
  EXPECT_FLOAT_EQ(tint->c.a, 0.0f);

  // Colour, and a From tween that runs towards the current value.
  DoColor(*tint, Color{0, 0, 0, 1}, 1.0f).SetEase(Ease::Linear);
  DoLocalMoveX(*obj, 0.0f, 1.0f).From().SetEase(Ease::Linear);
  // The object was at x 1000 when From was applied, so x now runs from 0 up to 1000 and is at 500
  // after half the time.
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(tint->c.r, 0.5f);
  EXPECT_FLOAT_EQ(X(), 500.0f);
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(X(), 1000.0f);

  // A component that cannot fade gives an invalid tween, reported.
  class Plain : public Component {};
  // This component does not implement IColored, so the fade has no colour to work on.
  auto* plain = obj->AddComponent<Plain>();
  EXPECT_FALSE(DoFade(*plain, 0.0f, 1.0f).valid());
  EXPECT_EQ(logged.size(), 1u);
}

TEST_F(TweenTest, KillStopsWithoutCompletingUnlessAsked) {
  int completed = 0;
  Tween t = DoLocalMoveX(*obj, 100.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  engine.Tick(0.5);
  // Killed at half time, so x must stay at 50 through the later frames and the callback must not
  // run.
  t.Kill();
  EXPECT_FALSE(t.valid());
  Frames(2, 0.5);
  EXPECT_FLOAT_EQ(X(), 50.0f);
  EXPECT_EQ(completed, 0);
  t.Kill();  // a dead handle does nothing
  t.PlayBackwards();

  Tween u = DoLocalMoveX(*obj, 200.0f, 1.0f).OnComplete([&] { ++completed; });
  // Completing on kill acts at once: the end value and the callback are checked without a tick in
  // between.
  u.Kill(/*complete=*/true);
  EXPECT_FLOAT_EQ(X(), 200.0f);
  EXPECT_EQ(completed, 1);

  DoLocalMoveX(*obj, 0.0f, 1.0f);
  DoScale(*obj, 2.0f, 1.0f);
  // The result is the number of tweens stopped, here the move and the scale. Both are gone from
  // the count right away, before the next tick.
  EXPECT_EQ(KillTweens(*obj), 2);
  EXPECT_EQ(TweenCount(engine), 0);
}

TEST_F(TweenTest, TweenIsDroppedWithItsDestroyedObject) {
  int calls = 0;
  auto* tint = obj->AddComponent<Tint>();
  DoLocalMoveX(*obj, 100.0f, 1.0f).OnUpdate([&] { ++calls; }).OnComplete([&] { ++calls; });
  DoFade(*tint, 0.0f, 1.0f).OnComplete([&] { ++calls; });
  GameObject* other = engine.CreateObject("Other");
  // The sequence belongs to another object that stays alive, so only the tween inside it ties it
  // to the object about to be destroyed.
  Sequence s = MakeSequence(*other);
  s.Append(DoLocalMoveX(*obj, 5.0f, 1.0f)).AppendCallback([&] { ++calls; });
  engine.Tick(0.1);
  // Only the first move has an update callback, and nothing has completed after 0.1 s, so one call
  // is expected.
  EXPECT_EQ(calls, 1);
  engine.Destroy(obj);  // freed at the end of the next frame
  engine.Tick(0.1);
  // Cleared after the frame of the destruction, since that frame may still run the update
  // callback. What counts is that nothing is called from here on.
  calls = 0;
  Frames(20, 0.1);  // the tweens would have finished by now
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(TweenCount(engine), 0);
  EXPECT_FALSE(s.valid());  // the sequence went with the object one of its tweens moved

  // A tween on a component goes with the component.
  GameObject* keep = engine.CreateObject("Keep");
  auto* t2 = keep->AddComponent<Tint>();
  int done = 0;
  DoFade(*t2, 0.0f, 1.0f).OnComplete([&] { ++done; });
  engine.Tick(0.1);
  // The object lives on. Removing the component alone must end the fade before its callback can
  // run.
  keep->RemoveComponent(t2);
  Frames(20, 0.1);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(TweenCount(engine), 0);
}

TEST_F(TweenTest, SequenceRunsItsTimelineInOrder) {
  std::vector<std::string> events;
  GameObject* b = engine.CreateObject("B");
  Sequence s = MakeSequence(*obj);
  s.Append(DoLocalMoveX(*obj, 100.0f, 1.0f).SetEase(Ease::Linear))
      .Append(DoLocalMoveX(*obj, 0.0f, 1.0f).SetEase(Ease::Linear))  // starts where the first left
      .Insert(0.5f, DoLocalMoveY(*b, 10.0f, 1.0f).SetEase(Ease::Linear))
      .InsertCallback(1.5f, [&] { events.push_back("mid " + std::to_string(int(X()))); })
      .AppendInterval(0.5f)
      .AppendCallback([&] { events.push_back("end"); })
      .OnComplete([&] { events.push_back("complete"); });
  // The moves fill 0 to 1 and 1 to 2, the inserted one 0.5 to 1.5 without adding length, and the
  // interval stretches the end to 2.5. The appended callback sits at that end.
  EXPECT_FLOAT_EQ(s.duration(), 2.5f);

  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(X(), 50.0f);
  EXPECT_FLOAT_EQ(b->localPosition().y, 0.0f);
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(X(), 100.0f);
  EXPECT_FLOAT_EQ(b->localPosition().y, 5.0f);
  // This step goes from 1.0 to 1.75 and passes the callback at 1.5. The callback must see x 50,
  // the value at its own time, although the frame finishes at x 25.
  engine.Tick(0.75);
  EXPECT_FLOAT_EQ(X(), 25.0f);
  EXPECT_FLOAT_EQ(b->localPosition().y, 10.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"mid 50"}));
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(X(), 0.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"mid 50"}));  // still in the interval
  // The step passes 2.5, where the last callback runs before the completion of the whole sequence.
  engine.Tick(0.5);
  EXPECT_EQ(events, (std::vector<std::string>{"mid 50", "end", "complete"}));
  EXPECT_FALSE(s.valid());
}

TEST_F(TweenTest, BigStepStillRunsEveryPartInOrder) {
  std::vector<std::string> events;
  Sequence s = MakeSequence(*obj);
  s.Append(DoLocalMoveX(*obj, 100.0f, 0.1f))
      .AppendCallback([&] { events.push_back("a " + std::to_string(int(X()))); })
      .Append(DoLocalMoveX(*obj, 300.0f, 0.1f).SetRelative())
      .AppendCallback([&] { events.push_back("b " + std::to_string(int(X()))); });
  // One step covers the whole 0.2 s timeline. Each callback must still see the state at its own
  // place, and the relative move must start from 100, where the first move ended, to reach 400.
  engine.Tick(1.0);
  EXPECT_EQ(events, (std::vector<std::string>{"a 100", "b 400"}));
  EXPECT_FLOAT_EQ(X(), 400.0f);
}

TEST_F(TweenTest, SequenceLoopsRestartAndYoyo) {
  std::vector<int> hits;
  Sequence s = MakeSequence(*obj);
  s.Append(DoLocalMoveX(*obj, 100.0f, 1.0f).SetEase(Ease::Linear))
      .InsertCallback(0.0f, [&] { hits.push_back(0); })
      .InsertCallback(0.5f, [&] { hits.push_back(5); })
      .SetLoops(2);
  engine.Tick(0.75);
  EXPECT_FLOAT_EQ(X(), 75.0f);
  engine.Tick(0.5);  // wrapped: back to the start, then a quarter
  EXPECT_FLOAT_EQ(X(), 25.0f);
  // Total time is now 2.25 s, past the two loops, so x rests at the end value. The callbacks at 0
  // and 0.5 have run once in each loop.
  engine.Tick(1.0);
  EXPECT_FLOAT_EQ(X(), 100.0f);
  EXPECT_EQ(hits, (std::vector<int>{0, 5, 0, 5}));
  EXPECT_FALSE(s.valid());

  obj->SetLocalPosition({});
  // Three yoyo loops go forward, back and forward, so the tween finishes at its far end. An even
  // number would finish at the start.
  Tween y = DoLocalMoveX(*obj, 100.0f, 1.0f).SetEase(Ease::Linear).SetLoops(3, LoopType::Yoyo);
  engine.Tick(1.25);
  EXPECT_FLOAT_EQ(X(), 75.0f);  // on the way back
  engine.Tick(1.0);
  EXPECT_FLOAT_EQ(X(), 25.0f);  // forward again
  engine.Tick(1.0);
  EXPECT_FLOAT_EQ(X(), 100.0f);
  EXPECT_FALSE(y.valid());

  // A loop count of -1 does not run out: 50 frames of 0.3 s make 15 s, far beyond the one-second
  // duration.
  Tween forever = DoLocalMoveX(*obj, 0.0f, 1.0f).SetLoops(-1);
  Frames(50, 0.3);
  EXPECT_TRUE(forever.valid());
  forever.Kill();
}

TEST_F(TweenTest, PlayBackwardsReturnsToTheStart) {
  std::vector<std::string> events;
  Tween t = DoLocalMoveX(*obj, 100.0f, 1.0f)
                .SetEase(Ease::Linear)
                .SetAutoKill(false)
                .OnComplete([&] { events.push_back("complete"); })
                .OnRewind([&] { events.push_back("rewind"); });
  Frames(2, 0.5);
  EXPECT_TRUE(t.valid());
  EXPECT_TRUE(t.isComplete());
  EXPECT_FALSE(t.isPlaying());
  t.PlayBackwards();
  engine.Tick(0.25);
  EXPECT_FLOAT_EQ(X(), 75.0f);
  // The extra frames check that the rewind callback runs once on arrival at the start, and that
  // the tween then stops playing.
  Frames(3, 0.5);
  EXPECT_FLOAT_EQ(X(), 0.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"complete", "rewind"}));
  EXPECT_FALSE(t.isPlaying());
  t.PlayForward();
  Frames(3, 0.5);
  EXPECT_FLOAT_EQ(X(), 100.0f);
  EXPECT_EQ(events.back(), "complete");

  // A sequence played backwards undoes its tweens in reverse order.
  obj->SetLocalPosition({});
  GameObject* b = engine.CreateObject("B");
  Sequence s = MakeSequence(*obj);
  s.Append(DoLocalMoveX(*obj, 10.0f, 1.0f))
      .Append(DoLocalMoveY(*b, 20.0f, 1.0f))
      .SetAutoKill(false);
  // The first tween is still alive but no longer playing, so it does not pull x back to 100 while
  // the sequence moves it.
  Frames(3, 1.0);
  EXPECT_FLOAT_EQ(b->localPosition().y, 20.0f);
  s.PlayBackwards();
  engine.Tick(1.0);
  EXPECT_FLOAT_EQ(b->localPosition().y, 0.0f);
  EXPECT_FLOAT_EQ(X(), 10.0f);
  engine.Tick(1.0);
  EXPECT_FLOAT_EQ(X(), 0.0f);
  s.Kill();

  // An instant placement inside a sequence is undone too when played backwards.
  b->SetLocalPosition({0, 500, 0});
  Sequence jump = MakeSequence(*b);
  // A tween of zero duration jumps to -300 at 0.5, and the appended move then runs from there to 0
  // between 0.5 and 1.0.
  jump.Insert(0.5f, DoLocalMoveY(*b, -300.0f, 0.0f))
      .Append(DoLocalMoveY(*b, 0.0f, 0.5f))
      .SetAutoKill(false);
  engine.Tick(0.6);
  EXPECT_GT(b->localPosition().y, -300.0f);
  EXPECT_LT(b->localPosition().y, 0.0f);
  engine.Tick(1.0);
  jump.PlayBackwards();
  // Going back 0.75 s from the end at 1.0 reaches 0.25, before the jump, so y must be the 500 it
  // had at first.
  engine.Tick(0.75);
  EXPECT_FLOAT_EQ(b->localPosition().y, 500.0f);
  jump.Kill();

  // A bounce: out, then back from the completion callback.
  Tween bounce;
  // The handle is captured by reference because it is assigned only after this expression has
  // built the tween. Playing backwards from the callback must also keep the tween from being
  // killed at its completion.
  bounce = DoSize(*obj, {100, 245}, 0.1f).SetEase(Ease::Linear).OnComplete([&bounce] {
    bounce.PlayBackwards();
  });
  engine.Tick(0.1);
  EXPECT_FLOAT_EQ(obj->size().y, 245.0f);
  EXPECT_TRUE(bounce.valid());
  engine.Tick(0.1);
  EXPECT_FLOAT_EQ(obj->size().y, 0.0f);
}

TEST_F(TweenTest, DelayPauseAndTimeScale) {
  Tween t = DoLocalMoveX(*obj, 100.0f, 1.0f).SetEase(Ease::Linear).SetDelay(1.0f);
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(X(), 0.0f);
  obj->SetLocalPosition({60, 0, 0});  // the start is read when the delay is over
  // Half of this step uses up the delay and the other half moves x from 60 half way to 100, giving
  // 80.
  engine.Tick(1.0);
  EXPECT_FLOAT_EQ(X(), 80.0f);
  t.Pause();
  engine.Tick(1.0);
  EXPECT_FLOAT_EQ(X(), 80.0f);
  t.Play();
  engine.SetTimeScale(0.0);
  engine.Tick(1.0);
  EXPECT_FLOAT_EQ(X(), 80.0f);
  // Scaled time stands still here, so this tween alone advances while the paused-looking move
  // stays at 80.
  Tween real = DoScale(*obj, 2.0f, 1.0f).SetEase(Ease::Linear).SetIgnoreTimeScale(true);
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(obj->localScale().x, 1.5f);
  EXPECT_FLOAT_EQ(X(), 80.0f);
  engine.SetTimeScale(1.0);
  t.Restart();  // back to the start value and through the delay again
  EXPECT_FLOAT_EQ(X(), 60.0f);
  // The delay of one second takes this whole step, so x has not left 60 yet.
  engine.Tick(1.0);
  EXPECT_FLOAT_EQ(X(), 60.0f);
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(X(), 80.0f);
}

TEST_F(TweenTest, TweenMadeDuringAFrameStartsNextFrame) {
  class Starter : public Component {
   public:
    void Update() override {
      // The flag keeps later updates from making another tween each frame, which would disturb the
      // value under test.
      if (!made) DoLocalMoveX(gameObject(), 100.0f, 1.0f).SetEase(Ease::Linear);
      made = true;
    }
    bool made = false;
  };
  obj->AddComponent<Starter>();
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(X(), 0.0f);
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(X(), 50.0f);
}

TEST_F(TweenTest, CallbackErrorsAreReportedAndMisuseRefused) {
  DoLocalMoveX(*obj, 1.0f, 0.1f).OnComplete([] { throw std::runtime_error("boom"); });
  // The exception must stop at the engine, which logs its message and does not let it out of the
  // tick.
  EXPECT_NO_THROW(Frames(2, 0.1));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("boom"), std::string::npos);

  Sequence s = MakeSequence(*obj);
  Tween inner = DoLocalMoveX(*obj, 2.0f, 0.1f);
  s.Append(inner);
  s.Append(inner);  // already inside
  s.Append(s);      // itself
  inner.Pause();    // driven by the sequence
  // One line from the thrown error plus one for each of the three refused calls.
  EXPECT_EQ(logged.size(), 4u);
  EXPECT_FLOAT_EQ(s.duration(), 0.1f);
  // The sequence still finishes at x 2, so the refused pause did not hold up the tween inside it.
  Frames(2, 0.1);
  EXPECT_FLOAT_EQ(X(), 2.0f);
}

TEST(Ease, EveryEaseRunsFromZeroToOne) {
  for (Ease e :
       {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
        Ease::InOutCubic, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InBack, Ease::OutBack,
        Ease::InOutBack, Ease::InBounce, Ease::OutBounce, Ease::OutElastic}) {
    // The number of the ease is printed on failure because the loop runs through many of them.
    // Inputs below 0 and above 1 are held to the ends.
    EXPECT_FLOAT_EQ(EaseValue(e, 0.0f), 0.0f) << static_cast<int>(e);
    EXPECT_NEAR(EaseValue(e, 1.0f), 1.0f, 1e-6f) << static_cast<int>(e);
    EXPECT_FLOAT_EQ(EaseValue(e, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(EaseValue(e, 2.0f), 1.0f);
  }
  // Worked by hand: 1 - (1 - 0.5)^2 = 0.75 for the out form and 0.5^2 = 0.25 for the in form.
  EXPECT_FLOAT_EQ(EaseValue(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::InQuad, 0.5f), 0.25f);
  EXPECT_GT(EaseValue(Ease::OutBack, 0.8f), 1.0f);  // overshoots
}

}  // namespace
}  // namespace engine
