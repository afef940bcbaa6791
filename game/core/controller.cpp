/*
 * Holds the player's live state: it copies the server's records in, builds shop and board from
 * them, prices the cars and sends the state back as a save. Start sets the order: records, then
 * shop and spaces, then the saved cars that stand on those spaces. SpawnACar is the shared way to
 * put a car on a space, for loading, gift boxes and upgrades alike. CurUseCarSpaceIndex names the
 * space whose car is shown on the road. ResetGame repeats the loading on the existing spaces.
 */
#include "game/core/controller.h"

#include <charconv>
#include <string_view>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "game/board/car.h"
#include "game/board/gift_box.h"
#include "game/board/parking.h"
#include "game/core/records.h"
#include "game/core/user_data.h"
#include "game/economy/store_car_entry.h"
#include "game/net/communication_center.h"
#include "game/net/request_center.h"
#include "game/platform/fb_manager.h"
#include "game/ui/guide_manager.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace {

// A whole decimal int; false for anything else.
// Plays a clip of the object's animation player, when it has one.
void PlayClip(engine::GameObject& object, std::string_view clip) {
  if (auto* animator = object.GetComponent<engine::Animator>()) animator->Play(clip);
}

// Blanks and a plus sign are removed by hand because from_chars accepts neither: " +12 " gives 12.
// "12a", an empty text and a value beyond int fail and leave `out` alone.
bool ParseInt(std::string_view text, int& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

// The shop level of car `index`; 1 (the base price) when the shop has no entry for it.
int ShopLevel(UserData& data, int index) {
  const auto& shop = data.SSCO().listStoreCar;
  // A negative index is caught before the cast could turn it into a large one.
  if (!shop || index < 0 || static_cast<std::size_t>(index) >= shop->size()) return 1;
  return (*shop)[static_cast<std::size_t>(index)].level;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and the copy of the records

void Controller::Start() {
  // Everything below reads the fields this fills, so it has to come first.
  UpdateDataFormService();
  InitGame();
  // Needs the spaces that InitGame has just created; without them each saved car would be skipped.
  LoadGame();
  StartCoroutine(DownRain(0));
  auto& guide = GuideManager::Instance(engine());
  if (UserData::Of(engine()).isNewUser == 1) {
    guide.startGuide();
  } else {
    guide.DestoryThis();
  }
  // Until this fires SaveGame returns at once, so a pause or quit in the first 2 s sends nothing.
  engine::Timer::Schedule(this, 2.0f, [this] { CanSave = true; });
}

void Controller::UpdateDataFormService() {
  // Runs at start and again in ResetGame. A record that is absent leaves its fields at their
  // current values instead of clearing them.
  UserData& data = UserData::Of(engine());
  isViewExchange = data.isViewExchange;

  // The first two parts of the text split at '#'.
  const std::string_view reward = data.MergeNextReward;
  const auto hash = reward.find('#');
  // For "50#100#7" the marks are at 2 and 6, so the second number has 6 - 2 - 1 = 3 characters. A
  // text without a mark skips the search and fails the test below.
  const auto end = hash == std::string_view::npos ? hash : reward.find('#', hash + 1);
  int plain = 0;
  int extra = 0;
  if (hash != std::string_view::npos && ParseInt(reward.substr(0, hash), plain) &&
      ParseInt(reward.substr(hash + 1, end == std::string_view::npos ? end : end - hash - 1),
               extra)) {
    MergeNextReward = plain;
    MergeNextExtraReward = extra;
  } else {
    engine().Log("Controller: level-up reward \"" + std::string(reward) +
                 "\" is not two integers joined by '#'; the reward is left unchanged");
  }

  if (const auto& info = data.UserInfo()) {
    // An empty balance means zero, while an unreadable one keeps the current coins.
    if (info->coins.empty()) {
      Coins = 0;
    } else {
      bool ok = false;
      BigNum coins = ParseBigNum(info->coins, &ok);
      if (ok) {
        Coins = coins;
      } else {
        engine().Log("Controller: coin balance \"" + info->coins +
                     "\" is not a decimal number; the balance is left unchanged");
      }
    }
    Golds = info->bullion;
    UnclockedMaxIndex = info->userLevel;
    // userLevel 7 gives BuyCarId 3; levels up to 4 give 0.
    BuyCarId = UnclockedMaxIndex - 4 <= 0 ? 0 : UnclockedMaxIndex - 4;
    CurUseCarSpaceIndex = info->useCarId;
    SpeedUpingTime = info->SpeedCountDown;
    // Derived from the remaining time, so a boost that was still running carries on after loading.
    is_SpeedUP = SpeedUpingTime > 0;
    RedLuckBoxNum = info->luckyBox;
  } else {
    engine().Log("Controller: no player record; the player's fields keep their defaults");
  }
  if (const auto& speed = data.speedInfo) {
    Buy_SpeedUpAllTimes = speed->coinTime;
    Watchvideo_SpeedUpAllTimes = speed->videoTime;
    // What is left of the allowance: 10 allowed and 3 used give 7.
    SpeedUPTimes = speed->allCount - speed->useCount;
    Buy_SpeedUpGolds = speed->coin;
  }
  if (const auto& claw = data.GrabCarInfo) {
    ClawMachine_BuyGolds = claw->coin;
    ClawMachine_AllGoldCount = claw->allGoldCount;
    ClawMachine_UserGoldCount = claw->useGoldCount;
    ClawMachine_AllVideoCount = claw->allVideoCount;
    ClawMachine_UserVideoCount = claw->useVideoCount;
  }
}

void Controller::InitGame() {
  // Worked out again because the player record may have been absent, which leaves only the default
  // level to go by.
  BuyCarId = UnclockedMaxIndex < 5 ? 0 : UnclockedMaxIndex - 4;
  Init4sStore();
  UIManager::Instance(engine()).initUIEvents();
  // Spaces are created here and not in ResetGame, which keeps them and only replaces their
  // contents.
  ParkingManager::Instance(engine()).SpawnParkingSpaces();
}

void Controller::Init4sStore() {
  engine::GameObject* parent = storeCarParent.get();
  if (parent == nullptr) {
    engine().Log("Controller: no shop list parent; the shop list is not built");
    return;
  }
  // Clearing first lets ResetGame call this again without doubling the list.
  DestroyChildrenNow(*parent);
  const auto& shop = UserData::Of(engine()).SSCO().listStoreCar;
  if (!shop) return;
  if (!storeCarTemplate) {
    engine().Log("Controller: no shop entry template; the shop list is not built");
    return;
  }
  for (const StoreCar& entry : *shop) {
    engine::GameObject* object = engine().Instantiate(storeCarTemplate, parent);
    if (object == nullptr) continue;
    // A template without the component gets one, so each entry can be filled.
    auto* car = object->GetComponent<StoreCarEntry>();
    if (car == nullptr) car = object->AddComponent<StoreCarEntry>();
    car->initStoreCarEntry(entry);
  }
}

// ---------------------------------------------------------------------------------------------
// The board

void Controller::LoadGame() {
  UserData& data = UserData::Of(engine());
  auto& parking = ParkingManager::Instance(engine());
  // Copies: spawning may call back into code that rewrites the board record.
  const std::vector<CarObject> cars = data.SO().listCars;
  const std::vector<BoxObject> boxes = data.SO().listBoxes;
  for (const CarObject& saved : cars) {
    ParkingSpace* space = parking.Getspace(saved.parkingIndex);
    if (space == nullptr) {
      engine().Log("Controller: saved car on unknown space " + std::to_string(saved.parkingIndex) +
                   " skipped");
      continue;
    }
    // Levels 0 to MaxCarNum are accepted, both ends included.
    if (saved.index < 0 || saved.index > data.MaxCarNum) {
      engine().Log("Controller: saved car of unknown level " + std::to_string(saved.index) +
                   " skipped");
      continue;
    }
    // With all flags false the car appears without merge effects, gift draw or change of the road
    // model.
    SpawnACar(saved.index, space, false, false, nullptr, false, false);
  }
  for (const BoxObject& saved : boxes) {
    ParkingSpace* space = parking.Getspace(saved.parkingIndex);
    if (space == nullptr) {
      engine().Log("Controller: saved gift box on unknown space " +
                   std::to_string(saved.parkingIndex) + " skipped");
      continue;
    }
    // A loaded box opens by itself; one left by a merge waits for a tap.
    if (GiftBox* box = SpawnAGiftBox(saved.BoxIndex, space)) box->StartAutoOpen();
  }
  // Only possible now, since the car it points to was created by the loop above.
  if (CurUseCarSpaceIndex >= 0) {
    ParkingSpace* space = parking.Getspace(CurUseCarSpaceIndex);
    Car* car = space != nullptr ? space->GetCar() : nullptr;
    if (car != nullptr) {
      // The object's name was set by SpawnACar to the car's name, which is also the name of its
      // road model.
      InsCarModel(car->gameObject().name());
      car->OpenAllLightMove();
    } else {
      // No car stands there: nothing is on the road, and the number must not later point at
      // whatever car is put on that space.
      CurUseCarSpaceIndex = -1;
    }
  }
}

// Puts a car of level `carIndex` on `space` and returns it, or nullptr when space or template is
// missing. `Merge` adds the effects and, with `CanSpawnBox_other`, a random bonus. The two light
// flags tell whether either source car was the one in use, and the new car then takes over that
// role.
Car* Controller::SpawnACar(int carIndex, ParkingSpace* space, bool Merge, bool CanSpawnBox_other,
                           ParkingSpace* lastparkingSpace, bool CarisLight, bool NearCarisLight) {
  if (space == nullptr) {
    engine().Log("Controller: SpawnACar without a parking space");
    return nullptr;
  }
  if (!carTemplates) {
    engine().Log("Controller: no car template; no car created");
    return nullptr;
  }
  const std::string name = CarName(carIndex);
  const std::shared_ptr<const engine::Sprite> sprite = GetCarImage(carIndex);
  engine::GameObject& spaceObject = space->gameObject();

  // The car goes in before its shadow: the space takes its first live child as its content, so the
  // order decides what GetCar finds.
  engine::GameObject* carObject = engine().Instantiate(carTemplates, &spaceObject);
  if (carObject == nullptr) return nullptr;
  Car* car = carObject->GetComponent<Car>();
  if (car == nullptr) car = carObject->AddComponent<Car>();
  car->parkingSpace = space;
  car->setCarDate(carIndex, sprite, name);
  carObject->SetName(name);

  // The drag shadow: the same car at half opacity, without its behaviour and collider,
  // hidden until a drag.
  if (engine::GameObject* shadow = engine().Instantiate(carTemplates, &spaceObject)) {
    if (auto* collider = shadow->GetComponent<engine::BoxCollider2D>()) {
      // Otherwise the shadow could catch touches meant for the board.
      collider->SetEnabled(false);
    }
    shadow->SetName(name + "Clone");
    if (auto* image = shadow->GetComponent<engine::Image>()) {
      image->SetColor({1.0f, 1.0f, 1.0f, 0.5f});
      image->SetSprite(sprite);
    }
    if (engine::GameObject* label = shadow->Find("TextBg/Text")) {
      if (auto* text = label->GetComponent<engine::Text>()) text->SetText(name);
    }
    if (auto* shadowCar = shadow->GetComponent<Car>()) shadow->RemoveComponent(shadowCar);
    shadow->SetActive(false);
    // The car keeps the hidden shadow so that it can be shown during a drag.
    car->CarClone = shadow;
  }

  if (Merge) {
    if (engine::GameObject* effect = carObject->GetChild(0)) effect->SetActive(true);
    PlayClip(*carObject, "MergeDone");
    // No bonuses during the tutorial.
    if (CanSpawnBox_other && !isGuide) {
      const int r = engine().random().Range(0, 100);
      // Draws 0 to 4 leave a gift box, a chance of 5 in 100. Draws 96 to 99 offer an upgrade, 4 in
      // 100, unless the car is already at the highest level reached. The rest do nothing.
      if (r <= 4) {
        MusicManager::Instance(engine()).playInsGiftBoxSound();
        // The box goes to the other space passed in, not under the new car; a null space is logged
        // and yields no box.
        SpawnAGiftBox(carIndex, lastparkingSpace);
      } else if (r >= 96 && carIndex != UnclockedMaxIndex) {
        // Held weakly because the space may be gone when the 0.3 s are over.
        engine::WeakRef<ParkingSpace> target(space);
        engine::Timer::Schedule(this, 0.3f, [this, carIndex, target] {
          UIManager::Instance(engine()).ShowCurCar_Up_NextCarPanel(carIndex, target.get());
        });
      }
    }
  }

  // When both source cars were lit, the whole board is darkened first. The new car is included in
  // the sweep, so its own light must be switched on afterwards.
  if (CarisLight && NearCarisLight) {
    for (const auto& ref : ParkingManager::Instance(engine()).parkingSpaces) {
      if (ParkingSpace* each = ref.get()) {
        if (Car* other = each->GetCar()) other->CloseAllLightMove();
      }
    }
  }
  if (CarisLight || NearCarisLight) {
    // The number and the road model change together; LoadGame restores the model from the saved
    // number.
    CurUseCarSpaceIndex = space->SpaceIndex;
    InsCarModel(name);
    car->OpenAllLightMove();
  }
  return car;
}

GiftBox* Controller::SpawnAGiftBox(int carIndex, ParkingSpace* space) {
  if (space == nullptr) {
    engine().Log("Controller: SpawnAGiftBox without a parking space");
    return nullptr;
  }
  if (!GiftBoxTemplate) {
    engine().Log("Controller: no gift box template; no box created");
    return nullptr;
  }
  engine::GameObject* object = engine().Instantiate(GiftBoxTemplate, engine::Vec3{}, 0.0f);
  if (object == nullptr) return nullptr;
  // Scale and position are set after the parent, so the box ends at full size and exactly on the
  // space.
  object->SetParent(&space->gameObject(), true);
  object->SetLocalScale(engine::Vec3::One());
  object->SetPosition(space->gameObject().position());
  GiftBox* box = object->GetComponent<GiftBox>();
  if (box == nullptr) box = object->AddComponent<GiftBox>();
  // The level is kept only for saving; the car that comes out is drawn when the box opens.
  box->CarIndex = carIndex;
  box->parkingSpace = space;
  PlayClip(*object, "GiftBoxAni");
  return box;
}

// `index` is the level of the new car, used as given; the caller has to add the step up itself.
void Controller::UpNextCur(int index, ParkingSpace* space) {
  if (space == nullptr) return;
  if (Car* car = space->GetCar()) car->DestroyCar(0);
  engine::WeakRef<ParkingSpace> target(space);
  // For 0.1 s the old car is on its way out and the new one not yet there. The space is checked
  // again before spawning.
  engine::Timer::Schedule(this, 0.1f, [this, index, target] {
    if (ParkingSpace* still = target.get()) {
      SpawnACar(index, still, false, false, nullptr, false, false);
    }
  });
}

void Controller::InsCarModel(const std::string& name) {
  engine::GameObject* parent = CarModelParent.get();
  if (parent == nullptr) {
    engine().Log("Controller: no road model parent; the model of car " + name + " is not shown");
    return;
  }
  engine::GameObject* first = nullptr;
  // Children already being destroyed are passed over, or an outgoing model could be taken for the
  // current one.
  for (engine::GameObject* child : parent->children()) {
    if (!child->destroyed()) {
      first = child;
      break;
    }
  }
  // The right model is already on the road, so repeated calls cost nothing.
  if (first != nullptr && first->name() == name) return;
  if (first != nullptr) {
    // Off the road at once, so a second call in the same frame sees the road empty.
    first->SetParent(nullptr, true);
    engine().Destroy(first);
  }
  std::shared_ptr<const engine::Model> model;
  // Without the service or the model an empty object is still created; its name marks the car as
  // shown for the next call.
  if (auto* resources = engine().FindService<engine::Resources>()) {
    model = resources->LoadModel("CarModel/" + name);
  }
  engine::GameObject* object = engine().CreateObject(name, parent);
  object->AddComponent<RoadModel>()->model = model;
  if (model) object->SetSize(model->size);
  // Multiplies the scale the object has, so it must run once per object.
  object->SetLocalScale(object->localScale() * 0.8f);
}

// ---------------------------------------------------------------------------------------------
// Prices and earnings

int Controller::LevelFactor(int index) const {
  // The bands are tested in rising order and the first match wins, so each starts just above the
  // one before: index 14 uses nextLevelCarbL_4, index 15 uses nextLevelCarbL_15. Above 84 the
  // starting value stays.
  float ratio = nextLevelCarbL_85;
  if (index <= 3) {
    ratio = nextLevelCarbL_1;
  } else if (index <= 14) {
    ratio = nextLevelCarbL_4;
  } else if (index <= 24) {
    ratio = nextLevelCarbL_15;
  } else if (index <= 34) {
    ratio = nextLevelCarbL_25;
  } else if (index <= 44) {
    ratio = nextLevelCarbL_35;
  } else if (index <= 54) {
    ratio = nextLevelCarbL_45;
  } else if (index <= 64) {
    ratio = nextLevelCarbL_55;
  } else if (index <= 74) {
    ratio = nextLevelCarbL_65;
  } else if (index <= 84) {
    ratio = nextLevelCarbL_75;
  }
  return economy::RatioFactor(ratio);
}

BigNum Controller::GetCurCarBuyCoins(int index) const {
  UserData& data = UserData::Of(engine());
  // An unreadable start price counts as zero.
  const BigNum initial = ParseBigNum(data.InitBuyCarCoins.Get());
  const economy::BuyFactors factors{economy::RatioFactor(nextIndexBuybL_1),
                                    economy::RatioFactor(nextIndexBuybL_2),
                                    economy::RatioFactor(nextIndexBuybL_3_)};
  // Two steps: the index sets the base price, then the shop level of that car raises it. All of it
  // is done in whole numbers of unlimited size.
  const mpz_class base = economy::BasePrice(initial.mpz(), factors, index);
  return ToBigNum(economy::LevelPrice(base, LevelFactor(index), ShopLevel(data, index)));
}

BigNum Controller::GetCurCarSecondEearns(int index) const {
  const BigNum initial = ParseBigNum(UserData::Of(engine()).InitCarEarnCoins);
  // Earnings depend on the index alone; the shop level plays no part.
  const economy::EarnFactors factors{economy::RatioFactor(nextIndexCarEarnbL_1),
                                     economy::RatioFactor(nextIndexCarEarnbL_6)};
  return ToBigNum(economy::SecondEarnings(initial.mpz(), factors, index));
}

std::string Controller::CarName(int index) {
  // Names count from 1, so index 0 is "1". Sprites, models and object names all rely on this.
  return std::to_string(index + 1);
}

std::shared_ptr<const engine::Sprite> Controller::GetCarImage(int index) const {
  return GetImage("CarTextures/" + CarName(index));
}

std::shared_ptr<const engine::Sprite> Controller::GetImage(const std::string& path) const {
  auto* resources = engine().FindService<engine::Resources>();
  // Without a resource service the result is null, and callers pass it on as an empty picture.
  return resources != nullptr ? resources->LoadSprite(path) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Saving

std::string Controller::SaveCarsAndBoxs() {
  // Built from what stands on the spaces now, not from the earlier record.
  std::vector<CarObject> cars;
  std::vector<BoxObject> boxes;
  for (const auto& ref : ParkingManager::Instance(engine()).parkingSpaces) {
    ParkingSpace* space = ref.get();
    if (space == nullptr) continue;
    // A space gives one entry at most, and an empty one gives none. The car shadows never count,
    // because only the first child is asked.
    if (Car* car = space->GetCar()) {
      cars.push_back({car->index, space->SpaceIndex});
    } else if (GiftBox* box = space->GetBox()) {
      boxes.push_back({box->CarIndex, space->SpaceIndex});
    }
  }
  SaveObject& board = UserData::Of(engine()).SO();
  // The record in memory is replaced too, so a later LoadGame sees the saved board.
  board.listCars = std::move(cars);
  board.listBoxes = std::move(boxes);
  return WriteGameInfo(board);
}

std::optional<std::string> Controller::SaveStorCar() {
  return WriteGoodsInfo(UserData::Of(engine()).SSCO().listStoreCar);
}

void Controller::SaveGame() {
  if (!CanSave) return;
  GameSaveRequest request;
  // This also renews the board record, so it is more than a read.
  request.gameInfo = SaveCarsAndBoxs();
  request.goodsInfo = SaveStorCar();
  request.useCarId = CurUseCarSpaceIndex;
  // Amounts travel as decimal text, because they can outgrow the built-in number types.
  request.coin = ToDecimal(Coins);
  request.earningsSpeed = ToDecimal(UIManager::Instance(engine()).AllCarSenondEarns);
  request.speedCountDown = SpeedUpingTime;
  request.boxNum = RedLuckBoxNum;
  // An installed channel with a sender takes the whole request, and nothing else is sent.
  if (auto* channel = engine().FindService<GameSaveChannel>();
      channel != nullptr && channel->send) {
    channel->send(request);
    return;
  }
  // Without an installed channel the save goes through the request centre.
  RequestCenter::Of(engine()).SaveUserGameInfoEventToServer(
      std::move(request.gameInfo), std::move(request.goodsInfo), request.useCarId,
      std::move(request.coin), std::move(request.earningsSpeed), request.speedCountDown,
      request.boxNum);
}

void Controller::OnApplicationPause(bool paused) {
  // Saves on going into the pause only; coming back changes nothing.
  if (paused) SaveGame();
}

void Controller::OnApplicationQuit() {
  SaveGame();
}

// ---------------------------------------------------------------------------------------------
// Reset after a social login

void Controller::DestroyChildrenNow(engine::GameObject& parent) {
  for (engine::GameObject* child : parent.children()) {
    // Detached at once, so what is built next on this parent is its first child.
    child->SetParent(nullptr, true);
    engine().Destroy(child);
  }
}

void Controller::ResetGame() {
  // The new records must be in place before shop and board are rebuilt from them.
  UpdateDataFormService();
  Init4sStore();
  for (const auto& ref : ParkingManager::Instance(engine()).parkingSpaces) {
    ParkingSpace* space = ref.get();
    if (space == nullptr || space->gameObject().childCount() == 0) continue;
    // The car is told to end itself first; the next line then removes whatever is left, such as
    // its shadow or a box.
    if (Car* car = space->GetCar()) car->DestroyCar(0);
    DestroyChildrenNow(space->gameObject());
  }
  // An old model of the same name would otherwise make InsCarModel return early.
  if (engine::GameObject* models = CarModelParent.get()) DestroyChildrenNow(*models);
  auto& hub = UIManager::Instance(engine());
  // Removed before being added again, so that no handler is registered twice.
  hub.RemoveUiEvents();
  hub.initUIEvents();
  // Comes last, when the spaces are empty and the saved cars can become their first children.
  LoadGame();
}

// ---------------------------------------------------------------------------------------------
// Routines

engine::Routine Controller::LoginSaveGame() {
  // Gives control back once before the login starts.
  co_await engine::seconds(0);
  FBManager::Instance(engine()).FacebookLogin();
}

engine::Routine Controller::InsSpeedEffect() {
  // Sets the pace: each effect follows the last by 0.3 to 0.6 s.
  co_await engine::seconds(engine().random().Range(0.3f, 0.6f));
  const float x = engine().random().Range(3.0f, 5.0f);
  const float y = engine().random().Range(1.0f, 4.0f);
  if (SpeedUpEffects) {
    // The random spot is chosen in world units, 3 to 5 across and 1 to 4 up, and scaled to pixels.
    const engine::Vec3 at{x * engine::kPixelsPerUnit, y * engine::kPixelsPerUnit, 90.0f};
    if (engine::GameObject* effect = engine().Instantiate(SpeedUpEffects, at, 0.0f)) {
      // Each effect lives for 2 s, so several overlap while the boost lasts.
      engine().Destroy(effect, 2.0);
    }
  }
  // The chain keeps itself going while the boost is on. The flag is read after the effect, so one
  // more can appear once the boost has ended.
  if (is_SpeedUP) StartCoroutine(InsSpeedEffect());
}

engine::Routine Controller::DownRain(float t) {
  co_await engine::seconds(t);
  // Rain falls on 0, 1 or 2, a chance of 3 in 10. Otherwise the draw is repeated after 60 to 299
  // s.
  const int r = engine().random().Range(0, 10);
  if (r < 3) {
    if (engine::GameObject* rain = Rain.get()) rain->SetActive(true);
    // Here StopRain takes over and no new draw is planned, so only one of the two is waiting at a
    // time.
    StartCoroutine(StopRain());
    MusicManager::Instance(engine()).playRainSound();
  } else {
    StartCoroutine(DownRain(static_cast<float>(engine().random().Range(60, 300))));
  }
}

engine::Routine Controller::StopRain() {
  // The rain lasts 20 s; the wait for the next draw starts after that.
  co_await engine::seconds(20);
  if (engine::GameObject* rain = Rain.get()) rain->SetActive(false);
  MusicManager::Instance(engine()).StopRainSound();
  StartCoroutine(DownRain(static_cast<float>(engine().random().Range(60, 300))));
}

}  // namespace game
