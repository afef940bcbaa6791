/*
 * Tests the row of parking spaces: how they are created and numbered, what counts as their
 * content, which one a drop point belongs to, and when the grid layout stops arranging them. Most
 * tests share a fixture that builds a ParkingManager by hand, with a template whose objects carry
 * just a ParkingSpace; spaces exist only after a test calls a spawn method. The last test uses the
 * built scene instead, to show that the grid's positions and the reach fit together.
 */
#include "game/board/parking.h"

#include <gtest/gtest.h>

#include "game/board/car.h"
#include "game/board/gift_box.h"
#include "support/core_world.h"

namespace game {
namespace {

using testing::CoreWorld;

// A component standing in for the grid layout of the spaces' container.
class FakeLayout : public engine::Component {};

class BoardParking : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::GameObject* object = world.eng->CreateObject("ParkingManager");
    parking = object->AddComponent<ParkingManager>();
    parking->ParkingSpaceParent = object->CreateChild("ParkingSpaces");
    parking->ParkingSpaceTemplate = engine::Template(
        "ParkingSpace", [](engine::GameObject& root) { root.AddComponent<ParkingSpace>(); });
  }

  // Puts an object with `tag` on `space` as its last child.
  engine::GameObject* Put(int space, const std::string& tag) {
    // The space must exist already: Getspace returns null for an unknown index and the result is
    // dereferenced here. A tag other than Car or Box gives a plain child without a component.
    engine::GameObject* object = parking->Getspace(space)->gameObject().CreateChild(tag);
    object->SetTag(tag);
    if (tag == "Car") object->AddComponent<Car>();
    if (tag == "Box") object->AddComponent<GiftBox>();
    return object;
  }

  CoreWorld world;
  ParkingManager* parking = nullptr;
};

TEST_F(BoardParking, CreatesNumberedAndNamedSpaces) {
  parking->SpawnParkingSpaces();
  ASSERT_EQ(parking->parkingSpaces.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    ParkingSpace* space = parking->Getspace(i);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->SpaceIndex, i);
    EXPECT_EQ(space->gameObject().name(), "space" + std::to_string(i));
    EXPECT_EQ(space->gameObject().parent(), parking->ParkingSpaceParent.get());
    EXPECT_EQ(space->gameObject().GetSiblingIndex(), i);
  }
  // spaceIndex holds the number given out last, 11 after twelve spaces. A further spawn counts on
  // from it, so the extra space is 12 and Getspace(12) changes from null to that space.
  EXPECT_EQ(parking->spaceIndex, 11);
  EXPECT_EQ(parking->Getspace(12), nullptr);
  EXPECT_EQ(parking->Getspace(-1), nullptr);
  ParkingSpace* extra = parking->SpawnNewParkingSpaces();
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->SpaceIndex, 12);
  EXPECT_EQ(parking->Getspace(12), extra);
}

TEST_F(BoardParking, SpaceCountComesFromThePlayerStore) {
  world.data().SpaceNum = 3;
  parking->SpawnParkingSpaces();
  EXPECT_EQ(parking->parkingSpaces.size(), 3u);
}

TEST_F(BoardParking, MissingTemplateCreatesNothingAndIsReported) {
  parking->ParkingSpaceTemplate = engine::Template();
  EXPECT_EQ(parking->SpawnNewParkingSpaces(), nullptr);
  EXPECT_TRUE(parking->parkingSpaces.empty());
  EXPECT_TRUE(world.Logged("no parking space template"));
}

TEST_F(BoardParking, ContentIsDecidedByTheFirstChild) {
  parking->SpawnParkingSpaces();
  Put(0, "Car");
  Put(0, "Box");  // a later child does not count
  Put(1, "Box");
  Put(2, "Other");
  ParkingSpace* car = parking->Getspace(0);
  EXPECT_TRUE(car->hasCar());
  EXPECT_FALSE(car->hasBox());
  EXPECT_NE(car->GetCar(), nullptr);
  EXPECT_EQ(car->GetBox(), nullptr);
  EXPECT_TRUE(parking->Getspace(1)->hasBox());
  EXPECT_NE(parking->Getspace(1)->GetBox(), nullptr);
  EXPECT_EQ(parking->Getspace(1)->GetCar(), nullptr);
  EXPECT_FALSE(parking->Getspace(2)->hasCar());
  EXPECT_FALSE(parking->Getspace(2)->hasBox());
  EXPECT_FALSE(parking->Getspace(3)->hasCar());
  EXPECT_EQ(parking->Getspace(3)->GetCar(), nullptr);
}

