/*
 * Runs one operator command against the store and reports the outcome as text and an exit status.
 * The words are split into positional words and options, the first positional word picks a branch,
 * and arguments are checked before a transaction opens. What a transaction finds is kept in
 * variables outside it and reported once it has ended, since its work may run more than once.
 * Bans, grants and cash-out reviews write their audit row in the same transaction as the change.
 */
#include "server/admin/admin.h"

#include <charconv>
#include <map>
#include <optional>
#include <sstream>

#include "server/api/account_review.h"
#include "server/console/console_store.h"
#include "server/core/cashout_risk.h"
#include "server/core/clock.h"
#include "server/core/identity.h"
#include "server/core/ledger.h"
#include "server/core/players.h"

namespace server::admin {
namespace {

// The words of a command split into positional words and "--name value" options.
struct Words {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  // Empty when the split succeeded; otherwise the text to show above the usage.
  std::string error;
};

// Accepts both "--name value" and "--name=value", anywhere among the words. An option given twice
// keeps its last value. A word with a single dash, such as "-5", counts as positional.
Words Split(const std::vector<std::string>& args) {
  Words w;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.starts_with("--")) {
      const auto eq = a.find('=');
      if (eq != std::string::npos) {
        // Splits at the first "=", so a value may contain more of them: "--reason=a=b" has it at
        // index 8, which gives the name "reason" (6 characters from index 2) and the value "a=b".
        w.options[a.substr(2, eq - 2)] = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        // Moving the index on consumes the value, so the loop does not take it for a positional
        // word as well.
        w.options[a.substr(2)] = args[++i];
      } else {
        w.error = "the option " + a + " needs a value";
      }
    } else {
      w.positional.push_back(a);
    }
  }
  return w;
}

// Accepts a text only if all of it is a decimal number that fits 64 bits. "12x" stops at the x and
// is refused, as are an empty text, a leading space or plus sign, and an overflowing number.
std::optional<std::int64_t> Number(const std::string& text) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string Time(std::int64_t seconds) {
  const std::string text = core::UtcText(seconds);
  return seconds > 0 ? text + " UTC" : text;
}

// A reason is one line of 1 to 500 bytes.
bool GoodReason(const std::string& reason) {
  // Listings print the reason in the middle of a line, so a line break in it would make one entry
  // look like two.
  return !reason.empty() && reason.size() <= 500 &&
         reason.find_first_of("\r\n") == std::string::npos;
}

void PrintCashout(std::ostream& out, const api::CashoutRequest& r) {
  out << "#" << r.id << "  player " << r.uid << "  " << api::CashoutStatusName(r.status) << "  "
      << r.platform_name << " " << r.price << " for " << r.point << " gold  to "
      << r.receive_account << "  at " << Time(r.created_at);
  if (r.status != api::CashoutStatus::UnderReview) {
    out << "  reviewed " << Time(r.reviewed_at) << " by " << r.reviewer;
  }
  if (!r.reason.empty()) out << "  reason: " << r.reason;
  out << "\n";
}

// Works in the caller's transaction, so the row is kept or dropped together with whatever else
// that transaction changes. The source is fixed, which marks these rows as coming from this tool.
void Audit(store::Tx& tx, std::int64_t now, const std::string& who, std::string action,
           std::string target, std::string reason, std::string detail) {
  console::AuditEntry e;
  e.time = now;
  e.who = who;
  e.source = "command line";
  e.action = std::move(action);
  e.target = std::move(target);
  e.reason = std::move(reason);
  e.detail = std::move(detail);
  console::WriteAudit(tx, e);
}

// Runs `work` in one transaction, writing to a text of its own, and passes that text on to
// `out` once the transaction has committed: a store may run the work more than once.
template <typename F>
void PrintTransact(store::Store& store, std::ostream& out, F&& work) {
  std::string text;
  store.Transact([&](store::Tx& tx) {
    // Each run starts with an empty stream and its text replaces that of the run before, so output
    // from an abandoned run is never printed.
    std::ostringstream o;
    work(tx, o);
    text = o.str();
  });
  out << text;
}

int Usage(std::ostream& err, const std::string& problem) {
  err << problem << "\n\n" << AdminUsage();
  return 2;
}

}  // namespace

