// velotrix-server: the game server, and (as "velotrix-server admin ...") the operator's
// commands on its store.
#include <spdlog/spdlog.h>
#include <termios.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/admin/admin.h"
#include "server/api/handlers.h"
#include "server/console/console.h"
#include "server/console/console_http.h"
#include "server/core/clock.h"
#include "server/core/pruning.h"
#include "server/core/rate_limits.h"
#include "server/core/replays.h"
#include "server/core/service.h"
#include "server/core/settings.h"
#include "server/core/store_copy.h"
#include "server/http/http_server.h"
#include "server/store/store.h"

namespace {

// Splits at the last colon, so that the colons of an IPv6 address stay in the host: "[::1]:8640"
// gives host "::1" and port 8640. Text without a colon, or with nothing before it, is refused. The
// outputs may already be changed when it returns false, so a caller must not go on with them.
bool SplitListen(const std::string& text, std::string& host, int& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  // The brackets are stripped when something stands between them; "[]" keeps its two characters.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  try {
    std::size_t used = 0;
    port = std::stoi(text.substr(colon + 1), &used);
    // stoi stops at the first character that is no digit, so the count of characters used must
    // match the whole rest: "80x" uses 2 of 3 and is refused. An empty or overflowing number
    // throws and ends in the catch below. Port 0 passes and lets the system choose a free port.
    return used == text.size() - colon - 1 && port >= 0 && port <= 65535;
  } catch (const std::exception&) {
    return false;
  }
}

// Without a path the built-in defaults apply and no file is looked for.
server::core::Config ReadConfig(const std::string& path) {
  return path.empty() ? server::core::Config{} : server::core::LoadConfigFile(path);
}

// The command line wins over the configuration, and the default store is used when neither names
// one. Admin and the server both choose through here, so the same options and configuration lead
// both to the same store.
std::string StoreUrl(const std::string& option, const server::core::Config& config) {
  if (!option.empty()) return option;
  if (!config.server.store_url.empty()) return config.server.store_url;
  return server::core::DefaultStoreUrl();
}

// One line of standard input; on a terminal it asks for it and does not echo it.
std::optional<std::string> ReadPassword() {
  const bool terminal = isatty(STDIN_FILENO) == 1;
  termios saved{};
  if (terminal) {
    std::cerr << "password: " << std::flush;
    // The settings are saved before the change, because the same values are put back after the
    // line is read. Without that the shell would stay without echo once the program ends.
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The user's Enter was not echoed, so the line break is written here.
    std::cerr << "\n";
  }
  // End of input with nothing typed gives no password at all, while an empty line gives an empty
  // one. A last line without a line break still counts as read.
  if (!got && line.empty()) return std::nullopt;
  // Piped text with CRLF line ends would otherwise leave the carriage return as part of the
  // password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Picks --store and --config out by hand, so they may stand anywhere among the command's words.
// Everything else, unknown options included, keeps its order and goes to RunAdminCommand, which
// decides what it means.
int Admin(int argc, char** argv) {
  std::vector<std::string> words;
  std::string store_option, config_path;
  // Starts at 2, because argv[0] is the program and argv[1] is the word "admin".
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // The bound on i keeps argv[++i] inside the arguments. A --store or --config that comes last
    // without a value therefore falls through to the words.
    if ((a == "--store" || a == "--config") && i + 1 < argc) {
      (a == "--store" ? store_option : config_path) = argv[++i];
    } else if (a.starts_with("--store=")) {
      // 8 is the length of "--store=", as 9 is that of "--config=" below.
      store_option = a.substr(8);
    } else if (a.starts_with("--config=")) {
      config_path = a.substr(9);
    } else if (a == "--help" || a == "-h") {
      std::cout << server::admin::AdminUsage();
      return 0;
    } else {
      words.push_back(a);
    }
  }
  try {
    const auto config = ReadConfig(config_path);
    auto store =
        server::store::OpenStore(StoreUrl(store_option, config),
                                 server::admin::AdminStoreOptions(config.server.store_full_sync));
    // The schema is brought up to date before the command runs, so an operator can work on a store
    // that no server has opened yet.
    store->Migrate(server::api::AllMigrations());
    server::admin::AdminOptions options;
    // The command gets a function instead of a password, so the prompt appears when the command
    // asks for it and not for every command.
    options.read_password = ReadPassword;
    options.pbkdf2_iterations = config.server.idp_pbkdf2_iterations;
    return server::admin::RunAdminCommand(words, *store, server::core::SystemClock().NowSeconds(),
                                          std::cout, std::cerr, options);
  } catch (const std::exception& e) {
    std::cerr << "velotrix-server admin: " << e.what() << "\n";
    return 1;
  }
}

