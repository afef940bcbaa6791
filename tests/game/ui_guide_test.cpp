// The tutorial guide on a small stand-in screen: each step's highlight, hand and press guard,
// the controls back home at the end, and where a restarted game resumes.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "game/board/car.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/ui/guide.h"
#include "game/ui/guide_manager.h"
#include "game/ui/guide_scene.h"
#include "support/ui_world.h"

namespace game {
namespace {

using testing::TempDir;
using testing::UiWorld;

// Holds one world at a time with twelve parking spaces, a 1080 x 1920 canvas, two buttons in Panel
// and one in MergeUpgradePanel. The tests drive the guide through its own methods and then look at
// parents, sibling indices, hit tests and the stored step. The raw pointers belong to the current
// world, so they are good only until the next Build.
class GuideTest : public ::testing::Test {
 protected:
  // The settings file is in a fresh directory, so a test starts with no stored step.
  void SetUp() override { Build(dir.path() / "settings.json"); }

  // Can be called again within a test to model a restart: the new world replaces the old one and
  // the pointers set below are assigned again. A reference taken from the earlier world must not
  // be used afterwards.
  void Build(const std::filesystem::path& settings) {
    world = std::make_unique<UiWorld>(settings);
    engine::Engine& eng = *world->eng;
    UserInfo info;
    info.uid = 42;
    // The uid is the tail of the settings key that Stored reads, guide_step_42; change one and the
    // other must follow.
    UserData::Of(eng).SetUserInfo(info);
    controller = eng.CreateObject("Controller")->AddComponent<Controller>();
    controller->SetEnabled(false);  // only its fields are used

    engine::GameObject* grid = eng.CreateObject("ParkingManager");
    parking = grid->AddComponent<ParkingManager>();
    parking->ParkingSpaceParent = grid->CreateChild("ParkingSpaces");
    parking->ParkingSpaceTemplate = engine::Template(
        "ParkingSpace", [](engine::GameObject& root) { root.AddComponent<ParkingSpace>(); });
    parking->SpawnParkingSpaces();
    // Three columns 300 apart and rows 250 apart, with the integer divisions done before the
    // casts. Space 0 is at (-300, 100), space 1 at (0, 100), space 2 at (300, 100) and space 4 at
    // (0, -150). Spaces are 240 wide, which leaves a gap of 60 between neighbours in a row.
    for (int i = 0; i < 12; ++i) {
      engine::GameObject& space = parking->Getspace(i)->gameObject();
      space.SetSize({240, 200});
      space.SetLocalPosition({-300.0f + 300.0f * static_cast<float>(i % 3),
                              100.0f - 250.0f * static_cast<float>(i / 3), 0});
    }

    engine::GameObject* canvas = eng.CreateObject("UICanvas");
    // With the origin at the centre the corners are at (±540, ±960), which the hole test uses for
    // its starting radius.
    canvas->SetSize({1080, 1920});
    engine::GameObject* panel = canvas->CreateChild("Panel");
    // Title and Other are fillers that put BuyBtn at sibling index 1 and PersonalBtn at 3. A
    // button that was appended on its way home, rather than put back in its slot, would then show
    // a wrong index.
    panel->CreateChild("Title")->SetSize({10, 10});
    buy = Button(*panel, "BuyBtn", {0, -800}, {300, 150});
    panel->CreateChild("Other");
    personal = Button(*panel, "PersonalBtn", {-420, 820}, {160, 160});
    engine::GameObject* merge = canvas->CreateChild("MergeUpgradePanel");
    receive = Button(*merge, "ReceiveButton", {0, -300}, {320, 130});

    guide = BuildGuideLayer(eng, canvas);
    // The claim button lives outside the guide layer, so the guide has to be handed it before step
    // three or eight can lift it.
    guide->ReceiveButton = &receive->gameObject();
    world->Frame();
  }

  // Presses are logged in clicks as the name and a space, so one string shows both which buttons
  // fired and in what order. The listener keeps the name pointer itself, so callers must pass a
  // string that outlives the button, such as a literal.
  engine::Button* Button(engine::GameObject& parent, const char* name, engine::Vec2 at,
                         engine::Vec2 size) {
    engine::GameObject* o = parent.CreateChild(name);
    o->SetLocalPosition(at);
    o->SetSize(size);
    o->AddComponent<engine::Image>();
    auto* b = o->AddComponent<engine::Button>();
    b->onClick.AddListener([this, name] { clicks += std::string(name) + " "; });
    return b;
  }

