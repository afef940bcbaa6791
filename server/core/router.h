// Handlers and their registration. A handler turns the context of one request (the player,
// the decrypted request object, language, time, the open transaction, rules, random draws)
// into an answer {code, msg, data}. The pipeline in front of it has already decoded the form,
// decrypted "param", checked the token of "uid", the ban, the rate limit and the "uuid".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/decimal_text.h"
#include "protocol/form.h"
#include "protocol/json_fields.h"
#include "server/core/clock.h"
#include "server/core/ledger.h"
#include "server/core/players.h"
#include "server/core/settings.h"
#include "server/rules/config.h"
#include "server/store/store.h"

namespace server::core {

// The answer of a handler; written as {"code","msg","data"} (null data as {}).
struct Answer {
  int code = 1;
  std::string msg;
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  // When true the request's transaction is rolled back (nothing the handler wrote stays) and
  // the answer is not remembered for its "uuid"; use it for refusals after partial writes.
  bool rollback = false;

  static Answer Ok(nlohmann::ordered_json data = nlohmann::ordered_json::object(),
                   std::string msg = "") {
    return Answer{1, std::move(msg), std::move(data), false};
  }
  // A refusal: `code` and a message for the player; nothing changed.
  static Answer Refuse(int code, std::string msg) {
    return Answer{code, std::move(msg), nlohmann::ordered_json::object(), true};
  }
};

// Thrown by a handler (or the Context readers) for a malformed request: the pipeline answers
// HTTP 400 with what() as the one-line reason and rolls the transaction back.
class BadInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Context {
  std::string_view path;
  std::int64_t uid = 0;              // the authenticated player; 0 when the path needs none
  const nlohmann::json& request;     // the decrypted request object
  const protocol::FormFields& form;  // the decoded form (start-up reads "device")
  int language_code = 1;             // 0 Chinese, every other value English
  std::string app_version;           // the "appVersion" header
  std::string uuid;                  // the request's "uuid"; "" when it has none
  std::int64_t now = 0;              // seconds since 1970 UTC, from the injected clock
  std::int64_t now_ms = 0;
  store::Tx& tx;  // the request's one transaction
  const rules::RulesConfig& rules;
  const ServerSettings& settings;
  Random& random;
  // The raw "Token" header; paths that find their player elsewhere than in a top-level "uid"
  // check it themselves. Never log it.
  std::string_view token = {};
  // The player as the request's token check found it, before the handler ran (absent for a
  // path without a player); LoadPlayer starts from it instead of reading the row again.
  const Player* player_found = nullptr;

  Ledger ledger() const { return Ledger(tx, now); }
  Players players() const { return Players(tx); }

  // The text in the request's language.
  const std::string& Text(const rules::LocalText& text) const { return text.In(language_code); }

  // The public address of a picture file served by this server ("wheel/1.png" gives
  // "<public base>/pictures/wheel/1.png"). An address that already starts with a scheme is
  // returned as it is.
  std::string PictureUrl(std::string_view file) const;

  // Readers of request members (names matched as the protocol matches them, ignoring letter
  // case). Each throws BadInput naming the member when it is missing (the Opt forms return
  // absent instead) or of the wrong type, or out of range.
  std::int64_t Int(std::string_view name, std::int64_t min = INT32_MIN,
                   std::int64_t max = INT32_MAX) const;
  std::optional<std::int64_t> OptInt(std::string_view name, std::int64_t min = INT32_MIN,
                                     std::int64_t max = INT32_MAX) const;
  bool Bool(std::string_view name) const;
  std::string String(std::string_view name) const;  // a JSON string (a number is refused)
  std::optional<std::string> OptString(std::string_view name) const;  // null reads as absent
  // A JSON string of decimal digits without sign ("0", "123"), as coin amounts are sent.
  std::string Decimal(std::string_view name) const;

