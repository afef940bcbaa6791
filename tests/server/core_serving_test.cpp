// Serving beside slow parts: reads of the store while a write transaction is held open, and
// the request log when the server stops.
#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <thread>

#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

using nlohmann::json;

TEST(CoreServingTest, ReadsAreAnsweredWhileAWriteTransactionIsHeldOpen) {
  const std::string dir = NewTempDir();
  auto store = store::OpenSqliteStore(dir + "/store.sqlite");
  store->Transact([](store::Tx& tx) {
    tx.Exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)");
    tx.Exec("INSERT INTO notes (id, text) VALUES (1, 'before')");
  });
  std::promise<void> writing, finish;
  std::thread writer([&] {
    store->Transact([&](store::Tx& tx) {
      tx.Exec("UPDATE notes SET text = 'during' WHERE id = 1");
      writing.set_value();
      finish.get_future().wait();  // held open until the reads are done
    });
  });
  writing.get_future().wait();
  // Reads on other threads finish while the write waits, and see the last commit only.
  std::vector<std::future<std::string>> reads;
  for (int i = 0; i < 4; ++i) {
    reads.push_back(std::async(std::launch::async, [&] {
      std::string text;
      store->Read([&](store::Tx& tx) { text = tx.QueryOne("SELECT text FROM notes")->Text(0); });
      return text;
    }));
  }
  for (auto& read : reads) EXPECT_EQ(read.get(), "before");
  finish.set_value();
  writer.join();
  std::string text;
  store->Read([&](store::Tx& tx) { text = tx.QueryOne("SELECT text FROM notes")->Text(0); });
  EXPECT_EQ(text, "during");
  store.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(CoreServingTest, ReadRequestsAreAnsweredWhileAWriteWaits) {
  TestServer server;
  const Player p = server.StartUp();
  std::promise<void> writing, finish;
  std::thread writer([&] {
    server.store().Transact([&](store::Tx&) {
      writing.set_value();
      finish.get_future().wait();
    });
  });
  writing.get_future().wait();
  // A write transaction is open (on SQLite it holds the write queue): reads do not wait.
  for (int i = 0; i < 3; ++i) {
    const auto info = server.Call(p, "/velotrixReward/userSpeedInfo");
    EXPECT_EQ(info.code(), 1) << info.body;
  }
  finish.set_value();
  writer.join();
}

TEST(CoreServingTest, EveryRequestsLogLineIsWrittenByACleanStop) {
  constexpr int kRequests = 200;
  ::testing::internal::CaptureStderr();
  {
    TestServer server({.configure = [](core::Config& c) {
      c.server.log_level = "info";
      c.server.rate_limit_burst = 100000;
    }});
    const Player p = server.StartUp();
    for (int i = 0; i < kRequests; ++i) server.Call(p, "/velotrixGame/userGameInfo");
  }  // stopped here, right after the last answer
  const std::string text = ::testing::internal::GetCapturedStderr();
  std::istringstream in(text);
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    const auto brace = line.find('{');
    if (brace == std::string::npos) continue;
    const json entry = json::parse(line.substr(brace), nullptr, false);
    if (entry.is_object() && entry.value("path", "") == "/velotrixGame/userGameInfo") {
      EXPECT_EQ(entry["status"], 200);
      EXPECT_EQ(entry["code"], 1);
      EXPECT_EQ(entry["method"], "POST");
      ++lines;
    }
  }
  EXPECT_EQ(lines, kRequests) << text.substr(0, 2000);
}

}  // namespace
}  // namespace server::testing