  // A car of `index` on space i.
  void PutCar(int i, int index) {
    // The car becomes a child of its space, and the tests fetch it back with GetChild(0), so put
    // one car at most on a space.
    engine::GameObject* car = parking->Getspace(i)->gameObject().CreateChild("car");
    car->SetTag("Car");
    car->SetSize({200, 160});
    car->AddComponent<engine::BoxCollider2D>();
    car->AddComponent<Car>()->index = index;
  }

  // What a press at the centre of `o` would hit.
  engine::GameObject* HitAt(const engine::GameObject& o) {
    return world->eng->input().HitTest(o.WorldRect().center());
  }
  // False both when nothing is hit and when something else, such as the guide's darkening, lies on
  // top. The buttons here have no children, so a true result relies on IsChildOf counting the
  // object itself. For a space, a hit on its car counts too.
  bool Reaches(const engine::GameObject& o) {
    engine::GameObject* hit = HitAt(o);
    return hit != nullptr && hit->IsChildOf(&o);
  }

  engine::GameObject* Hand() { return guide->Hander.get(); }
  std::string HandClip() { return Hand()->GetComponent<engine::Animator>()->currentClip(); }
  engine::GameObject* Space(int i) { return &parking->Getspace(i)->gameObject(); }
  // The result is dereferenced unchecked, so the path must exist.
  engine::GameObject& Home(const char* path) { return *world->eng->Find(path); }
  // -1 stands for no stored step, because 0 is a real value: Step::one.
  int Stored() { return world->eng->Service<engine::Settings>().GetInt("guide_step_42", -1); }

