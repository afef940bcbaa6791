// Boost 1.74's awaitable uses std::exchange without including <utility> itself.
#include <utility>

#include "bench/load/simulation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

#include "bench/load/game_requests.h"
#include "protocol/guid.h"
#include "protocol/network_url.h"

namespace load {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::awaitable;
using boost::system::error_code;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using U = protocol::NetworkCommunicationURL;

// --- the kinds of request -------------------------------------------------------------------

enum Kind : int {
  // The values start at 0 and serve as indexes into kKindNames and Shard::stats. The report lists
  // the kinds in this order.
  kAppStart,
  kGameInfo,
  kSpeedInfo,
  kClawInfo,
  kTaskInfo,
  kSave,
  kLevelUp,
  kWheelInfo,
  kWheelSpin,
  kFlyingGift,
  kSpeedUp,
  kSignView,
  kSignIn,
  kTaskReward,
  kVideoInfo,
  kVideoReward,
  kClawPlay,
  kWallet,
  kBalanceHistory,
  kCashoutView,
  kCashout,
  kCashoutLog,
  kAccountSignIn,
  kAccountProfile,
  kLogin,
  // Must stay last: it is the number of kinds and sizes both arrays.
  kKindCount
};

// Matched to the enum by position, so a new kind needs its name at the same place. A name left out
// at the end would leave a null pointer for the report to read.
constexpr std::array<const char*, kKindCount> kKindNames = {
    "start-up",     "game state",   "speed-up info",   "claw info",       "task info",
    "save",         "level-up",     "wheel info",      "wheel spin",      "flying gift",
    "speed-up",     "sign-in view", "sign-in",         "task reward",     "video offers",
    "video reward", "claw play",    "wallet",          "gold history",    "cash-out view",
    "cash-out",     "cash-out log", "account sign-in", "account profile", "login"};

// The answer codes the game takes as an outcome of the request (success, or a refusal it shows
// as a message); any other code counts as an error.
bool ExpectedCode(Kind kind, std::int64_t code) {
  // A missing code arrives here as -1 and fits no case. An expected code does not mean that
  // something was paid: a cash-out with code 2 to 4 passes, but Cashout books gold for code 1
  // alone.
  switch (kind) {
    case kAppStart:
      return code == 1 || code == 3 || code == 7;
    case kSignView:
      return code == 1 || code == 2;
    case kCashout:  // paid; not enough gold; log in first; a limit of the platform
      return code >= 1 && code <= 4;
    case kCashoutLog:  // a guest is asked to log in
      return code == 1 || code == 2;
    default:
      return code == 1;
  }
}

// --- reading answers ------------------------------------------------------------------------

const json& Member(const json& j, const char* name) {
  // A missing member, or a value that is no object, gives a reference to one shared null. Lookups
  // can therefore be nested without checks, and a loop over the result runs zero times. Otherwise
  // the reference points into j and is valid only as long as j is.
  static const json kNull;
  if (!j.is_object()) return kNull;
  auto it = j.find(name);
  return it == j.end() ? kNull : *it;
}

// Accepts a number in several forms: 12, 12.7 and the string "12" give 12, and true gives 1. A
// missing member, null or a string that does not start with a number gives the fallback.
std::int64_t Int(const json& j, const char* name, std::int64_t otherwise = 0) {
  const json& v = Member(j, name);
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number()) return static_cast<std::int64_t>(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    try {
      return std::stoll(v.get<std::string>());
    } catch (const std::exception&) {
      return otherwise;
    }
  }
  return otherwise;
}

std::string Text(const json& j, const char* name) {
  const json& v = Member(j, name);
  return v.is_string() ? v.get<std::string>() : std::string();
}

// "plain#extra" of the level-up reward.
std::pair<std::int64_t, std::int64_t> RewardPair(const std::string& text) {
  // "500#250" gives 500 and 250, and a plain "500" gives 500 and 0. Text that cannot be read as
  // numbers gives 0 and 0, so nothing is booked for it.
  const auto hash = text.find('#');
  try {
    if (hash == std::string::npos) return {std::stoll(text), 0};
    return {std::stoll(text.substr(0, hash)), std::stoll(text.substr(hash + 1))};
  } catch (const std::exception&) {
    return {0, 0};
  }
}

// --- connections and per-thread state -------------------------------------------------------

struct Connection {
  explicit Connection(const asio::any_io_executor& ex) : stream(ex) {}
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  // Tells a kept connection from one that must be opened first. Exchange also uses it to decide
  // whether a failed request may be sent again.
  bool open = false;
  // The object stays usable: the next Exchange opens it again. The buffer is cleared because bytes
  // left from the old connection would be read as the start of the next answer.
  void Close() {
    error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
    buffer.clear();
    open = false;
  }
};

struct KindStats {
  // Gets one entry per request sent, failed ones included, so its size is also the request count
  // in the report.
  std::vector<float> latencies_ms;
  std::uint64_t errors = 0;
  std::map<std::string, std::uint64_t> answers;
};

// One thread's players, connections and figures. Only its own thread touches it, except the
// atomics that the progress line reads.
struct Shard {
  // Holds a reference to the options, which must outlive the shard. Run keeps them alive as its
  // own parameter.
  Shard(const Options& o, Clock::time_point begin) : options(o), began(begin) {}
  const Options& options;
  // The hint of 1 tells Asio that a single thread runs this context. The pool and the figures
  // below rely on that too, as they have no locks.
  asio::io_context io{1};
  asio::ip::tcp::endpoint endpoint;
  std::vector<asio::ip::address> sources;  // the players' own addresses; empty: the system's
  Clock::time_point began, ramp_end, deadline;
  std::uint64_t device_tag = 0;  // the devices' common part

  std::array<KindStats, kKindCount> stats;
  std::vector<float> connect_ms;  // TCP connections opened, inside the requests' latencies
  std::vector<float> steady_ms;   // every request sent after the ramp and answered in time
  std::uint64_t steady_errors = 0;
  std::map<std::string, std::uint64_t> rules;
  std::vector<RuleBreak> examples;
  std::uint64_t balance_checks = 0, replays = 0, steady_requests = 0;
  int players_started = 0, sessions = 0;
  std::string failure;  // a player's coroutine that ended by an exception

  // Written by the shard's thread and read by Run while the players are active. The plain figures
  // above may be read by Run only after the thread is joined.
  std::atomic<std::uint64_t> requests{0}, errors{0}, rule_breaks{0};
  std::atomic<int> playing{0};

  // The shared connections (Options::connections > 0).
  int pool_limit = 0, pool_created = 0;
  // Connections not in use, taken from the back. They are declared after io and so destroyed
  // before it, as their sockets need it.
  std::vector<std::unique_ptr<Connection>> idle;
  struct Waiter {
    // The timer is set to the end of time, so it does not fire by itself; cancelling it is the
    // signal that a connection has been handed over.
    explicit Waiter(asio::io_context& io) : timer(io, asio::steady_timer::time_point::max()) {}
    asio::steady_timer timer;
    std::unique_ptr<Connection> connection;
  };
  std::deque<Waiter*> waiters;

  void Break(std::string rule, std::int64_t uid, std::string detail) {
    // Each break is counted, but only the first 20 keep their details, so a rule broken on every
    // request cannot fill the memory.
    ++rules[rule];
    ++rule_breaks;
    if (examples.size() < 20) examples.push_back({std::move(rule), uid, std::move(detail)});
  }
};

