// The store alone, on the server's schema: one gold credit per transaction (the player's
// balance read, written back, a ledger row), from 1 to 16 threads, each thread on a player of
// its own or all of them on one player (a read-then-write that conflicts every time). On
// SQLite (a file in the temporary folder, durable commits), and on PostgreSQL when
// VELOTRIX_BENCH_POSTGRES names a database (a fresh schema in it is used and dropped).
//
//   VELOTRIX_BENCH_POSTGRES='postgresql:///postgres?host=/tmp/pg' build/release/bench/bench_store
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/api/handlers.h"
#include "server/core/ledger.h"
#include "server/store/store.h"

namespace {

using server::store::Store;
using server::store::Tx;

constexpr int kPlayers = 64;

void Prepare(Store& store) {
  store.Migrate(server::api::AllMigrations());
  store.Transact([](Tx& tx) {
    for (std::int64_t uid = 1; uid <= kPlayers; ++uid) {
      tx.Exec("INSERT INTO players (uid, created_at) VALUES (?, 0)", {uid});
    }
  });
}

void Credit(benchmark::State& state, Store* store, bool contended) {
  const std::int64_t uid = contended ? 1 : 1 + state.thread_index() % kPlayers;
  std::int64_t n = 0;
  for (auto _ : state) {
    store->Transact([&](Tx& tx) {
      server::core::Ledger(tx, 1).Credit(uid, 1, "bench", "bench-" + std::to_string(n));
    });
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}

void Register(const std::string& kind, Store* store) {
  for (bool contended : {false, true}) {
    auto* b = benchmark::RegisterBenchmark(
        ("Credit/" + kind + (contended ? "/one_player" : "/own_player")).c_str(),
        [store, contended](benchmark::State& s) { Credit(s, store, contended); });
    b->ThreadRange(1, 16)->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::random_device rd;
  const auto dir =
      std::filesystem::temp_directory_path() / ("velotrix-bench-store-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  auto sqlite = server::store::OpenSqliteStore((dir / "store.sqlite").string());
  Prepare(*sqlite);
  Register("sqlite", sqlite.get());

  std::unique_ptr<Store> postgres;
  std::unique_ptr<Store> admin;
  const std::string schema = "bench_" + std::to_string(rd());
  if (const char* url = std::getenv("VELOTRIX_BENCH_POSTGRES"); url && *url) {
    const std::string base = url;
    admin = server::store::OpenStore(base);
    admin->Transact([&](Tx& tx) { tx.Exec("CREATE SCHEMA " + schema); });
    postgres = server::store::OpenStore(base + (base.find('?') == std::string::npos ? "?" : "&") +
                                        "options=-csearch_path%3D" + schema);
    Prepare(*postgres);
    Register("postgresql", postgres.get());
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sqlite.reset();
  postgres.reset();
  if (admin) admin->Transact([&](Tx& tx) { tx.Exec("DROP SCHEMA " + schema + " CASCADE"); });
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
