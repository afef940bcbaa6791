/*
 * Runs a shop panel with two tabbed pages, and the entries of its gold page. The car tab switches
 * pages at once; the gold tab first asks the request centre for the video offers, waits until that
 * request settles, refills the page from the object pool and then switches. Each gold entry shows
 * a video ad, claims the reward from the server and, once the claim has passed, raises its own
 * counter and opens the reward panel. Routines and requests meet only in shared data: the centre's
 * state fields, its reward message and the offers in UserData.
 */
#include "game/economy/store_manager.h"

#include <string>

#include "engine/engine.h"
#include "engine/scene_helpers.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/platform/ads_manager.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace {

// The label is looked for on the button's first child alone, so a child placed in front of it
// would leave the text colour unchanged.
void Tab(engine::Button* button, const std::shared_ptr<const engine::Sprite>& sprite,
         engine::Color colour) {
  if (button == nullptr) return;
  if (auto* image = button->gameObject().GetComponent<engine::Image>()) image->SetSprite(sprite);
  if (engine::GameObject* first = button->gameObject().GetChild(0)) {
    if (auto* label = first->GetComponent<engine::Text>()) label->SetColor(colour);
  }
}

}  // namespace

void StoreManager::Awake() {
  if (engine::Button* b = StoreCarButton.get()) OriginUpY = b->gameObject().localPosition().y;
  if (engine::Button* b = StoreGoldButton.get()) OriginDownY = b->gameObject().localPosition().y;
  // The positions above are taken again at each Awake, but the listeners are added once; a second
  // set would run every click twice.
  if (wired_) return;
  wired_ = true;
  if (engine::Button* b = StoreCarButton.get()) {
    b->onClick.AddListener([this] { showStoreCarPanel(); });
  }
  if (engine::Button* b = StoreGoldButton.get()) {
    b->onClick.AddListener([this] {
      MusicManager::Instance(engine()).playClickSound();
      _showStoreGoldsPanel();
    });
  }
}

void StoreManager::OnEnable() {
  Select(true);
  UIManager::Instance(engine()).show_close_coins_goldsTextPanel(true);
}

// Keeps exactly one page active. With carPage false the gold tab gets OpenIma and OpenCol, and the
// car tab the closed pair.
void StoreManager::Select(bool carPage) {
  if (engine::GameObject* p = StoreCarPanel.get()) p->SetActive(carPage);
  if (engine::GameObject* p = StoreGoldPanel.get()) p->SetActive(!carPage);
  Tab(StoreCarButton.get(), carPage ? OpenIma : CloseIma, carPage ? OpenCol : CloseCol);
  Tab(StoreGoldButton.get(), carPage ? CloseIma : OpenIma, carPage ? CloseCol : OpenCol);
}

void StoreManager::showStoreCarPanel() {
  MusicManager::Instance(engine()).playClickSound();
  Select(true);
}

void StoreManager::_showStoreGoldsPanel() {
  StartCoroutine(showStoreGoldsPanel());
}

engine::Routine StoreManager::showStoreGoldsPanel() {
  auto& center = CommunicationCenter::Instance(engine());
  center.GetWatchVideInfoEventToServer();
  // Any state other than Communicating ends the wait, Passed or not; the page is then filled from
  // whatever offers UserData holds.
  co_await engine::until([&center] {
    return center.GetWatchVideInfoEventToServerState != CommunicateState::Communicating;
  });
  ClearDatas();
  // The page is shown while it is filled: the pool takes an entry under a hidden page for a
  // free one and would hand the same entry out twice.
  if (engine::GameObject* page = StoreGoldPanel.get()) page->SetActive(true);
  auto& pool = engine::ObjectPool::Instance(engine());
  const auto offers = UserData::Of(engine())._shopVideoInfo;
  if (offers && StoreGoldEntry) {
    for (const protocol::shopVideoInfo& offer : *offers) {
      engine::GameObject* object = pool.CreateObject(
          kGoldEntryKey, StoreGoldEntry, StoreGoldParent.get(), engine::CoordinateSys::Local);
      // The key may hold entries of another list: those are not ours to reuse.
      while (object != nullptr && object->GetComponent<class StoreGoldEntry>() == nullptr) {
        engine().Destroy(object);
        object = pool.CreateObject(kGoldEntryKey, StoreGoldEntry, StoreGoldParent.get(),
                                   engine::CoordinateSys::Local);
      }
      if (object == nullptr) continue;
      object->SetLocalPosition({});
      // The word class is needed: inside StoreManager the plain name StoreGoldEntry means the
      // template member, which hides the entry type.
      object->GetComponent<class StoreGoldEntry>()->setData(offer);
    }
  }
  MusicManager::Instance(engine()).playClickSound();
  Select(false);
}