awaitable<std::unique_ptr<Connection>> Acquire(Shard& s) {
  // Prefers an idle connection, then a new one while the limit allows, and waits only when both
  // fail. There is no suspension between the checks and the changes, so on one thread two players
  // cannot take the same place.
  if (!s.idle.empty()) {
    auto c = std::move(s.idle.back());
    s.idle.pop_back();
    co_return c;
  }
  if (s.pool_created < s.pool_limit) {
    // The count does not go down again: a connection that fails is closed but still returned to
    // the pool, and is reopened by its next user.
    ++s.pool_created;
    co_return std::make_unique<Connection>(s.io.get_executor());
  }
  // The waiter lives in this coroutine's frame, which stays in place while it is suspended, so the
  // pointer in the queue is valid until Release removes it.
  Shard::Waiter w(s.io);
  s.waiters.push_back(&w);
  error_code ec;
  co_await w.timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  co_return std::move(w.connection);
}

void Release(Shard& s, std::unique_ptr<Connection> c) {
  // A waiting player gets the connection directly, the longest waiting first. Putting it into the
  // idle list instead would let a later Acquire take it before the waiter has resumed.
  if (!s.waiters.empty()) {
    Shard::Waiter* w = s.waiters.front();
    s.waiters.pop_front();
    w->connection = std::move(c);
    w->timer.cancel();
    return;
  }
  s.idle.push_back(std::move(c));
}

struct Answer {
  // Stays 0 when no HTTP answer came at all. Claim takes that as the sign that the outcome is
  // unknown and the request may be repeated.
  int status = 0;
  std::int64_t code = -1;
  json body;             // the parsed answer; null when it is not JSON
  std::string error;     // empty: an answer the game takes as an outcome
  // A skipped request has an error text as well, so ok() is false, but it enters no statistics.
  bool skipped = false;  // not sent: the run was over
  bool ok() const { return error.empty(); }
  // The reference points into this answer's body, so the Answer must be kept in a variable while
  // the data is in use.
  const json& data() const { return Member(body, "data"); }
};

// --- one player -----------------------------------------------------------------------------

class Player {
 public:
  Player(Shard& shard, int index)
      : s_(shard), o_(shard.options), index_(index), random_(o_.seed * 1000003 + index) {
    // A device id in the GUID form the server asks for: the run's tag, then the player.
    const std::uint64_t tag = shard.device_tag;
    // The 64 bits of the tag are spread over the first four groups around the fixed digits 4 and
    // 8. Tag 0x1122334455667788 and player 5 give 11223344-5566-4778-8008-000000000005.
    char device[64];
    std::snprintf(device, sizeof device, "%08x-%04x-4%03x-8%03x-%012llx",
                  static_cast<unsigned>(tag >> 32), static_cast<unsigned>((tag >> 16) & 0xffff),
                  static_cast<unsigned>((tag >> 4) & 0xfff), static_cast<unsigned>(tag & 0xf),
                  static_cast<unsigned long long>(index));
    device_ = device;
    // This is the generator's first draw, so with the same seed the same players have accounts. A
    // draw added before it would change that choice and the ones that follow.
    account_ = Uniform() < o_.account_share;
  }

  awaitable<void> Live(Clock::time_point start) {
    // Run gives the players start times spread over the ramp, and they wait for theirs here.
    co_await SleepUntil(start);
    ++s_.players_started;
    while (Clock::now() < s_.deadline) {
      ++s_.playing;
      ++s_.sessions;
      co_await Session();
      --s_.playing;
      // A player with its own connection begins the next session on a new one. Shared connections
      // stay open, as other players use them.
      if (own_) own_->Close();
      co_await Think(120);  // away from the game
    }
  }

 private:
  // -- time ----------------------------------------------------------------------------------

  double Uniform() { return std::uniform_real_distribution<double>(0, 1)(random_); }
  // Each call uses up a number from the player's generator, so an added call shifts the player's
  // later choices for the same seed. With p = 0 it is false.
  bool Chance(double p) { return Uniform() < p; }

  awaitable<void> SleepUntil(Clock::time_point t) {
    // No sleep goes past the deadline, so the coroutines end soon after it and the shard's context
    // runs out of work.
    t = std::min(t, s_.deadline);
    if (t <= Clock::now()) co_return;
    asio::steady_timer timer(s_.io, t);
    error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }

