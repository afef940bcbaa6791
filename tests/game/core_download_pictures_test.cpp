// Pictures by address: a plain GET, a sprite of the whole picture, the error callback for
// every kind of failure, and a fresh download on every call.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "game/core/download_pictures.h"
#include "tests/game/support/scripted_http_server.h"

namespace {

using testing_support::ScriptedHttpServer;

// A 3 x 2 PNG header is all the size reader needs; the backend decodes the rest.
std::string Png(int w, int h) {
  // The escape ends at the P, which is not a hex digit, so these are the eight signature bytes.
  std::string s = "\x89PNG\r\n\x1a\n";
  // The length 8 is passed because the literal starts with zero bytes, and without it the string
  // would come out empty.
  s += std::string("\0\0\0\x0dIHDR", 8);
  for (int v : {w, h}) {
    // PNG stores numbers with the high byte first, so 300 (0x012C) is written as 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
  }
  // Zero padding after the two sizes brings the whole text to 8 + 8 + 8 + 13 = 37 bytes.
  s += std::string(13, '\0');
  return s;
}

// Gives each test its own engine, clock and server. The clock is declared before the engine
// because the engine is handed its address, and members are destroyed in reverse order.
struct World {
  World() {
    engine::EngineOptions o;
    o.clock = &clock;
    o.seed = 2;
    o.log = [](std::string_view) {};
    eng = std::make_unique<engine::Engine>(std::move(o));
    pictures = &game::DownloadPictures::Instance(*eng);
    eng->Tick(0.0);
  }
  // A few more frames, answering the server in between.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Polling comes before the tick, so the server gets its turn ahead of the engine in each
      // round.
      server.Poll();
      eng->Tick(1.0 / 60);
    }
  }
  // Frames until `done` (bounded), answering the server in between.
  void Until(const std::function<bool()>& done) {
    // Running out of rounds is not a failure here: the loop just ends, so callers must check the
    // result themselves.
    for (int i = 0; i < 4000 && !done(); ++i) {
      server.Poll();
      eng->Tick(1.0 / 60);
      // Engine time advances by fixed steps, but the sockets need real time; 4000 rounds of 300
      // microseconds allow at least 1.2 seconds.
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  engine::FakeClock clock;
  std::unique_ptr<engine::Engine> eng;
  game::DownloadPictures* pictures = nullptr;
  ScriptedHttpServer server;
};

TEST(DownloadPictures, APictureComesBackAsASpriteEveryCallDownloadingAgain) {
  World w;
  // A default reply, unlike a queued one, can serve all three requests below.
  w.server.SetDefault({200, Png(300, 200)});
  std::vector<std::shared_ptr<const engine::Sprite>> got;
  std::vector<std::pair<float, float>> steps;
  const std::string url = w.server.base() + "/pics/wheel1.png";
  w.pictures->DownloadPicturesFromUrl(
      url, [&](auto s) { got.push_back(s); }, [] { FAIL() << "no error expected"; },
      [&](float last, float now) { steps.emplace_back(last, now); });
  w.pictures->DownloadPicturesFromUrl(url, [&](auto s) { got.push_back(s); });
  w.pictures->DownloadPicturesFromUrl(url);  // no callbacks at all
  // The third call has no callbacks, so only the download and request counters can show that it
  // went through.
  w.Until([&] {
    return got.size() == 2 && w.pictures->downloads == 3 && w.server.requests().size() == 3;
  });
  // Extra frames give a repeated callback or an unwanted fourth request time to show up before the
  // counts are checked.
  w.Frames(20);
  // This has to stop the test on failure, because got[0] is read below.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(w.server.requests().size(), 3u) << "every call downloads";
  EXPECT_EQ(got[0]->size.x, 300.0f);
  EXPECT_EQ(got[0]->size.y, 200.0f);
  ASSERT_TRUE(got[0]->encoded);
  EXPECT_EQ(got[0]->encoded->size(), Png(300, 200).size());
  EXPECT_FALSE(w.server.requests()[0].Header("Token")) << "a plain GET, without the game's headers";
  EXPECT_EQ(w.server.requests()[0].method, "GET");
  // Each progress step runs from the previous value to the current one and must not go backwards.
  for (const auto& [last, now] : steps) EXPECT_LE(last, now);
}

TEST(DownloadPictures, FailuresCallTheErrorCallbackOnly) {
  struct Case {
    ScriptedHttpServer::Reply reply;
    const char* what;
  } cases[] = {
      {{404, "missing"}, "an HTTP error"},
      {{200, "<html>not a picture</html>"}, "a page instead of a picture"},
      {{200, ""}, "an empty answer"},
      {{200, "", false, false, true}, "a connection closed without an answer"},
  };
  for (const Case& c : cases) {
    // A new world per case keeps queued replies and engine state from reaching the next case.
    World w;
    w.server.Enqueue(c.reply);
    int errors = 0;
    int successes = 0;
    w.pictures->DownloadPicturesFromUrl(
        w.server.base() + "/p.png", [&](auto) { ++successes; }, [&] { ++errors; });
    // Waiting for either callback ends the loop quickly even when the wrong one fires, and the two
    // checks below then tell which it was.
    w.Until([&] { return errors + successes > 0; });
    EXPECT_EQ(errors, 1) << c.what;
    EXPECT_EQ(successes, 0) << c.what;
  }
  // Without an error callback a failure is only logged.
  World w;
  w.server.Enqueue({500, "boom"});
  w.pictures->DownloadPicturesFromUrl(w.server.base() + "/p.png");
  // With no callback to wait for, the arrival of the request is the signal; the frames after it
  // let the engine handle the reply.
  w.Until([&] { return w.server.requests().size() == 1; });
  w.Frames(20);
}

TEST(DownloadPictures, TheSizeReaderKnowsPngJpegAndGif) {
  int w = 0;
  int h = 0;
  EXPECT_TRUE(game::DownloadPictures::PictureSize(Png(12, 34), w, h));
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 34);
  // GIF sizes are stored low byte first, so 05 00 is 5 and 07 00 is 7. The explicit length keeps
  // the zero bytes.
  EXPECT_TRUE(game::DownloadPictures::PictureSize(std::string("GIF89a\x05\x00\x07\x00", 10), w, h));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 7);
  // The reader must step over the FF E0 segment, whose length 4 includes its own two length bytes,
  // to reach FF C0. There the height 00 20 (32) comes before the width 00 40 (64).
  const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x00\x20\x00\x40\x03",
                         18);
  EXPECT_TRUE(game::DownloadPictures::PictureSize(jpeg, w, h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  // A text too short to hold the sizes is refused, and so is a complete header with a zero width.
  EXPECT_FALSE(game::DownloadPictures::PictureSize("GIF", w, h));
  EXPECT_FALSE(game::DownloadPictures::PictureSize(Png(0, 5), w, h));
}

}  // namespace
