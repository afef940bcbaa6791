#include "protocol/records.h"

// The records are header-only templates; this unit checks that every one of them is a
// readable and writable record.
namespace protocol {

static_assert(json_fields::Record<SpeedInfo> && json_fields::Record<TurnTableData> &&
              json_fields::Record<SingInfo> && json_fields::Record<task> &&
              json_fields::Record<shopVideoInfo> && json_fields::Record<grabCarInfo> &&
              json_fields::Record<ConversionCardTypeData> && json_fields::Record<CardItemsData> &&
              json_fields::Record<ConversionRecordData> &&
              json_fields::Record<BalanceOfPaymentsData> && json_fields::Record<MyWalletInfo> &&
              json_fields::Record<contactUs> && json_fields::Record<InviteInfo> &&
              json_fields::Record<LuckRoundInfo>);

}  // namespace protocol