  // A think time or a video: exponential around `mean_seconds` of a real player, times the pace.
  awaitable<void> Think(double mean_seconds) {
    // A pace of 0 means no pauses. Returning here also avoids the division by zero below.
    if (o_.pace <= 0) co_return;
    // The distribution takes a rate, the inverse of the mean: 20 seconds at pace 0.5 gives pauses
    // of 10 seconds on average.
    const double seconds =
        std::exponential_distribution<double>(1.0 / (mean_seconds * o_.pace))(random_);
    co_await SleepUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds)));
  }

  bool TimeUp() const { return Clock::now() >= s_.deadline; }

  // -- exchanges -----------------------------------------------------------------------------

  awaitable<Answer> Exchange(Kind kind, const std::string& bytes, bool protocol_answer = true) {
    // One exchange, with its failures turned into Answer::error and its figures recorded. The
    // request bytes are held by reference across the suspensions, so the caller must keep them
    // until the co_await ends.
    const auto timeout = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(o_.timeout_seconds));
    Answer a;
    // Nothing new is sent once the run is over (a think time ends there).
    if (TimeUp()) {
      a.error = "the run is over";
      a.skipped = true;
      co_return a;
    }
    // The latency is the server's: from the moment a connection is ours (a shared one may
    // have to be waited for) to the answer.
    Clock::time_point start;
    // The second pass happens only through the continue below; the other paths end in a break. The
    // start time is set in the first pass, so the latency of a repeated request includes the
    // failed try.
    for (int attempt = 0; attempt < 2; ++attempt) {
      // The connection is owned by this local variable during the exchange, and own_ is empty
      // meanwhile. It is given back before the result is judged, also when the request failed.
      std::unique_ptr<Connection> c;
      if (o_.connections > 0) {
        c = co_await Acquire(s_);
      } else {
        if (!own_) own_ = std::make_unique<Connection>(s_.io.get_executor());
        c = std::move(own_);
      }
      if (attempt == 0) start = Clock::now();
      // Noted before a new connection is opened, since open is true in both cases afterwards.
      const bool reused = c->open;
      error_code ec;
      if (!c->open) {
        c->stream.expires_after(timeout);
        if (!s_.sources.empty()) {
          // Players come from many addresses: this one's connection from its own.
          auto& socket = c->stream.socket();
          // A socket must be open before it can be bound, and the connect then uses it as it is.
          // Players are spread by remainder: with 5 addresses, player 7 uses sources[2]. Port 0
          // leaves the port to the system.
          socket.open(s_.endpoint.protocol(), ec);
          if (!ec) {
            socket.bind({s_.sources[static_cast<std::size_t>(index_) % s_.sources.size()], 0}, ec);
          }
        }
        const auto connecting = Clock::now();
        if (!ec) {
          co_await c->stream.async_connect(s_.endpoint,
                                           asio::redirect_error(asio::use_awaitable, ec));
        }
        // Recorded for failed attempts as well, so the figure counts attempts to connect.
        s_.connect_ms.push_back(
            std::chrono::duration<float, std::milli>(Clock::now() - connecting).count());
        if (!ec) {
          c->open = true;
          // Without this option small writes may be held back to be merged, which would show up as
          // latency the server did not cause.
          c->stream.socket().set_option(asio::ip::tcp::no_delay(true), ec);
        }
      }
      if (!ec) {
        // Starts the time limit anew, for the write and the read together. Connecting had its own,
        // so a request on a new connection can take up to twice the timeout.
        c->stream.expires_after(timeout);
        co_await asio::async_write(c->stream, asio::buffer(bytes),
                                   asio::redirect_error(asio::use_awaitable, ec));
      }
      http::response_parser<http::string_body> parser;
      // An answer with a body above 16 MiB ends as a read error instead of growing without bound.
      parser.body_limit(16 * 1024 * 1024);
      if (!ec) {
        co_await http::async_read(c->stream, c->buffer, parser,
                                  asio::redirect_error(asio::use_awaitable, ec));
      }
      // The parser is asked only after a complete read. A connection on which anything failed is
      // closed, because a late answer could otherwise be taken for that of the next request.
      const bool keep = !ec && parser.get().keep_alive();
      if (!keep) c->Close();
      // Lifts the limit while the connection lies idle; its next user sets a new one.
      c->stream.expires_never();
      // The parser holds the whole answer by now, so the connection can go to another player
      // before the JSON is parsed.
      if (o_.connections > 0) {
        Release(s_, std::move(c));
      } else {
        own_ = std::move(c);
      }
      if (ec) {
        // A kept connection that the server had closed meanwhile: once more on a new one, as
        // libcurl does.
        if (reused && attempt == 0 &&
            (ec == http::error::end_of_stream || ec == asio::error::eof ||
             ec == asio::error::connection_reset || ec == asio::error::broken_pipe)) {
          continue;
        }
        a.error = ec == beast::error::timeout ? "timeout" : "transport: " + ec.message();
        break;
      }
      a.status = static_cast<int>(parser.get().result_int());
      // The status is set from here on, so Claim does not repeat a request that got an HTTP error.
      if (a.status != 200) {
        a.error = "HTTP " + std::to_string(a.status);
        break;
      }
      // The last argument turns exceptions off, and a text that is not JSON comes back as a
      // discarded value. It is replaced by null, which Member and Int can deal with.
      a.body = json::parse(parser.get().body(), nullptr, false);
      if (a.body.is_discarded()) {
        a.body = nullptr;
        a.error = "not JSON";
        break;
      }
      // The account provider's answers have no "code", so for them status 200 and valid JSON are
      // enough.
      if (protocol_answer) {
        a.code = Int(a.body, "code", -1);
        if (!ExpectedCode(kind, a.code)) a.error = "code " + std::to_string(a.code);
      }
      break;
    }
    const auto end = Clock::now();
    KindStats& k = s_.stats[kind];
    k.latencies_ms.push_back(std::chrono::duration<float, std::milli>(end - start).count());
    // The label is the error if there is one, else the code. Thus "code 2" can stand for a success
    // or for an error, depending on the kind of request.
    ++k.answers[!a.ok()           ? a.error
                : protocol_answer ? "code " + std::to_string(a.code)
                                  : "HTTP 200"];
    ++s_.requests;
    // Throughput counts answers that arrive between the ramp's end and the deadline, while the
    // steady latencies below also need the request to be sent after the ramp. With a ramp of 10 s,
    // a request sent at 9.9 s and answered at 10.1 s counts for the first and not for the second.
    if (end >= s_.ramp_end && end <= s_.deadline) ++s_.steady_requests;
    if (start >= s_.ramp_end && end <= s_.deadline) {
      s_.steady_ms.push_back(k.latencies_ms.back());
      if (!a.ok()) ++s_.steady_errors;
    }
    if (!a.ok()) {
      ++k.errors;
      ++s_.errors;
    }
    co_return a;
  }

  template <typename T>
  std::string Post(std::string_view path, const T& request) const {
    // Uses the token of the moment, so a request built before a new start-up would carry the old
    // one.
    return PostBytes(path, token_, Form(o_.aes_key, request), o_.host);
  }

  // A reward request, identified by its "uuid": a failed exchange is retried once with the same
  // bytes, as the game's retry does; a share of the answered ones is sent again on purpose, and
  // the second answer must be the first one, with nothing paid twice.
  awaitable<Answer> Claim(Kind kind, const std::string& bytes) {
    // Skipped means that nothing was sent, so the expected gold stays as it is.
    Answer a = co_await Exchange(kind, bytes);
    if (a.skipped) co_return a;
    // Only a request without an HTTP answer is repeated. It has the same uuid, so a server that
    // did carry out the first one can recognise it.
    if (!a.ok() && a.status == 0) {
      co_await Think(2);
      a = co_await Exchange(kind, bytes);
      if (!a.ok()) gold_known_ = false;  // paid or not: the next balance tells
      co_return a;
    }
    // The caller books the gold once, from the first answer. A second payment by the server then
    // shows as a surplus at the next balance check.
    if (a.ok() && Chance(o_.replay_share)) {
      ++s_.replays;
      const Answer again = co_await Exchange(kind, bytes);
      if (again.ok() &&
          (again.code != a.code || Member(again.body, "data") != Member(a.body, "data") ||
           Member(again.body, "msg") != Member(a.body, "msg"))) {
        s_.Break("repeated uuid answered differently", uid_,
                 std::string(kKindNames[kind]) + ": first " + a.body.dump() + ", again " +
                     again.body.dump());
      }
      // Set even if the repeated request failed, since the server may have carried it out. The
      // callers look at this flag and ask for the wallet right after the claim.
      replayed_ = true;
      pending_replay_kind_ = kind;
    }
    co_return a;
  }

  // -- gold ----------------------------------------------------------------------------------

  void Paid(std::int64_t gold) { gold_ += gold; }

  // Compares a balance from the server with the sum kept from the answers. With 500 known and 100
  // paid, 600 is expected; seeing 700 after a repeated request is reported as a double payment,
  // and without one as a plain difference.
  void SeeBalance(std::int64_t seen, const char* where) {
    ++s_.balance_checks;
    if (seen < 0) {
      s_.Break("negative balance", uid_, std::string(where) + ": " + std::to_string(seen));
    }
    if (gold_known_ && seen != gold_) {
      const std::string detail = std::string(where) + ": " + std::to_string(seen) +
                                 ", the answers paid up to " + std::to_string(gold_);
      if (replayed_ && seen > gold_) {
        s_.Break("reward paid twice for one uuid", uid_,
                 std::string(kKindNames[pending_replay_kind_]) + "; " + detail);
      } else {
        s_.Break("balance differs from the gold paid", uid_, detail);
      }
    }
    // The server's figure becomes the new starting point, so one deviation is reported once and
    // not again at later checks. The first balance of a player has nothing to be compared with and
    // only sets this point.
    gold_ = seen;
    gold_known_ = true;
    replayed_ = false;
  }

  awaitable<void> CheckWallet() {
    const std::string request = Post(U::INTERFACE_MYWALLET, protocol::UidRequest{uid_});
    const Answer a = co_await Exchange(kWallet, request);
    // If the request fails, the expected sum and the replay flag are kept, and the next balance
    // seen is checked against them.
    if (a.ok()) SeeBalance(Int(a.data(), "userBullion"), "wallet");
  }

  // -- the session ---------------------------------------------------------------------------

  awaitable<bool> StartUp() {
    // A failed start-up leaves the token empty, so an old one is not used further.
    token_.clear();
    const std::string start_up =
        PostBytes(U::INTERFACE_APP_START, "", AppStartForm(o_.aes_key, device_), o_.host);
    const Answer start = co_await Exchange(kAppStart, start_up);
    if (!start.ok()) co_return false;
    const json& info = Member(start.data(), "userInfo");
    uid_ = static_cast<int>(Int(info, "uid"));
    token_ = Text(info, "token");
    user_level_ = static_cast<int>(Int(info, "userLevel"));
    login_state_ = static_cast<int>(Int(info, "loginState"));
    gifts_left_ = static_cast<int>(Int(start.data(), "boxNum"));
    // The server counts the first level-up's pace from the player's creation.
    if (!started_) last_level_up_ = Clock::now();
    started_ = true;
    // From the second start-up on, this also checks that the gold was kept between the sessions,
    // or across the login.
    SeeBalance(Int(info, "bullion"), "start-up");
    co_return true;
  }

  awaitable<bool> LoadGame() {
    const std::string request = Post(U::INTERFACE_GET_USERGAMEINFO, protocol::UidRequest{uid_});
    const Answer game = co_await Exchange(kGameInfo, request);
    if (!game.ok()) co_return false;
    // Kept for the first level-up: the answer to a claim names the reward after it, so the amount
    // of the current one must be known beforehand.
    next_reward_ = Text(game.data(), "nextReward");
    auto shop = protocol::ReadGoodsInfoValue(Member(game.data(), "goodsInfo"));
    // A shop that cannot be read becomes an empty list, and Save then leaves the field out.
    shop_ = shop.value ? *shop.value : std::vector<protocol::StoreCar>{};
    auto board = protocol::ReadGameInfoValue(Member(game.data(), "gameInfo"));
    board_cars_ = board.value ? static_cast<int>(board.value->listCars.size()) : 0;
    board_cars_ = std::max(board_cars_, 2);
    // These three may fail without ending the session. The values from the last successful read
    // then stay in place, or null at first, which the actions read as nothing on offer.
    co_await ReadSpeedInfo();
    co_await ReadClawInfo();
    co_await ReadTasks();
    co_return true;
  }

  awaitable<void> ReadSpeedInfo() {
    const std::string request = Post(U::INTERFACE_USERSPEEDINFO, protocol::UidRequest{uid_});
    const Answer a = co_await Exchange(kSpeedInfo, request);
    // This copies the part out of the answer, which is gone when the coroutine ends.
    if (a.ok()) speed_ = Member(a.data(), "speedInfo");
  }
  awaitable<void> ReadClawInfo() {
    const std::string request = Post(U::INTERFACE_CLAWMACHINEINFO, protocol::UidRequest{uid_});
    const Answer a = co_await Exchange(kClawInfo, request);
    if (a.ok()) claw_ = Member(a.data(), "GrabCarInfo");
  }
  awaitable<void> ReadTasks() {
    const std::string request = Post(U::INTERFACE_GETTASkINFO, protocol::UidRequest{uid_});
    const Answer a = co_await Exchange(kTaskInfo, request);
    if (a.ok()) {
      daily_tasks_ = Member(a.data(), "dailyTaskList");
      game_tasks_ = Member(a.data(), "gameTaskList");
    }
  }

  std::string SignInBytes() const {
    json body = json::object();
    // The account name: the device id without its dashes (32 letters and digits).
    std::string name = device_;
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    body["name"] = name;
    // Name and password both follow from the device id, so a later run with the same devices signs
    // in to the same accounts.
    body["password"] = "load password " + device_;
    return JsonPostBytes("/idp/signin", body.dump(), o_.host);
  }

  // The account sign-in of the game: the identity provider's proof, the login, the start-up
  // again for the new token.
  awaitable<void> SignInWithAccount() {
    const std::string signin_bytes = SignInBytes();
    const Answer signin = co_await Exchange(kAccountSignIn, signin_bytes, false);
    const std::string proof = Text(signin.body, "access_token");
    // Without a proof the login cannot succeed, so the player goes on as a guest. The sign-in is
    // tried again in the next session, because login_state_ is read anew at each start-up.
    if (!signin.ok() || proof.empty()) co_return;
    const std::string profile = GetBytes("/idp/me?fields=id,name,picture", proof, o_.host);
    const Answer me = co_await Exchange(kAccountProfile, profile, false);
    if (!me.ok()) co_return;
    // The guest's uid is sent along with the account's id and name.
    protocol::LoginUserInfo account{uid_, Text(me.body, "id"), Text(me.body, "name"), "", "1"};
    const std::string login_request =
        Post(U::INTERFACE_SEND_LOGIN, protocol::LoginRequest::For(account, 1, proof));
    const Answer login = co_await Exchange(kLogin, login_request);
    if (!login.ok()) co_return;
    // The gold known for the guest is expected to be there after the login, too.
    SeeBalance(Int(Member(login.data(), "loginUser"), "bullion"), "login");
    co_await StartUp();
  }

  awaitable<void> Session() {
    if (!co_await StartUp()) {
      // A pause before the next session, so that a server that refuses the start-up is not asked
      // again at once, unless the pace is 0.
      co_await Think(5);
      co_return;
    }
    if (!co_await LoadGame()) co_return;
    if (account_ && login_state_ != 1) co_await SignInWithAccount();
    // About 40 actions in a session.
    const int actions =
        1 + static_cast<int>(std::exponential_distribution<double>(1.0 / 40)(random_));
    for (int i = 0; i < actions && !TimeUp(); ++i) {
      co_await Think(4);
      // The pause may have ended at the deadline, and then no further action is begun.
      if (TimeUp()) break;
      co_await Act();
    }
    if (!TimeUp()) co_await Save();  // on quit; the end of the run is no quit
  }

  awaitable<void> Act() {
    // Weights of the player's choices; a choice the game would not offer now (no spins left,
    // level-up not reached yet, ...) falls back to a save on pause.
    const double r = Uniform() * 100;
    // An action returns true once it has sent something, even if the request failed, and false if
    // it had nothing to do. Returning false after a request would add a save to it.
    bool sent = false;
    if (r < 28) {
      sent = co_await LevelUp();
    } else if (r < 36) {
      co_await Think(20);
      co_await Save();
      sent = true;
    } else if (r < 48) {
      sent = co_await Wheel();
    } else if (r < 58) {
      sent = co_await FlyingGift();
    } else if (r < 66) {
      sent = co_await SpeedUp();
    } else if (r < 76) {
      sent = co_await TaskPanel();
    } else if (r < 82) {
      sent = co_await VideoOffer();
    } else if (r < 88) {
      sent = co_await Claw();
    } else if (r < 94) {
      co_await CheckWallet();
      if (Chance(0.3)) {
        const std::string history =
            Post(U::INTERFACE_GET_BANACEOFPAUMENTS_INFO, protocol::UidLanguageRequest{uid_, 1});
        co_await Exchange(kBalanceHistory, history);
      }
      sent = true;
    } else {
      sent = co_await Cashout();
    }
    if (!sent) co_await Save();
  }

  awaitable<void> Save() {
    // The uid is 0 until a start-up has given one, and a save needs a player.
    if (uid_ == 0) co_return;
    // The board is drawn afresh for each save from the level and the number of cars; its layout is
    // not carried over.
    auto board = GrowingBoard(user_level_, board_cars_, random_);
    protocol::SaveGameInfoRequest save =
        SaveOf(uid_, board, shop_, std::to_string(coins_), std::to_string(earnings_));
    // With no shop known the field is left out, so the save does not carry an empty list in its
    // place.
    if (shop_.empty()) save.goodsInfo.reset();
    const std::string request = Post(U::INTERFACE_SAVE_USERGAMEINFO, save);
    co_await Exchange(kSave, request);
  }

  // Merges up to a new best car, claims the level-up (doubled after a video now and then) and
  // saves, as the game does after each claim. The server's pace rule for level-ups is kept.
  awaitable<bool> LevelUp() {
    const int level = user_level_ + 1;
    if (level > protocol::kMaxCarIndex) co_return false;
    // The wait grows by 750 ms per level: 1.5 s before level 1 and 4.5 s before level 5. It is
    // real time and is not scaled by the pace.
    const auto due = last_level_up_ + std::chrono::milliseconds(1500 + 750 * (level - 1));
    if (Clock::now() < due) co_return false;
    co_await Think(20);  // the merges
    // Buying cars for the merges: the shop's entries up to the new level rise.
    for (auto& entry : shop_) {
      if (entry.index <= level && entry.level < protocol::kMaxShopLevel) {
        entry.level += static_cast<int>(random_() % 3);
      }
    }
    board_cars_ = std::min(board_cars_ + 1, protocol::kParkingSpaces - 1);
    // Coins and earnings only have to grow plausibly in the saves and are not checked against the
    // server. Coins go from 1000 to 2500 and 4750, earnings from 1 to 11 and 23.
    coins_ = coins_ * 3 / 2 + 1000;
    earnings_ = earnings_ * 5 / 4 + 10;
    const bool doubled = Chance(0.3);
    if (doubled) co_await Think(15);
    const std::string request =
        Post(U::INTERFACE_UPDATELEVEL,
             protocol::UpdateLevelRequest{uid_, level, protocol::NewGuid(), doubled});
    const Answer a = co_await Claim(kLevelUp, request);
    // Set after a refused claim as well, so the next try waits the full interval again.
    last_level_up_ = Clock::now();
    if (a.ok()) {
      // With "500#250" a plain claim books 500 and a doubled one 750. This must come before
      // next_reward_ is replaced by the text for the following level.
      const auto [plain, extra] = RewardPair(next_reward_);
      Paid(plain + (doubled ? extra : 0));
      next_reward_ = Text(a.data(), "nextReward");
      user_level_ = level;
    }
    // Asks for the balance while the repeated claim is the last thing that happened, so that a
    // double payment is put down to the right kind.
    if (replayed_) co_await CheckWallet();
    co_await Save();
    co_return true;
  }

  awaitable<bool> Wheel() {
    const std::string view =
        Post(U::INTERFACE_GET_TURNTABLEINFO, protocol::UidLanguageRequest{uid_, 1});
    const Answer info = co_await Exchange(kWheelInfo, view);
    if (!info.ok()) co_return true;
    const json& round = Member(info.data(), "luckRoundInfo");
    // Also ends here when both counts are missing, as 0 is not below 0. The result is true because
    // the view was already requested.
    if (Int(round, "luckyCount") >= Int(round, "luckyRoundDiskCount")) co_return true;
    const std::string spin_request = Post(
        U::INTERFACE_TURNTABLE, protocol::UidUuidLanguageRequest{uid_, protocol::NewGuid(), 1});
    co_await Think(15);  // the video
    const Answer spin = co_await Claim(kWheelSpin, spin_request);
    if (spin.ok()) {
      const json& item = Member(spin.data(), "item");
      // A missing type reads as 0 and is booked as gold.
      const std::int64_t type = Int(item, "rewardType");
      if (type != 2 && type != 3)
        Paid(Int(item, "rewardNum"));  // gold; boxes and coins are the game's
    }
    if (replayed_) co_await CheckWallet();
    co_return true;
  }

  awaitable<bool> FlyingGift() {
    // The number comes from the start-up and goes down with each accepted claim, so a refused one
    // can be tried again. No gold is booked for a gift; if the server paid some, the next check
    // would report a difference.
    if (gifts_left_ <= 0) co_return false;
    co_await Think(10);
    const std::string request =
        Post(U::INTERFACE_FLYBOXREWARD, protocol::UidUuidRequest{uid_, protocol::NewGuid()});
    const Answer a = co_await Claim(kFlyingGift, request);
    if (a.ok()) --gifts_left_;
    if (replayed_) co_await CheckWallet();
    co_return true;
  }

  awaitable<bool> SpeedUp() {
    // Before the info has been read both counts are 0, and the action is not offered.
    if (Int(speed_, "useCount") >= Int(speed_, "allCount", 0)) co_return false;
    const std::int64_t price = Int(speed_, "coin");
    // Gold is used only if the known balance covers the price, and then in 3 of 10 cases;
    // otherwise the player watches a video. The two ways are sent as type 2 and type 1.
    const bool by_gold = gold_known_ && gold_ >= price && Chance(0.3);
    if (!by_gold) co_await Think(15);
    const std::string request =
        Post(U::INTERFACE_USESPEED,
             protocol::UidUuidTypeRequest{uid_, protocol::NewGuid(), by_gold ? 2 : 1});
    const Answer a = co_await Claim(kSpeedUp, request);
    // A price is booked as a negative payment, so the next balance must be lower by that amount.
    if (a.ok() && by_gold) Paid(-price);
    if (replayed_) co_await CheckWallet();
    co_await ReadSpeedInfo();
    co_return true;
  }

  // The task panel: the sign-in week and the tasks; signs the day that can be signed and claims
  // finished tasks.
  awaitable<bool> TaskPanel() {
    const std::string week_request =
        Post(U::INTERFACE_GET_SIGNINFO, protocol::UidLanguageRequest{uid_, 1});
    const Answer week = co_await Exchange(kSignView, week_request);
    co_await ReadTasks();
    if (week.ok()) {
      for (const json& day : Member(week.data(), "signList")) {
        // Claims the first day with status 1 and then leaves the loop. The list belongs to the
        // answer in week, which stays alive across the waits inside.
        if (Int(day, "signStatus") != 1) continue;
        co_await Think(3);
        const std::string sign =
            Post(U::INTERFACE_SIGNIN,
                 protocol::SignInRequest{uid_, static_cast<int>(Int(day, "signDay")),
                                         protocol::NewGuid(), 1});
        const Answer a = co_await Claim(kSignIn, sign);
        // The amount is the one shown in the week's view, so the check also compares what was
        // announced with what was paid.
        if (a.ok()) Paid(Int(day, "signReward"));
        if (replayed_) co_await CheckWallet();
        break;
      }
    }
    int claims = 0;
    // The lists are copied, so the loop does not depend on the members, which ReadTasks replaces.
    // The number beside each list is sent with the claim to say which list the task is from.
    const std::array<std::pair<json, int>, 2> lists{std::pair{daily_tasks_, 1},
                                                    std::pair{game_tasks_, 2}};
    for (const auto& entry : lists) {
      if (!entry.first.is_array()) continue;
      for (const json& task : entry.first) {
        // At most two claims per visit, counted over both lists together and including refused
        // ones.
        if (claims >= 2 || Int(task, "finished") != 1 || Int(task, "received") != 0) continue;
        ++claims;
        co_await Think(3);
        const std::string claim =
            Post(U::INTERFACE_GETTASkREWARD,
                 protocol::TaskRewardRequest{uid_, protocol::NewGuid(),
                                             static_cast<int>(Int(task, "taskId")), entry.second});
        const Answer a = co_await Claim(kTaskReward, claim);
        if (a.ok()) Paid(Int(task, "rewardNum"));
        if (replayed_) co_await CheckWallet();
      }
    }
    // A claim changes the state of the tasks, so they are read again; otherwise the next visit
    // could start from old entries.
    if (claims > 0) co_await ReadTasks();
    co_return true;
  }

  awaitable<bool> VideoOffer() {
    const std::string request = Post(U::INTERFACE_GAMEWATCHVIDOINFO, protocol::UidRequest{uid_});
    const Answer view = co_await Exchange(kVideoInfo, request);
    if (!view.ok()) co_return true;
    for (const json& offer : Member(view.data(), "shopVideoInfo")) {
      // Skips offers that are used up and takes the first one left; the break keeps it to one
      // video per visit.
      if (Int(offer, "videoCount") >= Int(offer, "videoNum")) continue;
      co_await Think(15);
      const std::string claim = Post(
          U::INTERFACE_SEND_FINISH_VIDEOREWARD,
          protocol::VideoRewardRequest{uid_, static_cast<int>(Int(offer, "rewardType")),
                                       static_cast<int>(Int(offer, "type")), protocol::NewGuid()});
      const Answer a = co_await Claim(kVideoReward, claim);
      if (a.ok()) Paid(Int(offer, "reward"));
      if (replayed_) co_await CheckWallet();
      break;
    }
    co_return true;
  }

  // The claw machine opens at car level 10 (index 9).
  awaitable<bool> Claw() {
    if (user_level_ < 9 || !claw_.is_object()) co_return false;
    const std::int64_t price = Int(claw_, "coin");
    int type = 0;
    // Video plays are used up first. Gold is considered only after that, and only if the known
    // balance covers the price. If neither is possible, type stays 0 and the caller saves instead.
    if (Int(claw_, "useVideoCount") < Int(claw_, "allVideoCount")) {
      type = 1;
    } else if (Int(claw_, "useGoldCount") < Int(claw_, "allGoldCount") && gold_known_ &&
               gold_ >= price) {
      type = 2;
    }
    if (type == 0) co_return false;
    if (type == 1) co_await Think(15);
    const std::string request = Post(U::INTERFACE_USECLAWMACHINE,
                                     protocol::UidUuidTypeRequest{uid_, protocol::NewGuid(), type});
    const Answer a = co_await Claim(kClawPlay, request);
    if (a.ok() && type == 2) Paid(-price);
    if (replayed_) co_await CheckWallet();
    co_await ReadClawInfo();
    co_return true;
  }

  // The conversion centre: a guest's request gets the login prompt; a signed-in player asks for
  // the cheapest PayPal amount it can pay (or the cheapest at all, which may be refused).
  awaitable<bool> Cashout() {
    // Brings gold_ up to date, since the choice of the amount below depends on it.
    co_await CheckWallet();
    const std::string request =
        Post(U::INTERFACE_GET_CONVERSIONINFO, protocol::UidLanguageRequest{uid_, 1});
    const Answer view = co_await Exchange(kCashoutView, request);
    if (!view.ok()) co_return true;
    // The cheapest PayPal amount the balance pays for, else the cheapest (which is refused).
    int card = 0, item = 0;
    std::int64_t point = 0;
    bool affordable = false;
    for (const json& c : Member(view.data(), "allCards")) {
      if (Int(c, "id") != 2) continue;  // PayPal: an e-mail address receives it
      for (const json& amount : Member(c, "cardItems")) {
        const std::int64_t p = Int(amount, "point");
        const bool pays = gold_known_ && p <= gold_;
        // An amount that can be paid beats one that cannot, and among equals the lower one wins.
        // With 500 gold and amounts of 1000, 300 and 200 the choice moves from 1000 to 300 to 200;
        // with 100 gold it ends at 200 as well, and the request goes out unaffordable.
        if (item == 0 || (pays && !affordable) || (pays == affordable && p < point)) {
          card = static_cast<int>(Int(c, "cardId"));
          item = static_cast<int>(Int(amount, "id"));
          point = p;
          affordable = pays;
        }
      }
    }
    if (item == 0) co_return true;
    co_await Think(10);
    const protocol::ExchangeRequest exchange{
        uid_, protocol::NewGuid(), "player" + std::to_string(uid_) + "@example.com", card, item, 1};
    const std::string claim = Post(U::INTERFACE_SEND_CONVERSION, exchange);
    const Answer a = co_await Claim(kCashout, claim);
    // Codes 2 to 4 are accepted as answers, but no gold has left the account, so only code 1 is
    // booked.
    if (a.ok() && a.code == 1) Paid(-point);
    const std::string log =
        Post(U::INTERFACE_SEND_CONVERSIONRECORDS, protocol::UidLanguageRequest{uid_, 1});
    co_await Exchange(kCashoutLog, log);
    // Confirms that the balance fell by the amount paid, or stayed as it was after a refusal.
    co_await CheckWallet();
    co_return true;
  }

  // The constructor sets o_ from the shard and seeds random_ from o_ and the index, so these
  // members must stay declared in this order.
  Shard& s_;
  const Options& o_;
  int index_;
  std::mt19937_64 random_;
  std::string device_;
  bool account_ = false;
  // Used only without shared connections. It is created at the first request and is empty while an
  // exchange holds it.
  std::unique_ptr<Connection> own_;

  int uid_ = 0;
  std::string token_;
  int user_level_ = 0;
  int login_state_ = 0;
  int gifts_left_ = 0;
  // Until the game state is loaded, a level-up would book nothing.
  std::string next_reward_ = "0#0";
  std::vector<protocol::StoreCar> shop_;
  int board_cars_ = 2;
  json speed_, claw_, daily_tasks_, game_tasks_;
  std::uint64_t coins_ = 1000, earnings_ = 1;
  Clock::time_point last_level_up_ = Clock::now();
  bool started_ = false;

  bool gold_known_ = false;  // gold_ is the balance the answers add up to
  std::int64_t gold_ = 0;
  bool replayed_ = false;  // a request was sent twice since the last balance check
  // Has a meaning only while replayed_ is true.
  Kind pending_replay_kind_ = kAppStart;
};

