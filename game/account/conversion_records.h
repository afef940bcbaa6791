// The conversion records (the player's cash-out requests in two tabs: open and paid) and the
// income and expense list of the wallet. Both are rebuilt from the records last fetched; they
// send no requests of their own.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "protocol/records.h"

namespace game {

// One record line.
class ConversionRecordEntry : public engine::Cloneable<ConversionRecordEntry> {
 public:
  engine::WeakRef<engine::Image> icon;
  engine::WeakRef<engine::Text> viewReason;
  engine::WeakRef<engine::Text> price;
  engine::WeakRef<engine::Text> time;
  engine::Color Bg_WXcolor{0.16f, 0.69f, 0.33f, 1.0f};
  engine::Color Bg_PayPalcolor{0.0f, 0.44f, 0.73f, 1.0f};
  engine::Color Bg_ZHYZcolor{0.85f, 0.33f, 0.2f, 1.0f};
  engine::WeakRef<engine::Image> BgColor;
  engine::WeakRef<engine::GameObject> Success;
  engine::WeakRef<engine::GameObject> Failture;
  engine::WeakRef<engine::GameObject> Pengding;

  void SetData(const protocol::ConversionRecordData& record);
};

class ConversionRecords : public engine::Cloneable<ConversionRecords> {
 public:
  engine::Template conversionRecordEntryTemplate;
  engine::WeakRef<engine::GameObject> noRecordsReminder;
  engine::WeakRef<engine::GameObject> ConvertingfrecordsScrollView;
  engine::WeakRef<engine::GameObject> ConvertedrecordsScrollView;
  engine::WeakRef<engine::GameObject> ConvertingrecordsParent;
  engine::WeakRef<engine::GameObject> ConvertedrecordsParent;
  engine::WeakRef<engine::Button> ConvertingBtn;
  engine::WeakRef<engine::Button> ConvertedBtn;

  void CreateRecords();
  void showConvertingPanel();
  void showConvertedPanel();

 protected:
  void Start() override;
  void OnEnable() override;

 private:
  engine::Routine RebuildWhenShown();
  bool wired_ = false;
};

// One line of the income and expense list (pooled).
class Balance_of_paymentsEntry : public engine::Cloneable<Balance_of_paymentsEntry>,
                                 public engine::IResetable {
 public:
  engine::WeakRef<engine::Text> PlatForm;
  engine::WeakRef<engine::Text> Price;
  engine::WeakRef<engine::Text> Time;

  void SetData(const protocol::BalanceOfPaymentsData& line);
  void ResetForPool() override;
};

class BalanceOfPaymentsRecords : public engine::Cloneable<BalanceOfPaymentsRecords> {
 public:
  static constexpr const char* kPoolKey = "Balance_of_paymentsEntry";

  engine::Template BalanceOfPaymentsEntryTemplate;
  engine::WeakRef<engine::GameObject> noRecordsReminder;
  engine::WeakRef<engine::GameObject> recordsScrollView;
  engine::WeakRef<engine::GameObject> recordsParent;

  void CreateRecords();
};

}  // namespace game
