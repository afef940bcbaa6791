// The automation driver: runs a script of player actions and checks against the running
// game, for tests and support.
//
// A script is one command per line; blank lines and lines starting with "#" are skipped.
// Words are separated by spaces; a word with spaces is written in double quotes.
//
//   click PATH                          press at PATH's on-screen centre, release there
//   drag PATH PATH                      press at the first, move through the frames to the
//                                       second, release there
//   wait SECONDS                        run frames for that much game time
//   until PATH active|inactive [TIMEOUT]  run frames until it holds (default 10 s)
//   expect PATH text VALUE              the object's label (its own or its first child's)
//   expect PATH active true|false       whether it is active in the hierarchy
//   screenshot FILE                     save the current frame as a PNG
//   dump                                print the scene tree: names, active flags, texts
//
// PATH is an object path from a scene root ("Canvas/BuyBtn"), or a bare name that matches
// exactly one active object anywhere in the scene. A missing or ambiguous name is an error
// that lists what was found. Presses go through the engine's pointer routing like a finger's:
// whatever is on top at that point receives them.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace engine::sdl {

struct AutomationHost {
  // Runs one frame (window events, the engine's frame, drawing). False when the game has
  // ended (window closed, quit requested).
  std::function<bool()> frame;
  // Saves the frame drawn last.
  std::function<bool(const std::string& file, std::string& error)> screenshot;
};

struct ScriptCommand {
  int line = 0;
  std::string text;  // the line as written
  std::vector<std::string> words;
};

// Splits a script into commands; false with `error` naming the line for a bad one (unknown
// command, missing arguments, unclosed quote, bad number).
bool ParseScript(const std::string& script, std::vector<ScriptCommand>& out, std::string& error,
                 const std::string& source = "script");

// Finds the object named by PATH: a path with "/" from a scene root, or a bare name matching
// exactly one active object. nullptr with `error` listing what was found.
GameObject* ResolvePath(const Engine& engine, const std::string& path, std::string& error);

// The scene tree as text, one object per line, indented by depth:
//   Canvas
//     BuyBtn "Buy"
//     Shop (inactive)
void DumpTree(const Engine& engine, std::ostream& out);

// The label of an object: its own Text, else the first Text below it.
std::string LabelOf(const GameObject& object);

class ScriptRunner {
 public:
  ScriptRunner(Engine& engine, AutomationHost host, std::ostream& out, std::ostream& err)
      : engine_(engine), host_(std::move(host)), out_(out), err_(err) {}

  // Runs the commands; 0 when all passed, 1 on the first failure (printed to `err` with what
  // was seen), 2 when the game ended before the script did.
  int Run(const std::vector<ScriptCommand>& commands);

 private:
  bool Frame();
  bool Click(const ScriptCommand& c, std::string& error);
  bool Drag(const ScriptCommand& c, std::string& error);
  bool Wait(double seconds);
  bool Until(const ScriptCommand& c, std::string& error);
  bool Expect(const ScriptCommand& c, std::string& error);
  bool CentreOf(const std::string& path, Vec2& screen, std::string& error);

  Engine& engine_;
  AutomationHost host_;
  std::ostream& out_;
  std::ostream& err_;
  bool ended_ = false;
};

}  // namespace engine::sdl
