// The operator console through its real HTTP listener, on the real server and store: sign-in,
// lockout, CSRF tokens, roles, the review of cash-outs with the ledger, two operators racing
// for one request, player actions, the figures and the audit log (from the console and from
// the command-line admin commands).
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/admin/admin.h"
#include "server/api/account_review.h"
#include "server/console/console.h"
#include "server/console/console_http.h"
#include "server/console/console_store.h"
#include "server/core/ledger.h"
#include "server/core/players.h"
#include "tests/server/support/harness.h"
#include "tests/server/support/rerun_store.h"

namespace server {
namespace {

using testing::HttpResult;
using testing::Player;
using testing::TestServer;

// The platform and the amount that the cash-out tests send as "cardId" and "itemId".
constexpr int kPayPal = 12;
constexpr int kPayPal2 = 1202;  // 20000 gold

// A browser in miniature: keeps the console's cookies and the CSRF token of the last page.
class Browser {
 public:
  explicit Browser(std::uint16_t port) : client_(port) {}

  HttpResult Get(const std::string& target, testing::Headers headers = {}) {
    // Cookies are added before the request and the reply goes through Keep, so each call builds on
    // what the calls before it left behind.
    return Keep(client_.Request("GET", target, "", WithCookies(std::move(headers))));
  }
  // Sends the form exactly as given, without adding a token. The CSRF tests need this to leave the
  // token out or to send a false one.
  HttpResult Post(const std::string& target, const std::string& form) {
    return Keep(client_.Request("POST", target, form, WithCookies({})));
  }
  // Posts a form with the CSRF token of the last page that carried one.
  HttpResult Submit(const std::string& target, const std::string& form) {
    // The form must already be URL-encoded, with "+" for a space, because it is joined on as it
    // is.
    return Post(target, "csrf=" + csrf_ + (form.empty() ? "" : "&" + form));
  }
  HttpResult SignIn(const std::string& name, const std::string& password) {
    // The sign-in form is refused without a token, so its page has to be fetched first to get one.
    Get("/signin");
    return Submit("/signin", "name=" + name + "&password=" + password);
  }
  // Tells only whether the cookie is still held here. A session that has expired on the server is
  // noticed by making a request.
  bool HasSession() const { return cookies_.count("vx_console") > 0; }

 private:
  testing::Headers WithCookies(testing::Headers headers) const {
    std::string cookie;
    for (const auto& [k, v] : cookies_) cookie += k + "=" + v + "; ";
    if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
    return headers;
  }
  HttpResult Keep(HttpResult r) {
    for (const auto& [name, value] : r.headers) {
      // Header names don't depend on case, and a reply can carry several Set-Cookie headers, so
      // the loop goes through them all.
      if (strcasecmp(name.c_str(), "set-cookie") != 0) continue;
      const auto eq = value.find('=');
      const auto semi = value.find(';');
      // For "vx_console=ab12; HttpOnly", eq is 10 and semi is 15, so the value is the 4 characters
      // from position 11. Without a semicolon the length becomes huge and substr takes the rest of
      // the text.
      const std::string k = value.substr(0, eq), v = value.substr(eq + 1, semi - eq - 1);
      // An empty value is how the server removes a cookie, as on signing out; keeping it would
      // make HasSession answer true.
      if (v.empty()) {
        cookies_.erase(k);
      } else {
        cookies_[k] = v;
      }
    }
    std::smatch m;
    // A reply without a form, such as a redirect, leaves the earlier token in place. That is why
    // several Submit calls can follow one another without loading a page between them.
    if (std::regex_search(r.body, m, std::regex("name=\"csrf\" value=\"([0-9a-f]+)\""))) {
      csrf_ = m[1];
    }
    return r;
  }

