/*
 * Builds the message panel and the waiting panel from engine objects and hands them to the
 * singletons that use them. BuildNetPanels drives the work: it calls one creator per panel, then
 * stores the results in CommunicationCenter and ReminderProxy. The helpers size and place a child
 * and add its components, so the creators read as a layout from the root down. A panel is
 * deactivated while still bare, and Reminder's references are filled before its creator returns,
 * because Reminder needs them when it binds its buttons.
 */
#include "game/net/net_scene.h"

#include <memory>
#include <variant>

#include "engine/animation.h"
#include "engine/math.h"
#include "engine/resources.h"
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
constexpr engine::Color kInk{0.15f, 0.15f, 0.22f, 1.0f};
// The game's pictures for the message box (plain white shapes where they are missing).
constexpr const char* kBoxPicture = "UI/Panel";
constexpr const char* kOkPicture = "UI/ButtonGreen";
constexpr const char* kClosePicture = "UI/CloseBtnRed";
constexpr const char* kSocialPicture = "UI/ButtonBlue";

// Gives `object`'s image the picture at `path` when the game has it.
void Dress(engine::Engine& engine, engine::GameObject& object, const char* path) {
  // An object without an image, an engine without resources, an unknown path and a resource that
  // is not a sprite all end quietly here, with the image left as it was.
  auto* image = object.GetComponent<engine::Image>();
  auto* resources = engine.FindService<engine::Resources>();
  if (image == nullptr || resources == nullptr) return;
  auto found = resources->Find(path);
  if (found == nullptr || !std::holds_alternative<engine::Sprite>(*found)) return;
  // This pointer aims at the sprite inside the resource but shares ownership of the whole
  // resource, so the sprite stays valid for as long as the image holds it.
  image->SetSprite(std::shared_ptr<const engine::Sprite>(found, &std::get<engine::Sprite>(*found)));
}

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

  Dress(engine, *box, kBoxPicture);

  // The component is added before its references exist. Should it wake at this point, BindButtons
  // finds no buttons and skips them; the binding at its start then picks up those set below.
  auto* reminder = panel->AddComponent<Reminder>();
  // The title sits on the box picture's header band (its top tenth).
  reminder->TieleText = Label(*box, "Title", {760.0f, 70.0f}, {0.0f, 328.0f, 0.0f}, 46);
  reminder->TieleText->SetColor(engine::Color::White());
  reminder->TieleText->bold = true;
  reminder->content = Label(*box, "Content", {780.0f, 400.0f}, {0.0f, 30.0f, 0.0f}, 36);
  reminder->content->SetColor(kInk);
  engine::GameObject* ok = ButtonObject(*box, "OKButton", kButtonSize, {0.0f, -270.0f, 0.0f});
  Dress(engine, *ok, kOkPicture);
  reminder->OKButton = ok;
  reminder->okButtonText = Label(*ok, "Label", kButtonSize, {}, 40);
  reminder->okButtonText->SetColor(engine::Color::White());
  reminder->okButtonText->bold = true;
  // Half the box is 450 by 380 and half this button is 50 by 50, so a centre at (400, 330) puts it
  // flush with the box's top right corner.
  reminder->closeButton = ButtonObject(*box, "CloseButton", kCloseSize, {400.0f, 330.0f, 0.0f});
  Dress(engine, *reminder->closeButton, kClosePicture);
  // Takes the same place and size as the OK button, so the two must not be visible together;
  // Reminder::Show keeps to this by showing one and hiding the other.
  reminder->socialButton = ButtonObject(*box, "SocialButton", kButtonSize, {0.0f, -270.0f, 0.0f});
  Dress(engine, *reminder->socialButton, kSocialPicture);
  reminder->socialButton->SetActive(false);

  panel->AddComponent<engine::Animator>()->AddClip(
      std::string(Reminder::kOpenClip), [](engine::Sequence& s, engine::GameObject& o) {
        // The panel also opens while the game is paused (a save that failed on pause).
        s.SetIgnoreTimeScale(true);
        // The panel starts at 0.8 of its size and grows to 1 in 0.2 seconds; OutBack carries it a
        // little past 1 before it settles.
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
  // Both holders get the same Reminder, so a message shown through one replaces the text and
  // actions of a message shown through the other.
  center.reminderPanel = panels.reminder;
  center.waitPanel = panels.waitPanel;
  ReminderProxy::Instance(engine).reminder = panels.reminder;
  return panels;
}

}  // namespace game