std::string AdminUsage() {
  return "velotrix-server admin COMMAND [--store sqlite:PATH] [--config FILE]\n"
         "  player UID                         show a player, its balance and last gold changes\n"
         "  ban UID --reason TEXT              ban a player (its requests get code 9)\n"
         "  unban UID\n"
         "  grant UID AMOUNT --reason TEXT     credit gold through the ledger\n"
         "  cashouts [--status review|approved|refused|all] [--player UID]\n"
         "  approve ID [--by NAME]             mark a cash-out request paid out\n"
         "  refuse ID --reason TEXT [--by NAME]  refuse it; its gold goes back to the player\n"
         "  operator add NAME [--role reviewer|admin]  add a console operator (or set a new\n"
         "                                     password); reads the password from standard input\n"
         "  operator list                      the console's operators and their roles\n"
         "  audit [--limit N] [--who NAME]     the audit log, newest first\n"
         "Commands that change something take --by NAME (default \"operator\") for the audit "
         "log.\n";
}

store::SqliteOptions AdminStoreOptions(bool full_sync) {
  store::SqliteOptions options;
  options.full_sync = full_sync;
  options.busy_timeout_ms = 20;
  options.busy_retry_ms = 120'000;
  return options;
}

int RunAdminCommand(const std::vector<std::string>& args, store::Store& store, std::int64_t now,
                    std::ostream& out, std::ostream& err) {
  // These default options have no password reader, so "operator add" called this way ends with "no
  // password given".
  return RunAdminCommand(args, store, now, out, err, AdminOptions{});
}

