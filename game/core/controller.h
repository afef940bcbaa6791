// The live economy of the main scene and the factory of cars and gift boxes.
//
// When it starts, the controller copies the player's records into its fields, builds the shop
// list, wires the UI hub, creates the parking spaces, puts the saved cars and boxes on the
// board, starts the rain cycle, starts or removes the tutorial and allows saving 2 s later.
// It prices the cars, computes what each earns, shows the model of the car on the road, saves
// the game to the server (on pause, on quit and on request) and rebuilds the board after a
// social login.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/protected.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "engine/weak.h"
#include "game/core/bignum_bridge.h"
#include "game/core/economy.h"
#include "protocol/requests.h"

namespace game {

class Car;
class GiftBox;
class ParkingSpace;

// What one save of the game sends to the server: the protocol's save request (its "uid" is
// filled by the request centre).
using GameSaveRequest = protocol::SaveGameInfoRequest;

// The channel through which the controller's saves reach the server, kept in the engine's
// registry. Without an installed `send` a save goes to the request centre
// (RequestCenter::Of: the scene's CommunicationCenter, or the stand-in a test installed).
struct GameSaveChannel {
  std::function<void(const GameSaveRequest&)> send;
};

// The model of the car on the road, as the road shows it.
class RoadModel : public engine::Cloneable<RoadModel> {
 public:
  std::shared_ptr<const engine::Model> model;
};

class Controller : public engine::SceneSingleton<Controller> {
 public:
  // ---- scene references ----
  // The car (Car component, tag "Car", label "TextBg/Text", first child = merge effect).
  engine::Template carTemplates;
  // The gift box (GiftBox component, tag "Box").
  engine::Template GiftBoxTemplate;
  // The recycle bin: first child = its highlight, child "CoinsTextAniTemplate" = the refund.
  engine::WeakRef<engine::GameObject> deleteBin;
  // The road area onto which a car is dropped to put it on the road.
  engine::WeakRef<engine::GameObject> CarRoad;
  // Where the model of the car on the road is shown.
  engine::WeakRef<engine::GameObject> CarModelParent;
  // A dragged car touches the road (set by the cars).
  bool IsOnCarRoad = false;
  // One shop entry and the list it is created in.
  engine::Template storeCarTemplate;
  engine::WeakRef<engine::GameObject> storeCarParent;
  // One speed-up streak.
  engine::Template SpeedUpEffects;

  // ---- the live economy ----
  BigNum Coins;
  engine::ProtectedInt Golds = 0;
  // 0-based index of the highest car level ever reached.
  engine::ProtectedInt UnclockedMaxIndex = 0;
  // Highest car index that the quick-buy button offers: UnclockedMaxIndex - 4, never below 0.
  engine::ProtectedInt BuyCarId = 0;
  // Car index currently offered by the quick-buy button; -1 before the first draw.
  engine::ProtectedInt BuyCarRangId = -1;
  // SpaceIndex of the space whose car is on the road; -1 for none.
  engine::ProtectedInt CurUseCarSpaceIndex = -1;
  engine::ProtectedBool is_SpeedUP = false;
  engine::ProtectedInt SpeedUpingTime = 0;
  engine::ProtectedInt SpeedUPTimes = 0;
  engine::ProtectedInt Buy_SpeedUpAllTimes = 0;
  engine::ProtectedInt Watchvideo_SpeedUpAllTimes = 0;
  engine::ProtectedInt Buy_SpeedUpGolds = 0;
  engine::ProtectedInt RedLuckBoxNum = 0;
  // The rain effect, shown while it rains.
  engine::WeakRef<engine::GameObject> Rain;
  // The tutorial guide is running.
  bool isGuide = false;
  engine::ProtectedInt MergeNextReward = 0;
  engine::ProtectedInt MergeNextExtraReward = 0;
  engine::ProtectedInt ClawMachine_BuyGolds = 0;
  engine::ProtectedInt ClawMachine_AllGoldCount = 0;
  engine::ProtectedInt ClawMachine_UserGoldCount = 0;
  engine::ProtectedInt ClawMachine_AllVideoCount = 0;
  engine::ProtectedInt ClawMachine_UserVideoCount = 0;
  // Saving is allowed; false until 2 s after start.
  bool CanSave = false;
  int isViewExchange = 0;

  // ---- economy ratios (used as trunc(float(ratio * 100))) ----
  float nextIndexBuybL_1 = 15.0f;
  float nextIndexBuybL_2 = 4.5f;
  float nextIndexBuybL_3_ = 2.66f;
  float nextLevelCarbL_1 = 1.07f;
  float nextLevelCarbL_4 = 1.17f;
  float nextLevelCarbL_15 = 1.27f;
  float nextLevelCarbL_25 = 1.37f;
  float nextLevelCarbL_35 = 1.47f;
  float nextLevelCarbL_45 = 1.57f;
  float nextLevelCarbL_55 = 1.67f;
  float nextLevelCarbL_65 = 1.77f;
  float nextLevelCarbL_75 = 1.87f;
  float nextLevelCarbL_85 = 1.97f;
  float nextIndexCarEarnbL_1 = 2.1f;
  float nextIndexCarEarnbL_6 = 2.25f;

  // ---- operations ----
  // Copies the player's records into the live fields.
  void UpdateDataFormService();
  // Sets BuyCarId, builds the shop list, wires the UI hub, creates the parking spaces.
  void InitGame();
  // Puts the saved cars and boxes on the board and the saved car on the road.
  void LoadGame();
  // Creates a car of `carIndex` on `space` (nullptr when it cannot: no space, no template).
  Car* SpawnACar(int carIndex, ParkingSpace* space, bool Merge, bool CanSpawnBox_other,
                 ParkingSpace* lastparkingSpace, bool CarisLight, bool NearCarisLight);
  // Creates a gift box on `space` (nullptr when it cannot).
  GiftBox* SpawnAGiftBox(int carIndex, ParkingSpace* space);
  // Replaces the car on `space` by a car of `index` 0.1 s later.
  void UpNextCur(int index, ParkingSpace* space);
  // Shows the model of the named car on the road.
  void InsCarModel(const std::string& name);
  // Price of car `index` at its current shop level.
  BigNum GetCurCarBuyCoins(int index) const;
  // Earnings per second of a car of `index`.
  BigNum GetCurCarSecondEearns(int index) const;
  // The sprite of car `index`: "CarTextures/" + (index + 1).
  std::shared_ptr<const engine::Sprite> GetCarImage(int index) const;
  // A sprite by resource path from the engine's resources; nullptr when there is none.
  std::shared_ptr<const engine::Sprite> GetImage(const std::string& path) const;
  // Sends the game state to the server (nothing while CanSave is false).
  void SaveGame();
  // Refreshes UserData.SO from the board and returns the board text.
  std::string SaveCarsAndBoxs();
  // The shop text, absent when there is no shop list.
  std::optional<std::string> SaveStorCar();
  // Rebuilds the board from the refreshed records after a social login.
  void ResetGame();
  // Rebuilds the shop list.
  void Init4sStore();
  // Step routine: waits a frame, then starts the social login.
  engine::Routine LoginSaveGame();
  // Step routine: the speed-up streaks while a speed-up runs.
  engine::Routine InsSpeedEffect();
  // Step routines of the rain cycle.
  engine::Routine DownRain(float t);
  engine::Routine StopRain();

  // The level step (percent) of car `index`.
  int LevelFactor(int index) const;
  // The name of car `index`: the decimal text of index + 1.
  static std::string CarName(int index);

 protected:
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  void DestroyChildrenNow(engine::GameObject& parent);
};

}  // namespace game