// --- the report -----------------------------------------------------------------------------

KindReport Summarise(std::string name, std::vector<float> ms, std::uint64_t errors,
                     std::map<std::string, std::uint64_t> answers) {
  // Takes the samples by value because it sorts them. An empty list leaves the latency figures at
  // their defaults.
  KindReport k;
  k.name = std::move(name);
  k.requests = ms.size();
  k.errors = errors;
  k.answers = std::move(answers);
  if (!ms.empty()) {
    std::sort(ms.begin(), ms.end());
    // The index is the size times q, cut off: with 200 samples p50 is number 100 and p99 number
    // 198, counted from 0. The limit keeps the index inside the list.
    auto at = [&](double q) {
      return static_cast<double>(ms[std::min(
          ms.size() - 1, static_cast<std::size_t>(static_cast<double>(ms.size()) * q))]);
    };
    k.p50_ms = at(0.50);
    k.p90_ms = at(0.90);
    k.p99_ms = at(0.99);
    k.max_ms = ms.back();
  }
  return k;
}

std::string Fixed(double v, int digits) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

}  // namespace

std::uint64_t Report::RuleBreaks() const {
  std::uint64_t n = 0;
  for (const auto& [rule, count] : rule_breaks) n += count;
  return n;
}

bool ParseServerAddress(const std::string& url, std::string& host, std::uint16_t& port) {
  std::string rest = url;
  if (rest.rfind("http://", 0) == 0) {
    rest = rest.substr(7);
  } else if (rest.find("://") != std::string::npos) {
    return false;
  }
  rest = rest.substr(0, rest.find('/'));
  const auto colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  try {
    std::size_t used = 0;
    const int p = std::stoi(rest.substr(colon + 1), &used);
    // Comparing the number of characters used rejects text after the digits, as in "80a", which
    // stoi alone would accept.
    if (used != rest.size() - colon - 1 || p <= 0 || p > 65535) return false;
    host = rest.substr(0, colon);
    port = static_cast<std::uint16_t>(p);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

Report Run(const Options& options, const std::function<void(const Progress&)>& progress) {
  // The options are checked before anything is started, so a wrong one ends in an exception with
  // no thread running.
  if (options.players < 1) throw std::invalid_argument("--players must be at least 1");
  if (options.duration_seconds <= 0) throw std::invalid_argument("--duration must be above 0");
  if (options.ramp_seconds < 0 || options.ramp_seconds > options.duration_seconds) {
    throw std::invalid_argument("--ramp must be between 0 and the duration");
  }
  if (options.connections < 0) throw std::invalid_argument("--connections must not be negative");
  if (options.pace < 0) throw std::invalid_argument("--pace must not be negative");
  if (options.timeout_seconds <= 0) throw std::invalid_argument("--timeout must be above 0");

  asio::ip::tcp::endpoint endpoint;
  {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    error_code ec;
    auto found = resolver.resolve(options.host, std::to_string(options.port), ec);
    if (ec || found.empty()) {
      throw std::invalid_argument("cannot resolve " + options.host + ": " + ec.message());
    }
    // The first address found is used for the whole run.
    endpoint = found.begin()->endpoint();
  }

  std::vector<asio::ip::address> sources;
  if (options.source_addresses > 0) {
    if (!endpoint.address().is_loopback()) {
      throw std::invalid_argument("--source-addresses needs a server on a loopback address");
    }
    if (options.source_addresses > 65000) {
      throw std::invalid_argument("--source-addresses takes at most 65000");
    }
    for (int i = 0; i < options.source_addresses; ++i) {
      // Entry 300 gives 556, which is 127.0.2.44. With at most 65000 entries the number stays
      // below 65536, so the second part of the address remains 0.
      const unsigned n = static_cast<unsigned>(i) + 256;  // 127.0.1.0 upwards
      sources.push_back(asio::ip::make_address_v4((127u << 24) | n));
    }
  }

  // A quarter of the processor's threads, between 1 and 4: 8 give 2, and an unknown count of 0
  // gives 1.
  int threads = options.threads > 0
                    ? options.threads
                    : static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u));
  threads = std::min(threads, options.players);
  // Each thread must get at least one shared connection. With a limit of 0 its players would wait
  // in Acquire for a connection that nobody can release.
  if (options.connections > 0) threads = std::min(threads, options.connections);

  // The same prefix and seed give the same devices; no prefix gives devices of this run only.
  std::uint64_t device_tag = 1469598103934665603ull ^ options.seed;
  if (options.device_prefix.empty()) {
    device_tag ^= (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  }
  // The prefix is mixed in byte by byte, with the product wrapping at 64 bits.
  for (unsigned char c : options.device_prefix) device_tag = (device_tag ^ c) * 1099511628211ull;

  const auto began = Clock::now();
  auto seconds = [](double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  };
  std::vector<std::unique_ptr<Shard>> shards;
  for (int t = 0; t < threads; ++t) {
    auto s = std::make_unique<Shard>(options, began);
    s->endpoint = endpoint;
    s->sources = sources;
    s->device_tag = device_tag;
    s->ramp_end = began + seconds(options.ramp_seconds);
    s->deadline = began + seconds(options.duration_seconds);
    if (options.connections > 0) {
      // The remainder goes to the first threads: 10 connections on 4 threads are split into 3, 3,
      // 2 and 2.
      s->pool_limit = options.connections / threads + (t < options.connections % threads ? 1 : 0);
    }
    shards.push_back(std::move(s));
  }
  // The coroutines use their Player until they end, so this list is kept until the threads are
  // joined.
  std::vector<std::unique_ptr<Player>> players;
  for (int i = 0; i < options.players; ++i) {
    Shard& s = *shards[static_cast<std::size_t>(i % threads)];
    players.push_back(std::make_unique<Player>(s, i));
    // With a ramp of 10 s and 5 players they start at 0, 2, 4, 6 and 8 s.
    const auto start = began + seconds(options.ramp_seconds * i / options.players);
    // Nothing runs yet; the coroutine starts when its shard's thread calls run. An exception that
    // ends a player is kept as text, the first one per shard, and becomes a rule break in the
    // report.
    asio::co_spawn(s.io, players.back()->Live(start), [&s](std::exception_ptr e) {
      if (!e) return;
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        if (s.failure.empty()) s.failure = x.what();
      }
    });
  }
  std::atomic<int> running{threads};
  std::vector<std::thread> pool;
  for (auto& s : shards) {
    pool.emplace_back([&running, shard = s.get()] {
      // Returns when the shard's last player has finished, since nothing else keeps the context
      // busy.
      shard->io.run();
      --running;
    });
  }
  std::uint64_t last = 0;
  auto last_time = Clock::now();
  while (running.load() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto now = Clock::now();
    // Reports about once a second, and once more without waiting when the last thread has ended,
    // so the final figures are shown too.
    if (now - last_time < std::chrono::seconds(1) && running.load() > 0) continue;
    if (!progress) continue;
    Progress p;
    p.seconds = std::chrono::duration<double>(now - began).count();
    for (auto& s : shards) {
      p.players += s->playing.load();
      p.requests += s->requests.load();
      p.errors += s->errors.load();
      p.rule_breaks += s->rule_breaks.load();
    }
    // The rate covers the time since the previous report, not the whole run.
    p.per_second = static_cast<double>(p.requests - last) /
                   std::chrono::duration<double>(now - last_time).count();
    last = p.requests;
    last_time = now;
    progress(p);
  }
  // From here on the shards' plain figures can be read without a lock.
  for (auto& t : pool) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
  // The players' own connections need the shards' contexts, so the players go first.
  players.clear();

  Report r;
  r.options = options;
  r.elapsed_seconds = elapsed;
  std::vector<float> all;
  std::uint64_t all_errors = 0, steady = 0;
  std::map<std::string, std::uint64_t> all_answers;
  for (int k = 0; k < kKindCount; ++k) {
    std::vector<float> ms;
    std::uint64_t errors = 0;
    std::map<std::string, std::uint64_t> answers;
    for (auto& s : shards) {
      const KindStats& st = s->stats[static_cast<std::size_t>(k)];
      ms.insert(ms.end(), st.latencies_ms.begin(), st.latencies_ms.end());
      errors += st.errors;
      for (const auto& [label, n] : st.answers) {
        answers[label] += n;
        all_answers[label] += n;
      }
    }
    all.insert(all.end(), ms.begin(), ms.end());
    all_errors += errors;
    // Kinds that were not requested get no row in the report.
    if (!ms.empty())
      r.kinds.push_back(Summarise(kKindNames[static_cast<std::size_t>(k)], std::move(ms), errors,
                                  std::move(answers)));
  }
  r.all = Summarise("all", std::move(all), all_errors, std::move(all_answers));
  std::vector<float> connects;
  for (auto& s : shards)
    connects.insert(connects.end(), s->connect_ms.begin(), s->connect_ms.end());
  r.connects = Summarise("TCP connect", std::move(connects), 0, {});
  std::vector<float> steady_ms;
  std::uint64_t steady_errors = 0;
  for (auto& s : shards) {
    steady_ms.insert(steady_ms.end(), s->steady_ms.begin(), s->steady_ms.end());
    steady_errors += s->steady_errors;
  }
  r.steady = Summarise("all, sent after the ramp", std::move(steady_ms), steady_errors, {});
  r.requests = r.all.requests;
  r.errors = all_errors;
  for (auto& s : shards) {
    for (const auto& [rule, n] : s->rules) r.rule_breaks[rule] += n;
    for (const auto& e : s->examples) {
      // Limits the examples over all shards to 20. A stopped player below is added regardless, so
      // its error text is not lost.
      if (r.examples.size() < 20) r.examples.push_back(e);
    }
    if (!s->failure.empty()) {
      r.rule_breaks["player stopped by an error"] += 1;
      r.examples.push_back({"player stopped by an error", 0, s->failure});
    }
    r.balance_checks += s->balance_checks;
    r.replays += s->replays;
    r.players_started += s->players_started;
    r.sessions += s->sessions;
    steady += s->steady_requests;
  }
  // The time elapsed includes answers that came in after the deadline, so it can be longer than
  // the duration asked for.
  r.per_second = static_cast<double>(r.requests) / elapsed;
  const double steady_seconds = options.duration_seconds - options.ramp_seconds;
  // The ramp may be as long as the run, which leaves no steady time; the rate is then 0 instead of
  // a division by zero.
  r.steady_per_second = steady_seconds > 0 ? static_cast<double>(steady) / steady_seconds : 0;
  return r;
}

