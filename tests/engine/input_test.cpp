/*
 * Checks how pointer input gets from window coordinates to components, and how box colliders
 * report contacts. Most tests build a few overlapping boxes, feed screen points to the engine's
 * input object, run Tick and compare the callbacks with a list of strings. The components append
 * to one shared trace, so the comparison pins the order across objects as well as the set of
 * calls. The contact test uses no pointer at all: it moves, destroys or disables colliders between
 * frames and reads what the next Tick reports.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/world.h"

namespace {

using engine::BoxCollider2D;
using engine::Camera;
using engine::Component;
using engine::Engine;
using engine::FakeClock;
using engine::GameObject;
using engine::IPointerHandler;
using engine::PointerEvent;
using engine::PointerKind;
using engine::Vec2;
using engine::Vec3;

// The default window: the canvas fills it exactly.
struct World : engine::testing::World {
  World() : engine::testing::World(1) {}
  // The engine belongs to the base class, so this vector is destroyed before it. Components that
  // write here must therefore record nothing from teardown calls such as OnDestroy.
  std::vector<std::string> trace;
  // Screen point of a world point.
  Vec2 At(Vec3 world) const { return engine->camera().WorldToScreenPoint(world); }
};

// A UI-like handler that records what reaches it.
struct Handler : Component, IPointerHandler {
  std::vector<std::string>* trace;
  std::string name;
  bool takes_clicks_only = false;
  Handler(std::vector<std::string>* t, std::string n) : trace(t), name(std::move(n)) {}
  // With takes_clicks_only set, down, up and drag events are declined here, so a trace shows the
  // click alone.
  bool Handles(PointerKind kind) const override {
    return !takes_clicks_only || kind == PointerKind::Click;
  }
  void Note(const char* what) { trace->push_back(name + ":" + what); }
  void OnPointerDown(PointerEvent&) override { Note("down"); }
  void OnBeginDrag(PointerEvent&) override { Note("begin"); }
  // The cast drops the fraction, which keeps the expected text free of float formatting. A delta a
  // little under 140 would therefore print as 139.
  void OnDrag(PointerEvent& e) override {
    trace->push_back(name + ":drag " + std::to_string(static_cast<int>(e.delta.x)));
  }
  void OnEndDrag(PointerEvent&) override { Note("end"); }
  void OnPointerUp(PointerEvent&) override { Note("up"); }
  void OnPointerClick(PointerEvent&) override { Note("click"); }
};

// A label: a hit target that takes no events itself.
struct Label : Component, IPointerHandler {
  bool Handles(PointerKind) const override { return false; }
};

// Implements no IPointerHandler. It overrides the mouse callbacks of Component itself, which reach
// an object through its collider.
struct MouseWatcher : Component {
  std::vector<std::string>* trace;
  explicit MouseWatcher(std::vector<std::string>* t) : trace(t) {}
  void OnMouseDown() override { trace->push_back("mouse down"); }
  void OnMouseDrag() override { trace->push_back("mouse drag"); }
  void OnMouseUp() override { trace->push_back("mouse up"); }
  void OnMouseUpAsButton() override { trace->push_back("mouse button"); }
};

// The position is set in world space after the parent is attached, so nested boxes in these tests
// are given in the same canvas coordinates as root ones.
GameObject* Box(Engine& e, const char* name, Vec3 pos, Vec2 size, GameObject* parent = nullptr) {
  GameObject* o = e.CreateObject(name, parent);
  o->SetPosition(pos);
  o->SetSize(size);
  return o;
}

TEST(EngineInput, CameraMapsWindowToCanvasWithLetterbox) {
  struct Case {
    Vec2 window;
    Vec2 screen;
    Vec3 world;
  };
  // World origin is the canvas centre with y up, while screen points start at the top left with y
  // down. The scale is the smaller of the two window ratios: for 1080x1080 it is min(1080/1080,
  // 1080/1920) = 0.5625, the canvas is 607.5 wide, and each side bar is (1080 - 607.5) / 2 =
  // 236.25. For 2000x1920 the scale is 1 and each bar is (2000 - 1080) / 2 = 460.
  const Case cases[] = {
      {{1080, 1920}, {540, 960}, {0, 0}},        {{1080, 1920}, {0, 0}, {-540, 960}},
      {{540, 960}, {540, 960}, {540, -960}},      // half size: scale 0.5
      {{1080, 1080}, {540, 540}, {0, 0}},         // wide window: bars left and right
      {{1080, 1080}, {236.25f, 0}, {-540, 960}},  // the canvas corner sits after the bar
      {{2000, 1920}, {460, 1920}, {-540, -960}},
  };
  for (const Case& c : cases) {
    Camera cam;
    cam.SetWindowSize(c.window);
    const Vec3 w = cam.ScreenToWorldPoint(c.screen);
    EXPECT_NEAR(w.x, c.world.x, 1e-3) << c.window.x << "x" << c.window.y;
    EXPECT_NEAR(w.y, c.world.y, 1e-3) << c.window.x << "x" << c.window.y;
    // The round trip starts from the computed point, so both conversions have to agree on scale
    // and bar offset.
    const Vec2 back = cam.WorldToScreenPoint(w);
    EXPECT_NEAR(back.x, c.screen.x, 1e-3);
    EXPECT_NEAR(back.y, c.screen.y, 1e-3);
  }
  // A window without area would give a scale of 0, which no screen to world conversion could undo,
  // so the camera must keep it positive.
  Camera degenerate;
  degenerate.SetWindowSize({0, 0});
  EXPECT_GT(degenerate.scale(), 0.0f);
}

TEST(EngineInput, PressGoesToTheTopmostTargetAndClickNeedsTheSameTarget) {
  World w;
  Engine& e = *w.engine;
  GameObject* back = Box(e, "back", {0, 0}, {400, 400});
  back->AddComponent<Handler>(&w.trace, "back");
  GameObject* button = Box(e, "button", {0, 0}, {100, 100}, back);
  button->AddComponent<Handler>(&w.trace, "button");
  GameObject* hidden = Box(e, "hidden", {0, 0}, {100, 100}, back);
  hidden->AddComponent<Handler>(&w.trace, "hidden");
  hidden->SetActive(false);
  Box(e, "plain", {0, 0}, {100, 100}, back);  // no handler: not a target

  // The hidden and plain boxes come after the button among the siblings, yet neither covers it:
  // one is inactive, the other has no handler. At x = 150 the point is past the button's edge at
  // 50 but inside the back box, which reaches 200.
  EXPECT_EQ(e.input().HitTest({0, 0}), button);
  EXPECT_EQ(e.input().HitTest({150, 0}), back);
  EXPECT_EQ(e.input().HitTest({300, 0}), nullptr);

  // Press and release both arrive before a single Tick, and neither may be lost or reordered.
  e.input().PointerDown(w.At({10, 10}));
  e.input().PointerUp(w.At({10, 10}));
  e.Tick(0.016);
  EXPECT_EQ(w.trace, (std::vector<std::string>{"button:down", "button:up", "button:click"}));

  // Released elsewhere: up but no click; the drag comes once per frame with its movement.
  w.trace.clear();
  // The press frame has no movement, so it starts no drag. The two moves then merge into one drag
  // of 150 - 10 = 140. The release at x = 150 lies over the back box, yet end and up still go to
  // the button that took the press.
  e.input().PointerDown(w.At({10, 10}));
  e.Tick(0.016);
  e.input().PointerMove(w.At({20, 10}));
  e.input().PointerMove(w.At({150, 10}));
  e.Tick(0.016);
  e.input().PointerUp(w.At({150, 10}));
  e.Tick(0.016);
  EXPECT_EQ(w.trace, (std::vector<std::string>{"button:down", "button:begin", "button:drag 140",
                                               "button:end", "button:up"}));
}

TEST(EngineInput, LabelsPassEventsUpAndClippedChildrenCannotBeHit) {
  World w;
  Engine& e = *w.engine;
  GameObject* button = Box(e, "button", {0, 0}, {200, 100});
  button->AddComponent<Handler>(&w.trace, "button")->takes_clicks_only = true;
  GameObject* label = Box(e, "label", {0, 0}, {200, 100}, button);
  label->AddComponent<Label>();
  // The label lies on top and is what gets hit, but it declines every kind, so the event climbs to
  // its parent button, which accepts only the click.
  e.input().PointerDown(w.At({0, 0}));
  e.input().PointerUp(w.At({0, 0}));
  e.Tick(0.016);
  EXPECT_EQ(w.trace, (std::vector<std::string>{"button:click"}));

  // The viewport spans y 450 to 550 and the item 510 to 610. A hit at 580 is inside the item but
  // clipped away, while 520 is inside both.
  GameObject* viewport = Box(e, "viewport", {0, 500}, {100, 100});
  viewport->SetClipChildren(true);
  GameObject* item = Box(e, "item", {0, 560}, {100, 100}, viewport);
  item->AddComponent<Handler>(&w.trace, "item");
  EXPECT_EQ(e.input().HitTest({0, 580}), nullptr) << "outside the viewport";
  EXPECT_EQ(e.input().HitTest({0, 520}), item) << "the visible part";
}

TEST(EngineInput, ColliderObjectsGetMouseCallbacks) {
  World w;
  Engine& e = *w.engine;
  // The car has no size of its own, so only the 100x50 collider, reaching 50 to each side, can
  // make it a target.
  GameObject* car = Box(e, "car", {0, 0}, {0, 0});
  car->AddComponent<BoxCollider2D>(Vec2{100, 50});
  car->AddComponent<MouseWatcher>(&w.trace);
  GameObject* under = Box(e, "under", {0, 0}, {500, 500});
  under->AddComponent<Handler>(&w.trace, "under");
  under->SetAsFirstSibling();  // drawn below the car

  // Three frames yield two drags although the pointer moves only before the last one, so unlike
  // OnDrag this callback also comes while the pointer rests.
  e.input().PointerDown(w.At({40, 0}));
  e.Tick(0.016);
  e.Tick(0.016);
  e.input().PointerMove(w.At({300, 0}));
  e.input().PointerUp(w.At({300, 0}));
  e.Tick(0.016);
  EXPECT_EQ(w.trace,
            (std::vector<std::string>{"mouse down", "mouse drag", "mouse drag", "mouse up"}))
      << "released off the car: no button callback";
  EXPECT_FALSE(e.input().GetMouseButton());
  EXPECT_TRUE(e.input().GetMouseButtonUp());

  w.trace.clear();
  // Released on the car within the same frame, the press gives the button callback and no drag.
  e.input().PointerDown(w.At({-40, 10}));
  e.input().PointerUp(w.At({-40, 10}));
  e.Tick(0.016);
  EXPECT_EQ(w.trace, (std::vector<std::string>{"mouse down", "mouse up", "mouse button"}));
}

struct ContactWatcher : Component {
  std::vector<std::string>* trace;
  explicit ContactWatcher(std::vector<std::string>* t) : trace(t) {}
  void Note(const char* what, BoxCollider2D& other) {
    trace->push_back(gameObject().name() + " " + what + " " + other.gameObject().name());
  }
  void OnCollisionEnter2D(BoxCollider2D& o) override { Note("enter", o); }
  void OnCollisionExit2D(BoxCollider2D& o) override { Note("exit", o); }
  void OnTriggerEnter2D(BoxCollider2D& o) override { Note("trigger-enter", o); }
  void OnTriggerExit2D(BoxCollider2D& o) override { Note("trigger-exit", o); }
};

// Boxes are 100 wide, so a and b touch at a distance of exactly 100 and overlap by 10 at a
// distance of 90. Only a real overlap counts as contact, and both sides are told, a first.
TEST(EngineInput, ContactsBeginAndEndWithOverlap) {
  World w;
  Engine& e = *w.engine;
  GameObject* a = Box(e, "a", {0, 0}, {});
  a->AddComponent<BoxCollider2D>(Vec2{100, 100});
  a->AddComponent<ContactWatcher>(&w.trace);
  GameObject* b = Box(e, "b", {300, 0}, {});
  b->AddComponent<BoxCollider2D>(Vec2{100, 100});
  b->AddComponent<ContactWatcher>(&w.trace);
  GameObject* bin = Box(e, "bin", {-300, 0}, {});
  // The last argument makes this collider a trigger, which turns the callbacks into the trigger
  // pair.
  bin->AddComponent<BoxCollider2D>(Vec2{100, 100}, Vec2{}, true);
  bin->AddComponent<ContactWatcher>(&w.trace);

  e.Tick(0.016);
  EXPECT_TRUE(w.trace.empty());
  b->SetPosition({100, 0});  // touching edges only
  e.Tick(0.016);
  EXPECT_TRUE(w.trace.empty());
  b->SetPosition({90, 0});
  e.Tick(0.016);
  e.Tick(0.016);  // staying in contact reports nothing new
  EXPECT_EQ(w.trace, (std::vector<std::string>{"a enter b", "b enter a"}));
  w.trace.clear();
  b->SetPosition({300, 0});
  e.Tick(0.016);
  EXPECT_EQ(w.trace, (std::vector<std::string>{"a exit b", "b exit a"}));

  w.trace.clear();
  a->SetPosition({-250, 0});
  e.Tick(0.016);
  EXPECT_EQ(w.trace, (std::vector<std::string>{"a trigger-enter bin", "bin trigger-enter a"}));
  w.trace.clear();
  // The destroyed side hears nothing, so only a reports the exit. The object goes at the end of a
  // frame, hence a second Tick before the trace is read.
  e.Destroy(bin);
  e.Tick(0.016);
  e.Tick(0.016);
  // Disabling a collider ends its contacts too.
  EXPECT_EQ(w.trace, (std::vector<std::string>{"a trigger-exit bin"}));
  w.trace.clear();
  b->SetPosition({-250, 0});
  e.Tick(0.016);
  ASSERT_EQ(w.trace.size(), 2u);
  w.trace.clear();
  // Only the collider is switched off. The watcher on b stays enabled and still receives its exit.
  b->GetComponent<BoxCollider2D>()->SetEnabled(false);
  e.Tick(0.016);
  EXPECT_EQ(w.trace, (std::vector<std::string>{"a exit b", "b exit a"}));
}

}  // namespace
