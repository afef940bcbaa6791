/*
 * Turns a text script into commands and plays them against the running engine. ParseScript checks
 * each command's word count and values, so the ScriptRunner methods index c.words and convert
 * numbers without checking again. Run hands each command to its method, which finds objects
 * through ResolvePath, feeds the engine's pointer input and advances the game through Frame. Frame
 * is the one place that notices the end of the game; it sets ended_, and Run turns that into its
 * own exit code.
 */
#include "engine/sdl/automation.h"

#include <cstdlib>
#include <ostream>
#include <sstream>

#include "engine/object.h"
#include "engine/ui.h"

namespace engine::sdl {

namespace {

constexpr double kDefaultUntil = 10.0;
// Frames a drag takes from the press to the release.
constexpr int kDragFrames = 12;

// Splits at spaces and tabs. A quote has a meaning only at the start of a word or inside a quoted
// one, where a backslash takes the next character as it is: "say \"hi\"" becomes the one word say
// "hi". An empty pair of quotes gives an empty word, which lets expect compare with an empty text.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          word += line[i + 1];
          i += 2;
          continue;
        }
        if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        word += line[i++];
      }
      if (!closed) {
        error = "a quote is not closed";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

bool ParseSeconds(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The whole word must be a number, so "5s" fails. NaN fails both comparisons, and infinity fails
  // the upper one.
  return end != nullptr && *end == '\0' && out >= 0 && out < 1e7;
}

// Walks the tree depth first and skips destroyed objects with everything below them. Inactive
// matches go only into `all`, which ResolvePath uses for its error message.
void CollectByName(const GameObject& object, const std::string& name,
                   std::vector<const GameObject*>& active, std::vector<const GameObject*>& all) {
  if (object.destroyed()) return;
  if (object.name() == name) {
    all.push_back(&object);
    if (object.activeInHierarchy()) active.push_back(&object);
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    CollectByName(*object.GetChild(i), name, active, all);
  }
}

void DumpObject(const GameObject& o, int depth, std::ostream& out) {
  if (o.destroyed()) return;
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << o.name();
  // This is the object's own flag: children of an inactive parent are listed without the mark
  // unless they are switched off themselves.
  if (!o.activeSelf()) out << " (inactive)";
  if (const auto* t = o.GetComponent<Text>()) {
    if (!t->text().empty()) {
      std::string shown = t->text();
      for (char& ch : shown) {
        // Line breaks become spaces to keep the dump at one line per object.
        if (ch == '\n') ch = ' ';
      }
      out << " \"" << shown << "\"";
    }
  }
  out << "\n";
  for (std::size_t i = 0; i < o.childCount(); ++i) DumpObject(*o.GetChild(i), depth + 1, out);
}

std::string Join(const std::vector<const GameObject*>& objects) {
  std::string s;
  for (const GameObject* o : objects) {
    if (!s.empty()) s += ", ";
    s += o->path();
    if (!o->activeInHierarchy()) s += " (inactive)";
  }
  return s;
}

}  // namespace