int RunAdminCommand(const std::vector<std::string>& args, store::Store& store, std::int64_t now,
                    std::ostream& out, std::ostream& err, const AdminOptions& options) {
  Words w = Split(args);
  if (!w.error.empty()) return Usage(err, w.error);
  if (w.positional.empty()) return Usage(err, "no command given");
  const std::string command = w.positional[0];
  // Reads the positional word at index i as a number; index 1 is the first word after the command.
  // A missing word and a malformed one both come back empty, so they get the same usage message.
  auto arg = [&](std::size_t i) -> std::optional<std::int64_t> {
    if (w.positional.size() <= i) return std::nullopt;
    return Number(w.positional[i]);
  };
  const std::string reviewer = w.options.count("by") ? w.options["by"] : "operator";

  if (command == "player") {
    auto uid = arg(1);
    if (!uid) return Usage(err, "player needs a UID");
    int status = 0;
    PrintTransact(store, out, [&](store::Tx& tx, std::ostream& out) {
      auto p = core::Players(tx).Find(*uid);
      // Set in each run, so the last run decides. For an unknown player the text stays empty, and
      // the message goes to the error stream after the transaction.
      status = p ? 0 : 1;
      if (!p) return;
      out << "player " << p->uid << (p->banned ? "  BANNED: " + p->ban_reason : "") << "\n"
          << "  created      " << Time(p->created_at) << "\n"
          << "  account      " << (p->tp_id.empty() ? "-" : p->tp_id + " (" + p->tp_name + ")")
          << "\n"
          << "  level        " << p->user_level << "\n"
          << "  gold         " << p->gold << "\n"
          << "  coins        " << p->coins << "\n"
          << "  invite code  " << p->invite_code << "\n"
          << "  last save    " << Time(p->last_save_time) << "\n"
          << "  red boxes    " << p->lucky_box << "\n"
          << "  payment code " << (p->wechat_qrcode.empty() ? "-" : p->wechat_qrcode) << "\n";
      out << "  last gold changes:\n";
      // A plus sign is added by hand because a negative number already carries its sign: a change
      // of 500 that leaves 1500 prints as "+500 -> 1500".
      for (const auto& e : core::Ledger(tx, now).History(*uid, 20)) {
        out << "    " << Time(e.time) << "  " << (e.change > 0 ? "+" : "") << e.change << " -> "
            << e.balance << "  " << e.reason << (e.note.empty() ? "" : "  (" + e.note + ")")
            << "\n";
      }
      for (const auto& r : api::PlayerCashouts(tx, *uid, 20)) {
        out << "  cash-out ";
        PrintCashout(out, r);
      }
    });
    if (status != 0) err << "no player " << *uid << "\n";
    return status;
  }

  if (command == "ban" || command == "unban") {
    auto uid = arg(1);
    if (!uid) return Usage(err, command + " needs a UID");
    // Indexing the map gives an empty text when --reason was not passed. The check below refuses
    // that for a ban, while an unban goes on without a reason.
    const std::string reason = w.options["reason"];
    if (command == "ban" && !GoodReason(reason)) {
      return Usage(err, "ban needs --reason TEXT (one line, up to 500 bytes)");
    }
    bool found = false;
    store.Transact([&](store::Tx& tx) {
      found = false;  // the work may run again: only its last run counts
      core::Players players(tx);
      if (!players.Find(*uid)) return;
      found = true;
      players.SetBanned(*uid, command == "ban", reason);
      if (command == "ban") {
        // Its devices must start again; their tokens stop working at once.
        core::RevokeAccessTokens(tx, *uid);
      }
      // Reached only for a player that exists, so a mistyped UID leaves no audit row.
      Audit(tx, now, reviewer, command, "player " + std::to_string(*uid), reason,
            command == "ban" ? "banned" : "unbanned");
    });
    if (!found) {
      err << "no player " << *uid << "\n";
      return 1;
    }
    out << "player " << *uid << (command == "ban" ? " banned" : " unbanned") << "\n";
    return 0;
  }

  if (command == "grant") {
    auto uid = arg(1);
    auto amount = arg(2);
    if (!uid || !amount) return Usage(err, "grant needs a UID and an AMOUNT");
    // Zero and negative amounts stop here, so a grant cannot be used to take gold away. 1000000000
    // is the largest single grant; one more is refused.
    if (*amount <= 0 || *amount > 1'000'000'000) {
      return Usage(err, "the amount must be between 1 and 1000000000");
    }
    const std::string reason = w.options["reason"];
    if (!GoodReason(reason)) return Usage(err, "grant needs --reason TEXT (one line)");
    // Also serves as the "player found" flag: it has a value only if the last run credited the
    // gold, which is why each run resets it first.
    std::optional<std::int64_t> balance;
    store.Transact([&](store::Tx& tx) {
      balance.reset();
      if (!core::Players(tx).Find(*uid)) return;
      // The request id is drawn anew in each run, so two equal grants to one player carry
      // different ids. The reason goes into the ledger as the note as well as into the audit row.
      balance = core::Ledger(tx, now).Credit(*uid, *amount, "admin_grant",
                                             "admin-" + core::RandomHex(8), reason);
      Audit(tx, now, reviewer, "grant", "player " + std::to_string(*uid), reason,
            "granted " + std::to_string(*amount) + " gold; balance " + std::to_string(*balance));
    });
    if (!balance) {
      err << "no player " << *uid << "\n";
      return 1;
    }
    out << "granted " << *amount << " gold to player " << *uid << "; balance " << *balance << "\n";
    return 0;
  }

  if (command == "cashouts") {
    // Without --status only requests under review are listed, also when --player is given; "all"
    // empties this and so switches the filter off.
    std::optional<api::CashoutStatus> status = api::CashoutStatus::UnderReview;
    if (w.options.count("status")) {
      const std::string s = w.options["status"];
      api::CashoutStatus parsed{};
      if (s == "all") {
        status.reset();
      } else if (api::CashoutStatusFromName(s, parsed)) {
        status = parsed;
      } else {
        return Usage(err, "unknown status \"" + s + "\"");
      }
    }
    std::optional<std::int64_t> player;
    if (w.options.count("player")) {
      player = Number(w.options["player"]);
      if (!player) return Usage(err, "--player needs a UID");
    }
    std::size_t shown = 0;
    PrintTransact(store, out, [&](store::Tx& tx, std::ostream& out) {
      shown = 0;
      // The query for one player takes no status, so the loop filters by status afterwards. The
      // limit of 1000 counts the rows read, not the rows printed.
      auto list =
          player ? api::PlayerCashouts(tx, *player, 1000) : api::ListCashouts(tx, status, 1000);
      for (const auto& r : list) {
        if (player && status && r.status != *status) continue;
        PrintCashout(out, r);
        if (const std::string risk = core::CashoutRisk(tx, r.id); !risk.empty()) {
          out << "    risk: " << risk << "\n";
        }
        ++shown;
      }
    });
    // An empty list is a normal result: the message goes to the ordinary output and the status
    // stays 0.
    if (shown == 0) out << "no cash-out requests\n";
    return 0;
  }

  if (command == "approve" || command == "refuse") {
    auto id = arg(1);
    if (!id) return Usage(err, command + " needs a request ID");
    const std::string reason = w.options["reason"];
    if (command == "refuse" && !GoodReason(reason)) {
      return Usage(err, "refuse needs --reason TEXT (one line, up to 500 bytes)");
    }
    api::ReviewResult result;
    store.Transact([&](store::Tx& tx) {
      result = command == "approve" ? api::ApproveCashout(tx, *id, reviewer, now)
                                    : api::RefuseCashout(tx, *id, reason, reviewer, now);
      // A review that did not go through changes nothing worth recording, so it leaves no audit
      // row. An approval may carry a --reason too; it is kept in this row but not passed to the
      // approval itself.
      if (result.outcome == api::ReviewOutcome::kDone) {
        Audit(tx, now, reviewer, command, "cashout " + std::to_string(*id), reason, result.message);
      }
    });
    if (result.outcome != api::ReviewOutcome::kDone) {
      err << result.message << "\n";
      // A bad reason is the caller's usage error and returns 2; other outcomes, which depend on
      // the request itself, return 1.
      return result.outcome == api::ReviewOutcome::kBadReason ? 2 : 1;
    }
    out << result.message << "\n";
    PrintCashout(out, result.request);
    return 0;
  }

  if (command == "operator") {
    const std::string sub = w.positional.size() > 1 ? w.positional[1] : "";
    if (sub == "list") {
      PrintTransact(store, out, [&](store::Tx& tx, std::ostream& out) {
        for (const auto& op : console::ListOperators(tx)) {
          out << op.name << "  " << console::RoleName(op.role) << "  added " << Time(op.created_at)
              << "\n";
        }
      });
      return 0;
    }
    // Exactly three words are needed, so a name with an unquoted space, which makes four, ends in
    // the usage text.
    if (sub != "add" || w.positional.size() != 3) {
      return Usage(err, "operator add NAME [--role reviewer|admin], or operator list");
    }
    const std::string name = w.positional[2];
    if (!console::IsOperatorName(name)) {
      return Usage(err, "an operator's name is 1 to 64 letters, digits and \"._-\"");
    }
    const auto role =
        console::RoleFromName(w.options.count("role") ? w.options["role"] : "reviewer");
    if (!role) return Usage(err, "--role is reviewer or admin");
    std::optional<std::string> password;
    // Read after the name and role have passed their checks, so a typo in those is reported before
    // anyone has to type a password.
    if (options.read_password) password = options.read_password();
    if (!password || password->empty()) {
      err << "no password given (type it, or pass it on standard input)\n";
      return 2;
    }
    if (password->size() < 8) {
      err << "the password must have at least 8 characters\n";
      return 2;
    }
    if (!console::SaveOperator(store, name, *role, *password, options.pbkdf2_iterations, now)) {
      err << "the operator could not be saved\n";
      return 1;
    }
    store.Transact([&](store::Tx& tx) {
      // The row holds the operator's name and role; the password is left out.
      Audit(tx, now, reviewer, "operator add", "operator " + name, "",
            "role " + std::string(console::RoleName(*role)));
    });
    out << "operator " << name << " saved with the role " << console::RoleName(*role) << "\n";
    return 0;
  }

  if (command == "audit") {
    int limit = 100;
    if (w.options.count("limit")) {
      const auto n = Number(w.options["limit"]);
      if (!n || *n < 1 || *n > 10000) return Usage(err, "--limit needs a number from 1 to 10000");
      // The range check above keeps the value between 1 and 10000, so narrowing it to int loses
      // nothing.
      limit = static_cast<int>(*n);
    }
    const std::string who = w.options.count("who") ? w.options["who"] : "";
    std::size_t shown = 0;
    PrintTransact(store, out, [&](store::Tx& tx, std::ostream& out) {
      shown = 0;
      for (const auto& e : console::ListAudit(tx, limit, 0, who)) {
        out << Time(e.time) << "  " << e.who << " (" << e.source << ")  " << e.action << "  "
            << e.target;
        if (!e.reason.empty()) out << "  reason: " << e.reason;
        if (!e.detail.empty()) out << "  -> " << e.detail;
        out << "\n";
        ++shown;
      }
    });
    if (shown == 0) out << "the audit log is empty\n";
    return 0;
  }

  return Usage(err, "unknown command \"" + command + "\"");
}

}  // namespace server::admin