  testing::Client client_;
  std::map<std::string, std::string> cookies_;
  std::string csrf_;
};

// The order of the members is the order of the start: the console works on the server's service,
// the listener calls the console, and the port is known once the listener runs. They are destroyed
// in reverse, so the listener goes before the console and server it uses.
struct ConsoleFixture : ::testing::Test {
  TestServer server;
  console::Console console{server.service()};
  console::ConsoleHttp http{[this](const core::IncomingRequest& r) { return console.Handle(r); }};
  // Port 0 lets the system choose a free port, so tests running at the same time don't collide.
  std::uint16_t port = http.Start("127.0.0.1", 0);

  // Each password is the name followed by "-password", which SignedIn relies on when it builds one
  // from the name.
  void SetUp() override {
    AddOperator("anna", console::Role::kAdmin, "anna-password");
    AddOperator("bert", console::Role::kAdmin, "bert-password");
    AddOperator("rita", console::Role::kReviewer, "rita-password");
  }

  void AddOperator(const std::string& name, console::Role role, const std::string& password) {
    ASSERT_TRUE(console::SaveOperator(server.store(), name, role, password, 1000,
                                      server.clock().NowSeconds()));
  }

  Browser SignedIn(const std::string& name) {
    Browser b(port);
    auto r = b.SignIn(name, name + "-password");
    // A successful sign-in answers with a redirect, hence 303 and not 200.
    EXPECT_EQ(r.status, 303) << r.body;
    EXPECT_TRUE(b.HasSession());
    return b;
  }

  // A player with a pending PayPal cash-out of 20000 gold, made through the game's protocol;
  // returns the request's id.
  std::int64_t PendingCashout(Player& player) {
    // Assigned through the reference so that the caller gets the uid and device id of the new
    // player.
    player = server.StartUp();
    server.store().Transact([&](store::Tx& tx) {
      core::Players(tx).SetAccount(player.uid, "acct-" + std::to_string(player.uid), "Tester", "",
                                   "1");
    });
    // Of the 25000 granted, the request takes 20000 at once, before any review. The later tests
    // count from this: 5000 while pending or approved, 25000 after a refusal has paid the gold
    // back.
    server.Grant(player.uid, 25000);
    auto reply = server.Call(player, "/userCenter/exchange",
                             {{"uuid", server.NewGuid()},
                              {"receiveAccounts", "player@example.com"},
                              {"cardId", kPayPal},
                              {"itemId", kPayPal2},
                              {"languageCode", 1}});
    EXPECT_EQ(reply.code(), 1) << reply.body;
    EXPECT_EQ(server.Gold(player.uid), 5000);
    return store::TransactValue(server.store(), [&](store::Tx& tx) {
      // The player is new, so the only request is the one just made; at() throws if there is none.
      return api::PlayerCashouts(tx, player.uid).at(0).id;
    });
  }