std::string TableText(const Report& r) {
  const Options& o = r.options;
  std::string out;
  out += "velotrix-load: " + std::to_string(o.players) + " players against " + o.host + ":" +
         std::to_string(o.port) + ", " + Fixed(o.duration_seconds, 0) + " s (ramp " +
         Fixed(o.ramp_seconds, 0) + " s), " +
         (o.connections > 0 ? std::to_string(o.connections) + " shared connections"
                            : std::string("a connection per player")) +
         ", pace " + Fixed(o.pace, 2) + ", seed " + std::to_string(o.seed) + "\n";
  out += "requests " + std::to_string(r.requests) + " in " + Fixed(r.elapsed_seconds, 1) +
         " s: " + Fixed(r.per_second, 0) + " per second, " + Fixed(r.steady_per_second, 0) +
         " after the ramp; errors " + std::to_string(r.errors) + "; rule breaks " +
         std::to_string(r.RuleBreaks()) + " (" + std::to_string(r.balance_checks) +
         " balances checked, " + std::to_string(r.replays) +
         " requests repeated with their uuid); " + std::to_string(r.players_started) +
         " players, " + std::to_string(r.sessions) + " sessions\n\n";
  out += "| request | count | errors | p50 ms | p90 ms | p99 ms | max ms | answers |\n";
  out += "|---|---|---|---|---|---|---|---|\n";
  // Joins the answer counts in the order of their labels, as the map keeps them sorted, for
  // instance "code 1: 90, timeout: 2".
  auto row = [&](const KindReport& k) {
    std::string answers;
    for (const auto& [label, n] : k.answers) {
      if (!answers.empty()) answers += ", ";
      answers += label + ": " + std::to_string(n);
    }
    out += "| " + k.name + " | " + std::to_string(k.requests) + " | " + std::to_string(k.errors) +
           " | " + Fixed(k.p50_ms, 2) + " | " + Fixed(k.p90_ms, 2) + " | " + Fixed(k.p99_ms, 2) +
           " | " + Fixed(k.max_ms, 2) + " | " + answers + " |\n";
  };
  for (const auto& k : r.kinds) row(k);
  row(r.all);
  row(r.steady);
  out += "\nTCP connections opened: " + std::to_string(r.connects.requests) +
         " (inside the latencies above), connect p50 " + Fixed(r.connects.p50_ms, 2) + " ms, p99 " +
         Fixed(r.connects.p99_ms, 2) + " ms, max " + Fixed(r.connects.max_ms, 2) + " ms\n\n";
  if (r.rule_breaks.empty()) {
    out += "rule breaks: none\n";
  } else {
    out += "| rule broken | times |\n|---|---|\n";
    for (const auto& [rule, n] : r.rule_breaks)
      out += "| " + rule + " | " + std::to_string(n) + " |\n";
    // The examples are only a sample with details; the table above has the full counts.
    for (const auto& e : r.examples) {
      out += "  uid " + std::to_string(e.uid) + ", " + e.rule + ": " + e.detail + "\n";
    }
  }
  return out;
}

