/*
 * Turns cash-out, invitation and payment-code rows into structs and back. A cash-out enters
 * through InsertCashout, is measured against limits by the counting functions, and leaves review
 * through MarkCashoutReviewed. An invitation enters through InsertInvitation and is claimed for
 * payment by TakeUnpaidInvitation. Both of those last steps test the old state inside the UPDATE
 * and report whether a row changed, so the caller should act on the gold only after a success. No
 * gold moves here.
 */
#include "server/core/account_records.h"

#include <algorithm>

namespace server::core {
namespace {

// The columns CashoutFromRow reads, in its order.
constexpr std::string_view kCashoutSelect =
    "SELECT id, uid, platform_kind, card_id, item_id, platform_name, point, price, "
    "receive_account, status, reason, created_at, reviewed_at, reviewer FROM cashout_requests";

// Reads by position, so a column added to kCashoutSelect belongs at the end or needs these indexes
// shifted.
CashoutRequest CashoutFromRow(const store::Row& row) {
  CashoutRequest r;
  r.id = row.Int(0);
  r.uid = row.Int(1);
  r.platform_kind = static_cast<int>(row.Int(2));
  r.card_id = static_cast<int>(row.Int(3));
  r.item_id = static_cast<int>(row.Int(4));
  r.platform_name = row.Text(5);
  r.point = row.Int(6);
  r.price = row.Text(7);
  r.receive_account = row.Text(8);
  const std::int64_t status = row.Int(9);
  // A stored number other than 1 or 2 reads as under review.
  r.status = status == 1   ? CashoutStatus::Passed
             : status == 2 ? CashoutStatus::NotPassed
                           : CashoutStatus::UnderReview;
  r.reason = row.Text(10);
  r.created_at = row.Int(11);
  r.reviewed_at = row.Int(12);
  r.reviewer = row.Text(13);
  return r;
}

}  // namespace

std::string_view CashoutStatusName(CashoutStatus status) {
  switch (status) {
    case CashoutStatus::UnderReview:
      return "review";
    case CashoutStatus::Passed:
      return "approved";
    case CashoutStatus::NotPassed:
      return "refused";
  }
  // Reached only for a value outside the enumerators, which a cast from int can produce.
  return "review";
}

// Compares against CashoutStatusName so that the words are spelled in one place; a new state must
// be added to this list as well. On false, `status` keeps the value the caller gave it.
bool CashoutStatusFromName(std::string_view name, CashoutStatus& status) {
  for (CashoutStatus s :
       {CashoutStatus::UnderReview, CashoutStatus::Passed, CashoutStatus::NotPassed}) {
    if (CashoutStatusName(s) == name) {
      status = s;
      return true;
    }
  }
  return false;
}

std::vector<CashoutRequest> ListCashouts(store::Tx& tx, std::optional<CashoutStatus> status,
                                         int limit) {
  // A limit of 0 or less still returns up to one row, and 10000 is the ceiling. As the order is
  // oldest first, a list that is cut short lacks the newest requests.
  const std::int64_t n = std::clamp(limit, 1, 10000);
  std::vector<store::Row> rows =
      status ? tx.Query(std::string(kCashoutSelect) + " WHERE status = ? ORDER BY id ASC LIMIT ?",
                        {std::int64_t{static_cast<int>(*status)}, n})
             : tx.Query(std::string(kCashoutSelect) + " ORDER BY id ASC LIMIT ?", {n});
  std::vector<CashoutRequest> out;
  out.reserve(rows.size());
  for (const store::Row& row : rows) out.push_back(CashoutFromRow(row));
  return out;
}

// Clamps the limit as ListCashouts does, but sorts the other way, so a cut list lacks the oldest
// requests.
std::vector<CashoutRequest> PlayerCashouts(store::Tx& tx, std::int64_t uid, int limit) {
  const std::int64_t n = std::clamp(limit, 1, 10000);
  std::vector<CashoutRequest> out;
  for (const store::Row& row : tx.Query(
           std::string(kCashoutSelect) + " WHERE uid = ? ORDER BY id DESC LIMIT ?", {uid, n})) {
    out.push_back(CashoutFromRow(row));
  }
  return out;
}

std::optional<CashoutRequest> FindCashout(store::Tx& tx, std::int64_t id) {
  std::optional<store::Row> row = tx.QueryOne(std::string(kCashoutSelect) + " WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return CashoutFromRow(*row);
}

// If two reviewers decide request 12, the first UPDATE changes its status from 0, and the second
// then matches no row, gets a count of 0 and returns false, leaving the first reason and reviewer
// in place. Only this row is touched: a refund for a refusal is the caller's work, to be done
// after true and in the same transaction.
bool MarkCashoutReviewed(store::Tx& tx, std::int64_t id, CashoutStatus status,
                         std::string_view reason, std::string_view reviewer, std::int64_t now) {
  return tx.Exec(
             "UPDATE cashout_requests SET status = ?, reason = ?, reviewer = ?, reviewed_at = ? "
             "WHERE id = ? AND status = ?",
             {std::int64_t{static_cast<int>(status)}, std::string(reason), std::string(reviewer),
              now, id, std::int64_t{static_cast<int>(CashoutStatus::UnderReview)}}) == 1;
}

// Counts over all days, unlike CashoutsOfDay. Passing 2 leaves refused requests out; a number that
// no row holds leaves none out.
std::int64_t CountCashoutsOfAmount(store::Tx& tx, std::int64_t uid, int card_id, int item_id,
                                   int excluded_status) {
  return tx
      .QueryOne(
          "SELECT COUNT(*) FROM cashout_requests WHERE uid = ? AND card_id = ? AND "
          "item_id = ? AND status <> ?",
          {uid, std::int64_t{card_id}, std::int64_t{item_id}, std::int64_t{excluded_status}})
      ->Int(0);
}

std::int64_t CountCashoutsInStatus(store::Tx& tx, std::int64_t uid, int status) {
  return tx
      .QueryOne("SELECT COUNT(*) FROM cashout_requests WHERE uid = ? AND status = ?",
                {uid, std::int64_t{status}})
      ->Int(0);
}

CashoutDayTotal CashoutsOfDay(store::Tx& tx, std::int64_t uid, int card_id, std::int64_t day,
                              int excluded_status) {
  // An aggregate without GROUP BY returns one row even when nothing matches, so the result can be
  // dereferenced directly. SUM over no rows is NULL, which COALESCE turns into 0. Two matching
  // requests of 500 and 300 gold give {2, 800}.
  const store::Row row = *tx.QueryOne(
      "SELECT COUNT(*), COALESCE(SUM(point), 0) FROM cashout_requests WHERE uid = ? AND "
      "card_id = ? AND day = ? AND status <> ?",
      {uid, std::int64_t{card_id}, day, std::int64_t{excluded_status}});
  return {row.Int(0), row.Int(1)};
}

std::int64_t InsertCashout(store::Tx& tx, const NewCashout& r) {
  // COALESCE covers the empty table, where MAX is NULL: the first id is 1, and after a highest id
  // of 41 the next is 42.
  const std::int64_t id =
      tx.QueryOne("SELECT COALESCE(MAX(id), 0) + 1 FROM cashout_requests")->Int(0);
  // The reason, review time and reviewer are literals in the SQL, so there are 17 columns but 14
  // bound values. When adding a column, check that the values still line up with the question
  // marks.
  tx.Exec(
      "INSERT INTO cashout_requests (id, uid, platform_kind, card_id, item_id, platform_name, "
      "icon, point, price, receive_account, status, reason, created_at, day, reviewed_at, "
      "reviewer, request_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, 0, '', ?)",
      {id, r.uid, std::int64_t{r.platform_kind}, std::int64_t{r.card_id}, std::int64_t{r.item_id},
       r.platform_name, r.icon, r.point, r.price, r.receive_account, std::int64_t{r.status},
       r.created_at, r.day, r.request_id});
  return id;
}

InvitationsGiven InvitationsBy(store::Tx& tx, std::int64_t inviter_uid) {
  // The count includes unpaid invitations, while the sum takes only paid ones. Three invitations
  // at 100 gold each, two of them paid, give {3, 200}.
  const store::Row row = *tx.QueryOne(
      "SELECT COUNT(*), COALESCE(SUM(CASE WHEN paid_at > 0 THEN inviter_reward ELSE 0 END), 0) "
      "FROM invitations WHERE inviter_uid = ?",
      {inviter_uid});
  return {row.Int(0), row.Int(1)};
}

bool Invited(store::Tx& tx, std::int64_t invitee_uid) {
  return tx.QueryOne("SELECT 1 FROM invitations WHERE invitee_uid = ?", {invitee_uid}).has_value();
}

// A paid reward of 0 comes back as 0, which differs from the absent value for an invitation that
// is unpaid or doesn't exist.
std::optional<std::int64_t> PaidInviteeReward(store::Tx& tx, std::int64_t invitee_uid) {
  const auto row =
      tx.QueryOne("SELECT invitee_reward FROM invitations WHERE invitee_uid = ? AND paid_at > 0",
                  {invitee_uid});
  if (!row) return std::nullopt;
  return row->Int(0);
}

void InsertInvitation(store::Tx& tx, std::int64_t invitee_uid, std::int64_t inviter_uid,
                      const std::string& code, std::int64_t inviter_reward,
                      std::int64_t invitee_reward, std::int64_t now,
                      const std::string& request_id) {
  // paid_at isn't set here, so the row takes the column's default. TakeUnpaidInvitation finds it
  // only if that is 0.
  tx.Exec(
      "INSERT INTO invitations (invitee_uid, inviter_uid, invite_code, inviter_reward, "
      "invitee_reward, created_at, request_id) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {invitee_uid, inviter_uid, code, inviter_reward, invitee_reward, now, request_id});
}

// `now` must be above 0: a paid_at of 0 means unpaid, so storing 0 would leave the invitation open
// to be taken again.
std::optional<UnpaidInvitation> TakeUnpaidInvitation(store::Tx& tx, std::int64_t invitee_uid,
                                                     std::int64_t now) {
  const auto row = tx.QueryOne(
      "SELECT inviter_uid, inviter_reward, invitee_reward, request_id FROM invitations "
      "WHERE invitee_uid = ? AND paid_at = 0",
      {invitee_uid});
  if (!row) return std::nullopt;
  // The rewards were read before this update, so a changed count other than 1 means they must not
  // be paid, and nothing is returned.
  if (tx.Exec("UPDATE invitations SET paid_at = ? WHERE invitee_uid = ? AND paid_at = 0",
              {now, invitee_uid}) != 1) {
    return std::nullopt;
  }
  return UnpaidInvitation{row->Int(0), row->Int(1), row->Int(2), row->Text(3)};
}

void SavePaymentCode(store::Tx& tx, std::int64_t uid, const std::string& name,
                     const std::string& content_type, const std::string& data, std::int64_t now) {
  // A player has one row, keyed by uid. A new upload overwrites it, name included, so
  // FindPaymentCode no longer finds that picture under its former name.
  tx.Exec(
      "INSERT INTO payment_codes (uid, name, content_type, data, uploaded_at) "
      "VALUES (?, ?, ?, ?, ?) ON CONFLICT (uid) DO UPDATE SET name = excluded.name, "
      "content_type = excluded.content_type, data = excluded.data, "
      "uploaded_at = excluded.uploaded_at",
      {uid, name, content_type, data, now});
}

std::optional<StoredPaymentCode> FindPaymentCode(store::Tx& tx, const std::string& name) {
  const auto row =
      tx.QueryOne("SELECT content_type, data FROM payment_codes WHERE name = ?", {name});
  if (!row) return std::nullopt;
  return StoredPaymentCode{row->Text(0), row->Text(1)};
}

std::optional<std::string> PaymentCodeNameOf(store::Tx& tx, std::int64_t uid) {
  auto row = tx.QueryOne("SELECT name FROM payment_codes WHERE uid = ?", {uid});
  if (!row) return std::nullopt;
  return row->Text(0);
}

// The names are those saved with the requests, so a platform renamed between two requests is
// listed under both names.
std::vector<std::string> CashoutPlatformNames(store::Tx& tx) {
  std::vector<std::string> out;
  for (const auto& row :
       tx.Query("SELECT DISTINCT platform_name FROM cashout_requests ORDER BY platform_name")) {
    out.push_back(row.Text(0));
  }
  return out;
}

}  // namespace server::core
