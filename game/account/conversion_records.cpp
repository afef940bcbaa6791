/*
 * Turns the fetched account records into list lines. Each time the conversion list is enabled, a
 * routine waits until its object is active, then drops the old lines and creates new ones under
 * the paid or the open parent. Each line fills its own labels, and the tab buttons only swap which
 * scroll view is visible. The payments list instead hands its lines back to a shared object pool
 * and draws new ones from it when CreateRecords is called.
 */
#include "game/account/conversion_records.h"

#include <functional>

#include "game/account/account_hooks.h"
#include "game/core/user_data.h"

namespace game {

void ConversionRecordEntry::SetData(const protocol::ConversionRecordData& record) {
  if (engine::Image* bg = BgColor.get()) {
    // Card ids 1 and 2 have their own colours; any other id, 0 included, takes the third one.
    bg->SetColor(record.cardId == 1   ? Bg_WXcolor
                 : record.cardId == 2 ? Bg_PayPalcolor
                                      : Bg_ZHYZcolor);
  }
  if (!record.exchangeIcon.empty()) {
    // The download can finish after a rebuild has destroyed this line, so the callback holds a
    // weak reference to the image and not `this`.
    const engine::WeakRef<engine::Image> target = icon;
    AccountHooks::Download(
        engine(), record.exchangeIcon,
        [target](std::shared_ptr<const engine::Sprite> sprite) {
          if (engine::Image* image = target.get()) image->SetSprite(std::move(sprite));
        },
        nullptr);
  }
  // All three marks are hidden first, so at most one ends up visible. A status outside the cases
  // below shows none.
  SetShown(Success.get(), false);
  SetShown(Failture.get(), false);
  SetShown(Pengding.get(), false);
  switch (static_cast<protocol::ReviewState>(record.exchangeStatus)) {
    case protocol::ReviewState::NotPassed:
      SetShown(Failture.get(), true);
      break;
    case protocol::ReviewState::Passed:
      SetShown(Success.get(), true);
      break;
    case protocol::ReviewState::UnderReview:
      SetShown(Pengding.get(), true);
      break;
  }
  if (engine::Text* t = price.get()) t->SetText(record.cardPrice);
  if (engine::Text* t = time.get()) t->SetText(record.createTime);
  if (engine::Text* t = viewReason.get()) t->SetText(record.description);
}

void ConversionRecords::Start() {
  // A second run would add each listener again, and one click would then act twice.
  if (wired_) return;
  wired_ = true;
  if (engine::Button* b = ConvertingBtn.get()) {
    b->onClick.AddListener([this] {
      AccountHooks::Click(engine());
      showConvertingPanel();
    });
  }
  if (engine::Button* b = ConvertedBtn.get()) {
    b->onClick.AddListener([this] {
      AccountHooks::Click(engine());
      showConvertedPanel();
    });
  }
}

void ConversionRecords::OnEnable() {
  // Being enabled is not enough: a parent can still be inactive, so the rebuild waits in a
  // routine.
  StartCoroutine(RebuildWhenShown());
}

engine::Routine ConversionRecords::RebuildWhenShown() {
  // The condition is a named local: the compiler destroys a lambda written inside a co_await
  // expression twice.
  const engine::WeakRef<engine::GameObject> obj = gameObject().weak();
  // If the object is gone, the condition stays false, so the wait does not lead on to
  // CreateRecords.
  const std::function<bool()> shown = [obj] {
    const engine::GameObject* o = obj.get();
    return o != nullptr && o->activeInHierarchy();
  };
  co_await engine::until(shown);
  CreateRecords();
}

void ConversionRecords::showConvertingPanel() {
  SetShown(ConvertingfrecordsScrollView.get(), true);
  SetShown(ConvertedrecordsScrollView.get(), false);
}

void ConversionRecords::showConvertedPanel() {
  SetShown(ConvertingfrecordsScrollView.get(), false);
  SetShown(ConvertedrecordsScrollView.get(), true);
}

void ConversionRecords::CreateRecords() {
  for (const auto& parent : {ConvertingrecordsParent, ConvertedrecordsParent}) {
    if (engine::GameObject* p = parent.get()) {
      for (engine::GameObject* line : p->children()) {
        // Detached at once, so the new lines are the only children from now on.
        line->SetParent(nullptr, true);
        engine().Destroy(line);
      }
    }
  }
  const auto& records = UserData::Of(engine()).AccountData().ConversionRecordDatas;
  SetShown(ConvertingfrecordsScrollView.get(), true);
  if (records.empty()) {
    // One reminder serves both tabs and depends on the whole list, so a single paid record is
    // enough to hide it.
    SetShown(noRecordsReminder.get(), true);
    return;
  }
  SetShown(noRecordsReminder.get(), false);
  for (const auto& record : records) {
    // Passed alone counts as paid. Of three records that are Passed, NotPassed and UnderReview,
    // one goes to the converted list and two to the converting list.
    const bool paid = record.exchangeStatus == static_cast<int>(protocol::ReviewState::Passed);
    engine::GameObject* parent = (paid ? ConvertedrecordsParent : ConvertingrecordsParent).get();
    // Skips just this record, since the other parent may still be present.
    if (parent == nullptr || !conversionRecordEntryTemplate) continue;
    engine::GameObject* line = engine().Instantiate(conversionRecordEntryTemplate, parent);
    if (line == nullptr) continue;
    if (auto* entry = line->GetComponent<ConversionRecordEntry>()) entry->SetData(record);
  }
}

void Balance_of_paymentsEntry::SetData(const protocol::BalanceOfPaymentsData& line) {
  if (engine::Text* t = PlatForm.get()) t->SetText(line.remark);
  if (engine::Text* t = Price.get()) t->SetText(line.rewardName);
  if (engine::Text* t = Time.get()) t->SetText(line.time);
}

void Balance_of_paymentsEntry::ResetForPool() {
  // Clears every label that SetData fills, so a recycled line keeps nothing of its former record.
  for (const auto& label : {PlatForm, Price, Time}) {
    if (engine::Text* t = label.get()) t->SetText("");
  }
}

void BalanceOfPaymentsRecords::CreateRecords() {
  auto& pool = engine::ObjectPool::Instance(engine());
  engine::GameObject* parent = recordsParent.get();
  if (parent != nullptr) {
    // Old lines go back before the empty check; otherwise a list that has become empty would keep
    // them.
    for (engine::GameObject* line : parent->children()) pool.CollectObject(line, 0);
  }
  const auto& lines = UserData::Of(engine()).AccountData().Balanceofpaymentsdata;
  if (lines.empty()) {
    SetShown(recordsScrollView.get(), false);
    SetShown(noRecordsReminder.get(), true);
    return;
  }
  SetShown(recordsScrollView.get(), true);
  SetShown(noRecordsReminder.get(), false);
  if (parent == nullptr || !BalanceOfPaymentsEntryTemplate) return;
  for (const auto& line : lines) {
    engine::GameObject* object = pool.CreateObject(kPoolKey, BalanceOfPaymentsEntryTemplate, parent,
                                                   engine::CoordinateSys::Local);
    if (object == nullptr) continue;
    if (auto* entry = object->GetComponent<Balance_of_paymentsEntry>()) entry->SetData(line);
  }
}

}  // namespace game