json ToJson(const Report& r) {
  const Options& o = r.options;
  // The same layout serves the single kinds and the three summaries, so a reader of the output can
  // treat them alike.
  auto kind = [](const KindReport& k) {
    return json{{"request", k.name},  {"count", k.requests}, {"errors", k.errors},
                {"p50_ms", k.p50_ms}, {"p90_ms", k.p90_ms},  {"p99_ms", k.p99_ms},
                {"max_ms", k.max_ms}, {"answers", k.answers}};
  };
  json kinds = json::array();
  for (const auto& k : r.kinds) kinds.push_back(kind(k));
  json examples = json::array();
  for (const auto& e : r.examples) {
    examples.push_back({{"rule", e.rule}, {"uid", e.uid}, {"detail", e.detail}});
  }
  return json{{"server", o.host + ":" + std::to_string(o.port)},
              {"players", o.players},
              {"duration_seconds", o.duration_seconds},
              {"ramp_seconds", o.ramp_seconds},
              {"connections", o.connections},
              {"pace", o.pace},
              {"seed", o.seed},
              {"elapsed_seconds", r.elapsed_seconds},
              {"players_started", r.players_started},
              {"sessions", r.sessions},
              {"requests", r.requests},
              {"errors", r.errors},
              {"requests_per_second", r.per_second},
              {"steady_requests_per_second", r.steady_per_second},
              {"all", kind(r.all)},
              {"connects", kind(r.connects)},
              {"steady", kind(r.steady)},
              {"kinds", kinds},
              {"rule_breaks", r.rule_breaks},
              {"rule_break_examples", examples},
              {"balance_checks", r.balance_checks},
              {"replays", r.replays}};
}

}  // namespace load
