// A running engine with a fake clock, a localization table, the shared message panel and a
// scripted HTTP server on loopback, for the tests of the transport and the request frame.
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
#include "game/net/net_config.h"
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

    engine::GameObject* panel = eng->CreateObject("Reminder");
    reminder = panel->AddComponent<Reminder>();
    reminder->TieleText = panel->CreateChild("Title")->AddComponent<engine::Text>();
    reminder->content = panel->CreateChild("Content")->AddComponent<engine::Text>();
    engine::GameObject* ok = panel->CreateChild("OK");
    ok->AddComponent<engine::Button>();
    reminder->okButtonText = ok->CreateChild("Label")->AddComponent<engine::Text>();
    reminder->OKButton = ok;
    engine::GameObject* close = panel->CreateChild("Close");
    close->AddComponent<engine::Button>();
    reminder->closeButton = close;
    reminder->socialButton = panel->CreateChild("Social");
    reminder->clickSound = [this] { ++clicks; };
    panel->SetActive(false);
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

}  // namespace game::testing
