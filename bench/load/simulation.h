// Simulated players against a game server over the real protocol: each player starts the game
// on its own device (start-up, game state, speed-up, claw machine and task information), then
// plays: level-ups followed by a save of its growing board and the full shop, saves on pause,
// wheel spins, flying gifts, speed-ups, the sign-in week and task claims, the shop's video
// offers, the claw machine, the wallet and cash-out requests (a share of the players signs in
// with an account first, as cash-outs need one), with think times and video waits between
// them, and quits with a save; later it comes back for another session. A share of the reward
// requests is sent twice with the same "uuid", as the game's retry does.
//
// Every answer is checked against the rules the server promises: no balance below zero, the
// balance equal to the starting gold plus what the answers said was paid minus what was spent,
// a repeated "uuid" answered with the first answer and paid once.
//
// Players run as coroutines on a few threads (one io_context each), not a thread per player.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace load {

struct Options {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8640;
  std::string aes_key = "q7wz2mx9rb4tne8p";
  int players = 100;
  double duration_seconds = 30;
  double ramp_seconds = 5;  // players join evenly over this time
  // Connections kept open to the server: 0 gives every player its own (as every game keeps
  // one); otherwise the players share this many, a request waiting for a free one.
  int connections = 0;
  int threads = 0;  // 0: up to 4, fewer on a small machine
  // For a server on loopback: players connect from this many addresses (127.0.1.0 upwards,
  // player i from the (i mod N)-th), as real players come from many; 0: from the system's.
  int source_addresses = 0;
  std::uint64_t seed = 1;
  // Think times and video waits are multiplied by this: 1 plays at a real player's pace, 0 as
  // fast as the server answers (every rule of the game still kept).
  double pace = 1.0;
  double timeout_seconds = 20;  // the game's time-out of one request
  double replay_share = 0.02;   // reward requests sent again with the same "uuid"
  double account_share = 0.1;   // players that sign in with an account for cash-outs
  // Device ids are derived from this text and the seed: the same text and seed play the same
  // players again (returning players); empty gives players of this run only.
  std::string device_prefix;
};

// What the tool measured for one kind of request.
struct KindReport {
  std::string name;
  std::uint64_t requests = 0;  // answered or failed
  std::uint64_t errors = 0;    // transport failures, HTTP errors, unexpected codes
  double p50_ms = 0, p90_ms = 0, p99_ms = 0, max_ms = 0;
  std::map<std::string, std::uint64_t> answers;  // "code 1", "code 2", "HTTP 429", "timeout", ...
};

// An answer that broke a rule of the server.
struct RuleBreak {
  std::string rule;  // "negative balance", "balance differs from the gold paid", ...
  std::int64_t uid = 0;
  std::string detail;
};

struct Report {
  Options options;
  double elapsed_seconds = 0;
  int players_started = 0;
  int sessions = 0;
  std::uint64_t requests = 0;
  std::uint64_t errors = 0;
  double per_second = 0;         // every request over the whole run
  double steady_per_second = 0;  // the requests answered after the ramp, over that time
  KindReport all;                // every kind together
  KindReport connects;           // the TCP connections opened (their time is in the above)
  KindReport steady;             // every kind, the requests sent after the ramp
  std::vector<KindReport> kinds;
  std::map<std::string, std::uint64_t> rule_breaks;  // per rule
  std::vector<RuleBreak> examples;                   // the first few of them
  std::uint64_t balance_checks = 0;                  // balances compared with the expected one
  std::uint64_t replays = 0;                         // requests sent again with their "uuid"
  std::uint64_t RuleBreaks() const;
};

// A line of progress, once a second.
struct Progress {
  double seconds = 0;
  int players = 0;  // playing now
  double per_second = 0;
  std::uint64_t requests = 0;
  std::uint64_t errors = 0;
  std::uint64_t rule_breaks = 0;
};

// Plays `options.players` players for `options.duration_seconds` and reports. `progress` is
// called about once a second from the calling thread. Throws std::invalid_argument for
// options out of range.
Report Run(const Options& options, const std::function<void(const Progress&)>& progress = {});

// The report as a text table and as JSON.
std::string TableText(const Report& report);
nlohmann::json ToJson(const Report& report);

// "http://host:port" (path ignored) into host and port; false when it is not such an address.
bool ParseServerAddress(const std::string& url, std::string& host, std::uint16_t& port);

}  // namespace load
