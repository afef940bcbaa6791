// A running engine with a fake clock, a localization table, the shared message panel and a
// scripted HTTP server on loopback, for the tests of the transport and the request frame; and
// the same with a CommunicationCenter and its waiting panel.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/localization.h"
#include "engine/ui.h"
#include "game/net/communication_center.h"
#include "game/net/net_config.h"
#include "game/net/net_scene.h"
#include "game/net/network_communication.h"
#include "game/net/reminder.h"
#include "scripted_http_server.h"

namespace game::testing {

class NetWorld {
 public:
  NetWorld() {
    engine::EngineOptions options;
    options.clock = &clock;
    options.seed = 1;
    options.version = "2.4.1";
    options.log = [this](std::string_view line) { logs.emplace_back(line); };
    eng = std::make_unique<engine::Engine>(std::move(options));
    auto& loc = eng->Service<engine::Localization>();
    loc.SetTable("English", {{"Sorry", "Sorry!"},
                             {"Retry", "Try again"},
                             {"TIMEOUT", "The server did not answer."},
                             {"LogIn", "Log in"},
                             {"OK", "Well done"},
                             {"Convert", "Converted"}});
    NetConfig::Of(*eng).protocol.domainName = server.base();

    reminder = CreateReminderPanel(*eng);
    reminder->clickSound = [this] { ++clicks; };
    ReminderProxy::Instance(*eng).reminder = reminder;
  }

  engine::Engine& engine() { return *eng; }
  NetworkCommunication& net() { return NetworkCommunication::Instance(*eng); }
  HttpClient& client() { return NetworkCommunication::Client(*eng); }

  // One frame without time passing, after letting the server work.
  void Step() {
    server.Poll();
    eng->Tick(0.0);
  }

  // Steps until `done` holds; false when it never did.
  bool PumpUntil(const std::function<bool()>& done, int maxFrames = 20000) {
    for (int i = 0; i < maxFrames; ++i) {
      Step();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return false;
  }

  // Steps until no exchange is in flight, then a few frames more for the routines to resume.
  bool Settle() {
    const bool idle = PumpUntil([this] { return client().active() == 0; });
    for (int i = 0; i < 3; ++i) Step();
    return idle;
  }

  // Lets `seconds` of real time pass in one frame.
  void Elapse(double seconds) {
    server.Poll();
    eng->Tick(seconds);
  }

  engine::FakeClock clock;
  testing_support::ScriptedHttpServer server;
  std::unique_ptr<engine::Engine> eng;
  Reminder* reminder = nullptr;
  int clicks = 0;
  std::vector<std::string> logs;
};

// A NetWorld with a CommunicationCenter wired to the message panel and to a waiting panel.
class CenterWorld : public NetWorld {
 public:
  CenterWorld() {
    center = &CommunicationCenter::Instance(engine());
    wait = CreateWaitPanel(engine());
    center->waitPanel = wait;
    center->reminderPanel = reminder;
  }

  bool waitShown() const { return wait->activeSelf(); }

  CommunicationCenter* center = nullptr;
  engine::GameObject* wait = nullptr;
};

}  // namespace game::testing