void StoreManager::CloseStorePanel() {
  UIManager::Instance(engine()).show_close_coins_goldsTextPanel(false);
  // Besides playing the click, this leaves the car page selected for the next opening.
  showStoreCarPanel();
  gameObject().SetActive(false);
}

void StoreManager::ClearDatas() {
  engine::GameObject* parent = StoreGoldParent.get();
  if (parent == nullptr) return;
  auto& pool = engine::ObjectPool::Instance(engine());
  auto children = parent->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) pool.CollectObject(*it, 0.0f);
}

// ---------------------------------------------------------------------------------------------

void StoreGoldEntry::Awake() {
  if (wired_) return;
  wired_ = true;
  if (engine::Button* b = WhatchBtn.get()) {
    b->onClick.AddListener([this] {
      // claiming_ is true only while watchVideo waits for its answer, so a press during a claim
      // starts no second video.
      if (claiming_) return;
      UIManager& hub = UIManager::Instance(engine());
      hub.ShowWaitPanel();
      // The ad's callbacks may come after the entry is gone; a captured this would then dangle.
      engine::WeakRef<class StoreGoldEntry> self(this);
      auto end = [self] {
        if (auto* entry = self.get()) {
          entry->claiming_ = false;
          UIManager::Instance(entry->engine()).HideWaitPanel();
        }
      };
      AdsManager::Instance(engine()).ShowVideoAd(
          [self] {
            if (auto* entry = self.get()) {
              UIManager::Instance(entry->engine()).HideWaitPanel();
              entry->StartCoroutine(entry->watchVideo());
            }
          },
          end, end);
    });
  }
}

void StoreGoldEntry::setData(const protocol::shopVideoInfo& info) {
  cur_shopVideoInfo = info;
  // Entries are pooled: one collected in the middle of a claim would otherwise come back ignoring
  // presses.
  claiming_ = false;
  WriteLabel();
}

// With videoCount 2 and videoNum 5 the label is the "FreeGet" text, a line break and "2/5".
void StoreGoldEntry::WriteLabel() {
  engine::Button* b = WhatchBtn.get();
  if (b == nullptr) return;
  if (auto* label = b->gameObject().GetComponentInChildren<engine::Text>(true)) {
    label->SetText(UIManager::Instance(engine()).Text("FreeGet") + "\n" +
                   std::to_string(cur_shopVideoInfo.videoCount) + "/" +
                   std::to_string(cur_shopVideoInfo.videoNum));
  }
}

engine::Routine StoreGoldEntry::watchVideo() {
  claiming_ = true;
  MusicManager::Instance(engine()).playClickSound();
  auto& center = CommunicationCenter::Instance(engine());
  center.GetWatchVideFreeRewardEventToServer(cur_shopVideoInfo.rewardType, cur_shopVideoInfo.type,
                                             NewGuid(engine()));
  co_await engine::until([&center] {
    return center.GetWatchVideFreeRewardEventToServerState != CommunicateState::Communicating;
  });
  claiming_ = false;
  if (center.GetWatchVideFreeRewardEventToServerState != CommunicateState::Passed) co_return;
  // Counted locally, so the label moves from 2/5 to 3/5 without fetching the offers again.
  cur_shopVideoInfo.videoCount += 1;
  WriteLabel();
  UIManager& hub = UIManager::Instance(engine());
  const int reward = cur_shopVideoInfo.reward;
  // The panel's action captures the engine and the reward by value, not the entry, which may be
  // collected or showing another offer by the time it runs.
  engine::Engine* eng = &engine();
  hub.ShowGoldsRewardPanel(
      hub.Text("FreeGoldBricks"), center.GetFreeGoldMsg,
      [eng, reward] {
        UIManager& h = UIManager::Instance(*eng);
        if (engine::GameObject* panel = h.GoldsRewardPanel.get()) {
          panel->SetActive(false);
        }
        engine::Text* gold = h.UI_GoldsText.get();
        h.startGoldsAni(gold != nullptr ? &gold->gameObject() : nullptr, false);
        h.UpdateGoldsText(1.2f, reward);
      },
      0);
}

}  // namespace game
