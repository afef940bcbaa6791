// Fills the main scene's parts of the UI shell (see game/scenes/panel_builders.h): the music,
// the settings panel with its two switches and the language choice, the spinning wheel on the
// settings button and the tutorial's layer.
#include "game/scenes/panel_builders.h"

#include <string>

#include "engine/engine.h"
#include "engine/localization.h"
#include "engine/ui.h"
#include "game/board/merge_upgrade_panel.h"
#include "game/scenes/ui_sprites.h"
#include "game/ui/guide_manager.h"
#include "game/ui/guide_scene.h"
#include "game/ui/localized_text.h"
#include "game/ui/music_manager.h"
#include "game/ui/rotate_ani.h"
#include "game/ui/set_panel.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kDark{0.2f, 0.2f, 0.28f, 1};
// Both faces of a switch use the same button sprite, so these two tints and the words on them are
// what tell on from off.
constexpr Color kOn{0.3f, 0.75f, 0.3f, 1};
constexpr Color kOff{0.62f, 0.62f, 0.66f, 1};

GameObject* Obj(GameObject* parent, std::string name, Vec2 size, Vec2 at) {
  GameObject* o = parent->CreateChild(std::move(name));
  o->SetSize(size);
  o->SetLocalPosition(at);
  return o;
}

// When the context has no sprite for the path, the image keeps no picture and shows as a plain
// face in the tint, so the panel stays usable without its art.
engine::Image* Picture(const PanelContext& c, GameObject* o, std::string_view path, Color tint) {
  auto* image = o->AddComponent<engine::Image>();
  if (auto sprite = c.Sprite(path)) {
    image->SetSprite(std::move(sprite));
    image->SetColor(tint);
  } else {
    image->SetColor(tint);
  }
  return image;
}

// The text starts empty because LocalizedText::Bind ties the label to its key; callers pass a
// table key here, not the words to show.
engine::Text* Label(GameObject* parent, std::string name, Vec2 size, Vec2 at, int fontSize,
                    Color colour, std::string key) {
  GameObject* o = Obj(parent, std::move(name), size, at);
  auto* label = o->AddComponent<engine::Text>("", fontSize, colour);
  label->bold = true;
  LocalizedText::Bind(*label, std::move(key));
  return label;
}

// A switch: the button with its on look and its off look, each a coloured face with its word.
engine::Button* Switch(const PanelContext& c, GameObject* box, const char* name, float y,
                       const char* titleKey, engine::WeakRef<GameObject>& on,
                       engine::WeakRef<GameObject>& off) {
  Label(box, std::string(name) + "Title", {360, 90}, {-200, y}, 46, kDark, titleKey)->alignment =
      engine::TextAlignment::MiddleLeft;
  GameObject* button = Obj(box, name, {260, 110}, {200, y});
  // The button's own image is transparent and exists to catch the press. The visible faces are
  // children that get swapped, so the click area stays the same whichever is active.
  auto* hit = button->AddComponent<engine::Image>(nullptr, Color::Clear());
  hit->raycastTarget = true;
  auto* b = button->AddComponent<engine::Button>();
  GameObject* onLook = Obj(button, "On", {260, 110}, {});
  Picture(c, onLook, ui_sprites::kGreenButton, kOn);
  Label(onLook, "Text", {240, 90}, {}, 42, kWhite, "On");
  GameObject* offLook = Obj(button, "Off", {260, 110}, {});
  Picture(c, offLook, ui_sprites::kGreenButton, kOff);
  Label(offLook, "Text", {240, 90}, {}, 42, kWhite, "Off");
  // A provisional state: Set::ShowState activates the face that matches the real setting.
  offLook->SetActive(false);
  // These write straight into the Set fields passed by reference, which ShowSwitch later uses to
  // swap the two faces.
  on = onLook;
  off = offLook;
  return b;
}

// The picture sits on the button's own object, not on a child, because Set recolours the Image
// components it finds there to mark the current language.
engine::Button* LanguageButton(const PanelContext& c, GameObject* box, const char* name, float x,
                               float y, const char* key) {
  GameObject* button = Obj(box, name, {330, 120}, {x, y});
  Picture(c, button, ui_sprites::kOrangeButton, kWhite);
  Label(button, "Text", {310, 100}, {}, 44, kWhite, key);
  return button->AddComponent<engine::Button>();
}

void BuildSettings(const PanelContext& c) {
  UIManager& hub = c.hub;
  GameObject* panel = hub.SetPanel.get();
  if (panel == nullptr) return;
  // Without a "Box" child the controls go directly on the panel, with the same local positions.
  GameObject* box = panel->Find("Box");
  if (box == nullptr) box = panel;
  // The component has to exist before the switches are built, since Switch fills its look fields.
  auto* set = panel->AddComponent<Set>();
  set->MusicBtn =
      Switch(c, box, "MusicBtn", 250, "Music", set->OpenMusicImage, set->CloseMusicImage);
  set->SoundBtn =
      Switch(c, box, "SoundBtn", 80, "Sound", set->OpenSoundImage, set->CloseSoundImage);
  Label(box, "LanguageTitle", {600, 90}, {0, -90}, 46, kDark, "Language");
  set->CHBtn = LanguageButton(c, box, "CHBtn", -190, -240, "LanguageChinese");
  set->ENBtn = LanguageButton(c, box, "ENBtn", 190, -240, "LanguageEnglish");
  set->OriginColor = kWhite;
  set->CloseColor = {0.55f, 0.55f, 0.58f, 1};
}

// The guide gets the objects of buttons that the hub already refers to, so those references must
// be set before this runs; a missing one is left unset in the guide. Without a "GuideLayer" the
// tutorial is built on the canvas itself.
void BuildGuide(const PanelContext& c) {
  UIManager& hub = c.hub;
  GameObject* layer = c.canvas->Find("GuideLayer");
  GuideManager* guide = BuildGuideLayer(c.engine, layer != nullptr ? layer : c.canvas);
  if (auto* b = hub.BuyBtn.get()) guide->BuyBtn = &b->gameObject();
  if (auto* b = hub.PersonalBtn.get()) guide->PersonalBtn = &b->gameObject();
  if (auto* panel = hub.mergeUpgradePanel.get()) {
    if (auto* b = panel->ReceiveButton.get()) guide->ReceiveButton = &b->gameObject();
  }
}

}  // namespace

void BuildShellPanels(const PanelContext& context) {
  // Created ahead of the settings panel, whose Set component reads the mute flags through
  // MusicManager::Instance.
  context.engine.CreateObject("MusicManager")->AddComponent<MusicManager>();
  BuildSettings(context);
  // The wheel on the settings button runs down to a rest, rests and runs up again.
  if (auto* b = context.hub.SetButton.get()) b->gameObject().AddComponent<SetBtnRotate>();
  BuildGuide(context);
}

}  // namespace game
