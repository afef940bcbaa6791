// The car shop panel: two pages chosen by two tabs. The car page lists every car level (the
// entries are built by the controller); the gold page lists the server's watch-a-video gold
// offers, rebuilt from the server each time it is selected.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "protocol/records.h"

namespace game {

class StoreManager : public engine::Cloneable<StoreManager> {
 public:
  // The pool key of the gold entries.
  static constexpr const char* kGoldEntryKey = "ConversionRecordEntry";

  engine::WeakRef<engine::Button> StoreCarButton;
  engine::WeakRef<engine::Button> StoreGoldButton;
  engine::WeakRef<engine::GameObject> StoreCarPanel;
  engine::WeakRef<engine::GameObject> StoreGoldPanel;
  engine::WeakRef<engine::GameObject> StoreGoldParent;
  engine::Template StoreGoldEntry;
  std::shared_ptr<const engine::Sprite> OpenIma;
  std::shared_ptr<const engine::Sprite> CloseIma;
  engine::Color OpenCol{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Color CloseCol{0.45f, 0.45f, 0.5f, 1.0f};
  float OriginUpY = 0.0f;
  float OriginDownY = 0.0f;

  void showStoreCarPanel();
  engine::Routine showStoreGoldsPanel();
  void _showStoreGoldsPanel();
  void CloseStorePanel();
  void ClearDatas();

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void Select(bool carPage);
  bool wired_ = false;
};

class StoreGoldEntry : public engine::Cloneable<StoreGoldEntry> {
 public:
  engine::WeakRef<engine::Button> WhatchBtn;
  protocol::shopVideoInfo cur_shopVideoInfo;

  void setData(const protocol::shopVideoInfo& info);
  engine::Routine watchVideo();

 protected:
  void Awake() override;

 private:
  void WriteLabel();
  bool wired_ = false;
  bool claiming_ = false;
};

}  // namespace game
