#include "game/board/all_car_up_level.h"

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/scene_helpers.h"
#include "game/board/car.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/platform/ads_manager.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace {

void Play(engine::GameObject& object, std::string_view clip) {
  if (auto* animator = object.GetComponent<engine::Animator>()) {
    if (animator->HasClip(clip) && object.activeInHierarchy()) animator->Play(clip);
  }
}

}  // namespace

void AllCarUpLevel::Awake() {
  if (wired_) return;
  wired_ = true;
  if (engine::Button* b = closeBtn.get()) {
    b->onClick.AddListener([this] {
      MusicManager::Instance(engine()).playClickSound();
      Play(gameObject(), "CloseALLCarUPPane");
      engine::WeakRef<engine::GameObject> panel(&gameObject());
      engine::Timer::Schedule(&UIManager::Instance(engine()), 0.383f, [panel] {
        if (engine::GameObject* p = panel.get()) p->SetActive(false);
      });
    });
  }
  if (engine::Button* b = UpBrn.get()) {
    b->onClick.AddListener([this] {
      MusicManager::Instance(engine()).playClickSound();
      UIManager& hub = UIManager::Instance(engine());
      hub.ShowWaitPanel();
      engine::WeakRef<AllCarUpLevel> self(this);
      auto hide = [self] {
        if (AllCarUpLevel* offer = self.get()) UIManager::Instance(offer->engine()).HideWaitPanel();
      };
      AdsManager::Instance(engine()).ShowVideoAd(
          [self, hide] {
            hide();
            if (AllCarUpLevel* offer = self.get()) offer->Up();
          },
          hide, hide);
    });
  }
}

void AllCarUpLevel::SetData(int index) {
  if (engine::Image* i = image.get())
    i->SetSprite(Controller::Instance(engine()).GetCarImage(index));
}

void AllCarUpLevel::Up() {
  MusicManager::Instance(engine()).playAllCarUpLevelSound();
  Play(gameObject(), "CloseALLCarUPPane");
  engine::WeakRef<AllCarUpLevel> self(this);
  engine::Timer::Schedule(&UIManager::Instance(engine()), 0.383f, [self] {
    AllCarUpLevel* offer = self.get();
    if (offer == nullptr) return;
    offer->gameObject().SetActive(false);
    offer->UpgradeBoard();
  });
}

void AllCarUpLevel::UpgradeBoard() {
  auto& controller = Controller::Instance(engine());
  const int highest = UserData::Of(engine()).MaxCarNum;
  int newLevel = -1;
  for (const auto& ref : ParkingManager::Instance(engine()).parkingSpaces) {
    ParkingSpace* space = ref.get();
    if (space == nullptr) continue;
    Car* car = space->GetCar();
    if (car == nullptr) continue;
    const int c = car->index;
    // The highest level has no next one: that car stays.
    if (c >= highest) continue;
    if (controller.UnclockedMaxIndex < c + 1) newLevel = c;
    car->DestroyCar(0);
    controller.SpawnACar(c + 1, space, false, false, nullptr, false, false);
  }
  if (newLevel >= 0) UIManager::Instance(engine()).showMergeUpgradePanel(newLevel);
}

}  // namespace game