// "store copy": one store's rows into an empty other store, checked before it commits.
int StoreCommand(int argc, char** argv) {
  CLI::App app{"velotrix-server store: operations on whole stores"};
  app.require_subcommand(1);
  std::string from, to;
  CLI::App* copy = app.add_subcommand("copy", "copy every table of a store into an empty store");
  copy->footer(
      "The target (sqlite:PATH or postgresql://...) gets the schema through the migrations and\n"
      "every row as it is (ids, the ledger, balances) in one transaction; every table's rows are\n"
      "read back and compared (count and digest), and every player's gold with its ledger,\n"
      "before it commits. A target that holds rows is refused. A failed copy leaves the target\n"
      "without rows: run the same command again. Stop the servers on the source first: changes\n"
      "made while the copy runs are not in it.");
  copy->add_option("--from", from, "the source store, e.g. sqlite:/var/lib/velotrix/server.sqlite")
      ->required();
  copy->add_option("--to", to, "the target store, e.g. postgresql:///velotrix?host=/run/postgresql")
      ->required();
  // argv[0] "velotrix-server", argv[1] "store": CLI11 sees "velotrix-server store ...".
  std::vector<std::string> args;
  // CLI11 takes the arguments of a vector from its back, so they are stored in reverse: "copy
  // --from A --to B" becomes B, --to, A, --from, copy. In the usual order the parse would begin
  // with the last word.
  for (int i = argc - 1; i >= 2; --i) args.emplace_back(argv[i]);
  app.name("velotrix-server store");
  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    // exit prints the help or the error and returns CLI11's own code, which is 0 for --help.
    return app.exit(e);
  }
  // Compares the two texts, which works for every kind of store. Two spellings of one SQLite file
  // get past it and are caught by the file comparison below.
  if (from == to) {
    std::cerr << "velotrix-server store copy: the source and the target are the same store\n";
    return 2;
  }
  bool started = false;  // rows are being copied: a failure from here on is rolled back
  try {
    constexpr std::string_view kSqlite = "sqlite:";
    if (from.starts_with(kSqlite)) {
      // Opening a missing file would create an empty store: a mistyped path is refused.
      const std::string path = from.substr(kSqlite.size());
      if (!std::filesystem::exists(path)) {
        std::cerr << "velotrix-server store copy: no such source file " << path << "\n";
        return 1;
      }
      if (to.starts_with(kSqlite)) {
        std::error_code ec;
        // This overload reports trouble through ec and returns false instead of throwing, so a
        // target file that does not exist yet passes. It also sees through links and relative
        // paths.
        if (std::filesystem::equivalent(path, to.substr(kSqlite.size()), ec)) {
          std::cerr << "velotrix-server store copy: the source and the target are the same file\n";
          return 2;
        }
      }
    }
    auto source = server::store::OpenStore(from);
    auto target = server::store::OpenStore(to);
    // Standard error is the stream tested, because the progress is written there; standard output
    // may be redirected without changing how the progress looks.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    std::string shown;
    // On a terminal one line per table that counts up; otherwise a line per finished table.
    auto progress = [&](const server::core::CopyProgress& p) {
      // Set at the first progress report. The catch block uses it to tell a failure during the
      // copy from one while the stores were being opened.
      started = true;
      const bool balances = p.step == "balances";
      const std::string what = (p.step == "copy" ? "copying " : "checking ") + p.table;
      const std::string line = what + ": " + std::to_string(p.done) + " / " +
                               std::to_string(p.total) + (balances ? " balances" : " rows");
      if (!terminal) {
        // Prints when a table is complete. shown remembers the last finished step, so a repeated
        // report of the same completion adds no second line.
        if (p.done == p.total && what != shown) std::cerr << line << "\n";
        if (p.done == p.total) shown = what;
        return;
      }
      // A new table or step starts on a new line. While what stays the same, the line is
      // overwritten in place.
      if (what != shown && !shown.empty()) std::cerr << "\n";
      shown = what;
      // The carriage return goes back to the start of the line and the escape sequence erases it
      // to the end, so a shorter text leaves no remains of a longer one.
      std::cerr << "\r\033[K" << line << std::flush;
    };
    const auto report =
        server::core::CopyStore(*source, *target, server::api::AllMigrations(), progress);
    // The last progress line was left open for overwriting, so it is ended before the summary.
    if (terminal) std::cerr << "\n";
    if (report.migrated_source) {
      std::cout << "the source was brought to the current schema first\n";
    }
    std::int64_t rows = 0;
    for (const auto& t : report.tables) rows += t.rows;
    std::cout << "copied " << report.tables.size() << " tables, " << rows << " rows; checked "
              << report.players << " players' gold against their ledger\n";
    // A difference that the source already had is a warning and not a failure: the rows are copied
    // as they are and the status stays 0.
    if (report.unbalanced_count > 0) {
      std::cout << "warning: " << report.unbalanced_count
                << " players' gold already differed from their ledger in the source (copied as "
                   "they are), e.g. uid";
      for (auto uid : report.unbalanced_players) std::cout << " " << uid;
      std::cout << "\n";
    }
    return 0;
  } catch (const std::exception& e) {
    // Ends a progress line that may still be open, so the error starts on a line of its own.
    if (started) std::cerr << "\n";
    std::cerr << "velotrix-server store copy: " << e.what() << "\n";
    if (started) std::cerr << "the target holds no copied rows: the command can run again\n";
    return 1;
  }
}