// Appends to `out` without clearing it and stops at the first bad line, so after a failure `out`
// still holds the commands before it. Skipped lines are counted too, which keeps the reported
// numbers equal to those of the script.
bool ParseScript(const std::string& script, std::vector<ScriptCommand>& out, std::string& error,
                 const std::string& source) {
  std::istringstream in(script);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // std::getline leaves the carriage return of a CRLF line, which would otherwise become part of
    // the last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    ScriptCommand c;
    c.line = number;
    c.text = line.substr(first);
    std::string why;
    if (!SplitWords(line, c.words, why)) {
      error = source + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    // The line has a character that is not blank, so a successful split gave at least one word.
    const std::string& cmd = c.words[0];
    const std::size_t n = c.words.size();
    double seconds = 0;
    if (cmd == "click") {
      if (n != 2) why = "click takes one PATH";
    } else if (cmd == "drag") {
      if (n != 3) why = "drag takes two PATHs";
    } else if (cmd == "wait") {
      if (n != 2 || !ParseSeconds(c.words[1], seconds)) why = "wait takes a number of seconds";
    } else if (cmd == "until") {
      if (n < 3 || n > 4 || (c.words[2] != "active" && c.words[2] != "inactive")) {
        why = "until takes PATH active|inactive [TIMEOUT]";
      } else if (n == 4 && !ParseSeconds(c.words[3], seconds)) {
        why = "the timeout of until must be a number of seconds";
      }
    } else if (cmd == "expect") {
      if (n != 4 || (c.words[2] != "text" && c.words[2] != "active")) {
        why = "expect takes PATH text VALUE or PATH active true|false";
      } else if (c.words[2] == "active" && c.words[3] != "true" && c.words[3] != "false") {
        why = "expect PATH active takes true or false";
      }
    } else if (cmd == "screenshot") {
      if (n != 2) why = "screenshot takes one FILE";
    } else if (cmd == "dump") {
      if (n != 1) why = "dump takes nothing";
    } else {
      why = "unknown command \"" + cmd + "\" (click, drag, wait, until, expect, screenshot, dump)";
    }
    if (!why.empty()) {
      error = source + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    // `cmd` refers into c.words, so the move has to come after its last use.
    out.push_back(std::move(c));
  }
  return true;
}

GameObject* ResolvePath(const Engine& engine, const std::string& path, std::string& error) {
  if (path.find('/') != std::string::npos) {
    if (GameObject* o = engine.Find(path); o != nullptr && !o->destroyed()) return o;
    // Say how far the path got.
    std::string prefix;
    std::string reached;
    std::size_t start = path.front() == '/' ? 1 : 0;
    while (start < path.size()) {
      std::size_t slash = path.find('/', start);
      // Grows the path one part at a time until Find fails. For "Canvas/Shop/Buy" without a Shop,
      // "Canvas" is found and "Canvas/Shop" is not, so the message lists the children of Canvas.
      // For the last part slash is npos, and the huge length makes substr run to the end.
      std::string next = prefix + (prefix.empty() ? "" : "/") + path.substr(start, slash - start);
      if (engine.Find(next) == nullptr) break;
      prefix = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    error = "no object at \"" + path + "\"";
    if (!prefix.empty()) {
      GameObject* last = engine.Find(prefix);
      std::string kids;
      for (GameObject* c : last->children()) kids += (kids.empty() ? "" : ", ") + c->name();
      error += "; \"" + prefix + "\" exists, with the children: " + (kids.empty() ? "none" : kids);
    } else {
      std::string roots;
      for (GameObject* r : engine.roots()) roots += (roots.empty() ? "" : ", ") + r->name();
      error += "; the roots are: " + roots;
    }
    return nullptr;
  }
  std::vector<const GameObject*> active;
  std::vector<const GameObject*> all;
  for (GameObject* r : engine.roots()) CollectByName(*r, path, active, all);
  // Inactive namesakes do not make a bare name ambiguous: one active match is enough. The pointers
  // came from the engine's non-const roots and are const only for the collecting.
  if (active.size() == 1) return const_cast<GameObject*>(active.front());
  if (active.empty()) {
    error = "no active object named \"" + path + "\"";
    if (!all.empty()) error += "; found inactive: " + Join(all);
  } else {
    error = "\"" + path + "\" names " + std::to_string(active.size()) +
            " active objects: " + Join(active) + " (give a path)";
  }
  return nullptr;
}

void DumpTree(const Engine& engine, std::ostream& out) {
  for (GameObject* r : engine.roots()) DumpObject(*r, 0, out);
}

// An own Text wins even when it is empty; the search below happens only without one.
std::string LabelOf(const GameObject& object) {
  if (const auto* t = object.GetComponent<Text>()) return t->text();
  if (const auto* t = object.GetComponentInChildren<Text>(true)) return t->text();
  return {};
}

// Once the game has ended, ended_ stays set and no further frame is run, so callers may call this
// again without harm.
bool ScriptRunner::Frame() {
  if (ended_) return false;
  if (!host_.frame() || engine_.quitRequested()) {
    ended_ = true;
    return false;
  }
  return true;
}

// The point is taken once, at the time of the call; an object that moves afterwards is not
// followed.
bool ScriptRunner::CentreOf(const std::string& path, Vec2& screen, std::string& error) {
  GameObject* o = ResolvePath(engine_, path, error);
  if (o == nullptr) return false;
  if (!o->activeInHierarchy()) {
    error = "\"" + o->path() + "\" is not active";
    return false;
  }
  screen = engine_.camera().WorldToScreenPoint(Vec3(o->WorldRect().center()));
  return true;
}

// The press and the release each get a frame of their own, so the game sees the pointer held for
// one frame and has handled the release before the next command. If the game ends midway the
// result is still true: that is no failure of the command, and Run reports it through ended_.
bool ScriptRunner::Click(const ScriptCommand& c, std::string& error) {
  Vec2 at;
  if (!CentreOf(c.words[1], at, error)) return false;
  engine_.input().PointerDown(at);
  if (!Frame()) return true;
  engine_.input().PointerUp(at);
  Frame();
  return true;
}

bool ScriptRunner::Drag(const ScriptCommand& c, std::string& error) {
  Vec2 from;
  Vec2 to;
  // Both ends are resolved before the press, so a wrong second path leaves no pointer held down.
  if (!CentreOf(c.words[1], from, error) || !CentreOf(c.words[2], to, error)) return false;
  engine_.input().PointerDown(from);
  if (!Frame()) return true;
  for (int i = 1; i <= kDragFrames; ++i) {
    // Steps evenly and lands exactly on the target: from x 0 to x 240, step 1 is at 20, step 6 at
    // 120 and step 12 at 240. The cast keeps the division from being done in integers.
    engine_.input().PointerMove(Vec2::Lerp(from, to, static_cast<float>(i) / kDragFrames));
    if (!Frame()) return true;
  }
  engine_.input().PointerUp(to);
  Frame();
  return true;
}

// Zero seconds runs no frame. Run can ignore the result because false comes only with ended_ set.
bool ScriptRunner::Wait(double seconds) {
  const double end = engine_.unscaledTime() + seconds;
  while (engine_.unscaledTime() < end) {
    if (!Frame()) return false;
  }
  return true;
}

bool ScriptRunner::Until(const ScriptCommand& c, std::string& error) {
  const bool want_active = c.words[2] == "active";
  double timeout = kDefaultUntil;
  if (c.words.size() == 4) timeout = std::strtod(c.words[3].c_str(), nullptr);
  const double end = engine_.unscaledTime() + timeout;
  while (true) {
    std::string why;
    // Looked up again in each round, because the object may appear or go away while frames run. A
    // missing object counts as not active, so waiting for "inactive" also succeeds once it is
    // gone. The check comes before the time limit: a condition that already holds needs no frame,
    // and a timeout of 0 tests once.
    GameObject* o = ResolvePath(engine_, c.words[1], why);
    const bool active = o != nullptr && o->activeInHierarchy();
    if (active == want_active) return true;
    if (engine_.unscaledTime() >= end) {
      std::ostringstream t;
      t << timeout;
      error = "still " + std::string(active ? "active" : "not active") + " after " + t.str() + " s";
      if (!why.empty()) error += " (" + why + ")";
      return false;
    }
    if (!Frame()) return true;
  }
}

bool ScriptRunner::Expect(const ScriptCommand& c, std::string& error) {
  GameObject* o = ResolvePath(engine_, c.words[1], error);
  if (c.words[2] == "active") {
    const bool want = c.words[3] == "true";
    const bool active = o != nullptr && o->activeInHierarchy();
    // Here `error` already holds the explanation from ResolvePath. When inactive is wanted, a
    // missing object passes, and the message it left is cleared below.
    if (o == nullptr && want) return false;
    if (active != want) {
      error = "expected " + std::string(want ? "active" : "inactive") + ", saw " +
              (active ? "active" : "inactive");
      return false;
    }
    error.clear();
    return true;
  }
  if (o == nullptr) return false;
  const std::string seen = LabelOf(*o);
  if (seen != c.words[3]) {
    error = "expected the text \"" + c.words[3] + "\", saw \"" + seen + "\"";
    return false;
  }
  return true;
}

// Stops at the first command that fails. Since ended_ is never reset, a further Run after the end
// of the game executes nothing and returns 2.
int ScriptRunner::Run(const std::vector<ScriptCommand>& commands) {
  for (const ScriptCommand& c : commands) {
    if (ended_) break;
    std::string error;
    bool ok = true;
    const std::string& cmd = c.words[0];
    if (cmd == "click") {
      ok = Click(c, error);
    } else if (cmd == "drag") {
      ok = Drag(c, error);
    } else if (cmd == "wait") {
      Wait(std::strtod(c.words[1].c_str(), nullptr));
    } else if (cmd == "until") {
      ok = Until(c, error);
    } else if (cmd == "expect") {
      ok = Expect(c, error);
    } else if (cmd == "screenshot") {
      ok = host_.screenshot && host_.screenshot(c.words[1], error);
      if (!host_.screenshot) error = "no screenshots here";
      if (ok) out_ << "screenshot " << c.words[1] << "\n";
    } else if (cmd == "dump") {
      DumpTree(engine_, out_);
      // Flushed at once so that the tree is out before the script goes on.
      out_.flush();
    }
    if (!ok) {
      err_ << "line " << c.line << ": " << c.text << ": " << error << "\n";
      return 1;
    }
  }
  if (ended_) {
    err_ << "the game ended before the script did\n";
    return 2;
  }
  return 0;
}

}  // namespace engine::sdl