  // The whole request read into a protocol record; BadInput on any member of the wrong kind.
  template <protocol::json_fields::Record T>
  T Read() const {
    T out{};
    std::string error;
    if (!protocol::json_fields::Read(request, out, &error)) throw BadInput(error);
    return out;
  }
};

using Handler = std::function<Answer(Context&)>;

struct RouteOptions {
  // The request must name "uid" and carry its "Token"; a banned player is refused (code 9).
  bool needs_player = true;
  // The request must carry a GUID "uuid"; a repeat with the same request gets the first
  // answer again and changes nothing, a repeat with a different request is refused.
  bool idempotent = false;
  // The handler only reads: the request runs in a read transaction beside the writes instead
  // of waiting in the write queue. A statement that writes fails the request.
  bool read_only = false;
  // The preparer also reads the store: it runs inside a read transaction of its own before the
  // request's transaction (a snapshot that may be older than what the handler then sees, so
  // the handler checks again what it writes on). On a store whose writers run at once, what
  // only the read looked at cannot make the request's transaction conflict with others.
  bool reads_first = false;
};

// The three kinds of route the handlers register.
inline constexpr RouteOptions kPlayerRoute{.needs_player = true, .idempotent = false};
inline constexpr RouteOptions kOncePerUuidRoute{.needs_player = true, .idempotent = true};
inline constexpr RouteOptions kOpenRoute{.needs_player = false, .idempotent = false};
inline constexpr RouteOptions kPlayerReadRoute{
    .needs_player = true, .idempotent = false, .read_only = true};

// Reads and checks a request before its transaction (the work that needs no store, such as
// parsing and checking the texts a save carries), so that the serialised transaction holds
// only the store work; returns the handler that finishes the request inside the transaction.
// Its context has no player yet, and no transaction unless the route `reads_first` (then a
// read transaction, which may run more than once). A BadInput it throws is answered as if the
// handler had thrown it, after the token and ban checks.
using Preparer = std::function<Handler(Context&)>;

struct Route {
  std::string path;
  Handler handler;
  RouteOptions options;
  Preparer prepare;  // empty for routes whose handler does all the work
};

// A plain page served by GET (the privacy page, for instance), outside the protocol.
struct PageRequest {
  std::string_view path;
  std::string_view query;  // the text after "?", undecoded
  int language_code = 1;   // from the query's "languageCode" or "lang" (0 Chinese), else 1
  const rules::RulesConfig& rules;
  const ServerSettings& settings;
};

struct Page {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
};

using PageHandler = std::function<Page(const PageRequest&)>;

class Router {
 public:
  // Registers `path` (exact, capitals included). A second registration of a path replaces the
  // first.
  void Add(std::string_view path, Handler handler, RouteOptions options = {});
  // Registers a route whose request is read and checked before its transaction.
  void AddPrepared(std::string_view path, Preparer prepare, RouteOptions options = {});
  const Route* Find(std::string_view path) const;
  const std::map<std::string, Route, std::less<>>& routes() const { return routes_; }

  // Registers a GET page at `path` (exact).
  void AddPage(std::string path, PageHandler handler);
  const PageHandler* FindPage(std::string_view path) const;

 private:
  std::map<std::string, Route, std::less<>> routes_;
  std::map<std::string, PageHandler, std::less<>> pages_;
};

// True for the standard 36-character GUID text (8-4-4-4-12 hexadecimal digits, either case).
bool IsGuid(std::string_view text);

// The protocol's decimal text: digits only, at least one, at most protocol::kMaxDecimalDigits.
using protocol::IsDecimalText;

// The nesting depth of a JSON text, and the one limit for texts from outside: they are checked
// before they are parsed, since the JSON library writes and compares values recursively and a
// very deep text would exhaust the stack.
using protocol::json_fields::JsonDepth;
inline constexpr int kMaxJsonDepth = protocol::json_fields::kMaxNesting;

}  // namespace server::core
