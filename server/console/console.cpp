/*
 * Serves a web console where operators sign in, review cash-out requests, look up and change
 * players, and read figures and an audit list. Handle turns a request into a Req, then settles
 * language, text checks, session, CSRF token and role in that order before it picks a page method.
 * Page methods work on the store inside transactions, write audit rows in the transaction of the
 * change itself, and build HTML once it has ended. Changes answer with a redirect whose note the
 * next page shows. A wrapping store adds its transaction times to a shared StoreTiming, which the
 * figures read.
 */
#include "server/console/console.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "protocol/aes_encryption.h"
#include "protocol/form.h"
#include "server/api/account_review.h"
#include "server/api/payment_code.h"
#include "server/console/console_assets.h"
#include "server/console/console_store.h"
#include "server/console/console_texts.h"
#include "server/core/cashout_risk.h"
#include "server/core/clock.h"
#include "server/core/identity.h"
#include "server/core/ledger.h"
#include "server/core/metrics.h"
#include "server/core/players.h"

namespace server::console {

// ---- The timed store ----------------------------------------------------------------------

namespace {

// Wraps another store and forwards every call to it. The three calls that run work are counted and
// timed. The timing is shared, so its reader can hold it independently of the store's lifetime.
class TimedStoreImpl final : public store::Store {
 public:
  // Both pointers must be non-null: the methods dereference them without a test.
  TimedStoreImpl(std::unique_ptr<store::Store> inner, std::shared_ptr<StoreTiming> timing)
      : inner_(std::move(inner)), timing_(std::move(timing)) {}
  void Transact(const std::function<void(store::Tx&)>& work) override {
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this line and
    // measure nothing. As a local it lives until the inner call has returned or thrown, so any
    // waiting inside the inner store is part of the time.
    const Count count{*timing_, std::chrono::steady_clock::now()};
    inner_->Transact(work);
  }
  // Reads keep the inner store's read path (its read connections, outside the write queue).
  void Read(const std::function<void(store::Tx&)>& work) override {
    const Count count{*timing_, std::chrono::steady_clock::now()};
    inner_->Read(work);
  }
  void TransactLoose(const std::function<void(store::Tx&)>& work) override {
    const Count count{*timing_, std::chrono::steady_clock::now()};
    inner_->TransactLoose(work);
  }
  // This call and the four below go straight to the inner store and add nothing to the counters.
  bool ConcurrentWrites() const override { return inner_->ConcurrentWrites(); }
  void Migrate(const std::vector<store::Migration>& m) override { inner_->Migrate(m); }
  std::vector<int> AppliedVersions() override { return inner_->AppliedVersions(); }
  bool Healthy(std::string* error) override { return inner_->Healthy(error); }
  std::string_view Kind() const override { return inner_->Kind(); }

 private:
  // Adds the time of one transaction when it ends, however it ends.
  struct Count {
    // A reference into the object that timing_ keeps alive, so a Count must not outlive the store
    // that made it.
    StoreTiming& t;
    // The steady clock never goes backwards when the system time is set, so the difference cannot
    // be negative and wrap in the unsigned total.
    std::chrono::steady_clock::time_point start;
    // Doing the work in the destructor covers exceptions too: a transaction that throws is still
    // counted, with the time it took to fail.
    ~Count() {
      // The count and the time are two separate additions, so a reader between them can see a
      // transaction whose time is not yet in the total.
      t.transactions += 1;
      t.microseconds +=
          static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
    }
  };

  std::unique_ptr<store::Store> inner_;
  std::shared_ptr<StoreTiming> timing_;
};

}  // namespace

// Takes ownership of the inner store. The caller keeps its own share of the timing and hands it to
// the Console to have the totals shown.
std::unique_ptr<store::Store> TimedStore(std::unique_ptr<store::Store> inner,
                                         std::shared_ptr<StoreTiming> timing) {
  return std::make_unique<TimedStoreImpl>(std::move(inner), std::move(timing));
}

// ---- Small helpers ------------------------------------------------------------------------

namespace {

constexpr std::string_view kSessionCookie = "vx_console";
constexpr std::string_view kPreCookie = "vx_console_pre";  // the sign-in form's CSRF pair
constexpr std::string_view kLangCookie = "vx_console_lang";

// Escapes text for HTML in one pass, so an ampersand it has just written is not escaped again:
// "a<b" becomes "a&lt;b". Both kinds of quote are covered, so the result fits inside a quoted
// attribute as well as between tags.
std::string Esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Percent-encodes each byte outside the unreserved set, so text in UTF-8 becomes one group for
// each byte: a space gives "%20" and "é" gives "%C3%A9".
std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned because std::isalnum is undefined for negative values, and
  // because the shift below must give an index from 0 to 15.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Reads a whole decimal number or nothing. "-5" is accepted, so callers check the sign themselves;
// "", " 5", "+5", "12a" and values beyond 64 bits give nullopt.
std::optional<std::int64_t> Number(std::string_view text) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end test refuses trailing text: for "12a" from_chars succeeds with 12 but stops at the
  // "a".
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // Some non-blank character exists by now, so find_last_not_of cannot fail. For "  ab " first is
  // 2 and the last is 3, which gives a length of 2.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A reason is one line of 1 to 500 bytes of UTF-8 text.
bool GoodReason(std::string_view reason) {
  // The limit counts bytes, not characters: Chinese text at three bytes a character reaches 500
  // after 166 of them. Line breaks and tabs fall under the control characters refused below, which
  // keeps a reason on one line.
  return !reason.empty() && reason.size() <= 500 && protocol::IsValidUtf8(reason) &&
         std::none_of(reason.begin(), reason.end(), [](char c) {
           const auto u = static_cast<unsigned char>(c);
           return u < 0x20 || u == 0x7f;
         });
}

// Decoded form or query fields in the order they came. A list rather than a map, so repeated names
// are kept and LangLinks can write them all back.
struct Fields {
  protocol::FormFields fields;
  // The first field of a name wins. A missing field and an empty one both give "", so callers that
  // need a value test for empty text.
  std::string Get(std::string_view name) const {
    for (const auto& [k, v] : fields) {
      if (k == name) return v;
    }
    return "";
  }
};

Fields ParseFields(std::string_view text) {
  Fields f;
  // Text that does not decode leaves the list empty. For a posted body this means the CSRF field
  // is missing as well, so the token check turns the request away before any action runs.
  if (auto decoded = protocol::DecodeForm(text)) f.fields = std::move(*decoded);
  return f;
}

// Whether every name and value is text the store can keep: UTF-8 without zero bytes.
bool PlainTexts(const Fields& f) {
  for (const auto& [k, v] : f.fields) {
    for (const std::string* t : {&k, &v}) {
      // The zero byte has a test of its own because it is valid in UTF-8.
      if (t->find('\0') != std::string::npos || !protocol::IsValidUtf8(*t)) return false;
    }
  }
  return true;
}

// Collects the cookies of all Cookie headers. For "a=1; b=2" the first round takes "a=1" and
// leaves " b=2", whose blank Trim removes.
std::map<std::string, std::string> Cookies(const core::IncomingRequest& request) {
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : request.headers) {
    // The length test comes first, since the comparison looks at six characters only and would
    // also match a longer header name that begins the same way.
    if (name.size() != 6 || strncasecmp(name.c_str(), "cookie", 6) != 0) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const auto semi = rest.find(';');
      std::string_view part = Trim(rest.substr(0, semi));
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      const auto eq = part.find('=');
      // A part without "=" is skipped. Only the first "=" splits, so "k=a=b" gives the value
      // "a=b".
      if (eq == std::string_view::npos) continue;
      // emplace does not overwrite, so when a name comes twice the first value stays.
      out.emplace(std::string(Trim(part.substr(0, eq))), std::string(Trim(part.substr(eq + 1))));
    }
  }
  return out;
}

