/*
 * Drives an Animator with hand-ticked time and judges it by the scale of one object, its play
 * state and the number of live tweens. The fixture registers two clips whose callbacks build a
 * tween sequence, one ending after a second and one looping without end. The tests start clips
 * with Play, move time on with Tick and read the state back.
 */
#include "engine/animation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace engine {
namespace {

struct AnimatorTest : ::testing::Test {
  FakeClock clock;
  std::vector<std::string> logged;
  // Must stay declared after clock and logged: the options hold the clock's address and a callback
  // that writes to logged, so both have to exist before the engine and outlive it.
  Engine engine{EngineOptions{&clock, 1, "1.0.0", {1080, 1920}, 10.0, [this](std::string_view m) {
                                logged.emplace_back(m);
                              }}};
  GameObject* obj = engine.CreateObject("Panel");
  Animator* anim = obj->AddComponent<Animator>();

  void SetUp() override {
    anim->AddClip("Show", [](Sequence& s, GameObject& o) {
      o.SetLocalScale({0, 0, 1});
      s.Append(DoScale(o, 1.0f, 1.0f).SetEase(Ease::Linear));
    });
    anim->AddClip("Pulse", [](Sequence& s, GameObject& o) {
      s.Append(DoScale(o, 1.2f, 0.5f)).Append(DoScale(o, 1.0f, 0.5f)).SetLoops(-1);
    });
  }
};

TEST_F(AnimatorTest, ClipPlaysToItsEndAndReportsFinished) {
  std::vector<std::string> finished;
  anim->onFinished = [&](const std::string& n) { finished.push_back(n); };
  EXPECT_TRUE(anim->Play("Show"));
  EXPECT_FLOAT_EQ(obj->localScale().x, 0.0f);  // the clip set its start at once
  EXPECT_TRUE(anim->IsPlaying("Show"));
  EXPECT_FALSE(anim->finished());
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(obj->localScale().x, 0.5f);
  engine.Tick(0.5);
  EXPECT_FLOAT_EQ(obj->localScale().x, 1.0f);
  EXPECT_TRUE(anim->finished());
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_EQ(anim->currentClip(), "Show");
  EXPECT_EQ(finished, (std::vector<std::string>{"Show"}));

  // Played again, it starts over.
  anim->Play("Show");
  EXPECT_FALSE(anim->finished());
  EXPECT_FLOAT_EQ(obj->localScale().x, 0.0f);
}

TEST_F(AnimatorTest, AnotherClipStopsTheFirstAndLoopsNeverFinish) {
  std::vector<std::string> finished;
  anim->onFinished = [&](const std::string& n) { finished.push_back(n); };
  anim->Play("Show");
  engine.Tick(0.5);
  anim->Play("Pulse");
  EXPECT_TRUE(anim->IsPlaying("Pulse"));
  EXPECT_FALSE(anim->IsPlaying("Show"));
  // 20 ticks of 0.25 s make 5 s, five full rounds of the one-second loop, and still no finish is
  // reported.
  for (int i = 0; i < 20; ++i) engine.Tick(0.25);
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_TRUE(finished.empty());
  anim->Stop();
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_EQ(TweenCount(engine), 0);

  EXPECT_FALSE(anim->Play("Missing"));
  // A count of one shows that switching and stopping clips logged nothing; the unknown name alone
  // did.
  EXPECT_EQ(logged.size(), 1u);
}

TEST_F(AnimatorTest, DeactivationStopsAndDefaultClipPlaysOnEnable) {
  anim->defaultClip = "Show";
  anim->Play("Pulse");
  obj->SetActive(false);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_FALSE(anim->Play("Show"));  // refused while inactive
  obj->SetActive(true);
  EXPECT_TRUE(anim->IsPlaying("Show"));

  engine.Destroy(obj);
  engine.Tick(0.1);
  // Longer than the one-second clip, so a tween that had survived the destruction would run here.
  engine.Tick(2.0);  // nothing left to touch the freed object
  EXPECT_EQ(TweenCount(engine), 0);
}

}  // namespace
}  // namespace engine
