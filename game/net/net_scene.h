// The scene objects of the request frame, built in code: the shared message panel (a
// `Reminder` with its title, body, OK, close and social buttons and its opening clip) and the
// full-screen waiting panel. Both start hidden, and while shown both stop pointer presses from
// reaching what lies below them. Their looks are added by the scenes.
#pragma once

#include <string>

#include "engine/engine.h"
#include "engine/object.h"

namespace game {

class Reminder;

struct NetPanels {
  Reminder* reminder = nullptr;
  engine::GameObject* waitPanel = nullptr;
};

// A message panel as a new, hidden root object of the current scene. Its OK and close buttons
// are bound to Reminder::OK and Reminder::Close when the panel first starts.
Reminder* CreateReminderPanel(engine::Engine& engine, std::string name = "Reminder");

// The full-screen waiting panel as a new, hidden root object of the current scene.
engine::GameObject* CreateWaitPanel(engine::Engine& engine);

// Both panels, set as CommunicationCenter's `reminderPanel` and `waitPanel` and as
// ReminderProxy's `reminder` (one panel serves the operations and the code without a panel
// of its own).
NetPanels BuildNetPanels(engine::Engine& engine);

}  // namespace game
