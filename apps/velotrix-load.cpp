// velotrix-load: simulated players against a game server, over the game's own protocol.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "bench/load/simulation.h"

// Settles every option before any traffic starts, then hands them to load::Run and turns its
// report into a table, an optional JSON file and the exit status. Progress goes to standard error
// and the table to standard output, so the table can be redirected without the progress lines.
int main(int argc, char** argv) {
  load::Options o;
  std::string server = "http://127.0.0.1:8640";
  std::string json_file;
  bool quiet = false;

  CLI::App app{
      "velotrix-load: plays simulated players against a velotrix server over the game's protocol\n"
      "(start-up with a device id, the game state, saves with a growing board and the full shop,\n"
      "level-ups, the wheel, flying gifts, speed-ups, the sign-in week and tasks, video offers, "
      "the\n"
      "claw machine, the wallet, account sign-in and cash-out requests, with a real player's "
      "think\n"
      "times and video waits), ramps them up, prints a line a second, and reports requests per\n"
      "second, latency percentiles per request kind, the answers' codes and every answer that\n"
      "broke a rule (a balance below zero, a balance that differs from the gold the answers paid,\n"
      "a repeated uuid answered differently or paid twice).\n\n"
      "The players come from one address (or a few, --source-addresses): give the server room\n"
      "for that in its configuration\n"
      "([server] max_connections_per_address; [security] address_rate_limit_per_minute and\n"
      "_burst, and rate_limit_per_minute and _burst when --pace is well below 1; [identity]\n"
      "registrations_per_hour for the players that sign in with an account).\n\n"
      "Exit status: 0 when every request was answered as the game expects and no rule broke, 1\n"
      "otherwise, 2 for bad options."};
  app.add_option("--server", server, "the server's address, http://HOST:PORT")
      ->capture_default_str();
  app.add_option("--players", o.players, "simulated players")->capture_default_str();
  app.add_option("--duration", o.duration_seconds, "seconds of the run")->capture_default_str();
  app.add_option("--ramp", o.ramp_seconds, "seconds over which the players join evenly")
      ->capture_default_str();
  app.add_option("--connections", o.connections,
                 "connections shared by the players; 0 gives each player its own")
      ->capture_default_str();
  app.add_option("--source-addresses", o.source_addresses,
                 "for a server on loopback: connect from this many addresses (127.0.1.0 "
                 "upwards), as players come from many; 0 uses the system's")
      ->capture_default_str();
  app.add_option("--threads", o.threads, "client threads; 0 chooses (up to 4)")
      ->capture_default_str();
  app.add_option("--seed", o.seed,
                 "seed of the players' choices; with the same seed and device prefix the same "
                 "players come back")
      ->capture_default_str();
  app.add_option("--pace", o.pace,
                 "think times and video waits times this; 1 is a real player's pace, 0 as fast "
                 "as the server answers")
      ->capture_default_str();
  app.add_option("--timeout", o.timeout_seconds, "seconds before a request counts as timed out")
      ->capture_default_str();
  app.add_option("--replay-share", o.replay_share,
                 "share of reward requests sent a second time with the same uuid")
      ->capture_default_str();
  app.add_option("--account-share", o.account_share,
                 "share of players that sign in with an account (cash-outs need one)")
      ->capture_default_str();
  app.add_option("--device-prefix", o.device_prefix,
                 "a text that with the seed names the players' devices; without it every run "
                 "plays new players");
  app.add_option("--aes-key", o.aes_key, "the protocol's AES key (16 bytes)");
  app.add_option("--json", json_file, "also write the report as JSON to this file");
  app.add_flag("--quiet", quiet, "no progress lines");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 raises --help as a ParseError too, with exit code 0. Its other codes are folded into
    // 2, so that 1 keeps its meaning of a run that went wrong.
    return app.exit(e) == 0 ? 0 : 2;
  }
  // The address is kept as text during parsing and split here into o.host and o.port, which Run
  // reads from the options.
  if (!load::ParseServerAddress(server, o.host, o.port)) {
    std::fprintf(stderr, "velotrix-load: --server wants http://HOST:PORT, not %s\n",
                 server.c_str());
    return 2;
  }
  // The length is counted in bytes of the text as typed: a key written as 32 hexadecimal digits is
  // refused, because its text is 32 bytes long. The default is held to the same length when the
  // option is absent.
  if (o.aes_key.size() != 16) {
    std::fprintf(stderr, "velotrix-load: --aes-key must be 16 bytes\n");
    return 2;
  }
  load::Report report;
  try {
    // With --quiet the callback still runs for each progress report and returns before it prints.
    report = load::Run(o, [quiet](const load::Progress& p) {
      if (quiet) return;
      // The casts make the counters match %llu whatever integer type they have; a mismatch in a
      // variadic call would be undefined behaviour.
      std::fprintf(
          stderr,
          "%6.1f s  players %6d  req/s %8.0f  requests %9llu  errors %llu  rule breaks %llu\n",
          p.seconds, p.players, p.per_second, static_cast<unsigned long long>(p.requests),
          static_cast<unsigned long long>(p.errors),
          static_cast<unsigned long long>(p.rule_breaks));
    });
  } catch (const std::invalid_argument& e) {
    // Options that parse but that Run rejects count as bad options too, hence the same status 2.
    std::fprintf(stderr, "velotrix-load: %s\n", e.what());
    return 2;
  }
  // Flushed before the JSON file is tried, so the result of a long run is on the screen even when
  // that file cannot be written.
  std::cout << load::TableText(report) << std::flush;
  if (!json_file.empty()) {
    std::ofstream out(json_file);
    out << load::ToJson(report).dump(2) << "\n";
    // A stream that failed to open ignores what is inserted and still tests false here, so the
    // open needs no check of its own.
    if (!out) {
      std::fprintf(stderr, "velotrix-load: cannot write %s\n", json_file.c_str());
      return 1;
    }
  }
  // Both counts must be zero: a run whose requests all succeeded still gives 1 if one rule broke.
  return report.errors == 0 && report.RuleBreaks() == 0 ? 0 : 1;
}