// Waits for SIGINT or SIGTERM. Then, for `drain_seconds`, /healthz already says "stopping"
// while requests are still served (a second signal ends that early), and the server stops:
// no new connections, requests in flight answered, then the threads end.
// The signals are caught from `signals`' construction on (before the "listening" line), so
// one that arrives early is not lost.
void ServeUntilSignalled(server::core::Service& service, server::http::HttpServer& http,
                         int drain_seconds, boost::asio::io_context& io,
                         boost::asio::signal_set& signals) {
  // The handler has nothing to do. The pending wait is what keeps io.run() from returning, and its
  // completion on a signal lets the function go on.
  signals.async_wait([](const boost::system::error_code&, int) {});
  io.run();
  // Set before the drain wait, so that whatever polls /healthz has the whole time to send players
  // elsewhere.
  service.SetDraining(true);
  if (drain_seconds > 0) {
    service.log().info("stopping: /healthz answers 503 for {} s before the server stops",
                       drain_seconds);
    bool again = false;
    // ec is set when the wait was cancelled, which does not count as a second signal. The handler
    // writes to a local of this block, so io must not be run again after it.
    signals.async_wait([&](const boost::system::error_code& ec, int) { again = !ec; });
    // io stopped when it ran out of work after the first signal. Without restart, run_for would
    // return at once and there would be no drain.
    io.restart();
    // Returns early when the second signal arrives, because no work is left then; otherwise it
    // returns when the time is up.
    io.run_for(std::chrono::seconds(drain_seconds));
    if (again) service.log().info("second signal: stopping now");
  }
  http.Stop();
}

}  // namespace

