#include "game/board/cur_car_up_next_car.h"

#include <string>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/scene_helpers.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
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

void CurCarUpNextCar::Awake() {
  if (wired_) return;
  wired_ = true;
  if (engine::Button* b = CloseButton.get()) {
    b->onClick.AddListener([this] {
      MusicManager::Instance(engine()).playClickSound();
      Play(gameObject(), "CloseALLCarUPPane");
      engine::WeakRef<engine::GameObject> panel(&gameObject());
      engine::Timer::Schedule(&UIManager::Instance(engine()), 0.383f, [panel] {
        if (engine::GameObject* p = panel.get()) p->SetActive(false);
      });
    });
  }
  if (engine::Button* b = UpButton.get()) {
    b->onClick.AddListener([this] {
      MusicManager::Instance(engine()).playClickSound();
      UIManager& hub = UIManager::Instance(engine());
      hub.ShowWaitPanel();
      engine::WeakRef<CurCarUpNextCar> self(this);
      auto hide = [self] {
        if (CurCarUpNextCar* offer = self.get())
          UIManager::Instance(offer->engine()).HideWaitPanel();
      };
      AdsManager::Instance(engine()).ShowVideoAd(
          [self, hide] {
            hide();
            if (CurCarUpNextCar* offer = self.get()) {
              offer->isPlaySound = true;
              offer->Up();
            }
          },
          hide, hide);
    });
  }
}

void CurCarUpNextCar::SetData(int index, ParkingSpace* space) {
  isPlaySound = false;
  Index = index;
  parkingSpace = space;
  auto& controller = Controller::Instance(engine());
  if (engine::Image* i = curCarImage.get()) i->SetSprite(controller.GetCarImage(index));
  if (engine::Image* i = NextCarImage.get()) i->SetSprite(controller.GetCarImage(index + 1));
  if (engine::Text* t = curCarImagetext.get()) t->SetText(std::to_string(index + 1));
  if (engine::Text* t = NextCarImagetext.get()) t->SetText(std::to_string(index + 2));
}

void CurCarUpNextCar::Up() {
  Play(gameObject(), "CloseALLCarUPPane");
  engine::WeakRef<CurCarUpNextCar> self(this);
  engine::Timer::Schedule(&UIManager::Instance(engine()), 0.383f, [self] {
    CurCarUpNextCar* offer = self.get();
    if (offer == nullptr) return;
    offer->gameObject().SetActive(false);
    Controller::Instance(offer->engine()).UpNextCur(offer->Index + 1, offer->parkingSpace.get());
  });
}

void CurCarUpNextCar::Update() {
  if (isPlaySound) {
    MusicManager::Instance(engine()).playAllCarUpLevelSound();
    isPlaySound = false;
  }
}

}  // namespace game