TEST_F(BoardParking, FirstEmptySpaceSkipsCarsAndBoxes) {
  parking->SpawnParkingSpaces();
  Put(0, "Car");
  Put(1, "Car");
  EXPECT_EQ(parking->GetEmptySpace(), parking->Getspace(2));
  Put(2, "Box");
  EXPECT_EQ(parking->GetEmptySpace(), parking->Getspace(3));
  for (int i = 3; i < 12; ++i) Put(i, i % 2 == 0 ? "Car" : "Box");
  EXPECT_EQ(parking->GetEmptySpace(), nullptr);
}

TEST_F(BoardParking, NearSpaceIsTheFirstWithinReachInListOrder) {
  parking->SpawnParkingSpaces();
  // Spaces at x = 0, 100, 200, ... pixels; the reach is 0.6 units = 60 pixels.
  for (int i = 0; i < 12; ++i) {
    parking->Getspace(i)->gameObject().SetPosition({100.0f * static_cast<float>(i), 0.0f});
  }
  struct Case {
    engine::Vec2 point;
    int expected;  // -1 for none
  };
  // The first space in list order within reach wins, not the nearest: the point at x = 55 is 55
  // pixels from space 0 and 45 from space 1, and still gives 0. For {150, 30} the distance to
  // space 1 is about 58.3, just inside the 60.
  for (const Case& c :
       {Case{{0.0f, 0.0f}, 0}, Case{{50.0f, 0.0f}, 0}, Case{{55.0f, 0.0f}, 0},
        Case{{150.0f, 30.0f}, 1}, Case{{1100.0f, 59.0f}, 11}, Case{{1100.0f, 61.0f}, -1},
        Case{{-61.0f, 0.0f}, -1}, Case{{300.0f, -45.0f}, 3}}) {
    ParkingSpace* found = parking->GetNearParkingSpace(c.point);
    ParkingSpace* expected = c.expected < 0 ? nullptr : parking->Getspace(c.expected);
    EXPECT_EQ(found, expected) << c.point.x << "," << c.point.y;
  }
  // With a reach of 200 pixels, x = 250 is too far from space 0, while spaces 1 to 4 are within
  // it; the first of them, 1, is returned.
  parking->Dis = 2.0f;
  EXPECT_EQ(parking->GetNearParkingSpace({250.0f, 0.0f}), parking->Getspace(1));
}

TEST_F(BoardParking, LayoutArrangesForHalfASecondThenFreezes) {
  auto* layout = parking->ParkingSpaceParent->AddComponent<FakeLayout>();
  parking->ParkingSpaceLayout = layout;
  parking->SpawnParkingSpaces();
  world.Run(0.45);
  EXPECT_TRUE(layout->enabled());
  world.Run(0.1);
  EXPECT_FALSE(layout->enabled());
}

TEST_F(BoardParking, DisabledLayoutIsSwitchedOnAFrameLater) {
  auto* layout = parking->ParkingSpaceParent->AddComponent<FakeLayout>();
  // A layout that is off when the spaces are created takes the other path: it is switched on a
  // frame later and then stays on, without the freeze after half a second.
  layout->SetEnabled(false);
  parking->ParkingSpaceLayout = layout;
  parking->SpawnParkingSpaces();
  EXPECT_FALSE(layout->enabled());
  world.Frame();
  EXPECT_TRUE(layout->enabled());
  world.Run(1.0);
  EXPECT_TRUE(layout->enabled());
}

// The board the scene builds: the grid gives each of the twelve spaces its own place, and a
// drop point at a space's centre finds that space.
TEST(BoardScene, GridPlacesEverySpaceApartAndDropsFindThem) {
  CoreWorld world;
  world.FillShop(88);
  world.SetPlayer(0, -1);
  auto scene = world.Start();
  world.Run(1.0);
  const auto& spaces = scene.parking->ParkingSpaceParent->children();
  ASSERT_EQ(spaces.size(), 12u);
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    const engine::Vec3 at = spaces[i]->position();
    for (std::size_t j = 0; j < i; ++j) {
      const engine::Vec3 other = spaces[j]->position();
      EXPECT_FALSE(at.x == other.x && at.y == other.y) << i << " and " << j;
    }
    // Since the first space within reach wins, each centre finds its own space only if no earlier
    // space lies closer than the reach. A tighter grid or a larger Dis would break this check.
    EXPECT_EQ(scene.parking->GetNearParkingSpace({at.x, at.y}),
              scene.parking->Getspace(static_cast<int>(i)));
  }
}

}  // namespace
}  // namespace game
