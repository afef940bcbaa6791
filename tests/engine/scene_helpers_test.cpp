/*
 * Exercises the helpers that sit on top of the engine: per-engine singletons, one-shot timers,
 * named events, the object pool and the component that keeps its object across scenes. Every test
 * makes its own world, and because singletons belong to an engine, nothing carries over between
 * tests. Creation and activation take effect at once, while destruction, scene loads and delayed
 * work need a Tick before their result can be checked. Most tests therefore act, tick, and then
 * look at the roots, handles or recorded calls.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene_helpers.h"
#include "support/world.h"

namespace {

using engine::Component;
using engine::CoordinateSys;
using engine::Engine;
using engine::EventManager;
using engine::FakeClock;
using engine::GameObject;
using engine::ObjectPool;
using engine::SceneSingleton;
using engine::Template;
using engine::Timer;
using engine::Vec3;

struct World : engine::testing::World {
  World() : engine::testing::World(3) {}
};

}  // namespace

namespace game_like {
// Sits in a named namespace because the test compares the created object's name, which contains
// the qualified type name.
struct Hub : engine::SceneSingleton<Hub> {
  int awakes = 0;
  void Awake() override {
    // This override replaces the base Awake, so the base must be called by hand for its work to be
    // done at all.
    SceneSingleton<Hub>::Awake();
    ++awakes;
  }
};
}  // namespace game_like

namespace {

TEST(EngineSceneHelpers, SingletonIsFoundOrCreatedPerEngine) {
  World w;
  auto& hub = game_like::Hub::Instance(*w.engine);
  EXPECT_EQ(hub.gameObject().name(), "Singleton of game_like::Hub");
  EXPECT_EQ(&game_like::Hub::Instance(*w.engine), &hub);
  // Still one after two accesses, so the second did not build another hub.
  EXPECT_EQ(hub.awakes, 1);

  // A second engine is a separate world.
  World other;
  EXPECT_NE(&game_like::Hub::Instance(*other.engine), &hub);

  // One placed in the scene is found instead of created; a later one takes over.
  World placed;
  auto* mine = placed.engine->CreateObject("UIManager")->AddComponent<game_like::Hub>();
  EXPECT_EQ(&game_like::Hub::Instance(*placed.engine), mine);
  auto* later = placed.engine->CreateObject("second")->AddComponent<game_like::Hub>();
  EXPECT_EQ(&game_like::Hub::Instance(*placed.engine), later);

  // The singleton dies with its scene; the next access makes a new one.
  placed.engine->RegisterScene("Next", [](Engine&) {});
  // The load is only requested here and happens in the tick, which is why the next access comes
  // after it.
  placed.engine->LoadScene("Next");
  placed.engine->Tick(0.1);
  auto& fresh = game_like::Hub::Instance(*placed.engine);
  EXPECT_EQ(fresh.gameObject().name(), "Singleton of game_like::Hub");
  // Both earlier hub objects went with the old scene, leaving just the new singleton's object.
  EXPECT_EQ(placed.engine->roots().size(), 1u);
}

struct Owner : Component {};

TEST(EngineSceneHelpers, TimerRunsOnceUnlessItsOwnerGoes) {
  enum class Fate { Stays, Deactivated, Destroyed, Cancelled };
  for (Fate fate : {Fate::Stays, Fate::Deactivated, Fate::Destroyed, Fate::Cancelled}) {
    SCOPED_TRACE(static_cast<int>(fate));
    World w;
    GameObject* o = w.engine->CreateObject("owner");
    auto* owner = o->AddComponent<Owner>();
    int runs = 0;
    auto h = Timer::Schedule(owner, 0.25f, [&runs] { ++runs; });
    EXPECT_EQ(Timer::behaviour(*w.engine), owner);
    switch (fate) {
      case Fate::Stays:
        break;
      case Fate::Deactivated:
        o->SetActive(false);
        break;
      case Fate::Destroyed:
        w.engine->Destroy(o);
        break;
      case Fate::Cancelled:
        h.Stop();
        break;
    }
    // Four steps of 0.125 s make 0.5 s, twice the delay, so a timer that repeated would be caught
    // as well.
    for (int i = 0; i < 4; ++i) w.engine->Tick(0.125);
    // Activating the owner again must not bring the pending timer back, so one more frame is given
    // for it to fire wrongly.
    if (fate == Fate::Deactivated) {
      o->SetActive(true);
      w.engine->Tick(0.125);
    }
    EXPECT_EQ(runs, fate == Fate::Stays ? 1 : 0);
  }
}

TEST(EngineSceneHelpers, TimerWithZeroDelayRunsOnALaterFrame) {
  World w;
  auto* owner = w.engine->CreateObject("owner")->AddComponent<Owner>();
  int runs = 0;
  Timer::Schedule(owner, 0.0f, [&runs] { ++runs; });
  EXPECT_EQ(runs, 0);
  // A frame in which no time passes is enough: a zero delay waits for a frame, not for time.
  w.engine->Tick(0.0);
  EXPECT_EQ(runs, 1);
  // Without an owner nothing is scheduled, and the handle that comes back is not running.
  EXPECT_FALSE(Timer::Schedule(nullptr, 1.0f, [] {}).running());
}

TEST(EngineSceneHelpers, EventsRunInOrderAndRemoveTheLastOccurrence) {
  World w;
  auto& em = EventManager::Instance(*w.engine);
  std::vector<std::string> calls;
  // The cast throws unless the payload holds exactly an int, so events that reach this handler
  // must be sent with an int.
  EventManager::event_handler first = [&calls](const std::string& name, const std::any& p) {
    calls.push_back("first " + name + " " + std::to_string(std::any_cast<int>(p)));
  };
  EventManager::event_handler second = [&calls](const std::string&, const std::any&) {
    calls.push_back("second");
  };
  em.dispatch_event("coinChage_event", 1);  // nobody listens: nothing happens
  em.add_listener("coinChage_event", first);
  em.add_listener("coinChage_event", second);
  // The same handler may be listed more than once and is then called once per entry.
  em.add_listener("coinChage_event", first);
  em.dispatch_event("coinChage_event", 5);
  EXPECT_EQ(calls, (std::vector<std::string>{"first coinChage_event 5", "second",
                                             "first coinChage_event 5"}));

  // The list first, second, first becomes first, second. Removing the earliest entry instead would
  // leave second in front, which the order check below would show.
  em.remove_listener("coinChage_event", first);  // the last occurrence goes
  calls.clear();
  em.dispatch_event("coinChage_event", 6);
  EXPECT_EQ(calls, (std::vector<std::string>{"first coinChage_event 6", "second"}));

  em.remove_listener("coinChage_event", first);
  em.remove_listener("SecondCoins_event", second);  // unknown name: ignored
  // A new handler with the same signature is not equal to either one in the list, so nothing is
  // removed.
  em.remove_listener("coinChage_event",
                     EventManager::event_handler([](const std::string&, const std::any&) {}));
  calls.clear();
  em.dispatch_event("coinChage_event", 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
  em.remove_listener("coinChage_event", second);
  EXPECT_FALSE(em.has_listeners("coinChage_event"));
}

TEST(EngineSceneHelpers, HandlersChangingTheListDuringDispatch) {
  World w;
  auto& em = EventManager::Instance(*w.engine);
  std::vector<std::string> calls;
  EventManager::event_handler late = [&calls](const std::string&, const std::any&) {
    calls.push_back("late");
  };
  // Declared before it is assigned so that the lambda can capture it by reference and take itself
  // off the list.
  EventManager::event_handler self;
  self = [&](const std::string&, const std::any&) {
    calls.push_back("self");
    em.remove_listener("e", self);
    em.add_listener("e", late);
    throw std::runtime_error("handler failure");
  };
  EventManager::event_handler other = [&calls](const std::string&, const std::any&) {
    calls.push_back("other");
  };
  em.add_listener("e", self);
  em.add_listener("e", other);
  // A dispatch works on the listeners present when it began: other still runs after self has
  // removed itself and thrown, and late has to wait for the next event.
  em.dispatch_event("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "other"}));
  // The exception is logged once and does not leave dispatch_event.
  EXPECT_EQ(w.log.size(), 1u);
  calls.clear();
  em.dispatch_event("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"other", "late"}));
}

// The pool calls ResetForPool on its objects. The counter shows how often, and order, when set,
// shows which component was reset first.
struct Entry : Component, engine::IResetable {
  int resets = 0;
  std::vector<std::string>* order = nullptr;
  void ResetForPool() override {
    ++resets;
    if (order) order->push_back("entry");
  }
};
struct SecondReset : Component, engine::IResetable {
  std::vector<std::string>* order = nullptr;
  void ResetForPool() override {
    if (order) order->push_back("second");
  }
};

TEST(EngineSceneHelpers, PoolReusesReparentsAndPlacesReturnedEntries) {
  World w;
  auto& pool = ObjectPool::Instance(*w.engine);
  int built = 0;
  std::vector<std::string> order;
  // Runs once for each object really built, so built tells new objects from reused ones. The order
  // in which components are added here is the order in which they are reset.
  Template entry("TaskEntry", [&](GameObject& root) {
    ++built;
    root.AddComponent<Entry>()->order = &order;
    root.AddComponent<SecondReset>()->order = &order;
  });
  GameObject* list_a = w.engine->CreateObject("listA");
  list_a->SetLocalPosition({100, 0});
  GameObject* list_b = w.engine->CreateObject("listB");
  list_b->SetLocalPosition({0, 300});

  GameObject* e1 =
      pool.CreateObject("TaskEntry", entry, Vec3{5, 5}, 0, list_a, CoordinateSys::Local);
  GameObject* e2 = pool.CreateObject("TaskEntry", entry, list_a, CoordinateSys::Local);
  EXPECT_EQ(built, 2);
  EXPECT_EQ(e1->parent(), list_a);
  // Local placement adds the parent's position: 100 + 5 and 0 + 5.
  EXPECT_EQ(e1->position(), (Vec3{105, 5}));
  // New objects are reset too, not only reused ones, so two creations give two pairs.
  EXPECT_EQ(order, (std::vector<std::string>{"entry", "second", "entry", "second"}));

  pool.CollectObject(e1, 0);
  EXPECT_FALSE(e1->activeSelf());
  EXPECT_EQ(e1->parent(), nullptr);
  EXPECT_EQ(e1->position(), (Vec3{105, 5})) << "the world placement is kept on return";

  GameObject* again =
      pool.CreateObject("TaskEntry", entry, Vec3{1, 2}, 0, list_b, CoordinateSys::Local);
  // e2 is still in use, so e1 is the only entry that can be handed out again.
  EXPECT_EQ(again, e1);
  EXPECT_EQ(built, 2);
  EXPECT_TRUE(again->activeInHierarchy());
  EXPECT_EQ(again->parent(), list_b);
  EXPECT_EQ(again->localPosition(), (Vec3{1, 2}));
  // One reset for each time it was handed out and none for its return.
  EXPECT_EQ(again->GetComponent<Entry>()->resets, 2);

  // World placement, and the no-parent form at the world origin.
  pool.CollectObject(e2, 0);
  GameObject* world =
      pool.CreateObject("TaskEntry", entry, Vec3{7, 8}, 30, list_b, CoordinateSys::World);
  EXPECT_EQ(world, e2);
  // The parent at (0, 300) does not shift a world placement.
  EXPECT_EQ(world->position(), (Vec3{7, 8}));
  EXPECT_FLOAT_EQ(world->rotation(), 30);
  pool.CollectObject(world, 0);
  // The entry went back with a rotation of 30 and a position of (7, 8), and both must be cleared
  // when no placement is given.
  GameObject* at_root = pool.CreateObject("TaskEntry", entry);
  EXPECT_EQ(at_root, e2);
  EXPECT_EQ(at_root->position(), (Vec3{0, 0}));
  EXPECT_FLOAT_EQ(at_root->rotation(), 0);

  // Keys are separate lists.
  GameObject* other = pool.CreateObject("QuotaEntry", entry);
  EXPECT_NE(other, e1);
  EXPECT_EQ(built, 3);
}

TEST(EngineSceneHelpers, PoolDelayedReturnClearAndEntriesDestroyedElsewhere) {
  World w;
  auto& pool = ObjectPool::Instance(*w.engine);
  Template entry("E", [](GameObject&) {});
  GameObject* list = w.engine->CreateObject("list");
  GameObject* a = pool.CreateObject("k", entry, list, CoordinateSys::Local);
  GameObject* b = pool.CreateObject("k", entry, list, CoordinateSys::Local);

  pool.CollectObject(a, 0.5f);
  w.engine->Tick(0.25);
  EXPECT_TRUE(a->activeSelf());
  w.engine->Tick(0.25);
  EXPECT_FALSE(a->activeSelf());

  // The list parent is destroyed with b still under it: b is no longer offered.
  w.engine->Destroy(list);
  w.engine->Tick(0.1);
  EXPECT_EQ(pool.Objects("k"), (std::vector<GameObject*>{a}));
  EXPECT_EQ(pool.CreateObject("k", entry), a);
  EXPECT_NE(pool.CreateObject("k", entry), b);

  // A weak reference can be asked whether its object is alive after the object has been destroyed,
  // which a plain pointer cannot.
  engine::WeakRef<GameObject> ra = a;
  // Clearing destroys entries that are in use as well: a was handed out again just above. The
  // objects are gone after the next tick.
  pool.Clear("k");
  pool.Clear("unknown");
  w.engine->Tick(0.1);
  EXPECT_FALSE(ra.alive());
  EXPECT_TRUE(pool.Objects("k").empty());

  pool.CreateObject("x", entry);
  pool.CreateObject("y", entry);
  pool.ClearAll();
  w.engine->Tick(0.1);
  EXPECT_EQ(w.engine->roots().size(), 1u) << "only the pool's own object is left";
}

TEST(EngineSceneHelpers, DontDestoryKeepsItsObjectFromStartOn) {
  World w;
  w.engine->RegisterScene("MainScene", [](Engine&) {});
  GameObject* keep = w.engine->CreateObject("Canvas");
  keep->AddComponent<engine::DontDestory>();
  // The component marks its object only when it starts, so the flag is still false until the first
  // tick.
  EXPECT_FALSE(keep->survivesSceneChange());
  w.engine->Tick(0.1);
  EXPECT_TRUE(keep->survivesSceneChange());
  w.engine->LoadScene("MainScene");
  w.engine->Tick(0.1);
  EXPECT_EQ(w.engine->Find("Canvas"), keep);
}

}  // namespace

namespace {

// Subscribes while enabled, like the game's UI hub.
struct Subscriber : engine::Component {
  // Kept as a member so that the handler removed is the same one that was added. A new lambda
  // would match nothing.
  EventManager::event_handler handler = [](const std::string&, const std::any&) {};
  void OnEnable() override { Instance<EventManager>().add_listener("coinChage_event", handler); }
  void OnDestroy() override {
    Instance<EventManager>().remove_listener("coinChage_event", handler);
  }
};

TEST(EngineSceneHelpers, OnDestroyCanStillReachASingletonDyingInTheSameSceneChange) {
  World w;
  w.engine->RegisterScene("MainScene", [](Engine&) {});
  auto& em = EventManager::Instance(*w.engine);
  w.engine->CreateObject("hub")->AddComponent<Subscriber>();
  // Already subscribed without a tick, because adding the component enables it at once.
  EXPECT_EQ(em.listener_count("coinChage_event"), 1u);
  w.engine->LoadScene("MainScene");
  // Both the hub and the event manager die in this scene change, so em must not be used after this
  // tick. If OnDestroy could not find the old manager, it would create a new one and leave an
  // extra root.
  w.engine->Tick(0.1);
  EXPECT_TRUE(w.engine->roots().empty()) << "no stray singleton is made for the new scene";
}

}  // namespace
