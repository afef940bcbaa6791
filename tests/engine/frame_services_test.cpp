#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tween.h"
#include "support/world.h"

namespace {

using engine::Engine;
using engine::FramePoint;
using engine::GameObject;

struct Tracer : engine::Component {
  explicit Tracer(std::vector<std::string>* t) : trace(t) {}
  std::vector<std::string>* trace;
  void Update() override { trace->push_back("Update"); }
  void LateUpdate() override { trace->push_back("LateUpdate"); }
  void OnDestroy() override { trace->push_back("OnDestroy"); }
};

TEST(FrameServices, TakeTheirTurnsAtTheDocumentedPointsInOrder) {
  engine::testing::World w(1);
  Engine& e = *w.engine;
  std::vector<std::string> trace;
  GameObject* o = e.CreateObject("o");
  o->AddComponent<Tracer>(&trace);
  // Added out of order: each point keeps the order of addition, points keep the frame's order.
  e.AddFrameService("audio", FramePoint::EndOfFrame, [&] { trace.push_back("audio"); });
  e.AddFrameService("http", FramePoint::BeforeInput, [&] { trace.push_back("http"); });
  e.AddFrameService("late", FramePoint::AfterLateUpdate, [&] { trace.push_back("late"); });
  e.AddFrameService("downloads", FramePoint::BeforeInput, [&] { trace.push_back("downloads"); });
  EXPECT_EQ(e.frameServices(), (std::vector<std::string>{"http", "downloads", "late", "audio"}));
  e.Tick(0.1);  // Start frame
  trace.clear();
  e.Destroy(o);
  e.Tick(0.1);
  EXPECT_EQ(trace, (std::vector<std::string>{"http", "downloads", "Update", "LateUpdate", "late",
                                             "OnDestroy", "audio"}));

  // A second service of a name is refused; a turn that throws is reported and the others run;
  // a service removed by an earlier turn of the same point gets no turn.
  EXPECT_EQ(e.AddFrameService("http", FramePoint::EndOfFrame, [] {}), 0u);
  trace.clear();
  engine::FrameServiceId victim = 0;
  e.AddFrameService("remover", FramePoint::EndOfFrame, [&] {
    e.RemoveFrameService(victim);
    throw std::runtime_error("boom");
  });
  victim = e.AddFrameService("victim", FramePoint::EndOfFrame, [&] { trace.push_back("victim"); });
  e.Tick(0.1);
  EXPECT_EQ(trace, (std::vector<std::string>{"http", "downloads", "late", "audio"}));
  EXPECT_FALSE(e.HasFrameService("victim"));
  ASSERT_FALSE(w.log.empty());
  EXPECT_NE(w.log.back().find("frame service 'remover' threw: boom"), std::string::npos);
}

TEST(FrameServices, TweensRunAsAServiceOutsideTheSceneTree) {
  engine::testing::World w(1);
  Engine& e = *w.engine;
  GameObject* o = e.CreateObject("o");
  engine::DoLocalMoveX(*o, 100.0f, 1.0f).SetEase(engine::Ease::Linear);
  // No hidden object: the tree holds only what the scene made.
  ASSERT_EQ(e.roots().size(), 1u);
  EXPECT_TRUE(e.HasFrameService("tweens"));
  e.Tick(0.25);  // the tween made outside a frame moves from the first frame on
  e.Tick(0.25);
  EXPECT_NEAR(o->localPosition().x, 50.0f, 1e-3);
  EXPECT_EQ(e.roots().size(), 1u);
  // Scene changes do not touch services.
  e.RegisterScene("Next", [](Engine&) {});
  e.LoadScene("Next");
  e.Tick(0.1);
  EXPECT_TRUE(e.roots().empty());
  EXPECT_TRUE(e.HasFrameService("tweens"));
}

}  // namespace
