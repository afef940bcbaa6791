// The automation driver: scripts are checked before they run, names resolve to exactly one
// object, and clicks and drags reach whatever is on top, like a finger's.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/engine.h"
#include "engine/sdl/automation.h"
#include "engine/ui.h"

namespace {

using engine::sdl::ParseScript;
using engine::sdl::ScriptCommand;

// Only the parser runs here, so no engine is needed. Blank lines count towards the reported
// position: the script that starts with an empty line fails at script:2, not script:1.
TEST(AutomationScript, BadLinesAreRefusedWithTheirLine) {
  struct Case {
    const char* script;
    const char* error;  // a part of the message; "" = accepted
  } cases[] = {
      {"click BuyBtn\n# a comment\n\ndrag space0 space1\nwait 0.5\ndump\n", ""},
      {"until Canvas/Shop active 3\nuntil \"Top Bar\" inactive\n", ""},
      {"expect Coins text \"1.5 K\"\nexpect Shop active false\nscreenshot a.png\n", ""},
      {"click\n", "script:1: click takes one PATH"},
      {"wait\n", "wait takes a number"},
      {"wait soon\n", "wait takes a number"},
      {"wait -1\n", "wait takes a number"},
      {"\nuntil Shop visible\n", "script:2: until takes"},
      {"until Shop active later\n", "timeout of until"},
      {"expect Shop active maybe\n", "true or false"},
      {"expect Shop colour red\n", "expect takes"},
      {"tap BuyBtn\n", "unknown command \"tap\""},
      {"click \"Buy\n", "a quote is not closed"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptCommand> out;
    std::string error;
    const bool ok = ParseScript(c.script, out, error);
    // The wrap in std::string compares the characters; comparing the const char* itself with ""
    // would compare addresses.
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(ok) << c.script << error;
    } else {
      EXPECT_FALSE(ok) << c.script;
      // Only a part of the message is matched, so its remaining wording can change without
      // breaking the table.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// A small scene with one button and two panels, driven without a window. The click listener and
// the frame callback capture this, so a World must stay where it was built.
struct World {
  World() {
    engine::EngineOptions o;
    // The engine keeps using this pointer while it lives; clock is declared before eng and is
    // therefore destroyed after it.
    o.clock = &clock;
    o.seed = 1;
    o.log = [](std::string_view) {};
    eng = std::make_unique<engine::Engine>(std::move(o));
    canvas = eng->CreateObject("Canvas");
    canvas->SetSize({1080, 1920});
    buy = canvas->CreateChild("BuyBtn");
    buy->SetSize({200, 100});
    buy->SetLocalPosition({0, -600});
    buy->AddComponent<engine::Image>();
    buy->AddComponent<engine::Button>()->onClick.AddListener([this] { ++clicks; });
    buy->CreateChild("Label")->AddComponent<engine::Text>("Buy");
    // Both panels get a child called Close, so the bare name is ambiguous as soon as both panels
    // are active.
    for (const char* panel : {"ShopPanel", "WheelPanel"}) {
      engine::GameObject* p = canvas->CreateChild(panel);
      p->CreateChild("Close");
    }
    canvas->Find("WheelPanel")->SetActive(false);
    eng->Tick(1.0 / 60);
  }
  // Parses and runs one script on the same engine and returns the runner's result: 0 when every
  // command succeeded, 1 for a failed expectation or a timeout. The texts in out and err pile up
  // over several runs, so tests search them instead of comparing them whole.
  int Run(const std::string& script) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(ParseScript(script, commands, error)) << error;
    engine::sdl::AutomationHost host;
    // Each frame the runner asks for is one engine tick of 1/60 s, with no sleep in between.
    host.frame = [this] {
      eng->Tick(1.0 / 60);
      return true;
    };
    engine::sdl::ScriptRunner runner(*eng, host, out, err);
    return runner.Run(commands);
  }
  engine::FakeClock clock;
  std::unique_ptr<engine::Engine> eng;
  engine::GameObject* canvas = nullptr;
  engine::GameObject* buy = nullptr;
  int clicks = 0;
  std::ostringstream out;
  std::ostringstream err;
};

TEST(AutomationRun, ClicksGoThroughThePointerRoutingAndExpectationsReport) {
  World w;
  // The button is named once alone and once by its full path; both must reach the same object,
  // hence two clicks.
  EXPECT_EQ(w.Run("click BuyBtn\nclick Canvas/BuyBtn\nexpect BuyBtn text Buy\n"), 0) << w.err.str();
  EXPECT_EQ(w.clicks, 2);

  // A panel on top of the button takes the press, as it would take a finger's.
  engine::GameObject* cover = w.canvas->CreateChild("Cover");
  // The cover is as large as the canvas and is created after the button, so it lies above it as a
  // later sibling. Its Image is what catches the pointer.
  cover->SetSize({1080, 1920});
  cover->AddComponent<engine::Image>();
  w.eng->Tick(1.0 / 60);
  // The script still returns 0: a click that lands on something else is no script error. Only the
  // unchanged count shows that the button missed it.
  EXPECT_EQ(w.Run("click BuyBtn\n"), 0);
  EXPECT_EQ(w.clicks, 2);

  EXPECT_EQ(w.Run("expect BuyBtn text Sell\n"), 1);
  // The message quotes the value found, not only the one expected, so a failed script can be
  // understood from its log.
  EXPECT_NE(w.err.str().find("saw \"Buy\""), std::string::npos) << w.err.str();
}

TEST(AutomationRun, NamesResolveToExactlyOneActiveObject) {
  World w;
  std::string error;
  EXPECT_EQ(engine::sdl::ResolvePath(*w.eng, "Close", error), w.canvas->Find("ShopPanel/Close"))
      << "WheelPanel's Close is inactive: one match";
  // With both panels active the name has two matches; the result is null and the error lists both
  // full paths to choose from.
  w.canvas->Find("WheelPanel")->SetActive(true);
  EXPECT_EQ(engine::sdl::ResolvePath(*w.eng, "Close", error), nullptr);
  EXPECT_NE(error.find("Canvas/ShopPanel/Close, Canvas/WheelPanel/Close"), std::string::npos)
      << error;
  w.canvas->Find("WheelPanel")->SetActive(false);
  EXPECT_EQ(engine::sdl::ResolvePath(*w.eng, "Close", error), w.canvas->Find("ShopPanel/Close"));
  EXPECT_EQ(engine::sdl::ResolvePath(*w.eng, "Nothing", error), nullptr);
  EXPECT_NE(error.find("no active object named \"Nothing\""), std::string::npos);
  // For a path that breaks off midway, the error names the part that was found and lists its
  // children.
  EXPECT_EQ(engine::sdl::ResolvePath(*w.eng, "Canvas/Nope/X", error), nullptr);
  EXPECT_NE(error.find("\"Canvas\" exists, with the children: BuyBtn"), std::string::npos) << error;

  // Nothing activates the panel while the script runs, so the wait can only end by its timeout of
  // 0.5 s.
  EXPECT_EQ(w.Run("until WheelPanel active 0.5\n"), 1);
  EXPECT_NE(w.err.str().find("not active after 0.5 s"), std::string::npos) << w.err.str();
  // Unlike ResolvePath above, which looks for active objects, these commands must also find an
  // inactive one, or its state could not be tested.
  EXPECT_EQ(w.Run("until Canvas/WheelPanel inactive\nexpect Canvas/WheelPanel active false\n"), 0);

  w.Run("dump\n");
  // The dump indents two spaces per level: BuyBtn, one below the canvas, has two and its Label
  // four, followed by the label's text in quotes.
  EXPECT_NE(w.out.str().find("  BuyBtn\n    Label \"Buy\"\n"), std::string::npos) << w.out.str();
  EXPECT_NE(w.out.str().find("  WheelPanel (inactive)\n"), std::string::npos);
}

}  // namespace
