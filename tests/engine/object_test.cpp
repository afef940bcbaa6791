/*
 * Pins down the object model of the engine: tree and transforms, component lifecycle, deferred
 * destruction, templates, scene changes, application events, time and random numbers. Most tests
 * build objects through the engine, drive it with Tick and a chosen time step, and check the state
 * between frames. Where order matters, components write their calls to a shared trace, which is
 * cleared between phases so that each comparison covers one phase. Destruction and scene changes
 * take effect at the end of a frame, so pointers to affected objects must not be used after that
 * Tick.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/world.h"

namespace {

using engine::Component;
using engine::Engine;
using engine::FakeClock;
using engine::GameObject;
using engine::Template;
using engine::Vec2;
using engine::Vec3;
using engine::WeakRef;

struct World : engine::testing::World {
  World() : engine::testing::World(7) {}
};

// Writes every lifecycle call to a shared trace as "<tag>:<call>".
struct Recorder : engine::Cloneable<Recorder> {
  // Not owned. Several recorders may share one vector, which gives the order of calls across
  // objects.
  std::vector<std::string>* trace = nullptr;
  std::string tag;
  Recorder(std::vector<std::string>* t, std::string name) : trace(t), tag(std::move(name)) {}
  void Note(const char* what) { trace->push_back(tag + ":" + what); }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

// Rotations go through floating point trigonometry, so exact comparison would fail on rounding.
// Each axis is checked separately and names itself on failure.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);
  EXPECT_NEAR(a.z, b.z, 1e-3);
}

TEST(EngineObject, HierarchyFindAndSiblingOrder) {
  World w;
  GameObject* canvas = w.engine->CreateObject("Canvas");
  GameObject* panel = canvas->CreateChild("Panel");
  GameObject* a = panel->CreateChild("a");
  GameObject* b = panel->CreateChild("b");
  GameObject* c = panel->CreateChild("c");
  b->CreateChild("deep");
  // A path starts below the object it is called on and leaves out that object's own name. The
  // engine's Find starts at the roots and accepts a leading slash.
  EXPECT_EQ(canvas->Find("Panel/b/deep"), b->GetChild(0));
  EXPECT_EQ(w.engine->Find("Canvas/Panel/c"), c);
  EXPECT_EQ(w.engine->Find("/Canvas/Panel"), panel);
  // An empty segment, as in "Panel//b", is not skipped: it matches nothing.
  for (const char* missing : {"", "Panel/x", "Panel//b", "Panel/b/deep/more", "/"}) {
    EXPECT_EQ(canvas->Find(missing), nullptr) << missing;
  }
  b->SetActive(false);
  EXPECT_EQ(canvas->Find("Panel/b"), b) << "inactive objects are found by path";

  // The order goes from a, b, c to c, a, b. Index 99 is then clamped to the last place, giving c,
  // b, a, and moving b to the end gives c, a, b.
  c->SetAsFirstSibling();
  EXPECT_EQ(panel->children(), (std::vector<GameObject*>{c, a, b}));
  a->SetSiblingIndex(99);
  EXPECT_EQ(panel->children(), (std::vector<GameObject*>{c, b, a}));
  EXPECT_EQ(a->GetSiblingIndex(), 2);
  b->SetAsLastSibling();
  EXPECT_EQ(b->GetSiblingIndex(), 2);
  EXPECT_EQ(a->path(), "Canvas/Panel/a");

  // A cycle is refused and changes nothing.
  panel->SetParent(b);
  // b is a child of panel, so the new parent would have sat below its own child. The refusal
  // leaves one message in the log.
  EXPECT_EQ(panel->parent(), canvas);
  EXPECT_EQ(w.log.size(), 1u);
}

TEST(EngineObject, WorldTransformAndReparenting) {
  World w;
  GameObject* parent = w.engine->CreateObject("parent");
  parent->SetLocalPosition({100, 50});
  parent->SetLocalRotation(90);
  parent->SetLocalScale({2, 2, 1});
  GameObject* child = parent->CreateChild("child");
  child->SetLocalPosition({10, 0});
  // Local (10, 0) is doubled to (20, 0), turned to (0, 20) and moved by the parent's (100, 50),
  // which gives (100, 70).
  ExpectNear(child->position(), {100, 70, 0});  // rotated 90 degrees, doubled
  EXPECT_NEAR(child->rotation(), 90, 1e-4);
  ExpectNear(child->lossyScale(), {2, 2, 1});

  // A world position is converted back through the parent's move, turn and scale before it is
  // stored.
  child->SetPosition({0, 0});
  ExpectNear(child->position(), {0, 0, 0});
  ExpectNear(parent->InverseTransformPoint(parent->TransformPoint({3, 4})), {3, 4, 0});

  GameObject* other = w.engine->CreateObject("other");
  other->SetLocalPosition({-200, 0});
  // Keeping the world placement.
  child->SetPosition({40, 40});
  // The new parent sits at (-200, 0) without turn or scale, so the local x becomes 40 + 200 = 240,
  // and the child takes over the turn and scale that it had from its old parent.
  child->SetParent(other, true);
  ExpectNear(child->position(), {40, 40, 0});
  ExpectNear(child->localPosition(), {240, 40, 0});
  EXPECT_NEAR(child->rotation(), 90, 1e-4);
  ExpectNear(child->lossyScale(), {2, 2, 1});
  // Keeping the local placement.
  child->SetParent(nullptr, false);
  // The local values stay and are now read as world values, so the object jumps from x = 40 to x =
  // 240. It joins the roots at the end.
  ExpectNear(child->position(), {240, 40, 0});
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_EQ(w.engine->roots().back(), child);

  // Rect: size times world scale around the pivot.
  child->SetSize({10, 20});
  // Pivot (0, 1) is the top left corner. The scaled size is 20 by 40, so the rectangle starts at x
  // = 240 and reaches from y = 40 down to 0.
  child->SetPivot({0, 1});
  EXPECT_EQ(child->WorldRect(), (engine::Rect{240, 0, 20, 40}));
}

TEST(EngineObject, LifecycleOrder) {
  std::vector<std::string> t;  // outlives the engine, whose teardown still reports
  World w;
  GameObject* o = w.engine->CreateObject("o");
  o->AddComponent<Recorder>(&t, "a");
  // Both calls happen inside AddComponent, before any frame. Start waits for the first Tick and
  // comes only once.
  EXPECT_EQ(t, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  t.clear();
  w.engine->Tick(0.1);
  w.engine->Tick(0.1);
  EXPECT_EQ(t, (std::vector<std::string>{"a:Start", "a:Update", "a:LateUpdate", "a:Update",
                                         "a:LateUpdate"}));
  t.clear();
  o->SetActive(false);
  w.engine->Tick(0.1);
  o->SetActive(true);
  EXPECT_EQ(t, (std::vector<std::string>{"a:OnDisable", "a:OnEnable"})) << "no second Awake";
  t.clear();
  // Destroying only marks the object, so it still gets a full Update and LateUpdate in its last
  // frame. Start does not come again after the earlier switch off and on.
  w.engine->Destroy(o);
  EXPECT_TRUE(t.empty()) << "destroy waits for the end of the frame";
  w.engine->Tick(0.1);
  EXPECT_EQ(t,
            (std::vector<std::string>{"a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"}));
}

TEST(EngineObject, InactiveObjectWakesOnFirstActivationAndDisabledComponentSkipsUpdate) {
  std::vector<std::string> t;  // outlives the engine, whose teardown still reports
  World w;
  GameObject* parent = w.engine->CreateObject("p");
  // An inactive parent keeps the whole branch asleep, so AddComponent on the child triggers no
  // Awake until the parent is activated.
  parent->SetActive(false);
  GameObject* child = parent->CreateChild("c");
  auto* r = child->AddComponent<Recorder>(&t, "c");
  w.engine->Tick(0.1);
  EXPECT_TRUE(t.empty());
  parent->SetActive(true);
  EXPECT_EQ(t, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
  t.clear();
  // Disabled before its first frame, so Start is still owed. It comes in the first frame after the
  // component is enabled again.
  r->SetEnabled(false);
  EXPECT_EQ(t, (std::vector<std::string>{"c:OnDisable"}));
  t.clear();
  w.engine->Tick(0.1);
  EXPECT_TRUE(t.empty()) << "a disabled component neither starts nor updates";
  r->SetEnabled(true);
  w.engine->Tick(0.1);
  EXPECT_EQ(t, (std::vector<std::string>{"c:OnEnable", "c:Start", "c:Update", "c:LateUpdate"}));
}

// Changes the tree while the engine walks it.
struct Mutator : Component {
  std::vector<std::string>* trace;
  GameObject* victim;
  explicit Mutator(std::vector<std::string>* t, GameObject* v) : trace(t), victim(v) {}
  // Deactivating reports OnDisable at once, while Destroy leaves the object in place until the
  // frame ends, so the walk in progress never meets a freed object. Clearing victim makes this
  // happen once and keeps a dead pointer from being used in the next frame.
  void Update() override {
    if (victim) {
      victim->SetActive(false);
      engine().Destroy(victim);
      victim = nullptr;
      GameObject* fresh = engine().CreateObject("fresh");
      fresh->AddComponent<Recorder>(trace, "fresh");
    }
  }
};

TEST(EngineObject, TreeChangesDuringUpdateAreSafe) {
  std::vector<std::string> t;  // outlives the engine, whose teardown still reports
  World w;
  // Created first so that its Update comes before the turn of second.
  GameObject* first = w.engine->CreateObject("first");
  GameObject* second = w.engine->CreateObject("second");
  second->AddComponent<Recorder>(&t, "second");
  first->AddComponent<Mutator>(&t, second);
  w.engine->Tick(0.1);
  // second was deactivated before its turn: no Update; fresh woke at once, starts next frame.
  EXPECT_EQ(t, (std::vector<std::string>{"second:Awake", "second:OnEnable", "second:Start",
                                         "second:OnDisable", "fresh:Awake", "fresh:OnEnable",
                                         "second:OnDestroy"}));
  EXPECT_EQ(w.engine->Find("second"), nullptr);
  t.clear();
  w.engine->Tick(0.1);
  EXPECT_EQ(t, (std::vector<std::string>{"fresh:Start", "fresh:Update", "fresh:LateUpdate"}));
}

TEST(EngineObject, DeferredDestroyWithDelayAndWeakReferences) {
  std::vector<std::string> t;
  World w;
  GameObject* o = w.engine->CreateObject("o");
  GameObject* child = o->CreateChild("child");
  auto* comp = child->AddComponent<Recorder>(&t, "x");
  WeakRef<GameObject> ref = o;
  WeakRef<Recorder> cref = comp;
  // Converts to the base type while the target lives. All three references must notice the death,
  // although only the root object was passed to Destroy.
  WeakRef<Component> base = cref;
  w.engine->Destroy(o, 0.5);
  w.engine->Destroy(o, 2.0);  // the earlier request stands
  // Two steps of 0.25 add up to exactly 0.5 in binary floating point, so the object is due in the
  // second frame and not a rounding error later.
  w.engine->Tick(0.25);
  EXPECT_TRUE(ref.alive());
  w.engine->Tick(0.25);
  EXPECT_FALSE(ref.alive());
  EXPECT_FALSE(cref.alive());
  EXPECT_FALSE(base.alive());
  EXPECT_EQ(ref.get(), nullptr);
  // Following a dead reference throws, while get returns null. That null may be handed straight to
  // Destroy.
  EXPECT_THROW((void)ref->name(), engine::DeadReference);
  EXPECT_NO_THROW(w.engine->Destroy(ref.get()));
}

TEST(EngineObject, InstantiateBuildsTheWholeTreeBeforeItWakes) {
  std::vector<std::string> t;  // outlives the engine, whose teardown still reports
  World w;
  // A component that looks up a sibling object in Awake.
  struct FindsLabel : Component {
    GameObject* label = nullptr;
    void Awake() override { label = gameObject().Find("label"); }
  };
  // The label is created after the component that looks for it. If Awake ran inside AddComponent
  // here, Find would return null, so waking has to wait until the whole function has run.
  Template entry("Entry", [&t](GameObject& root) {
    root.SetLocalPosition({5, 5});
    root.AddComponent<FindsLabel>();
    root.AddComponent<Recorder>(&t, "entry");
    root.CreateChild("label");
  });
  GameObject* parent = w.engine->CreateObject("list");
  parent->SetLocalPosition({100, 0});
  GameObject* e = w.engine->Instantiate(entry, parent);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->parent(), parent);
  EXPECT_EQ(e->name(), "Entry");
  EXPECT_NE(e->GetComponent<FindsLabel>()->label, nullptr);
  ExpectNear(e->position(), {105, 5, 0});
  EXPECT_EQ(t, (std::vector<std::string>{"entry:Awake", "entry:OnEnable"}));

  // This form places the root itself: the given position and angle replace the (5, 5) set by the
  // template.
  GameObject* placed = w.engine->Instantiate(entry, Vec3{-10, 20}, 45.0f);
  ExpectNear(placed->position(), {-10, 20, 0});
  EXPECT_NEAR(placed->rotation(), 45, 1e-4);

  // A clone of a tree: cloneable components are copied, the others are left out and reported.
  GameObject* proto = w.engine->CreateObject("proto");
  proto->AddComponent<Recorder>(&t, "proto");
  proto->AddComponent<FindsLabel>();
  proto->CreateChild("label")->SetLocalPosition({1, 2});
  // Cleared so that the count below covers only the component that is left out of the clone.
  w.log.clear();
  GameObject* copy = w.engine->Instantiate(Template::Clone(*proto));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetComponent<Recorder>(), proto->GetComponent<Recorder>());
  EXPECT_EQ(copy->GetComponent<Recorder>()->tag, "proto");
  EXPECT_EQ(copy->GetComponent<FindsLabel>(), nullptr);
  EXPECT_EQ(w.log.size(), 1u);
  ExpectNear(copy->Find("label")->localPosition(), {1, 2, 0});

  // A template with nothing to build yields null instead of an empty object.
  EXPECT_EQ(w.engine->Instantiate(Template{}), nullptr);
}

TEST(EngineObject, ComponentQueries) {
  World w;
  struct A : Component {};
  struct B : A {};
  GameObject* root = w.engine->CreateObject("root");
  GameObject* mid = root->CreateChild("mid");
  GameObject* leaf = mid->CreateChild("leaf");
  auto* b = leaf->AddComponent<B>();
  auto* a = root->AddComponent<A>();
  EXPECT_EQ(leaf->GetComponent<A>(), b) << "derived types match";
  // The search upwards begins with the object itself, so leaf finds its own component before the
  // one on root. mid has none and goes on to root.
  EXPECT_EQ(leaf->GetComponentInParent<A>(), b);
  EXPECT_EQ(mid->GetComponentInParent<A>(), a);
  EXPECT_EQ(mid->GetComponentInChildren<B>(), b);
  leaf->SetActive(false);
  // Inactive objects are skipped unless the argument asks for them. With it, FindObjectsOfType
  // counts both the component on the inactive leaf and the one on root.
  EXPECT_EQ(mid->GetComponentInChildren<B>(), nullptr);
  EXPECT_EQ(mid->GetComponentInChildren<B>(true), b);
  EXPECT_EQ(w.engine->FindObjectsOfType<A>(true).size(), 2u);
  leaf->RemoveComponent(b);
  // Checked only after a frame, so the test does not demand that removal takes effect at once.
  w.engine->Tick(0.1);
  EXPECT_EQ(leaf->GetComponent<B>(), nullptr);
  EXPECT_TRUE(leaf->components().empty());
}

TEST(EngineObject, SceneChangeKeepsMarkedObjectsAndServices) {
  // Must be declared before the World. The board's recorder is still alive when the test ends, and
  // locals are destroyed in reverse order.
  std::vector<std::string> t;
  World w;
  struct Records {
    int coins = 0;
  };
  int built = 0;
  w.engine->RegisterScene("MainScene", [&](Engine& e) {
    ++built;
    e.CreateObject("board")->AddComponent<Recorder>(&t, "board");
  });
  // A service is looked up by its type and created on first use, so the later call has to reach
  // this same instance and not a new one with 0 coins.
  w.engine->Service<Records>().coins = 42;
  GameObject* loader = w.engine->CreateObject("loader");
  loader->AddComponent<Recorder>(&t, "loader");
  GameObject* keeper = w.engine->CreateObject("keeper");
  GameObject* audio = loader->CreateChild("audio");
  audio->SetLocalPosition({7, 7});
  // Moved after audio was attached, which puts audio at 10 + 7 = 17 in world space. Becoming a
  // root must keep that place, not the local (7, 7).
  loader->SetLocalPosition({10, 0});
  audio->DontDestroyOnLoad();
  keeper->DontDestroyOnLoad();
  // The raw pointer will dangle once the scene changes, so the fate of loader is checked through a
  // weak reference.
  WeakRef<GameObject> loader_ref = loader;

  EXPECT_FALSE(w.engine->LoadScene("Nowhere"));
  ASSERT_TRUE(w.engine->LoadScene("MainScene"));
  EXPECT_EQ(built, 0) << "the scene changes at the end of a frame";
  t.clear();
  w.engine->Tick(0.1);
  EXPECT_EQ(built, 1);
  EXPECT_FALSE(loader_ref.alive());
  EXPECT_EQ(w.engine->Find("keeper"), keeper);
  ASSERT_EQ(w.engine->Find("audio"), audio) << "a marked child moves to the root";
  ExpectNear(audio->position(), {17, 7, 0});
  EXPECT_EQ(w.engine->Service<Records>().coins, 42);
  EXPECT_EQ(w.engine->activeScene(), "MainScene");
  // The old scene finishes its frame and is torn down before the new one is built. board wakes at
  // once but gets no Start in this frame.
  EXPECT_EQ(t, (std::vector<std::string>{"loader:Start", "loader:Update", "loader:LateUpdate",
                                         "loader:OnDisable", "loader:OnDestroy", "board:Awake",
                                         "board:OnEnable"}));
}

TEST(EngineObject, BackgroundLoadReportsProgressAndWaitsForActivation) {
  World w;
  int built = 0;
  // The final argument, 3, is the number of frames the load is spread over. They share the first
  // 0.9 of the progress, so each adds 0.3. The rest is reached only when the scene is built.
  w.engine->RegisterScene(
      "MainScene",
      [&](Engine& e) {
        ++built;
        e.CreateObject("main");
      },
      3);
  EXPECT_EQ(w.engine->LoadSceneAsync("Nowhere"), nullptr);
  auto load = w.engine->LoadSceneAsync("MainScene");
  ASSERT_NE(load, nullptr);
  // Set before the first Tick. The load then stops at 0.9 for as long as this is false, and the
  // build function is not run.
  load->allowSceneActivation = false;
  EXPECT_FLOAT_EQ(load->progress(), 0.0f);
  std::vector<float> seen;
  for (int i = 0; i < 5; ++i) {
    w.engine->Tick(0.1);
    seen.push_back(load->progress());
  }
  // Pointwise also requires equal lengths, and the tolerance absorbs the rounding of float
  // progress.
  EXPECT_THAT(seen, testing::Pointwise(testing::FloatNear(1e-6f),
                                       std::vector<float>{0.3f, 0.6f, 0.9f, 0.9f, 0.9f}));
  EXPECT_EQ(built, 0);
  EXPECT_FALSE(load->isDone());
  load->allowSceneActivation = true;
  w.engine->Tick(0.1);
  EXPECT_EQ(built, 1);
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_NE(w.engine->Find("main"), nullptr);
}

struct QuitWatcher : Component {
  int* quits;
  int* pauses;
  QuitWatcher(int* q, int* p) : quits(q), pauses(p) {}
  void OnApplicationQuit() override { ++*quits; }
  // Different weights let one number tell both events apart: 101 means one pause and one resume,
  // while a repeated pause notice would give 102.
  void OnApplicationPause(bool paused) override { *pauses += paused ? 1 : 100; }
};

TEST(EngineObject, QuitPauseTimeAndRandom) {
  World w;
  int quits = 0, pauses = 0;
  w.engine->CreateObject("w")->AddComponent<QuitWatcher>(&quits, &pauses);
  // Asking for the state it is already in must not notify again. The same goes for the second Quit
  // below.
  w.engine->SetPaused(true);
  w.engine->SetPaused(true);
  w.engine->SetPaused(false);
  EXPECT_EQ(pauses, 101);
  EXPECT_FALSE(w.engine->quitRequested());
  w.engine->Quit();
  w.engine->Quit();
  EXPECT_TRUE(w.engine->quitRequested());
  EXPECT_EQ(quits, 1);

  // A long stall is capped for game time but not for real time.
  w.engine->SetTimeScale(2.0);
  w.engine->Tick(10.0);
  // The step of 10 seconds is cut to one third of a second and then multiplied by the time scale
  // of 2, giving 2/3. The unscaled values keep the full 10.
  EXPECT_NEAR(w.engine->deltaTime(), 2.0 / 3.0, 1e-9);
  EXPECT_DOUBLE_EQ(w.engine->unscaledDeltaTime(), 10.0);
  EXPECT_DOUBLE_EQ(w.engine->realtimeSinceStartup(), 10.0);
  w.clock.Advance(0.5);
  // Frame takes its step from the clock, here the fake one, where Tick is told the step.
  w.engine->Frame();
  EXPECT_DOUBLE_EQ(w.engine->unscaledDeltaTime(), 0.5);

  // Equal seeds must give equal sequences. The upper end is exclusive for integers, and an empty
  // range returns its start.
  engine::Random r1(5), r2(5);
  for (int i = 0; i < 20; ++i) {
    const int v = r1.Range(3, 6);
    EXPECT_EQ(v, r2.Range(3, 6));
    EXPECT_TRUE(v >= 3 && v < 6);
  }
  EXPECT_EQ(r1.Range(4, 4), 4);
}

TEST(EngineObject, ScriptedRandomReturnsTheChosenValuesThenFallsBackToTheGenerator) {
  engine::Random scripted(5), plain(5);
  // Every call below takes exactly one value, whatever its kind, so the list has to match the
  // order of the calls. 5.6 is rounded to 6, 99 becomes 9 in a range that ends before 10, and -3
  // is raised to 1.0.
  scripted.Script({4, 5.6, 0.25, 99, -3, 7});
  EXPECT_EQ(scripted.scripted(), 6u);
  EXPECT_EQ(scripted.Range(0, 100), 4);
  EXPECT_EQ(scripted.Range(0, 100), 6);  // rounded
  EXPECT_FLOAT_EQ(scripted.value(), 0.25f);
  EXPECT_EQ(scripted.Range(0, 10), 9);                // clamped below the exclusive end
  EXPECT_FLOAT_EQ(scripted.Range(1.0f, 2.0f), 1.0f);  // clamped to the start
  EXPECT_EQ(scripted.Range(3, 3), 3);                 // an empty range takes a value too
  EXPECT_EQ(scripted.scripted(), 0u);
  // Used up: the generator, untouched by the script, takes over.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(scripted.Range(0, 1000), plain.Range(0, 1000));
  // Dropping an unused script must not advance the generator either, so both are still in step
  // after the five draws above.
  scripted.Script({1});
  scripted.ClearScript();
  EXPECT_EQ(scripted.Range(0, 1000), plain.Range(0, 1000));

  // The engine's own generator is scriptable the same way.
  World w;
  // The script set through one call to random() is seen by the next, so the accessor must hand out
  // the engine's own generator and not a copy.
  w.engine->random().Script({42});
  EXPECT_EQ(w.engine->random().Range(0, 100), 42);
}

}  // namespace