  // Declared before world so that it is destroyed after it; the directory then outlasts the engine
  // whose settings file it holds.
  TempDir dir;
  std::unique_ptr<UiWorld> world;
  Controller* controller = nullptr;
  ParkingManager* parking = nullptr;
  GuideManager* guide = nullptr;
  engine::Button* buy = nullptr;
  engine::Button* personal = nullptr;
  engine::Button* receive = nullptr;
  std::string clicks;
};

// Walks one world through the guide in order, each part relying on what the part before it left
// behind. The Guide_Step calls stand in for the board and reward events that would bring those
// steps about.
TEST_F(GuideTest, EveryStepHighlightsItsControlAndOnlyThatControlTakesPresses) {
  guide->startGuide();
  world->Frame();
  EXPECT_TRUE(controller->isGuide);
  EXPECT_EQ(guide->step, Step::one);
  EXPECT_EQ(Stored(), 0);
  // Step one: the quick-buy button is lifted above the darkening, the hand taps beside it.
  EXPECT_EQ(buy->gameObject().parent(), &guide->guide1->gameObject());
  EXPECT_EQ(guide->guide1->target.get(), &buy->gameObject());
  EXPECT_TRUE(guide->guide1->gameObject().activeSelf());
  EXPECT_FALSE(guide->guide2->gameObject().activeSelf());
  EXPECT_NEAR(Hand()->position().x, buy->gameObject().position().x + 110, 1e-3);
  EXPECT_NEAR(Hand()->position().y, buy->gameObject().position().y, 1e-3);
  EXPECT_EQ(HandClip(), "HanderAni");
  EXPECT_TRUE(Reaches(buy->gameObject()));
  EXPECT_FALSE(Reaches(personal->gameObject()));
  // The covered button is pressed first: had the press got through, the log would read
  // "PersonalBtn BuyBtn ".
  world->Click(personal->gameObject());
  world->Click(buy->gameObject());
  EXPECT_EQ(clicks, "BuyBtn ");

  // The first car bought does not advance the guide; the second does.
  PutCar(0, 0);
  guide->CarBought();
  EXPECT_EQ(guide->step, Step::one);
  PutCar(1, 0);
  guide->CarBought();
  EXPECT_EQ(guide->step, Step::two);
  // Step two: the grid area of spaces 0 and 1, the hand dragging from space 1 to space 0.
  EXPECT_TRUE(guide->guide2->gameObject().activeSelf());
  engine::GameObject* area0 = guide->guide2->gameObject().Find("Area0");
  EXPECT_EQ(guide->guide2->target.get(), area0);
  EXPECT_TRUE(area0->WorldRect().Contains(Space(0)->position().xy()));
  EXPECT_TRUE(area0->WorldRect().Contains(Space(1)->position().xy()));
  // Space 2 is in the same row, so this checks that the area ends after the second column.
  EXPECT_FALSE(area0->WorldRect().Contains(Space(2)->position().xy()));
  EXPECT_EQ(buy->gameObject().parent(), &guide->guide1->gameObject());  // stays lifted
  EXPECT_FALSE(guide->guide1->imageEnabled());
  // Both ends carry the same offset of 72, so the drag covers exactly the 300 between the two
  // columns, from right to left.
  EXPECT_NEAR(guide->handDragFrom.x, Space(1)->position().x + 72, 1e-3);
  EXPECT_NEAR(guide->handDragTo.x, Space(0)->position().x + 72, 1e-3);
  EXPECT_EQ(HandClip(), "HanderMove2");
  EXPECT_TRUE(Reaches(*Space(1)->GetChild(0)));
  EXPECT_TRUE(Reaches(*Space(0)->GetChild(0)));
  // The button is still lifted out of its panel here, yet a press must not reach it while the
  // merge is being taught.
  EXPECT_FALSE(Reaches(buy->gameObject()));
  EXPECT_FALSE(Reaches(*Space(4)));

  // The merge opens the reward panel: step three lifts its claim button.
  guide->Guide_Step3();
  EXPECT_EQ(guide->step, Step::three);
  EXPECT_EQ(buy->gameObject().parent(), &Home("UICanvas/Panel"));
  // Index 1 is the slot between Title and Other, so the button went back to its place and not to
  // the end of the list.
  EXPECT_EQ(buy->gameObject().GetSiblingIndex(), 1);
  world->Frame();
  // The lift of the claim button is checked after a frame, while the return of the quick-buy
  // button above is checked straight after the call.
  EXPECT_EQ(receive->gameObject().parent(), &guide->guide1->gameObject());
  EXPECT_FALSE(guide->guide2->gameObject().activeSelf());
  EXPECT_NEAR(Hand()->position().x, receive->gameObject().position().x + 150, 1e-3);
  EXPECT_TRUE(Reaches(receive->gameObject()));
  EXPECT_FALSE(Reaches(buy->gameObject()));

  // The claim: step five, the quick-buy button again, the count from 0.
  guide->Guide_Step5();
  EXPECT_EQ(guide->step, Step::five);
  EXPECT_EQ(Stored(), static_cast<int>(Step::five));
  EXPECT_EQ(receive->gameObject().parent(), &Home("UICanvas/MergeUpgradePanel"));
  EXPECT_EQ(buy->gameObject().parent(), &guide->guide1->gameObject());
  EXPECT_TRUE(guide->guide1->imageEnabled());
  EXPECT_EQ(guide->stepOne_SpawnCarNum, 0);
  guide->CarBought();
  EXPECT_EQ(guide->step, Step::five);
  guide->CarBought();
  EXPECT_EQ(guide->step, Step::six);
  EXPECT_EQ(guide->guide2->target.get(), guide->guide2->gameObject().Find("Area1"));
  // The second pair is dragged from space 2, so the hand starts at 300 + 72 = 372.
  EXPECT_NEAR(guide->handDragFrom.x, Space(2)->position().x + 72, 1e-3);
  EXPECT_EQ(HandClip(), "HanderMove2");

  guide->Guide_Step7();
  EXPECT_EQ(guide->step, Step::seven);
  // Step seven goes back to the first area but plays another clip, so the target alone does not
  // tell steps two and seven apart.
  EXPECT_EQ(guide->guide2->target.get(), area0);
  EXPECT_EQ(HandClip(), "HanderMove");

  guide->Guide_Step8();
  EXPECT_EQ(guide->step, Step::eight);
  world->Frame();
  EXPECT_EQ(receive->gameObject().parent(), &guide->guide1->gameObject());

  // The plain claim with the exchange shown: the personal centre's button for one moment,
  // then the end.
  controller->isViewExchange = 1;
  guide->Guide_Step9();
  EXPECT_FALSE(controller->isGuide);
  EXPECT_FALSE(guide->running());
  // The stored step is gone, not set to a last value, so a restart finds nothing to resume.
  EXPECT_EQ(Stored(), -1);
  world->Frame();
  EXPECT_EQ(world->eng->Find("UICanvas/CanvasGuid"), nullptr);
  EXPECT_EQ(buy->gameObject().parent(), &Home("UICanvas/Panel"));
  EXPECT_EQ(buy->gameObject().GetSiblingIndex(), 1);
  EXPECT_EQ(personal->gameObject().parent(), &Home("UICanvas/Panel"));
  EXPECT_EQ(personal->gameObject().GetSiblingIndex(), 3);
  EXPECT_EQ(receive->gameObject().parent(), &Home("UICanvas/MergeUpgradePanel"));
  // The log still holds the press from step one.
  clicks.clear();
  world->Click(personal->gameObject());
  world->Click(buy->gameObject());
  EXPECT_EQ(clicks, "PersonalBtn BuyBtn ");
}

// Follows the mask's circular hole through its material values. Despite its name, diameter holds
// half the diagonal, so it is compared with _Silder as a radius: sqrt(300² + 150²) / 2 is about
// 167.7, and the start is sqrt(540² + 1760²), about 1841.
TEST_F(GuideTest, TheHoleStartsOverTheWholeScreenAndShrinksToHalfTheDiagonal) {
  guide->startGuide();
  Guide& mask = *guide->guide1;
  const engine::Vec3 c = mask.material.GetVector("_Center");
  EXPECT_NEAR(c.x, 0, 1e-3);
  EXPECT_NEAR(c.y, -800, 1e-3);
  // Half the diagonal of 300 x 150.
  EXPECT_NEAR(mask.diameter, std::sqrt(300.0f * 300 + 150 * 150) / 2, 1e-3);
  // The farthest canvas corner from (0, -800): (540, 960).
  const float start = std::sqrt(540.0f * 540 + 1760.0f * 1760);
  EXPECT_NEAR(mask.material.GetFloat("_Silder"), start, 1e-2);
  // After a tenth of a second the value must lie strictly between the two ends, which rules out a
  // jump straight to the final size.
  world->Frame(0.1);
  const float after = mask.material.GetFloat("_Silder");
  EXPECT_LT(after, start);
  EXPECT_GT(after, mask.diameter);
  world->Run(3.0);
  EXPECT_NEAR(mask.material.GetFloat("_Silder"), mask.diameter, 0.5f);
  // The lower bound is much tighter than the upper one: the hole may still be settling from above
  // but must not end up smaller than the control needs.
  EXPECT_GE(mask.material.GetFloat("_Silder"), mask.diameter - 1e-3);
}

// With nothing stored, DestoryThis ends the guide at once. It does not do so in every case: the
// restart test below shows it resuming from stored second-half progress.
TEST_F(GuideTest, ReturningPlayerGetsNoGuideAndEveryControlStaysHome) {
  guide->DestoryThis();
  EXPECT_FALSE(controller->isGuide);
  world->Frame();
  EXPECT_EQ(world->eng->Find("UICanvas/CanvasGuid"), nullptr);
  EXPECT_EQ(buy->gameObject().parent(), &Home("UICanvas/Panel"));
  EXPECT_TRUE(Reaches(personal->gameObject()));
}

TEST_F(GuideTest, DoubledClaimAtStepEightEndsTheGuideWhateverTheExchange) {
  guide->startGuide();
  // Car index 1 on space 0 is the board as the first merge leaves it.
  PutCar(0, 1);
  guide->Guide_Step5();
  guide->Guide_Step6();
  guide->Guide_Step7();
  guide->Guide_Step8();
  world->Frame();
  // The same flag accompanies Guide_Step9 in the full walk; here it must not keep DestoryThis from
  // ending the guide.
  controller->isViewExchange = 1;
  guide->DestoryThis();  // the doubled claim's close action
  guide->DestoryThis();  // a second report is harmless
  world->Frame();
  EXPECT_FALSE(controller->isGuide);
  EXPECT_EQ(receive->gameObject().parent(), &Home("UICanvas/MergeUpgradePanel"));
  EXPECT_EQ(buy->gameObject().parent(), &Home("UICanvas/Panel"));
}

// Where a game closed mid-tutorial resumes, from the stored progress and the board it finds.
TEST_F(GuideTest, ARestartResumesAtTheStepTheBoardAllows) {
  // Inputs are the stored step, the new-player flag, the highest unlocked index and the first
  // three spaces; outputs are the step and the purchase count. Steps are the enum's numbers, so 0
  // is Step::one and 4 is Step::five.
  struct Case {
    const char* what;
    int stored;  // -1: nothing stored
    bool isNew;  // the server still counts the player as new
    int unlocked;
    int c0, c1, c2;  // car index on spaces 0..2, -1 = empty
    int wantStep;    // -1: the guide ends
    int wantCount;
  };
  // The board can move the result past the stored step or end the guide. Stored 4 with cars 1, 0,
  // 0 already has the second pair, so it resumes at 5. Stored 5 with cars 1, 1 has done that
  // merge, so it resumes at 6. Stored 4 with cars 1, 0 stays at 4 with a count of 1. Stored 1 for
  // a player no longer new ends the guide.
  const Case cases[] = {
      {"new player, empty board", -1, true, 0, -1, -1, -1, 0, 0},
      {"closed after one car", 0, true, 0, 0, -1, -1, 0, 1},
      {"closed before the first merge", 1, true, 0, 0, 0, -1, 1, 0},
      {"board the first half cannot use", 0, true, 0, 3, 2, -1, -1, 0},
      {"closed after the first claim", 4, false, 1, 1, -1, -1, 4, 0},
      {"one car of the second pair", 4, false, 1, 1, 0, -1, 4, 1},
      {"both cars of the second pair", 4, false, 1, 1, 0, 0, 5, 0},
      {"after the merge of step six", 5, false, 1, 1, 1, -1, 6, 0},
      {"second half, board moved on", 5, false, 1, 2, 0, -1, -1, 0},
      {"returning player, nothing stored", -1, false, 3, 2, -1, -1, -1, 0},
      {"first-half progress, no longer new", 1, false, 1, 1, -1, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir restart;
    const auto file = restart.path() / "settings.json";
    // The progress is written through a separate Settings object that goes out of scope before
    // Build opens the same file, as if an earlier run had left it.
    if (c.stored >= 0) {
      engine::Settings stored(engine::Settings::Options{file, true, [](std::string_view) {}});
      stored.SetInt("guide_step_42", c.stored);
    }
    // Replaces the world made by SetUp or by the case before, so everything below uses the new
    // pointers.
    Build(file);
    // The unlocked index and the cars must be in place before the guide is started or dismissed,
    // because that call decides where to resume.
    controller->UnclockedMaxIndex = c.unlocked;
    const int cars[3] = {c.c0, c.c1, c.c2};
    for (int i = 0; i < 3; ++i) {
      if (cars[i] >= 0) PutCar(i, cars[i]);
    }
    // The two entry points mirror the server's answer: startGuide for a new player, DestoryThis
    // for a returning one, who may still have the second half to finish.
    if (c.isNew) {
      guide->startGuide();
    } else {
      guide->DestoryThis();
    }
    world->Frame();
    if (c.wantStep < 0) {
      EXPECT_FALSE(controller->isGuide);
      EXPECT_EQ(Stored(), -1);
      EXPECT_EQ(buy->gameObject().parent(), &Home("UICanvas/Panel"));
      // Once the guide has ended and a frame has passed its layer is gone, so the checks below,
      // which go through guide, must be skipped.
      continue;
    }
    EXPECT_TRUE(controller->isGuide);
    EXPECT_EQ(static_cast<int>(guide->step), c.wantStep);
    EXPECT_EQ(guide->stepOne_SpawnCarNum, c.wantCount);
    // The stored value follows the step resumed at: stored 5 with cars 1, 1 becomes 6.
    EXPECT_EQ(Stored(), c.wantStep);
    // Steps 0 and 4 wait for purchases and highlight the quick-buy button; the other steps
    // expected here, 1, 5 and 6, are drags shown by guide2.
    const bool buying = c.wantStep == 0 || c.wantStep == 4;
    EXPECT_EQ(Reaches(buy->gameObject()), buying);
    EXPECT_EQ(guide->guide2->gameObject().activeSelf(), !buying);
  }
}

}  // namespace
}  // namespace game
