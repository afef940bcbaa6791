#include "game/net/net_scene.h"

#include "engine/animation.h"
#include "engine/math.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "game/net/communication_center.h"
#include "game/net/reminder.h"

namespace game {
namespace {

constexpr engine::Vec2 kFullScreen{engine::kCanvasWidth, engine::kCanvasHeight};
constexpr engine::Vec2 kBoxSize{900.0f, 760.0f};
constexpr engine::Vec2 kButtonSize{360.0f, 120.0f};
constexpr engine::Vec2 kCloseSize{100.0f, 100.0f};
// The dimmed backdrop behind a panel: it also catches the presses meant for what lies below.
constexpr engine::Color kBackdrop{0.0f, 0.0f, 0.0f, 0.6f};

engine::GameObject* Child(engine::GameObject& parent, std::string name, engine::Vec2 size,
                          engine::Vec3 position) {
  engine::GameObject* child = parent.CreateChild(std::move(name));
  child->SetSize(size);
  child->SetLocalPosition(position);
  return child;
}

engine::Text* Label(engine::GameObject& parent, std::string name, engine::Vec2 size,
                    engine::Vec3 position, int fontSize) {
  auto* text = Child(parent, std::move(name), size, position)->AddComponent<engine::Text>();
  text->SetFontSize(fontSize);
  return text;
}

engine::GameObject* ButtonObject(engine::GameObject& parent, std::string name, engine::Vec2 size,
                                 engine::Vec3 position) {
  engine::GameObject* button = Child(parent, std::move(name), size, position);
  button->AddComponent<engine::Image>();
  button->AddComponent<engine::Button>();
  return button;
}

}  // namespace

Reminder* CreateReminderPanel(engine::Engine& engine, std::string name) {
  engine::GameObject* panel = engine.CreateObject(std::move(name));
  panel->SetActive(false);
  panel->SetSize(kFullScreen);
  panel->AddComponent<engine::Image>()->SetColor(kBackdrop);
  engine::GameObject* box = Child(*panel, "Box", kBoxSize, {});
  box->AddComponent<engine::Image>();

  auto* reminder = panel->AddComponent<Reminder>();
  reminder->TieleText = Label(*box, "Title", {800.0f, 100.0f}, {0.0f, 300.0f, 0.0f}, 48);
  reminder->content = Label(*box, "Content", {800.0f, 420.0f}, {0.0f, 40.0f, 0.0f}, 36);
  engine::GameObject* ok = ButtonObject(*box, "OKButton", kButtonSize, {0.0f, -280.0f, 0.0f});
  reminder->OKButton = ok;
  reminder->okButtonText = Label(*ok, "Label", kButtonSize, {}, 40);
  reminder->closeButton = ButtonObject(*box, "CloseButton", kCloseSize, {400.0f, 330.0f, 0.0f});
  reminder->socialButton = ButtonObject(*box, "SocialButton", kButtonSize, {0.0f, -280.0f, 0.0f});
  reminder->socialButton->SetActive(false);

  panel->AddComponent<engine::Animator>()->AddClip(
      std::string(Reminder::kOpenClip), [](engine::Sequence& s, engine::GameObject& o) {
        // The panel also opens while the game is paused (a save that failed on pause).
        s.SetIgnoreTimeScale(true);
        o.SetLocalScale({0.8f, 0.8f, 1.0f});
        s.Append(engine::DoScale(o, 1.0f, 0.2f).SetEase(engine::Ease::OutBack));
      });
  return reminder;
}

engine::GameObject* CreateWaitPanel(engine::Engine& engine) {
  engine::GameObject* panel = engine.CreateObject("WaitPanel");
  panel->SetActive(false);
  panel->SetSize(kFullScreen);
  panel->AddComponent<engine::Image>()->SetColor(kBackdrop);
  return panel;
}

NetPanels BuildNetPanels(engine::Engine& engine) {
  NetPanels panels;
  panels.reminder = CreateReminderPanel(engine);
  panels.waitPanel = CreateWaitPanel(engine);
  CommunicationCenter& center = CommunicationCenter::Instance(engine);
  center.reminderPanel = panels.reminder;
  center.waitPanel = panels.waitPanel;
  ReminderProxy::Instance(engine).reminder = panels.reminder;
  return panels;
}

}  // namespace game