// Passes "admin" and "store" on to their own parsers, and otherwise runs the server until a
// signal. The objects below are made in the order of their dependencies (store, service, player
// server, console), and as locals they are destroyed in the reverse order.
int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "admin") return Admin(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "store") return StoreCommand(argc, argv);

  CLI::App app{
      "velotrix-server: the Velotrix game server (\"velotrix-server admin --help\" for "
      "the operator's commands, \"velotrix-server store --help\" for copying a store)"};
  std::string listen, console_listen, store_option, config_path;
  bool print_config = false;
  app.add_option("--listen", listen, "HOST:PORT to listen on (default 127.0.0.1:8640)");
  app.add_option(
      "--console", console_listen,
      "HOST:PORT of the operator console (off unless given; never the players' address)");
  app.add_option("--store", store_option,
                 "the store, sqlite:PATH or postgresql://... (default: a file in the user's "
                 "data directory)");
  app.add_option("--config", config_path, "a TOML configuration file");
  std::string web_folder;
  std::vector<std::string> allowed_origins;
  app.add_option("--web", web_folder,
                 "serve the browser game built in DIR (make web) on the same address")
      ->type_name("DIR")
      ->check(CLI::ExistingDirectory);
  app.add_option("--allow-origin", allowed_origins,
                 "an origin (https://host[:port]) whose pages may call the game's paths; "
                 "repeat for more")
      ->type_name("ORIGIN");
  // -1 means the option was not given. 0 cannot serve for that, because it is a valid request to
  // choose by the number of cores.
  int io_threads = -1, worker_threads = -1;
  app.add_option("--io-threads", io_threads,
                 "threads that read and write the connections (0: one per core), instead of the "
                 "configuration's")
      ->check(CLI::Range(0, 256));
  app.add_option(
         "--worker-threads", worker_threads,
         "threads that run the requests' work (0: four per core, at least 16), instead of the "
         "configuration's")
      ->check(CLI::Range(0, 1024));
  app.add_flag("--print-default-config", print_config,
               "print the full configuration with its defaults and exit");
  // The macro returns from main with CLI11's code on an error or on --help, so the code below sees
  // options that parsed.
  CLI11_PARSE(app, argc, argv);

  if (print_config) {
    std::cout << server::core::DefaultConfigToml();
    return 0;
  }
  // Checked before the configuration is read or a store opened, so a mistyped origin stops the
  // start without touching either.
  for (const std::string& origin : allowed_origins) {
    if (!server::core::IsWebOrigin(origin)) {
      std::cerr << "velotrix-server: --allow-origin \"" << origin
                << "\" is not an origin as a browser sends it (scheme, lowercase host, optional "
                   "port; no path or trailing /), e.g. https://play.example.com\n";
      return 2;
    }
  }
  try {
    auto config = ReadConfig(config_path);
    if (io_threads >= 0) config.server.io_threads = io_threads;
    if (worker_threads >= 0) config.server.worker_threads = worker_threads;
    // The configured address is the starting value; SplitListen overwrites it when --listen is
    // given.
    std::string host = config.server.listen_host;
    int port = config.server.listen_port;
    if (!listen.empty() && !SplitListen(listen, host, port)) {
      std::cerr << "velotrix-server: --listen expects HOST:PORT, got \"" << listen << "\"\n";
      return 2;
    }
    // Without a configured public address, pictures are addressed where the server listens.
    if (config.server.public_base_url == server::core::ServerSettings{}.public_base_url &&
        port != 0) {
      const bool any = host == "0.0.0.0" || host == "::";
      const bool v6 = host.find(':') != std::string::npos;
      const std::string shown = any ? "127.0.0.1" : (v6 ? "[" + host + "]" : host);
      config.server.public_base_url = "http://" + shown + ":" + std::to_string(port);
    }
    const std::string url = StoreUrl(store_option, config);
    server::store::SqliteOptions sqlite;
    sqlite.full_sync = config.server.store_full_sync;
    std::string console_host;
    int console_port = 0;
    if (!console_listen.empty()) {
      if (!SplitListen(console_listen, console_host, console_port)) {
        std::cerr << "velotrix-server: --console expects HOST:PORT, got \"" << console_listen
                  << "\"\n";
        return 2;
      }
      // Compares the ports alone, so equal ports are refused even on different hosts. Port 0 is
      // exempt, because the system picks a free port for each listener.
      if (console_port != 0 && console_port == port) {
        std::cerr << "velotrix-server: the console needs an address of its own, not the "
                     "players' port "
                  << port << "\n";
        return 2;
      }
    }
    // Shared between the wrapper around the store, made here, and the console, made further down,
    // which gets the same object.
    auto timing = std::make_shared<server::console::StoreTiming>();
    server::store::PostgresOptions postgres;
    postgres.pool_size = static_cast<std::size_t>(config.server.store_pool_size);
    auto store =
        server::console::TimedStore(server::store::OpenStore(url, sqlite, postgres), timing);
    server::core::Service service(config, std::move(store),
                                  std::make_shared<server::core::SystemClock>(),
                                  std::random_device{}());
    service.log().info(config.server.idp_secret.empty()
                           ? "sign-in proofs are signed with the secret kept in the store"
                           : "sign-in proofs are signed with identity.secret");
    server::http::HttpServer http(service, service.config().server);
    if (!web_folder.empty() || !allowed_origins.empty()) {
      // The configured origins and those of the command line.
      std::vector<std::string> origins = service.config().server.allowed_origins;
      origins.insert(origins.end(), allowed_origins.begin(), allowed_origins.end());
      // Set before Start, so the first connection already meets the web folder and the origins.
      http.SetWebFront(std::make_shared<server::http::WebFront>(
          server::http::WebFrontOptions{web_folder, origins}));
    }
    boost::asio::io_context signal_io;
    boost::asio::signal_set signals(signal_io, SIGINT, SIGTERM);
    // Start returns the port really bound. It differs from the requested one when that was 0, so
    // the lines below report bound and not port.
    const auto bound = http.Start(host, static_cast<std::uint16_t>(port));
    service.log().info("listening on {}:{} with store {}", host, bound,
                       server::store::RedactedStoreUrl(url));
    // The line a supervising program (or a test) waits for.
    std::cout << "listening on " << host << ":" << bound << std::endl;
    std::unique_ptr<server::console::Console> console;
    // Declared after console because its handler refers to it: locals are destroyed in reverse, so
    // the listener goes before the object that it calls.
    std::unique_ptr<server::console::ConsoleHttp> console_http;
    if (!console_listen.empty()) {
      console = std::make_unique<server::console::Console>(
          service, server::console::ConsoleOptions{}, timing);
      console_http = std::make_unique<server::console::ConsoleHttp>(
          [&console](const server::core::IncomingRequest& r) { return console->Handle(r); });
      const auto console_bound =
          console_http->Start(console_host, static_cast<std::uint16_t>(console_port));
      service.log().info("operator console on {}:{}", console_host, console_bound);
      std::cout << "console on " << console_host << ":" << console_bound << std::endl;
    }
    // Once an hour, guests that never played and have not been seen for the retention time
    // are removed, and remembered answers older than their keeping time, in small batches so
    // that players never wait long for the store.
    std::mutex maintenance_mutex;
    std::condition_variable maintenance_wake;
    std::atomic<bool> stopping{false};
    // The first pass runs right at the start, then one follows after each wait. The mutex is held
    // while stopping is tested and during the wait, and released for the work on the store.
    std::thread maintenance([&] {
      std::unique_lock lock(maintenance_mutex);
      while (!stopping) {
        // Shutdown takes this mutex to set stopping. If it were held during the work, the flag
        // could not be set until the pass was over and the batch loops would not see it.
        lock.unlock();
        try {
          const auto& s = service.config().server;
          // Widened before multiplying: 30 days give 2,592,000 seconds, but from 24,856 days on
          // the product no longer fits in 32 bits.
          const std::int64_t retention = std::int64_t{s.prune_guests_after_days} * 86400;
          std::int64_t removed = 0, batch = 0;
          // Repeats until a batch removes nothing, and looks at stopping between batches, so a
          // shutdown waits for one batch at most and not for the whole backlog.
          do {
            batch = server::core::PruneIdleGuests(service.store(), service.clock().NowSeconds(),
                                                  retention,
                                                  service.config().rules.new_player.user_level);
            removed += batch;
          } while (batch > 0 && !stopping);
          if (removed > 0) service.log().info("removed {} guests that never played", removed);
          // This call takes milliseconds, while the two other pruning calls take seconds.
          server::core::PruneRateBuckets(service.store(), service.clock().NowMillis());
          const std::int64_t keep = std::int64_t{s.replay_answers_kept_hours} * 3600;
          // The counter is shared with the guests above, so it starts again from zero for the
          // answers.
          removed = 0;
          do {
            batch = server::core::PruneReplayAnswers(service.store(), service.clock().NowSeconds(),
                                                     keep);
            removed += batch;
          } while (batch > 0 && !stopping);
          if (removed > 0) service.log().info("removed {} old remembered answers", removed);
        } catch (const std::exception& e) {
          // An exception that left the thread's function would end the whole server. Here it costs
          // the rest of this pass, and the next one tries again after the wait.
          service.log().warn("store maintenance failed: {}", e.what());
        }
        // Taken again outside the try block, so it is held on the path through the catch as well;
        // the wait and the loop's test need it.
        lock.lock();
        // The predicate is tested before sleeping, so a stop requested during the work ends the
        // wait at once, and a spurious wake-up does not start a pass early.
        maintenance_wake.wait_for(lock, std::chrono::hours(1), [&] { return stopping.load(); });
      }
    });
    ServeUntilSignalled(service, http, service.config().server.shutdown_drain_seconds, signal_io,
                        signals);
    {
      // Setting the flag under the mutex keeps it from falling between the thread's test and its
      // sleep. The notification would be missed there, and join could take up to an hour.
      std::lock_guard lock(maintenance_mutex);
      stopping = true;
    }
    maintenance_wake.notify_all();
    // The thread uses service and its store, so it must have ended before they are destroyed at
    // the end of this block.
    maintenance.join();
    // Stopped after the players' server, so the operator console can still be reached during the
    // drain.
    if (console_http) console_http->Stop();
    service.log().info("stopped");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velotrix-server: " << e.what() << "\n";
    return 1;
  }
}