// Puts a value in place of the first "%1" of a text. Without "%1" the text comes back unchanged.
// The result is not escaped, so the caller escapes it afterwards.
std::string Replace1(std::string_view text, std::string_view value) {
  std::string out(text);
  if (const auto at = out.find("%1"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace

// ---- The console --------------------------------------------------------------------------

struct Console::Impl {
  // Held by reference: the service must outlive the console.
  core::Service& service;
  ConsoleOptions options;
  // May be null, in which case FiguresJson reports zero for the store.
  std::shared_ptr<StoreTiming> timing;

  // The signed-in operator with the token that the forms must carry. FindSession builds it anew
  // for each request from the stored operator, so a changed role counts from the next request on.
  struct Session {
    Operator op;
    std::string csrf;
  };

  // What one request sees.
  struct Req {
    // A reference to the caller's request, so a Req must not be kept after Handle returns.
    const core::IncomingRequest& in;
    std::string path;
    Fields query;
    Fields form;
    std::map<std::string, std::string> cookies;
    Lang lang = Lang::kEn;
    // Only "zh" or "en" is ever put here, which is why it can go into a Set-Cookie header
    // unencoded. Empty means no cookie is sent.
    std::string set_lang;  // a language chosen by a link, to be remembered in a cookie
    bool secure = false;   // behind TLS: cookies get Secure
    std::int64_t now = 0;
    std::optional<Session> session;
    std::string T(std::string_view key) const { return std::string(Text(lang, key)); }
  };

  store::Store& store() { return service.store(); }

  std::string CookieAttributes(const Req& r) const {
    // The text starts with "; " because it is appended right after a value or a Max-Age. Setting
    // and clearing a cookie share it: a browser removes a cookie only when the path matches the
    // one it was set with.
    return std::string("; Path=/; HttpOnly; SameSite=Strict") + (r.secure ? "; Secure" : "");
  }

  // The body must be a finished page, with every text in it already escaped.
  core::Reply Html(const Req& r, int status, std::string body) const {
    core::Reply reply;
    reply.status = status;
    reply.content_type = "text/html; charset=utf-8";
    reply.body = std::move(body);
    AddCommonHeaders(r, reply);
    return reply;
  }

  // Put on pages, redirects, pictures and the figures JSON alike. "no-store" keeps player and
  // operator data out of browser and proxy caches. Asset sets its own headers instead, since its
  // files may be cached.
  void AddCommonHeaders(const Req& r, core::Reply& reply) const {
    reply.headers.emplace_back("Cache-Control", "no-store");
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("X-Frame-Options", "DENY");
    reply.headers.emplace_back("Referrer-Policy", "same-origin");
    // With 'self' for scripts and styles the browser ignores inline ones. New behaviour therefore
    // belongs in /console.js and new looks in /console.css, not in the HTML built here.
    reply.headers.emplace_back("Content-Security-Policy",
                               "default-src 'self'; img-src 'self' data:; style-src 'self'; "
                               "script-src 'self'; frame-ancestors 'none'; form-action 'self'");
    if (!r.set_lang.empty()) {
      // Kept for 31536000 seconds, which is 365 days. Redirects pass here too, so a choice made on
      // a page that redirects is also remembered.
      reply.headers.emplace_back("Set-Cookie", std::string(kLangCookie) + "=" + r.set_lang +
                                                   "; Path=/; Max-Age=31536000; SameSite=Strict" +
                                                   (r.secure ? "; Secure" : ""));
    }
  }

  // Status 303 makes the browser follow with a GET, so reloading the page after a form does not
  // send the form again. The target goes into the header as it is; callers build it from fixed
  // text and parsed numbers.
  core::Reply Redirect(const Req& r, const std::string& to) const {
    core::Reply reply;
    reply.status = 303;
    reply.content_type = "text/plain; charset=utf-8";
    reply.headers.emplace_back("Location", to);
    AddCommonHeaders(r, reply);
    return reply;
  }

  // A link to the same page in the other language.
  std::string LangLinks(const Req& r) const {
    std::string keep;
    for (const auto& [k, v] : r.query.fields) {
      // The old choice is dropped so that the link does not carry two: "/queue?state=all&lang=en"
      // leads to "/queue?state=all&lang=zh".
      if (k == "lang") continue;
      keep += UrlEncode(k) + "=" + UrlEncode(v) + "&";
    }
    // Each kept field ends in "&", so "lang=" can follow directly, also when nothing was kept.
    // Encoding guards the URL syntax, and Esc on top of it guards the attribute.
    const std::string base = Esc(r.path + "?" + keep);
    return "<span class=\"langs\"><a href=\"" + base + "lang=en\"" +
           (r.lang == Lang::kEn ? " class=\"on\"" : "") + ">English</a> · <a href=\"" + base +
           "lang=zh\"" + (r.lang == Lang::kZh ? " class=\"on\"" : "") + ">中文</a></span>";
  }

  // Wraps a body in the common frame. The title is escaped here but the body goes in as it is, so
  // callers must escape whatever they put into it. "current" is the text key of the menu item to
  // highlight.
  std::string Page(const Req& r, std::string_view title, const std::string& body,
                   std::string_view current = "") const {
    std::ostringstream o;
    o << "<!DOCTYPE html><html lang=\"" << (r.lang == Lang::kZh ? "zh" : "en")
      << "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
         "content=\"width=device-width, initial-scale=1\"><title>"
      << Esc(title) << " · " << Esc(r.T("title"))
      << "</title><link rel=\"stylesheet\" href=\"/console.css\"><script src=\"/console.js\" "
         "defer></script></head><body><header><a class=\"brand\" href=\"/\">"
      << Esc(r.T("title")) << "</a>";
    // Without a session there is no menu and no sign-out form, as on the sign-in page and the 401
    // page.
    if (r.session) {
      o << "<nav>";
      auto item = [&](std::string_view href, std::string_view key) {
        o << "<a href=\"" << href << "\"" << (current == key ? " class=\"on\"" : "") << ">"
          << Esc(r.T(key)) << "</a>";
      };
      item("/queue", "queue");
      // Hiding these links is only for convenience; the role check in Handle is what keeps
      // reviewers off the pages.
      if (r.session->op.role == Role::kAdmin) {
        item("/search", "players");
        item("/figures", "figures");
        item("/audit", "audit");
      }
      o << "</nav><span class=\"who\">" << Esc(r.T("signed_in_as")) << " <b id=\"operator\">"
        << Esc(r.session->op.name) << "</b> ("
        << Esc(r.T(r.session->op.role == Role::kAdmin ? "role_admin" : "role_reviewer"))
        << ")</span><form method=\"post\" action=\"/signout\" class=\"inline\">" << Csrf(r)
        << "<button id=\"signout\" class=\"link\">" << Esc(r.T("signout")) << "</button></form>";
    }
    o << LangLinks(r) << "</header><main><h1>" << Esc(title) << "</h1>" << body
      << "</main></body></html>";
    return o.str();
  }

  // The hidden field that Handle compares on every post except sign-in, so each posting form on a
  // signed-in page must include it. The sign-in form has no session yet and writes a token of its
  // own.
  std::string Csrf(const Req& r) const {
    return "<input type=\"hidden\" name=\"csrf\" value=\"" + Esc(r.session ? r.session->csrf : "") +
           "\">";
  }

  // Shows the outcome that a redirect left in the query, for instance "?note=approved&id=7".
  std::string Notice(const Req& r) const {
    const std::string note = r.query.Get("note");
    if (note.empty()) return "";
    static const std::map<std::string, std::string, std::less<>> kKinds = {
        {"approved", "ok"},   {"refused", "ok"},     {"already", "warn"},
        {"notfound", "warn"}, {"badreason", "warn"}, {"banned", "ok"},
        {"unbanned", "ok"},   {"granted", "ok"},     {"badamount", "warn"}};
    // The note comes from the URL, so it is accepted only if it is in this table; other values
    // show nothing. A new outcome needs an entry here and a text whose key is "note_" and its
    // name.
    const auto kind = kKinds.find(note);
    if (kind == kKinds.end()) return "";
    // The id is put into the text first and the whole is escaped after, so a query value cannot
    // add markup.
    return "<p id=\"notice\" class=\"notice " + kind->second + "\">" +
           Esc(Replace1(r.T("note_" + note), r.query.Get("id"))) + "</p>";
  }

  // Writes the row through the caller's transaction, so the row and the change it describes are
  // kept or dropped together.
  void Audit(store::Tx& tx, const Req& r, std::string action, std::string target,
             std::string reason, std::string detail) {
    AuditEntry e;
    e.time = r.now;
    // Before sign-in there is no session, so the name typed into the form stands for who tried.
    e.who = r.session ? r.session->op.name : r.form.Get("name");
    e.source = "console";
    e.action = std::move(action);
    e.target = std::move(target);
    e.reason = std::move(reason);
    e.detail = std::move(detail);
    WriteAudit(tx, e);
  }

  // ---- Sessions and sign-in ----

  std::optional<Session> FindSession(store::Tx& tx, const std::string& token, std::int64_t now) {
    // Tokens made by SignIn have 64 hex characters; much longer cookie values are dropped before
    // any hashing or lookup.
    if (token.empty() || token.size() > 128) return std::nullopt;
    // The store knows a session only by the hash of its token, so its contents alone do not yield
    // a usable cookie.
    const std::string hash = core::Sha256Hex(token);
    auto row = FindSessionRecord(tx, hash);
    if (!row) return std::nullopt;
    // Two limits apply: the time since the last request and the total age, which activity does not
    // extend. Both are inclusive: with idle_seconds at 900, a session last seen 900 seconds ago
    // still holds, and at 901 it is closed.
    if (now - row->last_seen > options.idle_seconds ||
        now - row->created_at > options.session_seconds) {
      CloseSession(tx, hash);
      return std::nullopt;
    }
    auto op = FindOperator(tx, row->op);
    // A session whose operator no longer exists counts as none.
    if (!op) return std::nullopt;
    // Times are in whole seconds, so a burst of requests within one second causes a single write.
    if (now != row->last_seen) TouchSession(tx, hash, now);
    return Session{std::move(*op), row->csrf};
  }

  // Shows the sign-in form, also after a failed attempt, with the status and the problem of that
  // attempt.
  core::Reply SignInPage(Req& r, int status, std::string_view problem) {
    // The form's token pairs with a cookie. A cookie already set is kept: the browser may load
    // the page more than once (a favicon sent here, a second tab) and each form must still work.
    std::string pre = r.cookies[std::string(kPreCookie)];
    // The value is written into the HTML and into a header without escaping, so only the exact
    // shape made here is accepted: 32 lowercase hex characters, the 16 random bytes of
    // RandomHex(16).
    if (pre.size() != 32 || pre.find_first_not_of("0123456789abcdef") != std::string::npos) {
      pre = core::RandomHex(16);
    }
    std::ostringstream o;
    if (!problem.empty()) o << "<p id=\"problem\" class=\"notice warn\">" << Esc(problem) << "</p>";
    o << "<form method=\"post\" action=\"/signin\" class=\"card signin\">"
      << "<input type=\"hidden\" name=\"csrf\" value=\"" << pre << "\">"
      << "<label>" << Esc(r.T("name"))
      << "<input id=\"name\" name=\"name\" autocomplete=\"username\" "
      << "required autofocus></label><label>" << Esc(r.T("password"))
      << "<input id=\"password\" name=\"password\" type=\"password\" "
         "autocomplete=\"current-password\" required></label><button id=\"signin\">"
      << Esc(r.T("signin")) << "</button></form>";
    core::Reply reply = Html(r, status, Page(r, r.T("signin"), o.str()));
    // Sent with each showing of the form, which gives a kept token a fresh hour.
    reply.headers.emplace_back(
        "Set-Cookie", std::string(kPreCookie) + "=" + pre + "; Max-Age=3600" + CookieAttributes(r));
    return reply;
  }

  // Goes in steps: the form's token, the failure counts, the password hash, then either a recorded
  // failure or a new session. Each store step has its own short transaction, so none stays open
  // during the hashing.
  core::Reply SignIn(Req& r) {
    const auto pre = r.cookies.find(std::string(kPreCookie));
    // An empty cookie must be refused by itself, since it would otherwise equal a missing form
    // field.
    if (pre == r.cookies.end() || pre->second.empty() ||
        !core::ConstantTimeEquals(pre->second, r.form.Get("csrf"))) {
      return SignInPage(r, 403, r.T("bad_form"));
    }
    const std::string name = r.form.Get("name");
    const std::string password = r.form.Get("password");
    const std::int64_t since = r.now - options.failure_window_seconds;
    std::optional<Operator> op;
    bool locked = false;
    store().Transact([&](store::Tx& tx) {
      const std::int64_t by_name = FailuresOfName(tx, name, since);
      const std::int64_t by_address = FailuresFromAddress(tx, r.in.peer, since);
      // Two counts over the same window: one stops many guesses at one name from anywhere, the
      // other stops one address from trying many names.
      locked = by_name >= options.max_failures || by_address >= options.max_address_failures;
      if (!locked && IsOperatorName(name)) op = FindOperator(tx, name);
    });
    if (locked) {
      // A locked attempt gets an audit row but is not recorded as a failure, so trying again does
      // not prolong the lock. It ends when enough old failures have left the window.
      store().Transact([&](store::Tx& tx) {
        Audit(tx, r, "sign-in refused", "operator " + name, "", "locked after failed sign-ins");
      });
      return SignInPage(r, 429, r.T("locked"));
    }
    // Hash outside the transaction: it is slow on purpose. An unknown name costs the same.
    const int iterations =
        op ? op->iterations : std::max(1, service.config().server.idp_pbkdf2_iterations);
    const std::string hash =
        core::Pbkdf2Hex(password, op ? op->salt : "unknown-operator", iterations);
    // An unknown name ends here as well, after its hash was computed, and gets the same answer as
    // a wrong password.
    const bool good = op && core::ConstantTimeEquals(hash, op->hash);
    if (!good) {
      store().Transact([&](store::Tx& tx) {
        // The failure is stored with both name and address, the two things the counts above look
        // for.
        RecordFailure(tx, name.substr(0, 64), r.in.peer, r.now);
        Audit(tx, r, "sign-in failed", "operator " + name.substr(0, 64), "", "wrong password");
      });
      return SignInPage(r, 401, r.T("bad_signin"));
    }
    // The token goes to the browser alone and only its hash is stored. The CSRF value is separate
    // because it is written into pages, while the token stays in an HttpOnly cookie.
    const std::string token = core::RandomHex(32);
    const std::string csrf = core::RandomHex(16);
    store().Transact([&](store::Tx& tx) {
      OpenSession(tx, core::Sha256Hex(token), op->name, csrf, r.now, r.now - options.idle_seconds);
      ClearFailures(tx, op->name);
      // Set before Audit runs, which takes the operator's name from the session.
      r.session = Session{*op, csrf};
      Audit(tx, r, "sign-in", "operator " + op->name, "", "from " + r.in.peer);
    });
    core::Reply reply = Redirect(r, "/");
    // No Max-Age, so the browser drops the cookie at the end of its own session; the limits in
    // FindSession apply regardless.
    reply.headers.emplace_back("Set-Cookie",
                               std::string(kSessionCookie) + "=" + token + CookieAttributes(r));
    // Max-Age=0 removes the form's cookie, whose token has served its purpose.
    reply.headers.emplace_back("Set-Cookie",
                               std::string(kPreCookie) + "=; Max-Age=0" + CookieAttributes(r));
    return reply;
  }

  // Handle calls this only with a session, so the cookie and the operator are both present.
  core::Reply SignOut(Req& r) {
    const std::string token = r.cookies[std::string(kSessionCookie)];
    store().Transact([&](store::Tx& tx) {
      // The stored session is closed first, and clearing the browser's cookie below comes on top.
      // A copy of the token kept elsewhere finds no session afterwards.
      CloseSession(tx, core::Sha256Hex(token));
      Audit(tx, r, "sign-out", "operator " + r.session->op.name, "", "");
    });
    core::Reply reply = Redirect(r, "/signin");
    reply.headers.emplace_back("Set-Cookie",
                               std::string(kSessionCookie) + "=; Max-Age=0" + CookieAttributes(r));
    return reply;
  }

  // ---- The review queue ----

  core::Reply Queue(Req& r) {
    // Without a choice the page shows the requests that still wait for a decision.
    const std::string state = r.query.Get("state").empty() ? "review" : r.query.Get("state");
    const std::string platform = r.query.Get("platform");
    const std::string player_text = r.query.Get("player");
    // Text that is no number applies no player filter; it is still shown again in the field.
    const auto player = Number(player_text);
    std::optional<api::CashoutStatus> status;
    api::CashoutStatus parsed{};
    // "all" and unknown names leave the status empty, which means no filter on it.
    if (state != "all" && api::CashoutStatusFromName(state, parsed)) status = parsed;
    std::vector<api::CashoutRequest> list;
    std::vector<std::string> risks;
    std::vector<std::string> platforms;
    std::map<std::int64_t, bool> has_code;
    store().Transact([&](store::Tx& tx) {
      // The work may run again (a store that retries on a conflict): it starts from nothing.
      list.clear();
      risks.clear();
      platforms.clear();
      has_code.clear();
      auto all =
          player ? api::PlayerCashouts(tx, *player, 1000) : api::ListCashouts(tx, status, 500);
      if (player) std::reverse(all.begin(), all.end());  // oldest first
      platforms = core::CashoutPlatformNames(tx);
      for (auto& c : all) {
        if (status && c.status != *status) continue;
        if (!platform.empty() && c.platform_name != platform) continue;
        // risks[i] belongs to list[i], so both are filled after the same filters; a test placed
        // between the two pushes would shift the risks onto the wrong requests.
        risks.push_back(core::CashoutRisk(tx, c.id));
        // One lookup for each player, however many requests the player has.
        if (!has_code.count(c.uid)) {
          has_code[c.uid] = core::PaymentCodeNameOf(tx, c.uid).has_value();
        }
        list.push_back(std::move(c));
        // At most 200 rows are shown, whatever number was read.
        if (list.size() >= 200) break;
      }
    });
    std::ostringstream o;
    o << Notice(r);
    o << "<form method=\"get\" action=\"/queue\" class=\"filters\"><label>" << Esc(r.T("state"))
      << "<select name=\"state\" id=\"state\">";
    for (const char* s : {"review", "approved", "refused", "all"}) {
      o << "<option value=\"" << s << "\"" << (state == s ? " selected" : "") << ">" << Esc(r.T(s))
        << "</option>";
    }
    o << "</select></label><label>" << Esc(r.T("platform"))
      << "<select name=\"platform\"><option value=\"\">" << Esc(r.T("all")) << "</option>";
    for (const auto& p : platforms) {
      o << "<option" << (p == platform ? " selected" : "") << ">" << Esc(p) << "</option>";
    }
    o << "</select></label><label>" << Esc(r.T("player"))
      << "<input name=\"player\" id=\"player-filter\" inputmode=\"numeric\" size=\"10\" value=\""
      << Esc(player_text) << "\"></label><button>" << Esc(r.T("filter")) << "</button></form>";
    if (list.empty()) {
      o << "<p class=\"empty\">" << Esc(r.T("none")) << "</p>";
    } else {
      o << "<table class=\"queue\"><thead><tr><th>" << Esc(r.T("request")) << "</th><th>"
        << Esc(r.T("player")) << "</th><th>" << Esc(r.T("amount")) << "</th><th>"
        << Esc(r.T("account")) << "</th><th>" << Esc(r.T("requested")) << "</th><th>"
        << Esc(r.T("actions")) << "</th></tr></thead><tbody>";
      for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& c = list[i];
        // Reviewers see the uid as plain text, because the player page behind the link is for
        // admins.
        const bool admin = r.session->op.role == Role::kAdmin;
        o << "<tr id=\"cashout-" << c.id << "\" class=\"" << api::CashoutStatusName(c.status)
          << "\"><td>#" << c.id << "</td><td>";
        if (admin) {
          o << "<a href=\"/player?uid=" << c.uid << "\">" << c.uid << "</a>";
        } else {
          o << c.uid;
        }
        o << "</td><td><b>" << Esc(c.price) << "</b> " << Esc(c.platform_name) << "<br><small>"
          << c.point << " " << Esc(r.T("gold")) << "</small></td><td><code>"
          << Esc(c.receive_account) << "</code>";
        // Every uid in the list got an entry in the transaction, so this lookup adds none.
        if (has_code[c.uid]) {
          o << "<br><a href=\"/payment-code/" << c.uid << "\" target=\"_blank\"><img "
            << "class=\"qr\" alt=\"" << Esc(r.T("payment_code")) << "\" src=\"/payment-code/"
            << c.uid << "\"></a>";
        }
        o << "</td><td>" << core::UtcText(c.created_at) << "</td><td>";
        if (!risks[i].empty()) {
          o << "<p class=\"risk\"><b>" << Esc(r.T("risk")) << ":</b> " << Esc(risks[i]) << "</p>";
        }
        // Only an open request gets buttons. A stale page can still post for a closed one, which
        // Review answers with "already".
        if (c.status == api::CashoutStatus::UnderReview) {
          o << "<form method=\"post\" action=\"/cashout/approve\" class=\"inline\">" << Csrf(r)
            << "<input type=\"hidden\" name=\"id\" value=\"" << c.id
            << "\"><button class=\"ok\" id=\"approve-" << c.id << "\">" << Esc(r.T("approve"))
            << "</button></form><form method=\"post\" action=\"/cashout/refuse\" "
               "class=\"inline refuse\">"
            << Csrf(r) << "<input type=\"hidden\" name=\"id\" value=\"" << c.id
            << "\"><input name=\"reason\" id=\"reason-" << c.id
            << "\" required maxlength=\"500\" placeholder=\"" << Esc(r.T("reason"))
            << "\"><button class=\"danger\" id=\"refuse-" << c.id << "\">" << Esc(r.T("refuse"))
            << "</button></form>";
        } else {
          o << "<span class=\"badge " << api::CashoutStatusName(c.status) << "\">"
            << Esc(r.T(api::CashoutStatusName(c.status))) << "</span> " << Esc(r.T("reviewed_by"))
            << " " << Esc(c.reviewer) << " · " << core::UtcText(c.reviewed_at);
          if (!c.reason.empty()) o << "<br><small>" << Esc(c.reason) << "</small>";
        }
        o << "</td></tr>";
      }
      o << "</tbody></table>";
    }
    return Html(r, 200, Page(r, r.T("queue"), o.str(), "queue"));
  }

  // Handles both decisions. Every way out is a redirect to the queue with a note.
  core::Reply Review(Req& r, bool approve) {
    const auto id = Number(r.form.Get("id"));
    if (!id) return Redirect(r, "/queue?note=notfound&id=");
    const std::string reason(Trim(r.form.Get("reason")));
    // Only a refusal needs a reason. The approve form has no such field, so its audit row normally
    // carries an empty one.
    if (!approve && !GoodReason(reason)) {
      return Redirect(r, "/queue?note=badreason&id=" + std::to_string(*id));
    }
    api::ReviewResult result;
    // One transaction: the state check of the review, the refund and the audit row stay or go
    // together, so two operators racing for one request cannot both act on it.
    store().Transact([&](store::Tx& tx) {
      result = approve ? api::ApproveCashout(tx, *id, r.session->op.name, r.now)
                       : api::RefuseCashout(tx, *id, reason, r.session->op.name, r.now);
      // Only a decision that took effect is audited; the other outcomes changed nothing to record.
      if (result.outcome == api::ReviewOutcome::kDone) {
        Audit(tx, r, approve ? "approve" : "refuse", "cashout " + std::to_string(*id), reason,
              result.message);
      }
    });
    // Stands for kNotFound, whose case below leaves it as it is.
    std::string note = "notfound";
    switch (result.outcome) {
      case api::ReviewOutcome::kDone:
        note = approve ? "approved" : "refused";
        break;
      case api::ReviewOutcome::kAlreadyReviewed:
        note = "already";
        break;
      case api::ReviewOutcome::kBadReason:
        note = "badreason";
        break;
      case api::ReviewOutcome::kNotFound:
        break;
    }
    core::Reply reply = Redirect(r, "/queue?note=" + note + "&id=" + std::to_string(*id));
    // The loser of a race is told with a status of its own too (the page says it in words).
    if (result.outcome == api::ReviewOutcome::kAlreadyReviewed) {
      // Scripts can read this header, but only on the redirect itself, not on the page it leads
      // to.
      reply.headers.emplace_back("X-Review-Outcome", "already-reviewed");
    }
    return reply;
  }

  // Open to reviewers too, since the queue embeds these pictures.
  core::Reply PaymentCode(Req& r, std::string_view uid_text) {
    const auto uid = Number(uid_text);
    std::optional<std::string> name;
    if (uid) {
      store().Transact([&](store::Tx& tx) { name = core::PaymentCodeNameOf(tx, *uid); });
    }
    std::optional<api::StoredPicture> picture;
    // FindPaymentCode takes the store and not a transaction, so it runs after the one above has
    // ended.
    if (name) picture = api::FindPaymentCode(store(), *name);
    // A bad number, a player without a code and a missing picture all end in the same 404.
    if (!picture) return Html(r, 404, Page(r, r.T("not_found"), ""));
    core::Reply reply;
    reply.content_type = picture->content_type;
    reply.body = std::move(picture->bytes);
    AddCommonHeaders(r, reply);
    return reply;
  }

  // ---- Players ----

  core::Reply Search(Req& r) {
    const std::string q(Trim(r.query.Get("q")));
    std::vector<core::Player> found;
    if (!q.empty()) {
      store().Transact([&](store::Tx& tx) {
        found.clear();
        core::Players players(tx);
        std::vector<std::int64_t> uids;
        // A typed number is added without knowing that the player exists; the Find below drops it
        // if not.
        if (auto n = Number(q)) uids.push_back(*n);
        if (auto d = players.FindByDevice(q)) uids.push_back(*d);
        if (auto a = players.FindByAccount(q)) uids.push_back(*a);
        for (std::int64_t uid : players.FindByName(q, 50)) uids.push_back(uid);
        // One player can match in several ways, and std::unique removes only neighbours, so the
        // sort must come first.
        std::sort(uids.begin(), uids.end());
        uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
        for (auto uid : uids) {
          if (auto p = players.Find(uid)) found.push_back(std::move(*p));
        }
      });
    }
    // A single hit opens the player at once; any non-empty "list" in the query keeps the list
    // instead.
    if (found.size() == 1 && r.query.Get("list").empty()) {
      return Redirect(r, "/player?uid=" + std::to_string(found[0].uid));
    }
    std::ostringstream o;
    o << "<form method=\"get\" action=\"/search\" class=\"filters\"><input name=\"q\" id=\"q\" "
         "size=\"40\" autofocus value=\""
      << Esc(q) << "\" placeholder=\"" << Esc(r.T("search_hint")) << "\"><button id=\"search\">"
      << Esc(r.T("search")) << "</button></form>";
    if (!q.empty() && found.empty()) o << "<p class=\"empty\">" << Esc(r.T("no_player")) << "</p>";
    if (!found.empty()) {
      o << "<table><thead><tr><th>" << Esc(r.T("player")) << "</th><th>"
        << Esc(r.T("bound_account")) << "</th><th>" << Esc(r.T("balance")) << "</th><th>"
        << Esc(r.T("status")) << "</th></tr></thead><tbody>";
      for (const auto& p : found) {
        o << "<tr><td><a href=\"/player?uid=" << p.uid << "\">" << p.uid << "</a></td><td>"
          << Esc(p.tp_id.empty() ? "-" : p.tp_name + " (" + p.tp_id + ")") << "</td><td>" << p.gold
          << "</td><td>" << Esc(r.T(p.banned ? "banned" : "active")) << "</td></tr>";
      }
      o << "</tbody></table>";
    }
    return Html(r, 200, Page(r, r.T("players"), o.str(), "players"));
  }

  core::Reply PlayerPage(Req& r) {
    const auto uid = Number(r.query.Get("uid"));
    // Clamped while still 64 bits wide, so the cast cannot lose anything. The highest page gives
    // an offset of 1,000,000 times 25, or 25,000,000, which fits an int.
    const int page = static_cast<int>(
        std::clamp<std::int64_t>(Number(r.query.Get("page")).value_or(0), 0, 1'000'000));
    constexpr int kPerPage = 25;
    std::optional<core::Player> p;
    std::vector<core::LedgerEntry> ledger;
    std::vector<api::CashoutRequest> cashouts;
    std::vector<core::Players::Device> devices;
    if (uid) {
      store().Transact([&](store::Tx& tx) {
        p = core::Players(tx).Find(*uid);
        // The lists stay empty and the missing player leads to the 404 below.
        if (!p) return;
        // Asks for 26 rows to show 25: the extra one only tells whether an older page exists and
        // is removed before display. Page 2 starts at offset 50.
        ledger = core::Ledger(tx, r.now).History(*uid, kPerPage + 1, page * kPerPage);
        cashouts = api::PlayerCashouts(tx, *uid, 50);
        devices = core::Players(tx).Devices(*uid, 50);
      });
    }
    if (!p) return Html(r, 404, Page(r, r.T("no_player"), ""));
    const bool more = ledger.size() > kPerPage;
    if (more) ledger.pop_back();
    std::ostringstream o;
    o << Notice(r);
    o << "<div class=\"cards\"><section class=\"card\"><h2>" << Esc(r.T("record"))
      << "</h2><dl><dt>" << Esc(r.T("balance")) << "</dt><dd id=\"balance\">" << p->gold
      << "</dd><dt>" << Esc(r.T("status")) << "</dt><dd id=\"ban-state\" class=\""
      << (p->banned ? "bad" : "good") << "\">" << Esc(r.T(p->banned ? "banned" : "active"))
      << (p->banned ? ": " + Esc(p->ban_reason) : "") << "</dd><dt>" << Esc(r.T("created"))
      << "</dt><dd>" << core::UtcText(p->created_at) << "</dd><dt>" << Esc(r.T("level"))
      << "</dt><dd>" << p->user_level << "</dd><dt>" << Esc(r.T("coins")) << "</dt><dd>"
      << Esc(p->coins) << "</dd><dt>" << Esc(r.T("bound_account")) << "</dt><dd>"
      << Esc(p->tp_id.empty() ? "-" : p->tp_name + " (" + p->tp_type + " " + p->tp_id + ")")
      << "</dd></dl></section>";
    // Ban / unban and grant.
    o << "<section class=\"card\"><h2>" << Esc(r.T(p->banned ? "unban" : "ban")) << "</h2>"
      << "<form method=\"post\" action=\"/player/" << (p->banned ? "unban" : "ban") << "\">"
      << Csrf(r) << "<input type=\"hidden\" name=\"uid\" value=\"" << p->uid
      << "\"><input name=\"reason\" id=\"ban-reason\" required maxlength=\"500\" placeholder=\""
      << Esc(r.T("reason")) << "\"><button id=\"ban-button\" class=\""
      << (p->banned ? "ok" : "danger") << "\">" << Esc(r.T(p->banned ? "unban" : "ban"))
      << "</button></form><h2>" << Esc(r.T("grant")) << "</h2><form method=\"post\" "
      << "action=\"/player/grant\">" << Csrf(r) << "<input type=\"hidden\" name=\"uid\" value=\""
      << p->uid << "\"><input name=\"amount\" id=\"grant-amount\" type=\"number\" min=\"1\" "
      << "max=\"1000000000\" required placeholder=\"" << Esc(r.T("amount"))
      << "\"><input name=\"reason\" id=\"grant-reason\" required maxlength=\"500\" placeholder=\""
      << Esc(r.T("reason")) << "\"><button id=\"grant-button\">" << Esc(r.T("grant"))
      << "</button></form></section></div>";
    // Devices.
    o << "<h2>" << Esc(r.T("devices")) << "</h2><table><thead><tr><th>" << Esc(r.T("device"))
      << "</th><th>" << Esc(r.T("first_seen")) << "</th><th>" << Esc(r.T("last_seen"))
      << "</th></tr></thead><tbody>";
    // Device ids are escaped like all other stored text.
    for (const auto& d : devices) {
      o << "<tr><td><code>" << Esc(d.device_id) << "</code></td><td>" << core::UtcText(d.first_seen)
        << "</td><td>" << core::UtcText(d.last_seen) << "</td></tr>";
    }
    o << "</tbody></table>";
    // Cash-outs.
    o << "<h2>" << Esc(r.T("queue")) << "</h2>";
    if (cashouts.empty()) {
      o << "<p class=\"empty\">" << Esc(r.T("none")) << "</p>";
    } else {
      o << "<table><thead><tr><th>" << Esc(r.T("request")) << "</th><th>" << Esc(r.T("amount"))
        << "</th><th>" << Esc(r.T("account")) << "</th><th>" << Esc(r.T("requested")) << "</th><th>"
        << Esc(r.T("state")) << "</th></tr></thead><tbody>";
      for (const auto& c : cashouts) {
        // Opens the queue for this player with state=all, because the default view would hide
        // requests already reviewed.
        o << "<tr><td><a href=\"/queue?state=all&player=" << c.uid << "\">#" << c.id
          << "</a></td><td>" << Esc(c.price) << " " << Esc(c.platform_name) << " · " << c.point
          << "</td><td><code>" << Esc(c.receive_account) << "</code></td><td>"
          << core::UtcText(c.created_at) << "</td><td><span class=\"badge "
          << api::CashoutStatusName(c.status) << "\">" << Esc(r.T(api::CashoutStatusName(c.status)))
          << "</span>" << (c.reason.empty() ? "" : " " + Esc(c.reason)) << "</td></tr>";
      }
      o << "</tbody></table>";
    }
    // Ledger with paging.
    o << "<h2>" << Esc(r.T("ledger")) << "</h2><table id=\"ledger\"><thead><tr><th>"
      << Esc(r.T("time")) << "</th><th>" << Esc(r.T("change")) << "</th><th>" << Esc(r.T("after"))
      << "</th><th>" << Esc(r.T("what")) << "</th><th>" << Esc(r.T("note"))
      << "</th></tr></thead><tbody>";
    for (const auto& e : ledger) {
      // Only the plus sign is added by hand; a negative number prints its own minus.
      o << "<tr><td>" << core::UtcText(e.time) << "</td><td class=\"num "
        << (e.change > 0 ? "good" : "bad") << "\">" << (e.change > 0 ? "+" : "") << e.change
        << "</td><td class=\"num\">" << e.balance << "</td><td>" << Esc(e.reason) << "</td><td>"
        << Esc(e.note) << "</td></tr>";
    }
    o << "</tbody></table><p class=\"pager\">";
    // Pages count from 0 in the URL and from 1 on screen, so "page=1" is shown as page 2.
    if (page > 0) {
      o << "<a href=\"/player?uid=" << p->uid << "&page=" << page - 1 << "\">← "
        << Esc(r.T("newer")) << "</a> ";
    }
    o << Esc(r.T("page")) << " " << page + 1;
    if (more) {
      o << " <a id=\"older\" href=\"/player?uid=" << p->uid << "&page=" << page + 1 << "\">"
        << Esc(r.T("older")) << " →</a>";
    }
    o << "</p>";
    return Html(r, 200, Page(r, r.T("player") + " " + std::to_string(p->uid), o.str(), "players"));
  }

  // The action is "ban", "unban" or "grant", the part of the path after "/player/"; Handle lets no
  // others through. The form's uid decides which player is changed.
  core::Reply PlayerAction(Req& r, std::string_view action) {
    const auto uid = Number(r.form.Get("uid"));
    if (!uid) return Html(r, 404, Page(r, r.T("no_player"), ""));
    const std::string back = "/player?uid=" + std::to_string(*uid);
    const std::string reason(Trim(r.form.Get("reason")));
    // All three actions need a reason, lifting a ban included.
    if (!GoodReason(reason))
      return Redirect(r, back + "&note=badreason&id=" + std::to_string(*uid));
    std::optional<std::int64_t> amount;
    if (action == "grant") {
      amount = Number(r.form.Get("amount"));
      // The form's min and max bind only the browser, so the range of 1 to 1,000,000,000 is tested
      // again here.
      if (!amount || *amount <= 0 || *amount > 1'000'000'000) {
        return Redirect(r, back + "&note=badamount&id=" + std::to_string(*uid));
      }
    }
    bool found = false;
    store().Transact([&](store::Tx& tx) {
      found = false;  // the work may run again: only its last run counts
      core::Players players(tx);
      if (!players.Find(*uid)) return;
      found = true;
      std::string detail;
      // The change, the withdrawn tokens and the audit row share this transaction, so no action
      // stays without its row.
      if (action == "grant") {
        const std::int64_t balance = core::Ledger(tx, r.now).Credit(
            *uid, *amount, "admin_grant", "console-" + core::RandomHex(8), reason);
        detail = "granted " + std::to_string(*amount) + " gold; balance " + std::to_string(balance);
      } else {
        // Lifting a ban stores an empty ban reason; the reason for lifting it is kept in the audit
        // row.
        players.SetBanned(*uid, action == "ban", action == "ban" ? reason : "");
        // A banned player's devices must start again; their tokens stop working at once.
        if (action == "ban") core::RevokeAccessTokens(tx, *uid);
        detail = action == "ban" ? "banned" : "unbanned";
      }
      Audit(tx, r, std::string(action), "player " + std::to_string(*uid), reason, detail);
    });
    // Reached after the transaction, which changed and audited nothing for an unknown player.
    if (!found) return Html(r, 404, Page(r, r.T("no_player"), ""));
    const std::string note = action == "grant" ? "granted"
                             : action == "ban" ? "banned"
                                               : "unbanned";
    return Redirect(r, back + "&note=" + note + "&id=" + std::to_string(*uid));
  }

  // ---- Figures ----

  core::Reply FiguresPage(Req& r) {
    // The page holds empty frames only; the numbers come from /figures.json. The refresh time
    // travels as a data attribute because the content policy rules out an inline script.
    std::ostringstream o;
    o << "<div class=\"charts\" id=\"charts\" data-refresh=\"" << options.figures_refresh_ms
      << "\">";
    // Each key serves twice, as the key of the heading text and as the end of the element ids.
    // Renaming one changes ids that scripts and styles may look up.
    for (const char* key : {"rps", "latency", "errors", "store_time"}) {
      o << "<section class=\"card chart\"><h2>" << Esc(r.T(key)) << "</h2><svg id=\"chart-" << key
        << "\" class=\"plot\" viewBox=\"0 0 600 200\" preserveAspectRatio=\"none\"></svg>"
        << "<p class=\"latest\" id=\"latest-" << key << "\">…</p></section>";
    }
    o << "</div><h2>" << Esc(r.T("codes")) << "</h2><table id=\"codes\"><thead><tr><th>"
      << Esc(r.T("path")) << "</th><th>HTTP</th><th>code</th><th>" << Esc(r.T("count"))
      << "</th></tr></thead><tbody></tbody></table>";
    return Html(r, 200, Page(r, r.T("figures"), o.str(), "figures"));
  }

  // The counters of /metrics, read from its own text, as JSON for the figures page.
  core::Reply FiguresJson(Req& r) {
    nlohmann::ordered_json out;
    // The counters below are running totals, so a rate needs two replies and the time between
    // them.
    out["time_ms"] = service.clock().NowMillis();
    nlohmann::ordered_json requests = nlohmann::ordered_json::array();
    nlohmann::ordered_json buckets = nlohmann::ordered_json::array();
    std::istringstream text(service.metrics().Text());
    std::string line;
    // Cuts a quoted label value out of a metrics line: for one holding path="/a",status="200" the
    // name "status" gives 200. A label that is absent gives empty text.
    auto label = [](const std::string& l, const std::string& name) {
      const std::string key = name + "=\"";
      const auto at = l.find(key);
      if (at == std::string::npos) return std::string();
      const auto end = l.find('"', at + key.size());
      return l.substr(at + key.size(), end - at - key.size());
    };
    // The number stands after the last space of the line. Searching from the end matters because a
    // label value may hold spaces too.
    auto value = [](const std::string& l) {
      const auto space = l.rfind(' ');
      return space == std::string::npos ? 0.0 : std::strtod(l.c_str() + space + 1, nullptr);
    };
    while (std::getline(text, line)) {
      if (line.starts_with("velotrix_requests_total{")) {
        requests.push_back({{"path", label(line, "path")},
                            {"status", label(line, "status")},
                            {"code", label(line, "code")},
                            {"n", value(line)}});
      } else if (line.starts_with("velotrix_request_duration_seconds_bucket{")) {
        const std::string le = label(line, "le");
        // JSON has no infinity, so the open last bucket is sent with the bound -1. Each entry is a
        // pair of upper bound and count.
        buckets.push_back({le == "+Inf" ? -1.0 : std::strtod(le.c_str(), nullptr), value(line)});
      } else if (line.starts_with("velotrix_request_duration_seconds_count")) {
        out["count"] = value(line);
      } else if (line.starts_with("velotrix_request_duration_seconds_sum")) {
        out["sum"] = value(line);
      }
    }
    out["requests"] = std::move(requests);
    out["buckets"] = std::move(buckets);
    // Without a timing both store figures are zero and the keys are still present, so the reply
    // keeps its shape.
    out["store_transactions"] = timing ? timing->transactions.load() : 0;
    // Kept in microseconds and sent in seconds: 2,500,000 becomes 2.5.
    out["store_seconds"] = timing ? static_cast<double>(timing->microseconds.load()) / 1e6 : 0.0;
    core::Reply reply;
    reply.content_type = "application/json";
    reply.body = out.dump();
    AddCommonHeaders(r, reply);
    return reply;
  }

  // ---- Audit ----

  core::Reply AuditPage(Req& r) {
    const int page = static_cast<int>(
        std::clamp<std::int64_t>(Number(r.query.Get("page")).value_or(0), 0, 1'000'000));
    constexpr int kPerPage = 50;
    std::vector<AuditEntry> rows;
    // Reads one row more than a page shows, as the ledger does: 51 rows, with page 3 starting at
    // offset 150.
    store().Transact(
        [&](store::Tx& tx) { rows = ListAudit(tx, kPerPage + 1, page * kPerPage, ""); });
    const bool more = rows.size() > kPerPage;
    if (more) rows.pop_back();
    std::ostringstream o;
    o << "<table id=\"audit\"><thead><tr><th>" << Esc(r.T("time")) << "</th><th>" << Esc(r.T("who"))
      << "</th><th>" << Esc(r.T("source")) << "</th><th>" << Esc(r.T("action")) << "</th><th>"
      << Esc(r.T("target")) << "</th><th>" << Esc(r.T("reason")) << "</th><th>"
      << Esc(r.T("detail")) << "</th></tr></thead><tbody>";
    for (const auto& e : rows) {
      o << "<tr><td>" << core::UtcText(e.time) << "</td><td>" << Esc(e.who) << "</td><td>"
        << Esc(e.source) << "</td><td><span class=\"badge\">" << Esc(e.action) << "</span></td><td>"
        << Esc(e.target) << "</td><td>" << Esc(e.reason) << "</td><td>" << Esc(e.detail)
        << "</td></tr>";
    }
    o << "</tbody></table><p class=\"pager\">";
    if (page > 0)
      o << "<a href=\"/audit?page=" << page - 1 << "\">← " << Esc(r.T("newer")) << "</a> ";
    o << Esc(r.T("page")) << " " << page + 1;
    if (more) o << " <a href=\"/audit?page=" << page + 1 << "\">" << Esc(r.T("older")) << " →</a>";
    o << "</p>";
    return Html(r, 200, Page(r, r.T("audit"), o.str(), "audit"));
  }

  // ---- Dispatch ----

  core::Reply Handle(const core::IncomingRequest& in) {
    // Filled by position, so a new field in Req must be added here at the same place.
    Req r{in, "", {}, {}, {}, Lang::kEn, "", false, 0, std::nullopt};
    const auto q = in.target.find('?');
    // Without a "?" the position is npos and substr takes the whole target.
    r.path = in.target.substr(0, q);
    if (q != std::string::npos) r.query = ParseFields(std::string_view(in.target).substr(q + 1));
    r.cookies = Cookies(in);
    r.now = service.clock().NowSeconds();
    const auto proto = in.Header("X-Forwarded-Proto");
    // Trusts the header of a proxy that ends TLS; without it cookies are sent without Secure.
    r.secure = proto && *proto == "https";
    // The language: a link's choice, then the remembered one, then the browser's.
    const std::string chosen = r.query.Get("lang");
    if (chosen == "zh" || chosen == "en") {
      r.lang = chosen == "zh" ? Lang::kZh : Lang::kEn;
      r.set_lang = chosen;
    } else if (auto c = r.cookies.find(std::string(kLangCookie)); c != r.cookies.end()) {
      r.lang = c->second == "zh" ? Lang::kZh : Lang::kEn;
    } else if (auto accept = in.Header("Accept-Language")) {
      // Only the first two letters count, not the weights: "zh-CN,en;q=0.8" gives Chinese and
      // "en,zh" gives English.
      const std::string a = Trim(*accept).substr(0, 2) == "zh" ? "zh" : "en";
      r.lang = a == "zh" ? Lang::kZh : Lang::kEn;
    }

    // The two assets come before the session check because the sign-in page needs them as well.
    if (in.method == "GET" && r.path == "/console.css") return Asset(r, "text/css", ConsoleCss());
    if (in.method == "GET" && r.path == "/console.js") {
      return Asset(r, "text/javascript", ConsoleScript());
    }
    if (in.method != "GET" && in.method != "POST") {
      core::Reply reply = Html(r, 405, Page(r, r.T("not_found"), ""));
      reply.headers.emplace_back("Allow", "GET, POST");
      return reply;
    }
    const bool post = in.method == "POST";
    if (post) r.form = ParseFields(in.body);
    // What an operator types is stored or searched for as text: bytes that are no text get a
    // clear refusal, not a store error.
    if (!PlainTexts(r.query) || !PlainTexts(r.form)) {
      return Html(r, 400, Page(r, r.T("bad_text"), "<p>" + Esc(r.T("bad_text")) + "</p>"));
    }

    // Must come before the session check, or nobody could sign in. The session's CSRF check
    // further down does not reach it; SignIn makes its own with the cookie pair.
    if (r.path == "/signin") return post ? SignIn(r) : SignInPage(r, 200, "");

    const auto cookie = r.cookies.find(std::string(kSessionCookie));
    if (cookie != r.cookies.end()) {
      // A writing transaction, since FindSession may update the last-seen time or close an expired
      // session.
      store().Transact([&](store::Tx& tx) { r.session = FindSession(tx, cookie->second, r.now); });
    }
    if (!r.session) {
      // A redirect would hand these callers the sign-in page: a script would get HTML in place of
      // JSON, and a posted form would be lost without a word. They get a plain 401 instead.
      if (post || r.path == "/figures.json" || r.path == "/favicon.ico") {
        return Html(
            r, 401,
            Page(r, r.T("signin"), "<p><a href=\"/signin\">" + Esc(r.T("signin")) + "</a></p>"));
      }
      return Redirect(r, "/signin");
    }
    // Every form carries the session's CSRF token.
    if (post && !core::ConstantTimeEquals(r.form.Get("csrf"), r.session->csrf)) {
      return Html(r, 403,
                  Page(r, r.T("bad_form"), "<p><a href=\"/\">" + Esc(r.T("queue")) + "</a></p>"));
    }
    if (r.path == "/signout" && post) return SignOut(r);
    if (r.path == "/" && !post) return Redirect(r, "/queue");
    if (r.path == "/queue" && !post) return Queue(r);
    if (r.path == "/cashout/approve" && post) return Review(r, true);
    if (r.path == "/cashout/refuse" && post) return Review(r, false);
    if (r.path.starts_with("/payment-code/") && !post) {
      // 14 is the length of "/payment-code/".
      return PaymentCode(r, std::string_view(r.path).substr(14));
    }
    // The one place where the admin role is enforced, so a new admin route must be added here. It
    // runs before routing: a reviewer gets 403 for any path under "/player/", even one that does
    // not exist.
    const bool admin_page = r.path == "/search" || r.path == "/player" ||
                            r.path.starts_with("/player/") || r.path == "/figures" ||
                            r.path == "/figures.json" || r.path == "/audit";
    if (admin_page && r.session->op.role != Role::kAdmin) {
      return Html(r, 403, Page(r, r.T("forbidden"), ""));
    }
    if (r.path == "/search" && !post) return Search(r);
    if (r.path == "/player" && !post) return PlayerPage(r);
    if (post &&
        (r.path == "/player/ban" || r.path == "/player/unban" || r.path == "/player/grant")) {
      // 8 is the length of "/player/", so "/player/ban" gives "ban". The test above limits the
      // result to the three known actions.
      return PlayerAction(r, std::string_view(r.path).substr(8));
    }
    if (r.path == "/figures" && !post) return FiguresPage(r);
    if (r.path == "/figures.json" && !post) return FiguresJson(r);
    if (r.path == "/audit" && !post) return AuditPage(r);
    // Also the answer for a known path with the wrong method, such as a GET of /signout.
    return Html(r, 404, Page(r, r.T("not_found"), ""));
  }

  // Leaves out the common headers on purpose of caching: these files hold no data of players or
  // operators and may be kept for five minutes. After a change a browser can therefore use the old
  // file for that long.
  core::Reply Asset(const Req& r, const char* type, std::string_view body) const {
    core::Reply reply;
    reply.content_type = std::string(type) + "; charset=utf-8";
    reply.body = std::string(body);
    reply.headers.emplace_back("Cache-Control", "max-age=300");
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    (void)r;
    return reply;
  }
};

// Impl is an aggregate, so the three values must follow the order of its first members.
Console::Console(core::Service& service, ConsoleOptions options,
                 std::shared_ptr<StoreTiming> timing)
    : impl_(std::make_unique<Impl>(Impl{service, options, std::move(timing)})) {}

// Defined here, where Impl is complete: the unique_ptr needs the full type to destroy it.
Console::~Console() = default;

core::Reply Console::Handle(const core::IncomingRequest& request) {
  return impl_->Handle(request);
}

}  // namespace server::console
