/*
 * Runs coroutine routines on a real engine whose time moves only when a test calls Tick, so each
 * wait can be checked against an exact frame. A routine started on a component runs at once to its
 * first wait, and later steps happen inside Tick. The tests cover timing, awaiting children,
 * handles and conditions, values and time-outs, exceptions, and the ways an owner can drop a
 * routine. Counters and traces are passed in by pointer and outlive the world, while Probe objects
 * inside coroutine frames show when those frames are freed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/world.h"

namespace {

using engine::Component;
using engine::Engine;
using engine::FakeClock;
using engine::GameObject;
using engine::Routine;
using engine::RoutineHandle;

struct World : engine::testing::World {
  World() : engine::testing::World(1) {}
};

// Counts the frames it lived through and records when its locals are freed.
struct Probe {
  std::shared_ptr<int> freed;
  // Each Probe is built in place from the pointer, with no temporary, so one frame adds exactly
  // one. A null pointer is not counted.
  ~Probe() {
    if (freed) ++*freed;
  }
};

// Never finishes by itself, so its frame can only be freed by being dropped. The count goes up
// before each wait: starting gives 1 and every later resume adds one.
Routine Ticker(int* count, std::shared_ptr<int> freed) {
  Probe probe{std::move(freed)};
  while (true) {
    ++*count;
    co_await engine::next_frame();
  }
}

Routine AfterSeconds(double t, int* fired) {
  co_await engine::seconds(t);
  ++*fired;
}

Routine AfterRealSeconds(double t, int* fired) {
  co_await engine::real_seconds(t);
  ++*fired;
}

struct Host : Component {};

TEST(EngineRoutine, WaitsResumeOnTheRightFrame) {
  struct Case {
    const char* name;
    double wait;
    bool real;
    double time_scale;
    int frames_until_fired;  // with 0.25 s frames
  };
  // The frame count is the wait divided by the scaled step. At half speed a 0.25 s frame gives
  // 0.125 s of game time, so 1.0 s takes 8 frames. A zero wait still costs one frame.
  const Case cases[] = {
      {"zero is a later frame", 0.0, false, 1.0, 1},
      {"exactly one frame", 0.25, false, 1.0, 1},
      {"one second of game time", 1.0, false, 1.0, 4},
      {"half speed doubles game waits", 1.0, false, 0.5, 8},
      {"real time ignores the time scale", 1.0, true, 0.0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.engine->SetTimeScale(c.time_scale);
    auto* host = w.engine->CreateObject("host")->AddComponent<Host>();
    int fired = 0;
    host->StartCoroutine(c.real ? AfterRealSeconds(c.wait, &fired) : AfterSeconds(c.wait, &fired));
    EXPECT_EQ(fired, 0) << "a wait never ends in the frame it began";
    int frames = 0;
    // The cap of 100 frames makes a wait that never ends fail the test instead of hanging it.
    while (fired == 0 && frames < 100) {
      w.engine->Tick(0.25);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames_until_fired);
    EXPECT_EQ(w.engine->routineCount(), 0u);
  }
}

TEST(EngineRoutine, OwnerLossDropsTheRoutineAndFreesItsFrame) {
  // Each value is one way for a running routine to lose its owner or be stopped. All of them must
  // end the same way: handle not running, frame freed once, no later step.
  enum class Loss {
    DestroyObject,
    RemoveComponent,
    DeactivateObject,
    DeactivateParent,
    StopHandle,
    StopAll
  };
  for (Loss loss : {Loss::DestroyObject, Loss::RemoveComponent, Loss::DeactivateObject,
                    Loss::DeactivateParent, Loss::StopHandle, Loss::StopAll}) {
    SCOPED_TRACE(static_cast<int>(loss));
    World w;
    GameObject* parent = w.engine->CreateObject("parent");
    GameObject* obj = parent->CreateChild("obj");
    auto* host = obj->AddComponent<Host>();
    int count = 0;
    auto freed = std::make_shared<int>(0);
    RoutineHandle h = host->StartCoroutine(Ticker(&count, freed));
    ASSERT_TRUE(h.running());
    w.engine->Tick(0.1);
    // One step came from starting the routine and one from the tick.
    EXPECT_EQ(count, 2);
    switch (loss) {
      case Loss::DestroyObject:
        w.engine->Destroy(obj);
        break;
      case Loss::RemoveComponent:
        obj->RemoveComponent(host);
        break;
      case Loss::DeactivateObject:
        obj->SetActive(false);
        break;
      case Loss::DeactivateParent:
        parent->SetActive(false);
        break;
      case Loss::StopHandle:
        h.Stop();
        break;
      case Loss::StopAll:
        host->StopAllCoroutines();
        break;
    }
    for (int i = 0; i < 3; ++i) w.engine->Tick(0.1);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(*freed, 1) << "the frame's locals are destroyed exactly once";
    // Destroy takes effect at the end of the frame, after the routine phase: one more step.
    EXPECT_LE(count, 3);
    // Activating the object again must not revive the routine, so the count is taken before that
    // and compared after one more tick.
    const int seen = count;
    if (loss == Loss::DeactivateObject) obj->SetActive(true);
    if (loss == Loss::DeactivateParent) parent->SetActive(true);
    w.engine->Tick(0.1);
    EXPECT_EQ(count, seen) << "a dropped routine never comes back";
  }
}

// A component whose routine is started from Update, once.
struct StartsInUpdate : Component {
  int* steps;
  bool started = false;
  explicit StartsInUpdate(int* s) : steps(s) {}
  // Static, with the counter passed as an argument, so the coroutine frame holds its own copy of
  // the pointer and does not reach through the component.
  static Routine Body(int* steps) {
    ++*steps;
    co_await engine::next_frame();
    ++*steps;
  }
  void Update() override {
    // Update runs every frame. Without this flag a second routine would start on the next tick and
    // the step counts would be wrong.
    if (!started) {
      started = true;
      StartCoroutine(Body(steps));
    }
  }
};

TEST(EngineRoutine, StartedDuringUpdateRunsToItsFirstWaitThenResumesNextFrame) {
  World w;
  int steps = 0;
  w.engine->CreateObject("o")->AddComponent<StartsInUpdate>(&steps);
  w.engine->Tick(0.1);  // Start + Update: the routine runs up to its wait
  // Nothing later in the same frame may resume the routine, or this would already be 2.
  EXPECT_EQ(steps, 1);
  w.engine->Tick(0.1);
  EXPECT_EQ(steps, 2);
}

Routine Child(std::vector<std::string>* trace, double wait) {
  trace->push_back("child begins");
  co_await engine::seconds(wait);
  trace->push_back("child ends");
}

Routine Parent(std::vector<std::string>* trace) {
  trace->push_back("parent begins");
  // Awaiting a child runs it at once up to its own wait, and the parent continues only when the
  // child has finished.
  co_await Child(trace, 0.5);
  trace->push_back("parent resumes");
  co_await Child(trace, 0.0);
  trace->push_back("parent ends");
}

TEST(EngineRoutine, AwaitingAChildRoutine) {
  World w;
  auto* host = w.engine->CreateObject("o")->AddComponent<Host>();
  std::vector<std::string> trace;
  host->StartCoroutine(Parent(&trace));
  EXPECT_EQ(trace, (std::vector<std::string>{"parent begins", "child begins"}));
  w.engine->Tick(0.25);
  EXPECT_EQ(trace.size(), 2u);
  // Half a second has now passed. The child's end, the parent's resume and the second child's
  // start all happen within this one tick.
  w.engine->Tick(0.25);
  EXPECT_EQ(trace, (std::vector<std::string>{"parent begins", "child begins", "child ends",
                                             "parent resumes", "child begins"}));
  // The second child waits 0.0 s, which still means a later frame, so the parent ends here and not
  // in the tick before.
  w.engine->Tick(0.25);
  EXPECT_EQ(trace.back(), "parent ends");
  EXPECT_EQ(w.engine->routineCount(), 0u);
}

Routine Thrower() {
  // The wait makes the exception come out during Tick and not from StartCoroutine.
  co_await engine::next_frame();
  throw std::runtime_error("boom");
}

Routine CatchesChild(bool* caught) {
  try {
    co_await Thrower();
  } catch (const std::runtime_error&) {
    *caught = true;
  }
}

TEST(EngineRoutine, ExceptionsReachTheParentOrTheLogButNeverTheFrameLoop) {
  World w;
  auto* host = w.engine->CreateObject("o")->AddComponent<Host>();
  bool caught = false;
  host->StartCoroutine(CatchesChild(&caught));
  host->StartCoroutine(Thrower());
  EXPECT_NO_THROW(w.engine->Tick(0.1));
  EXPECT_TRUE(caught);
  // Two routines threw, but only the one with no parent to catch it is logged.
  ASSERT_EQ(w.log.size(), 1u);
  EXPECT_NE(w.log[0].find("boom"), std::string::npos);
  EXPECT_EQ(w.engine->routineCount(), 0u);
}

Routine WaitsFor(RoutineHandle other, int* done) {
  co_await other;
  ++*done;
}

Routine WaitsUntil(const bool* flag, int* done) {
  // The condition reads through the pointer each time it is tested, so it sees a change the test
  // makes after the routine has started.
  co_await engine::until([flag] { return *flag; });
  ++*done;
}

TEST(EngineRoutine, AwaitingAHandleAndACondition) {
  World w;
  auto* host = w.engine->CreateObject("o")->AddComponent<Host>();
  int fired = 0, after_handle = 0, after_flag = 0;
  RoutineHandle slow = host->StartCoroutine(AfterSeconds(0.5, &fired));
  host->StartCoroutine(WaitsFor(slow, &after_handle));
  bool flag = false;
  host->StartCoroutine(WaitsUntil(&flag, &after_flag));
  w.engine->Tick(0.25);
  EXPECT_EQ(after_handle, 0);
  w.engine->Tick(0.25);  // slow finishes in this routine phase
  EXPECT_EQ(fired, 1);
  // The waiting routine is checked only after this extra tick, so the test does not fix whether it
  // resumes in the frame where slow ends or in the next.
  w.engine->Tick(0.25);
  EXPECT_EQ(after_handle, 1);
  EXPECT_EQ(after_flag, 0);
  flag = true;
  EXPECT_EQ(after_flag, 0) << "conditions are only tested by the frame loop";
  w.engine->Tick(0.25);
  EXPECT_EQ(after_flag, 1);
}

// Takes a pointer because the handle is assigned only after StartCoroutine returns. The body first
// reads it after the opening wait, when the assignment is done.
Routine StopsItself(RoutineHandle* self, int* after) {
  co_await engine::next_frame();
  // Stopping does not cut off the running code. The routine goes on to its next wait and is
  // dropped there, so after stays 0.
  self->Stop();
  co_await engine::next_frame();
  ++*after;
}

// Deactivates its own object from inside its routine.
struct SelfDeactivator : Component {
  int after = 0;
  static Routine Body(SelfDeactivator* me) {
    co_await engine::next_frame();
    me->gameObject().SetActive(false);
    co_await engine::next_frame();
    ++me->after;
  }
};

TEST(EngineRoutine, StoppingFromInsideTheRunningRoutineIsSafe) {
  World w;
  auto* host = w.engine->CreateObject("o")->AddComponent<Host>();
  RoutineHandle self;
  int after = 0;
  self = host->StartCoroutine(StopsItself(&self, &after));
  auto* deact = w.engine->CreateObject("d")->AddComponent<SelfDeactivator>();
  deact->StartCoroutine(SelfDeactivator::Body(deact));
  // The first tick makes both routines stop themselves. The other three would raise the after
  // counters if either could still resume.
  for (int i = 0; i < 4; ++i) w.engine->Tick(0.1);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(deact->after, 0);
  EXPECT_EQ(w.engine->routineCount(), 0u);
}

TEST(EngineRoutine, RefusedOnAnInactiveObject) {
  World w;
  GameObject* o = w.engine->CreateObject("o");
  auto* host = o->AddComponent<Host>();
  o->SetActive(false);
  // A zero wait would fire on the very next tick, so a start that was only postponed until
  // activation would show up here.
  int fired = 0;
  RoutineHandle h = host->StartCoroutine(AfterSeconds(0, &fired));
  EXPECT_FALSE(h.running());
  EXPECT_EQ(w.log.size(), 1u);
  o->SetActive(true);
  w.engine->Tick(0.1);
  EXPECT_EQ(fired, 0);
}

Routine WaitingChild(std::shared_ptr<int> freed) {
  Probe probe{std::move(freed)};
  co_await engine::seconds(100);
}

Routine WaitingParent(std::shared_ptr<int> freed) {
  // The pointer is copied, not moved, because it is needed again for the child.
  Probe probe{freed};
  co_await WaitingChild(freed);
}

TEST(EngineRoutine, DroppingAParentFreesTheChildItAwaits) {
  World w;
  GameObject* o = w.engine->CreateObject("o");
  auto* host = o->AddComponent<Host>();
  auto freed = std::make_shared<int>(0);
  host->StartCoroutine(WaitingParent(freed));
  w.engine->Tick(0.1);
  EXPECT_EQ(*freed, 0);
  w.engine->Destroy(o);
  w.engine->Tick(0.1);
  // One for the parent's Probe and one for the child's, which goes although its 100 s wait is far
  // from over.
  EXPECT_EQ(*freed, 2);
}

TEST(EngineRoutine, EngineTeardownFreesSuspendedFrames) {
  // The count is held outside the block so that it can still be read once the world is gone.
  auto freed = std::make_shared<int>(0);
  int count = 0;
  {
    World w;
    auto* host = w.engine->CreateObject("o")->AddComponent<Host>();
    host->StartCoroutine(Ticker(&count, freed));
    w.engine->Tick(0.1);
  }
  EXPECT_EQ(*freed, 1);
}

// ---- values, first_of and time-outs ----

engine::Task<int> Answer(double after, int value, std::shared_ptr<int> freed) {
  Probe probe{std::move(freed)};
  co_await engine::seconds(after);
  co_return value;
}

engine::Task<std::string> Nested(std::shared_ptr<int> freed) {
  const int a = co_await Answer(0.25, 20, freed);
  const int b = co_await Answer(0, 22, freed);  // same-frame chain of children
  co_return std::to_string(a + b);
}

// A time-out around a task gives an optional: the value if the task ended in time, empty if it was
// dropped. Ten seconds against 0.5 gives up, 0.25 against 0.5 is in time.
Routine TakesValues(std::vector<std::string>* trace, std::shared_ptr<int> freed) {
  const std::string v = co_await Nested(freed);
  trace->push_back("value " + v);
  const std::optional<int> late = co_await engine::timeout(0.5, Answer(10, 1, freed));
  trace->push_back(late ? "late answer" : "gave up");
  const std::optional<int> quick = co_await engine::timeout(0.5, Answer(0.25, 7, freed));
  trace->push_back(quick ? "quick " + std::to_string(*quick) : "quick gave up");
}

TEST(EngineRoutine, ATaskGivesItsValueAndATimeOutDropsALateChild) {
  World w;
  auto* host = w.engine->CreateObject("o")->AddComponent<Host>();
  std::vector<std::string> trace;
  auto freed = std::make_shared<int>(0);
  host->StartCoroutine(TakesValues(&trace, freed));
  w.engine->Tick(0.25);  // the first answer ends; the second waits a frame
  EXPECT_TRUE(trace.empty());
  // The zero wait ends, giving 20 + 22 = 42, and the 0.5 s time-out begins in this same tick. It
  // therefore runs out two ticks from here.
  w.engine->Tick(0.25);
  EXPECT_EQ(trace, (std::vector<std::string>{"value 42"}));
  EXPECT_EQ(*freed, 2);
  w.engine->Tick(0.25);
  EXPECT_EQ(trace.size(), 1u);
  w.engine->Tick(0.25);  // 0.5 s: the ten-second answer is dropped (its frame freed)
  EXPECT_EQ(trace, (std::vector<std::string>{"value 42", "gave up"}));
  EXPECT_EQ(*freed, 3);
  w.engine->Tick(0.25);
  EXPECT_EQ(trace.back(), "quick 7");
  EXPECT_EQ(w.engine->routineCount(), 0u);
}

// Each step pushes one number. first_of gives the index of the wait that ended, in argument order,
// while a time-out around a plain wait gives 1 for in time and 0 for run out.
Routine Races(const bool* flag, RoutineHandle other, std::vector<std::size_t>* which) {
  which->push_back(co_await engine::first_of(engine::until([flag] { return *flag; }),
                                             engine::seconds(1.0), other));
  which->push_back(co_await engine::first_of(engine::seconds(0.25), engine::next_frame()));
  which->push_back(co_await engine::timeout(0.5, engine::until([flag] { return *flag; })));
  which->push_back(co_await engine::real_timeout(0.5, engine::until([] { return false; })));
}

TEST(EngineRoutine, FirstOfTellsWhichWaitEndedFirst) {
  World w;
  auto* host = w.engine->CreateObject("o")->AddComponent<Host>();
  int fired = 0;
  RoutineHandle other = host->StartCoroutine(AfterSeconds(0.5, &fired));
  bool flag = false;
  std::vector<std::size_t> which;
  host->StartCoroutine(Races(&flag, other, &which));
  w.engine->Tick(0.25);
  EXPECT_TRUE(which.empty());
  w.engine->Tick(0.25);  // the other routine ends at 0.5 s
  // Index 2 is the handle. The condition is still false, and the one-second wait is only half
  // done.
  EXPECT_EQ(which, (std::vector<std::size_t>{2}));
  w.engine->Tick(0.25);  // both end: the lower index wins
  EXPECT_EQ(which, (std::vector<std::size_t>{2, 0}));
  flag = true;
  w.engine->Tick(0.25);  // the condition holds before the time-out: in time
  EXPECT_EQ(which, (std::vector<std::size_t>{2, 0, 1}));
  w.engine->SetTimeScale(0.0);  // game time stands still; the real time-out still ends
  // Two frames of 0.25 s make up the 0.5 s of real time, although game time does not move.
  w.engine->Tick(0.25);
  w.engine->Tick(0.25);
  EXPECT_EQ(which, (std::vector<std::size_t>{2, 0, 1, 0}));
}

Routine TimesOutOnItsOwner(std::shared_ptr<int> freed, int* resumed) {
  const std::optional<int> v = co_await engine::timeout(1.0, Answer(10, 1, freed));
  (void)v;
  ++*resumed;
}

TEST(EngineRoutine, NothingResumesAfterTheOwnerIsGoneEvenWhenTheTimeRunsOut) {
  World w;
  GameObject* o = w.engine->CreateObject("o");
  auto* host = o->AddComponent<Host>();
  auto freed = std::make_shared<int>(0);
  int resumed = 0;
  host->StartCoroutine(TimesOutOnItsOwner(freed, &resumed));
  w.engine->Tick(0.25);
  w.engine->Destroy(o);
  w.engine->Tick(0.25);  // the owner goes at the end of this frame
  // The time-out would end at 1.0 s. These frames take the clock to 1.5 s, so a time-out that
  // outlived its owner would have resumed the routine.
  for (int i = 0; i < 4; ++i) w.engine->Tick(0.25);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(*freed, 1);
  EXPECT_EQ(w.engine->routineCount(), 0u);
}

}  // namespace

// A routine that hides its own object runs on to its next wait and is dropped there; one
// whose condition hides the object is dropped without resuming.
Routine HideSelfAfter(GameObject* self, const bool* go, int* steps) {
  co_await engine::until([go] { return *go; });
  // The object is hidden while its routine is running, so the step below still counts, but the one
  // after the wait does not.
  self->SetActive(false);
  ++*steps;
  co_await engine::next_frame();
  ++*steps;
}

Routine HideSelfInCondition(GameObject* self, int* steps) {
  co_await engine::until([self] {
    self->SetActive(false);
    return true;
  });
  ++*steps;
}

TEST(EngineRoutine, ARoutineThatHidesItsOwnObjectIsDroppedAtItsNextWait) {
  World w;
  GameObject* object = w.engine->CreateObject("o");
  auto* host = object->AddComponent<Host>();
  bool go = false;
  int steps = 0;
  host->StartCoroutine(HideSelfAfter(object, &go, &steps));
  // With go still false this tick only tests the condition. The hiding happens in the first tick
  // of the loop below.
  w.engine->Tick(0.1);
  go = true;
  for (int i = 0; i < 3; ++i) w.engine->Tick(0.1);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(w.engine->routineCount(), 0u);

  object->SetActive(true);
  steps = 0;
  host->StartCoroutine(HideSelfInCondition(object, &steps));
  for (int i = 0; i < 3; ++i) w.engine->Tick(0.1);
  // The condition returned true, but its object was hidden by then, so the routine is not resumed
  // even once.
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(w.engine->routineCount(), 0u);
}