  api::CashoutRequest Cashout(std::int64_t id) {
    // The result is dereferenced unchecked, so the id must be that of an existing request.
    return store::TransactValue(server.store(),
                                [&](store::Tx& tx) { return *api::FindCashout(tx, id); });
  }
  // The rows come newest first, which the tests reading rows[0] depend on.
  std::vector<console::AuditEntry> AuditRows() {
    return store::TransactValue(server.store(),
                                [&](store::Tx& tx) { return console::ListAudit(tx, 1000, 0); });
  }
  // Counts the refunds themselves, so a test can prove that the gold was paid back once rather
  // than infer it from the balance.
  int RefundRows(std::int64_t uid) {
    return static_cast<int>(store::TransactValue(server.store(), [&](store::Tx& tx) {
      return tx
          .QueryOne("SELECT COUNT(*) FROM ledger WHERE uid = ? AND reason = ?",
                    {uid, std::string("exchange_refund")})
          ->Int(0);
    }));
  }
};

TEST_F(ConsoleFixture, SignInWrongPasswordLockoutAndSignOut) {
  Browser b(port);
  // Every page but the sign-in sends a visitor without a session there.
  auto first = b.Get("/queue");
  EXPECT_EQ(first.status, 303);
  EXPECT_EQ(first.Header("Location"), "/signin");

  auto wrong = b.SignIn("anna", "not-her-password");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_FALSE(b.HasSession());
  // With the wrong password above, these four guesses make five failures, which is the number that
  // locks the name.
  for (int i = 0; i < 4; ++i) b.SignIn("anna", "guess" + std::to_string(i));
  // Five failures lock the name, the right password included, until the window has passed.
  auto locked = b.SignIn("anna", "anna-password");
  EXPECT_EQ(locked.status, 429);
  EXPECT_FALSE(b.HasSession());
  // Another operator is not locked out by them.
  EXPECT_EQ(Browser(port).SignIn("bert", "bert-password").status, 303);
  // The password that was refused a moment ago is accepted now, so the lock ends by itself with
  // time.
  server.clock().AdvanceSeconds(901);
  auto good = b.SignIn("anna", "anna-password");
  EXPECT_EQ(good.status, 303);
  ASSERT_TRUE(b.HasSession());
  // The reply can set more than one cookie, so the session cookie is picked out by its name before
  // its attributes are checked.
  const std::string cookie = [&] {
    for (const auto& [k, v] : good.headers) {
      if (strcasecmp(k.c_str(), "set-cookie") == 0 && v.starts_with("vx_console=")) return v;
    }
    return std::string();
  }();
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  // This connection is plain HTTP, where a browser would not send a Secure cookie back. The next
  // test covers the case behind TLS.
  EXPECT_EQ(cookie.find("Secure"), std::string::npos);
  EXPECT_EQ(b.Get("/queue").status, 200);

  b.Submit("/signout", "");
  // The redirect shows that the page is closed again after signing out.
  EXPECT_EQ(b.Get("/queue").status, 303);

  const auto rows = AuditRows();
  auto count = [&](const std::string& action, const std::string& who) {
    return std::count_if(rows.begin(), rows.end(), [&](const auto& e) {
      return e.action == action && e.who == who && e.source == "console";
    });
  };
  // One wrong password and four guesses make 5. The attempt during the lock is recorded as refused
  // and not as a sixth failure, though its password was right, and bert's sign-in isn't counted
  // under this name.
  EXPECT_EQ(count("sign-in failed", "anna"), 5);
  EXPECT_EQ(count("sign-in refused", "anna"), 1);
  EXPECT_EQ(count("sign-in", "anna"), 1);
  EXPECT_EQ(count("sign-out", "anna"), 1);
}

TEST_F(ConsoleFixture, SessionsExpireAndBehindTlsTheCookieIsSecure) {
  Browser b = SignedIn("anna");
  server.clock().AdvanceSeconds(1000);
  EXPECT_EQ(b.Get("/queue").status, 200);  // used within the idle time: still valid
  // The page accepted a session idle for 1000 seconds; after 1801 more seconds without a request
  // it sends the operator back to the sign-in.
  server.clock().AdvanceSeconds(1801);
  EXPECT_EQ(b.Get("/queue").status, 303);

  Browser tls(port);
  // The test connection itself has no TLS. The header is what a proxy that ends TLS in front of
  // the console would add, and the console must go by it when it marks the cookie.
  tls.Get("/signin", {{"X-Forwarded-Proto", "https"}});
  auto r = tls.Get("/signin", {{"X-Forwarded-Proto", "https"}});
  EXPECT_NE(r.Header("Set-Cookie").find("; Secure"), std::string::npos);
}

TEST_F(ConsoleFixture, FormsWithoutTheirCsrfTokenAreRefused) {
  Player player;
  const std::int64_t id = PendingCashout(player);
  Browser b = SignedIn("anna");
  b.Get("/queue");
  const std::string uid = std::to_string(player.uid);
  struct Case {
    std::string form;
    const char* what;
  };
  // Both forms are otherwise complete and come from a signed-in administrator, so only the token
  // can be the cause of the 403.
  for (const Case& c :
       {Case{"uid=" + uid + "&amount=5&reason=gift", "no token"},
        Case{"csrf=00112233445566778899aabbccddeeff&uid=" + uid + "&amount=5&reason=gift",
             "another token"}}) {
    auto r = b.Post("/player/grant", c.form);
    EXPECT_EQ(r.status, 403) << c.what;
  }
  EXPECT_EQ(b.Post("/cashout/refuse", "id=" + std::to_string(id) + "&reason=x").status, 403);
  // The status code alone wouldn't show that the action was stopped before it took effect, so the
  // balance and the request are checked too.
  EXPECT_EQ(server.Gold(player.uid), 5000);
  EXPECT_EQ(Cashout(id).status, api::CashoutStatus::UnderReview);
  // The sign-in form too needs the token its page gave.
  Browser fresh(port);
  // The name and password are right, but this browser never loaded the sign-in page.
  EXPECT_EQ(fresh.Post("/signin", "name=anna&password=anna-password").status, 403);
  // With the token the same grant goes through.
  EXPECT_EQ(b.Submit("/player/grant", "uid=" + uid + "&amount=5&reason=gift").status, 303);
  EXPECT_EQ(server.Gold(player.uid), 5005);
}

TEST_F(ConsoleFixture, AReviewerSeesCashOutsOnly) {
  Player player;
  const std::int64_t id = PendingCashout(player);
  Browser b = SignedIn("rita");
  auto queue = b.Get("/queue");
  EXPECT_EQ(queue.status, 200);
  EXPECT_NE(queue.body.find("cashout-" + std::to_string(id)), std::string::npos);
  // The link to the audit log is left out for this role, and the loop below shows that the page is
  // also closed to someone who types its address.
  EXPECT_EQ(queue.body.find("href=\"/audit\""), std::string::npos);
  const std::string uid = std::to_string(player.uid);
  // The vector's type is written out because the list mixes strings with plain literals, from
  // which no common type could be deduced.
  for (const std::string& target : std::vector<std::string>{
           "/player?uid=" + uid, "/search?q=" + uid, "/figures", "/figures.json", "/audit"}) {
    EXPECT_EQ(b.Get(target).status, 403) << target;
  }
  for (const std::string& action : std::vector<std::string>{"/player/ban", "/player/grant"}) {
    // Submit sends the valid token of the queue page, so the refusal comes from the role and not
    // from the CSRF check.
    EXPECT_EQ(b.Submit(action, "uid=" + uid + "&amount=5&reason=x").status, 403) << action;
  }
  EXPECT_EQ(server.Gold(player.uid), 5000);
  // Reviewing is what a reviewer may do.
  EXPECT_EQ(b.Submit("/cashout/approve", "id=" + std::to_string(id)).status, 303);
  EXPECT_EQ(Cashout(id).status, api::CashoutStatus::Passed);
  // The reviewer's name is stored with the request itself, apart from the audit log.
  EXPECT_EQ(Cashout(id).reviewer, "rita");
}

TEST_F(ConsoleFixture, ApproveAndRefuseThroughTheLedger) {
  Player first, second;
  const std::int64_t approved = PendingCashout(first);
  const std::int64_t refused = PendingCashout(second);
  Browser b = SignedIn("anna");
  auto queue = b.Get("/queue");
  // Oldest first.
  EXPECT_LT(queue.body.find("cashout-" + std::to_string(approved)),
            queue.body.find("cashout-" + std::to_string(refused)));
  EXPECT_NE(queue.body.find("player@example.com"), std::string::npos);

  auto a = b.Submit("/cashout/approve", "id=" + std::to_string(approved));
  // The outcome travels in the address of the redirect, so loading the next page again doesn't
  // repeat the review.
  EXPECT_EQ(a.Header("Location"), "/queue?note=approved&id=" + std::to_string(approved));
  // Approving moves no gold, since the 20000 were already taken when the request was made.
  EXPECT_EQ(server.Gold(first.uid), 5000);

  // A refusal needs a reason; then it refunds once.
  b.Get("/queue");
  // The "+" decodes to a single space, so this reason is present but blank and must count as
  // missing.
  auto bare = b.Submit("/cashout/refuse", "id=" + std::to_string(refused) + "&reason=+");
  EXPECT_NE(bare.Header("Location").find("badreason"), std::string::npos);
  EXPECT_EQ(server.Gold(second.uid), 5000);
  b.Submit("/cashout/refuse", "id=" + std::to_string(refused) + "&reason=wrong+account");
  // The refusal gives the 20000 back: 5000 + 20000 = 25000.
  EXPECT_EQ(server.Gold(second.uid), 25000);
  EXPECT_EQ(RefundRows(second.uid), 1);
  EXPECT_EQ(Cashout(refused).reason, "wrong account");

  // Reviewing either again changes nothing and says so.
  for (auto [id, action] :
       {std::pair{approved, "/cashout/refuse"}, std::pair{refused, "/cashout/refuse"},
        std::pair{refused, "/cashout/approve"}}) {
    auto again = b.Submit(action, "id=" + std::to_string(id) + "&reason=again");
    EXPECT_NE(again.Header("Location").find("note=already"), std::string::npos) << action;
    // Follows the redirect as a browser would, to check that the operator can read the outcome on
    // the page.
    auto page = b.Get(again.Header("Location"));
    EXPECT_NE(page.body.find("already reviewed"), std::string::npos);
  }
  // None of the three repeated reviews may touch the gold, above all not refund the approved
  // request or refund the refused one again.
  EXPECT_EQ(server.Gold(first.uid), 5000);
  EXPECT_EQ(server.Gold(second.uid), 25000);
  EXPECT_EQ(RefundRows(second.uid), 1);

  // The state filter.
  auto refused_list = b.Get("/queue?state=refused");
  EXPECT_NE(refused_list.body.find("cashout-" + std::to_string(refused)), std::string::npos);
  EXPECT_EQ(refused_list.body.find("cashout-" + std::to_string(approved)), std::string::npos);
  // Both requests have been reviewed by now, so state=all is needed to leave the player as the
  // only filter.
  auto by_player = b.Get("/queue?state=all&player=" + std::to_string(first.uid));
  EXPECT_NE(by_player.body.find("cashout-" + std::to_string(approved)), std::string::npos);
  EXPECT_EQ(by_player.body.find("cashout-" + std::to_string(refused)), std::string::npos);

  const auto rows = AuditRows();
  ASSERT_GE(rows.size(), 2u);
  // The refusal and the approval are neighbours in the log. The blank refusal made between them
  // wrote no row, and neither did the three repeats after them, whose reason would have been
  // "again".
  EXPECT_EQ(rows[0].action, "refuse");
  EXPECT_EQ(rows[0].who, "anna");
  EXPECT_EQ(rows[0].target, "cashout " + std::to_string(refused));
  EXPECT_EQ(rows[0].reason, "wrong account");
  EXPECT_EQ(rows[1].action, "approve");
  EXPECT_EQ(rows[1].target, "cashout " + std::to_string(approved));
  EXPECT_EQ(rows[1].time, server.clock().NowSeconds());
}

TEST_F(ConsoleFixture, TwoOperatorsRacingForOneRequest) {
  // Several requests, each approved by one operator and refused by another at the same moment.
  std::vector<Player> players(4);
  std::vector<std::int64_t> ids;
  for (auto& p : players) ids.push_back(PendingCashout(p));
  // Both operators sign in and load a page before the race, so each thread has just one request
  // left to send.
  Browser anna = SignedIn("anna"), bert = SignedIn("bert");
  anna.Get("/queue");
  bert.Get("/queue");
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string id = std::to_string(ids[i]);
    // Both threads spin on this flag and are let go together, which brings their two requests as
    // close in time as possible.
    std::atomic<bool> go{false};
    // Each reply is written by one thread and read only after both joins, and each browser belongs
    // to one thread during the race, so no lock is needed.
    HttpResult approve, refuse;
    std::thread a([&] {
      while (!go) {
      }
      approve = anna.Submit("/cashout/approve", "id=" + id);
    });
    std::thread b([&] {
      while (!go) {
      }
      refuse = bert.Submit("/cashout/refuse", "id=" + id + "&reason=duplicate");
    });
    go = true;
    a.join();
    b.join();
    const bool approve_won = approve.Header("Location").find("note=approved") != std::string::npos;
    const bool refuse_won = refuse.Header("Location").find("note=refused") != std::string::npos;
    // Exactly one of the two must win; both winning and both losing are failures.
    EXPECT_NE(approve_won, refuse_won)
        << approve.Header("Location") << " / " << refuse.Header("Location");
    // The loser is told.
    const HttpResult& loser = approve_won ? refuse : approve;
    EXPECT_NE(loser.Header("Location").find("note=already"), std::string::npos);
    EXPECT_EQ(loser.Header("X-Review-Outcome"), "already-reviewed");
    const auto c = Cashout(ids[i]);
    EXPECT_EQ(c.status, approve_won ? api::CashoutStatus::Passed : api::CashoutStatus::NotPassed);
    // The gold must fit the winner: an approval leaves 5000 with no refund row, a refusal restores
    // 25000 with exactly one. A mix of the two would mean that both reviews took effect.
    EXPECT_EQ(server.Gold(players[i].uid), approve_won ? 5000 : 25000);
    EXPECT_EQ(RefundRows(players[i].uid), approve_won ? 0 : 1);
  }
  // One audit row per request.
  const auto rows = AuditRows();
  // Eight reviews were sent for four requests, but only the four that won may be in the log.
  EXPECT_EQ(
      std::count_if(rows.begin(), rows.end(),
                    [](const auto& e) { return e.action == "approve" || e.action == "refuse"; }),
      static_cast<long>(ids.size()));
}

TEST_F(ConsoleFixture, PlayerPageSearchBanAndGrant) {
  Player player;
  PendingCashout(player);
  Browser b = SignedIn("anna");
  const std::string uid = std::to_string(player.uid);
  // By uid, device id and bound account the search finds the player.
  for (const std::string& q : std::vector<std::string>{uid, player.device_id, "acct-" + uid}) {
    auto found = b.Get("/search?q=" + q);
    EXPECT_EQ(found.status, 303) << q;
    // A single match leads straight to the player's page instead of to a list of results.
    EXPECT_EQ(found.Header("Location"), "/player?uid=" + uid) << q;
  }
  EXPECT_NE(b.Get("/search?q=nobody-at-all").body.find("No player found"), std::string::npos);
  // Bytes that are no text are refused with a clear page on every store, not a store error.
  for (const std::string target : {"/search?q=%FF%FE", "/search?q=a%00b"}) {
    // %FF%FE isn't valid UTF-8 and %00 is a null byte inside the text. Stores can treat such bytes
    // differently, so the console has to refuse them before it searches.
    EXPECT_EQ(b.Get(target).status, 400) << target;
  }
  EXPECT_EQ(Browser(port).SignIn("%FFanna", "x").status, 400);

  auto page = b.Get("/player?uid=" + uid);
  EXPECT_EQ(page.status, 200);
  // The angle brackets on both sides of the number make sure that it is exactly 5000 and not the
  // start of a longer one.
  EXPECT_NE(page.body.find("id=\"balance\">5000<"), std::string::npos);
  EXPECT_NE(page.body.find(player.device_id), std::string::npos);
  EXPECT_NE(page.body.find("exchange"), std::string::npos);

  // An amount of zero is answered with a note on the player's page, and the balance check after
  // the next grant shows that nothing was booked for it.
  EXPECT_EQ(b.Submit("/player/grant", "uid=" + uid + "&amount=0&reason=x").Header("Location"),
            "/player?uid=" + uid + "&note=badamount&id=" + uid);
  b.Submit("/player/grant", "uid=" + uid + "&amount=700&reason=compensation");
  EXPECT_EQ(server.Gold(player.uid), 5700);
  b.Submit("/player/ban", "uid=" + uid + "&reason=cheating");
  // The ban is checked from the game's side: the player's next request is answered 9.
  EXPECT_EQ(server.Call(player, "/userCenter/exchangeLog", {{"languageCode", 1}}).code(), 9);
  EXPECT_NE(b.Get("/player?uid=" + uid).body.find("cheating"), std::string::npos);
  b.Submit("/player/unban", "uid=" + uid + "&reason=appeal+granted");
  EXPECT_FALSE(store::TransactValue(
      server.store(), [&](store::Tx& tx) { return core::Players(tx).Find(player.uid)->banned; }));

  // The ledger pages: 30 more grants make two pages.
  for (int i = 0; i < 30; ++i) server.Grant(player.uid, 1);
  auto first = b.Get("/player?uid=" + uid);
  EXPECT_NE(first.body.find("id=\"older\""), std::string::npos);
  auto second = b.Get("/player?uid=" + uid + "&page=1");
  EXPECT_NE(second.body.find("compensation"), std::string::npos);

  const auto rows = AuditRows();
  ASSERT_GE(rows.size(), 3u);
  // The 30 grants came after the unban, yet it is still the newest row: they were made by the test
  // harness and not by an operator, and so aren't in the audit log.
  EXPECT_EQ(rows[0].action, "unban");
  EXPECT_EQ(rows[0].reason, "appeal granted");
  EXPECT_EQ(rows[1].action, "ban");
  EXPECT_EQ(rows[2].action, "grant");
  EXPECT_EQ(rows[2].target, "player " + uid);
  // The audit page shows them.
  auto audit = b.Get("/audit");
  EXPECT_NE(audit.body.find("appeal granted"), std::string::npos);
}

TEST_F(ConsoleFixture, FiguresComeFromTheMetricsCounters) {
  // Gives the counters at least one game request to report.
  server.StartUp();
  Browser b = SignedIn("anna");
  EXPECT_NE(b.Get("/figures").body.find("chart-rps"), std::string::npos);
  auto figures = b.Get("/figures.json");
  ASSERT_EQ(figures.status, 200) << figures.body;
  const auto& j = figures.json;
  EXPECT_GE(j["count"].get<double>(), 1);
  EXPECT_EQ(j["buckets"].size(), 13u);
  bool start_up = false;
  // A request counted under "other" isn't enough. At least one must appear under a path of its
  // own, which shows that the figures are kept per path.
  for (const auto& r : j["requests"]) start_up |= r["path"] != "other" && r["n"].get<double>() >= 1;
  EXPECT_TRUE(start_up) << figures.body;
}

TEST_F(ConsoleFixture, PagesInEnglishAndChinese) {
  Browser b(port);
  EXPECT_NE(b.Get("/signin").body.find(">Sign in<"), std::string::npos);
  EXPECT_NE(b.Get("/signin", {{"Accept-Language", "zh-CN,zh;q=0.9"}}).body.find("登录"),
            std::string::npos);
  // A link's choice is remembered.
  EXPECT_NE(b.Get("/signin?lang=zh").body.find("登录"), std::string::npos);
  // This request names no language, neither in the address nor in a header, so Chinese can come
  // only from the choice made just before. The link with lang=en then replaces that choice.
  EXPECT_NE(b.Get("/signin").body.find("登录"), std::string::npos);
  EXPECT_NE(b.Get("/signin?lang=en").body.find(">Sign in<"), std::string::npos);
}

TEST_F(ConsoleFixture, CommandLineAdminWritesTheAuditLog) {
  Player player;
  const std::int64_t id = PendingCashout(player);
  // Runs one command in this process on the same store and clock as the server, and returns its
  // exit status with both outputs joined. The low iteration count keeps password hashing quick.
  auto run = [&](std::vector<std::string> args, std::string password = "") {
    std::ostringstream out, err;
    admin::AdminOptions options;
    options.pbkdf2_iterations = 1000;
    options.read_password = [password]() -> std::optional<std::string> {
      // An empty password stands for none being available, which is how the first command below
      // comes to fail.
      if (password.empty()) return std::nullopt;
      return password;
    };
    const int status = admin::RunAdminCommand(args, server.store(), server.clock().NowSeconds(),
                                              out, err, options);
    return std::pair{status, out.str() + err.str()};
  };
  EXPECT_EQ(run({"operator", "add", "carl", "--role", "admin"}).first, 2);  // no password
  // A status of 2 means that the command was not acceptable as given, here for an unknown role.
  // The repeated refusal further down gets 1, as the command is in order but there is nothing left
  // to refuse.
  EXPECT_EQ(run({"operator", "add", "carl", "--role", "boss"}, "long-password").first, 2);
  EXPECT_EQ(run({"operator", "add", "carl", "--role", "admin"}, "carl-password").first, 0);
  // An operator added on the command line can use the console at once, since both work on the same
  // store. The sign-in also leaves the console row expected in the audit text below.
  EXPECT_EQ(Browser(port).SignIn("carl", "carl-password").status, 303);
  const std::string uid = std::to_string(player.uid);
  EXPECT_EQ(run({"grant", uid, "10", "--reason", "sorry", "--by", "dora"}).first, 0);
  EXPECT_EQ(run({"refuse", std::to_string(id), "--reason", "fake", "--by", "dora"}).first, 0);
  EXPECT_EQ(run({"refuse", std::to_string(id), "--reason", "fake", "--by", "dora"}).first, 1);
  // There is no --by here, so the row is expected under the general name "operator".
  EXPECT_EQ(run({"ban", uid, "--reason", "bot"}).first, 0);
  const auto [status, text] = run({"audit"});
  EXPECT_EQ(status, 0);
  // The log shows for each action whether it came from the command line or the console, and rows
  // from both stand in the same list.
  for (const char* expected :
       {"dora (command line)  grant  player", "reason: sorry",
        "dora (command line)  refuse  cashout", "operator (command line)  ban  player",
        "carl (console)  sign-in", "operator (command line)  operator add  operator carl"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // A refusal already made is not written again.
  const auto rows = AuditRows();
  EXPECT_EQ(
      std::count_if(rows.begin(), rows.end(), [](const auto& e) { return e.action == "refuse"; }),
      1);
}

// Every transaction runs twice here, the first run rolled back; between the runs a concurrent
// commit removes the player the first run found. The answer is the committed run's.
TEST(ConsoleRerun, APlayerActionAnswersWhatTheCommittedRunFound) {
  testing::TestServerOptions options;
  // The option must be set before the server is built, because the store is made along with it.
  options.rerun_transactions = true;
  TestServer server(options);
  console::Console console{server.service()};
  console::ConsoleHttp http{[&](const core::IncomingRequest& r) { return console.Handle(r); }};
  const std::uint16_t port = http.Start("127.0.0.1", 0);
  ASSERT_TRUE(console::SaveOperator(server.store(), "anna", console::Role::kAdmin, "anna-password",
                                    1000, server.clock().NowSeconds()));

  // A player removed while being banned is not reported banned.
  Browser anna(port);
  ASSERT_EQ(anna.SignIn("anna", "anna-password").status, 303);
  const Player p = server.StartUp();
  // Loads a page that belongs to the signed-in session, so that the ban is submitted with a
  // current token while the player still exists.
  anna.Get("/player?uid=" + std::to_string(p.uid));
  // The uid is copied into the callback because it runs later, in the middle of the ban's
  // transaction. The text picks out the transaction that looks the player up.
  server.rerun()->BetweenRuns("FROM players WHERE uid", [uid = p.uid](store::Tx& tx) {
    // Rows in other tables that carry the uid go first and the player last, so that no row is left
    // pointing to a player who is gone. The table name is joined into the statement because a
    // parameter can stand only for a value.
    for (const std::string& table : tx.TablesWithColumn("uid")) {
      if (table != "players") tx.Exec("DELETE FROM " + table + " WHERE uid = ?", {uid});
    }
    tx.Exec("DELETE FROM players WHERE uid = ?", {uid});
  });
  // The first run finds the player and the second doesn't. A handler that kept the first run's
  // finding would report a ban that was never stored, so it must set its result anew in each run
  // to arrive at 404.
  EXPECT_EQ(anna.Submit("/player/ban", "uid=" + std::to_string(p.uid) + "&reason=cheating").status,
            404);
}

}  // namespace
}  // namespace server
