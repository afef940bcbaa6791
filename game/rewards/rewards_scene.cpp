/*
 * Fills the wheel, claw machine and task panels with child objects and animation clips, and hands
 * references to those parts to each panel's component. BuildRewardPanels searches the canvas for
 * the panels and calls the builder of each one it finds. A builder first takes a BuildScope, then
 * sizes the panel, adds its component and creates the children through small helpers that all rest
 * on Node. Child names matter as much as the stored pointers: the clips and the sign-in slots look
 * parts up by name at run time, so renaming a node here means changing those lookups too.
 */
#include "game/rewards/rewards_scene.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation.h"
#include "engine/localization.h"
#include "engine/resources.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "game/rewards/claw_machine.h"
#include "game/rewards/lucky_draw.h"
#include "game/rewards/reward_art.h"
#include "game/rewards/sign_in.h"
#include "game/rewards/task_manager.h"

namespace game {
namespace {

namespace art = reward_art;
using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// The palette of the reward panels.
constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.6f};
constexpr Color kGold{1.0f, 0.78f, 0.2f, 1.0f};
constexpr Color kCream{1.0f, 0.96f, 0.86f, 1.0f};
constexpr Color kBrown{0.45f, 0.25f, 0.1f, 1.0f};
constexpr Color kRed{0.86f, 0.2f, 0.18f, 1.0f};
constexpr Color kBlue{0.2f, 0.5f, 0.9f, 1.0f};
constexpr Color kGreen{0.25f, 0.7f, 0.3f, 1.0f};
constexpr Color kPurple{0.45f, 0.25f, 0.7f, 1.0f};
constexpr Color kWhite = Color::White();

// A label whose text is the localisation of `key`, looked up each time it is shown.
class LocalizedLabel : public engine::Cloneable<LocalizedLabel> {
 public:
  std::string key;

 protected:
  // Reads the key on every enable, so a change of language shows the next time the label is
  // enabled. An object without a Text is left alone.
  void OnEnable() override {
    if (auto* text = gameObject().GetComponent<engine::Text>()) {
      text->SetText(engine().Service<engine::Localization>().Get(key));
    }
  }
};

// The sprite at `path`, or a flat picture of `fallback` while there is no art for it.
std::shared_ptr<const engine::Sprite> Art(engine::Engine& eng, std::string_view path,
                                          Color fallback, Vec2 size) {
  // Falls through to the flat picture in three cases: there is no resource service, nothing is
  // stored at the path, or what is stored there is not a sprite. The size and fallback colour
  // matter only in those cases; a found sprite keeps its own.
  if (auto* resources = eng.FindService<engine::Resources>()) {
    if (auto found = resources->Find(path)) {
      if (const auto* sprite = std::get_if<engine::Sprite>(found.get())) {
        // The sprite is copied into its own shared object, so the result does not depend on how
        // long the found resource lives.
        return std::make_shared<const engine::Sprite>(*sprite);
      }
    }
  }
  auto flat = std::make_shared<engine::Sprite>();
  flat->name = std::string(path);
  flat->size = size;
  flat->color = fallback;
  return flat;
}

GameObject* Node(GameObject& parent, const std::string& name, Vec2 position, Vec2 size) {
  GameObject* o = parent.CreateChild(name);
  o->SetLocalPosition(Vec3(position));
  o->SetSize(size);
  return o;
}

engine::Image* AddImage(GameObject& o, std::string_view path, Color fallback) {
  auto sprite = Art(o.engine(), path, fallback, o.size());
  // Frames and buttons with nine-slice borders keep their corners at any size.
  const bool sliced = sprite->border.any();
  // The border was read above because the sprite pointer is moved away here and is empty
  // afterwards.
  auto* image = o.AddComponent<engine::Image>(std::move(sprite));
  if (sliced) image->type = engine::ImageType::Sliced;
  return image;
}

engine::Image* Picture(GameObject& parent, const std::string& name, Vec2 position, Vec2 size,
                       std::string_view path, Color fallback) {
  return AddImage(*Node(parent, name, position, size), path, fallback);
}

engine::Image* Flat(GameObject& parent, const std::string& name, Vec2 position, Vec2 size,
                    Color color) {
  GameObject* o = Node(parent, name, position, size);
  return o->AddComponent<engine::Image>(nullptr, color);
}

engine::Text* Label(GameObject& parent, const std::string& name, Vec2 position, Vec2 size,
                    int fontSize, Color color, bool bold = false) {
  GameObject* o = Node(parent, name, position, size);
  auto* text = o->AddComponent<engine::Text>("", fontSize, color);
  text->bold = bold;
  return text;
}

// Sets the text at once and also attaches a LocalizedLabel for later enables. The label component
// gets its key only after it has been added, so the first text must not depend on it.
engine::Text* KeyLabel(GameObject& parent, const std::string& name, Vec2 position, Vec2 size,
                       const std::string& key, int fontSize, Color color, bool bold = false) {
  engine::Text* text = Label(parent, name, position, size, fontSize, color, bold);
  text->SetText(parent.engine().Service<engine::Localization>().Get(key));
  text->gameObject().AddComponent<LocalizedLabel>()->key = key;
  return text;
}

engine::Button* MakeButton(GameObject& o) {
  return o.AddComponent<engine::Button>();
}

// A panel's full-screen dimmed backdrop, which also stops presses reaching the main screen:
// the panel's own picture when the main scene gave it one, else a new child.
engine::Image* Backdrop(GameObject& panel, float alpha = 0.6f) {
  Color c = kDim;
  c.a = alpha;
  if (auto* own = panel.GetComponent<engine::Image>()) {
    own->SetColor(c);
    return own;
  }
  return Flat(panel, "bg", {0, 0}, {engine::kCanvasWidth, engine::kCanvasHeight}, c);
}

// The title of a dialog box, on the header band of the panel picture (its top tenth).
engine::Text* BoxTitle(GameObject& box, const std::string& key) {
  const Vec2 size = box.size();
  return KeyLabel(box, "Title", {0, size.y * 0.435f}, {size.x * 0.8f, size.y * 0.09f}, key, 48,
                  kWhite, true);
}

void FullScreen(GameObject& panel) {
  panel.SetLocalPosition({0, 0, 0});
  panel.SetSize({engine::kCanvasWidth, engine::kCanvasHeight});
}

// Keeps a panel inactive while it is built, so that its components wake with every reference
// set; the panel's own active flag comes back at the end.
class BuildScope {
 public:
  // The active flag is saved before the panel is switched off; the members are initialised ahead
  // of the constructor body. Each builder declares its scope first, so the destructor restores the
  // flag only after everything else in the function is done, on every way out.
  explicit BuildScope(GameObject& panel) : panel_(panel), was_(panel.activeSelf()) {
    panel_.SetActive(false);
  }
  ~BuildScope() { panel_.SetActive(was_); }
  // A copy would restore the flag a second time, possibly while the panel is still being built.
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;

 private:
  GameObject& panel_;
  bool was_;
};

// ---- the lucky wheel ----

constexpr int kWheelSlots = 8;
constexpr float kWheelY = 60.0f;
constexpr float kWheelRadius = 330.0f;

// The result is relative to the centre of the disk, so kWheelY is not part of it. With 8 slots
// each step is 45 degrees: slot 0 lands at (0, 330), slot 2 at (330, 0) on the right and slot 4 at
// (0, -330).
Vec2 SlotPosition(int i) {
  // Slot 0 at the top, the ring running clockwise.
  const float angle = 3.14159265f / 2.0f - static_cast<float>(i) * 2.0f * 3.14159265f / kWheelSlots;
  return {kWheelRadius * std::cos(angle), kWheelRadius * std::sin(angle)};
}

}  // namespace

LuckyDraw* BuildLuckyDrawPanel(GameObject& panel) {
  const BuildScope scope(panel);
  FullScreen(panel);
  auto* wheel = panel.AddComponent<LuckyDraw>();
  // The backdrop starts fully clear. LuckyDrawUp below fades this same picture to alpha 0 through
  // the wheel's bg reference.
  wheel->bg = Backdrop(panel, 0.0f);

  KeyLabel(panel, "Title", {0, 700}, {900, 120}, "LuckyDrawTitle", 84, kGold, true);

  GameObject* glow = Node(panel, "GoldsLight", {0, 560}, {700, 200});
  AddImage(*glow, art::kWheelGlow, Color{1.0f, 0.9f, 0.5f, 0.35f});
  Picture(*glow, "Light1", {-200, 0}, {160, 160}, art::kWheelLight, kGold);
  Picture(*glow, "Light2", {200, 0}, {160, 160}, art::kWheelLight, kGold);
  Picture(*glow, "Image", {0, 0}, {200, 180}, art::kWheelGold, kGold);
  wheel->GoldsLight = glow;

  GameObject* disk = Node(panel, "LuckyDrawbg", {0, kWheelY}, {900, 900});
  AddImage(*disk, art::kWheelDisk, kRed);
  wheel->LuckyDrawBg = disk;
  // Slots are created in ring order and the lamps are appended in the same order, so entry i of
  // TurnTable_SelectBG belongs to the child named i. Keep the two in step when changing the loop.
  for (int i = 0; i < kWheelSlots; ++i) {
    GameObject* slot = Node(*disk, std::to_string(i), SlotPosition(i), {210, 210});
    AddImage(*slot, art::kWheelSlot, kCream);
    // The lamp is 230 wide on a 210 slot, so it shows as a rim of 10 on each side. It starts
    // switched off.
    GameObject* lamp = Node(*slot, "Lamp", {0, 0}, {230, 230});
    AddImage(*lamp, art::kWheelLampOn, Color{1.0f, 0.95f, 0.3f, 0.85f});
    lamp->SetActive(false);
    wheel->TurnTable_SelectBG.emplace_back(lamp);
    Picture(*slot, "Image", {0, 18}, {120, 120}, art::kWheelGold, kGold);
    Label(*slot, "Name", {0, -72}, {200, 50}, 30, kBrown, true);
  }

  // The start button is a child of the disk and comes after the slots, so the first eight children
  // of the disk remain the slots.
  GameObject* start = Node(*disk, "StartBtn", {0, 0}, {260, 260});
  AddImage(*start, art::kWheelStart, kGold);
  wheel->StartBtn = MakeButton(*start);
  KeyLabel(*start, "Text", {0, 25}, {240, 80}, "Spin", 56, kWhite, true);
  Label(*start, "Num", {0, -45}, {240, 60}, 40, kWhite, true);

  GameObject* closeObject = Node(panel, "CloseBtn", {450, 650}, {110, 110});
  AddImage(*closeObject, art::kCloseButton, kRed);
  Label(*closeObject, "X", {0, 0}, {110, 110}, 60, kWhite, true)->SetText("X");
  wheel->CloseBtn = MakeButton(*closeObject);

  // The wheel's reward panel.
  GameObject* reward =
      Node(panel, "GoldsRewardPanel", {0, 0}, {engine::kCanvasWidth, engine::kCanvasHeight});
  reward->AddComponent<engine::Image>(nullptr, kDim);
  // The button covers the whole reward panel and not just the frame, so a tap anywhere on the
  // screen counts as a tap on it.
  MakeButton(*reward);
  wheel->GoldsRewardPanel = reward;
  GameObject* frame = Node(*reward, "Frame", {0, 0}, {760, 620});
  AddImage(*frame, art::kRewardPanel, kCream);
  wheel->TitleText =
      Label(*frame, "Title", {0, 620 * 0.435f}, {760 * 0.8f, 620 * 0.09f}, 44, kWhite, true);
  wheel->GoldsRewardImage = Picture(*frame, "Image", {0, 40}, {200, 200}, art::kWheelGold, kGold);
  wheel->RewardText = Label(*frame, "Reward", {0, -130}, {700, 90}, 48, kBrown, true);
  KeyLabel(*frame, "Tap", {0, -240}, {700, 60}, "TapToClaim", 36, kBrown);
  reward->SetActive(false);

  auto* animator = panel.AddComponent<engine::Animator>();
  // AniDown is called while the clip's sequence is being put together, and the interval gives the
  // clip its length of half a second. The clips on this animator receive the panel as owner, which
  // is where LuckyDraw sits.
  animator->AddClip("LuckDrawDown", [](engine::Sequence& s, GameObject& owner) {
    if (auto* w = owner.GetComponent<LuckyDraw>()) w->AniDown();
    s.AppendInterval(0.5f);
  });
  animator->AddClip("LuckyDrawUp", [](engine::Sequence& s, GameObject& owner) {
    if (auto* w = owner.GetComponent<LuckyDraw>()) {
      // If the backdrop is gone the fade is left out, and the clip still calls AniUp and keeps its
      // interval.
      if (engine::Image* dim = w->bg.get()) s.Join(engine::DoFade(*dim, 0.0f, 0.3f));
      w->AniUp();
    }
    s.AppendInterval(0.4f);
  });
  animator->AddClip("LuckyDrawReward", [](engine::Sequence& s, GameObject& owner) {
    // The path must match the node names given above. If it finds nothing, the clip adds no tween
    // and the frame simply appears at its present scale.
    if (GameObject* f = owner.Find("GoldsRewardPanel/Frame")) {
      // The frame is shrunk before the tween is added, so every showing grows from 0.6, also after
      // an earlier one ended at full size. OutBack carries it slightly past 1 before it settles.
      f->SetLocalScale({0.6f, 0.6f, 1});
      s.Append(engine::DoScale(*f, 1.0f, 0.25f).SetEase(engine::Ease::OutBack));
    }
  });
  // Shrinks the light group to 0.9; LuckyDrawParticleOpen brings it back to 1.0, so the two are
  // meant to be played as a pair.
  animator->AddClip("LuckyDrawParticleClose", [](engine::Sequence& s, GameObject& owner) {
    if (GameObject* g = owner.Find("GoldsLight")) s.Append(engine::DoScale(*g, 0.9f, 0.2f));
  });
  animator->AddClip("LuckyDrawParticleOpen", [](engine::Sequence& s, GameObject& owner) {
    if (GameObject* g = owner.Find("GoldsLight")) s.Append(engine::DoScale(*g, 1.0f, 0.2f));
  });
  return wheel;
}

// ---- the claw machine ----

namespace {

// The cars in the glass case: name, place.
struct CaseCar {
  const char* name;
  Vec2 at;
};
constexpr CaseCar kCaseCars[] = {
    {"Car1_0", {-270, -170}}, {"Car2_0", {-90, -170}}, {"Car3_0", {90, -170}},
    {"Car4_0", {270, -170}},  {"Car4_1", {-180, -40}}, {"Car2_1", {0, -40}},
    {"Car2_2", {180, -40}},   {"Car1_1", {0, 90}},
};

// The text is nested as "TextBg/Text" under the picture. Cars in the case and the car under the
// claw share this layout, so one path reaches the level text in both.
void LevelBadge(GameObject& picture, Vec2 at) {
  GameObject* badge = Node(picture, "TextBg", at, {64, 44});
  AddImage(*badge, art::kLevelBadge, kBlue);
  Label(*badge, "Text", {0, 0}, {64, 44}, 28, kWhite, true);
}

}  // namespace

ClawMachine* BuildClawMachinePanel(GameObject& panel) {
  const BuildScope scope(panel);
  FullScreen(panel);
  auto* machine = panel.AddComponent<ClawMachine>();
  Backdrop(panel);
  KeyLabel(panel, "Title", {0, 700}, {900, 110}, "ClawMachineTitle", 76, kGold, true);

  GameObject* body = Node(panel, "Machine", {0, 0}, {900, 1240});
  AddImage(*body, art::kClawFrame, kPurple);

  GameObject* glass = Node(*body, "bg", {0, 40}, {780, 760});
  AddImage(*glass, art::kClawCase, Color{0.75f, 0.9f, 1.0f, 1.0f});
  for (const CaseCar& c : kCaseCars) {
    // Places are lowered by 150 to stand the cars on the floor of the case. The bottom row goes
    // from -170 to -320, and with a height of 120 its lower edge is at -380, exactly the bottom of
    // the 760 high glass.
    GameObject* picture = Node(*glass, c.name, {c.at.x, c.at.y - 150}, {170, 120});
    picture->AddComponent<engine::Image>();
    LevelBadge(*picture, {-60, 40});
  }
  auto* caseClips = glass->AddComponent<engine::Animator>();
  for (int k = 1; k <= 3; ++k) {
    // The loop variable is captured by value because the clip runs long after the loop has ended.
    // It changes only the order in which the cars fall.
    caseClips->AddClip("CarDown" + std::to_string(k), [k](engine::Sequence& s, GameObject& owner) {
      int i = 0;
      // Every child of the glass takes part, so anything else added under it would drop with the
      // cars.
      for (GameObject* car : owner.children()) {
        // The resting height is read from the car's current place when the clip's function runs,
        // so a clip has to start with the cars at rest.
        const float restY = car->localPosition().y;
        car->SetLocalPosition({car->localPosition().x, restY + 420.0f, 0});
        // The eight cars start at steps of 0.05 seconds. With k = 1 they drop one after another;
        // with k = 2 the steps are 0, 2, 4, 6, 0, 2, 4, 6, so cars fall in pairs; with k = 3 they
        // are 0, 3, 6, 1, 4, 7, 2, 5. The latest start is 0.35 seconds, so everything has landed
        // by 0.8.
        const float delay = 0.05f * static_cast<float>((i * k) % 8);
        s.Insert(delay, engine::DoLocalMoveY(*car, restY, 0.45f).SetEase(engine::Ease::OutBounce));
        ++i;
      }
    });
  }
  machine->bg = glass;

  GameObject* paw = Node(*body, "Pawbg", {0, 380}, {160, 170});
  AddImage(*paw, art::kClawPaw, Color{0.8f, 0.8f, 0.85f, 1.0f});
  Picture(*paw, "Rope", {0, 150}, {16, 160}, art::kClawRope, Color{0.3f, 0.3f, 0.35f, 1.0f});
  // The won car hangs under the paw as its child, so it travels with the paw and the clips need to
  // move only one object.
  GameObject* won = Node(*paw, "Car", {0, -110}, {170, 120});
  machine->car = won->AddComponent<engine::Image>();
  LevelBadge(*won, {-60, 40});
  won->SetActive(false);
  machine->Pawbg = paw;
  auto* pawClips = paw->AddComponent<engine::Animator>();
  pawClips->AddClip("Normal", [](engine::Sequence& s, GameObject& owner) {
    // Puts the paw back at its starting place and hides the car before swinging, so a grab that
    // was cut short leaves neither the paw low nor the car showing. The height 380 must agree with
    // the node above and with the Paw clips.
    owner.SetLocalPosition({0, 380, 0});
    if (GameObject* c = owner.Find("Car")) c->SetActive(false);
    s.Append(engine::DoRotate(owner, 4.0f, 0.8f).SetEase(engine::Ease::InOutSine));
    s.Append(engine::DoRotate(owner, -4.0f, 0.8f).SetEase(engine::Ease::InOutSine));
    s.SetLoops(-1);
  });
  for (int k = 1; k <= 3; ++k) {
    // One grab: move sideways, go down, show the car, wait, go up, return to the middle and hide
    // the car. The tweens and the pause add up to 4.1 seconds.
    pawClips->AddClip("Paw" + std::to_string(k), [k](engine::Sequence& s, GameObject& owner) {
      // The idle swing may have left the paw tilted by up to 4 degrees, so it is set upright
      // first.
      owner.SetLocalRotation(0.0f);
      // Clips 1, 2 and 3 go to x = -220, 0 and 220.
      const float x = static_cast<float>(k - 2) * 220.0f;
      // The callbacks run seconds later, when the car object may have been destroyed, so they hold
      // a weak reference and do nothing if it is empty.
      const engine::WeakRef<GameObject> carRef(owner.Find("Car"));
      s.Append(engine::DoLocalMoveX(owner, x, 0.8f).SetEase(engine::Ease::InOutSine));
      s.Append(engine::DoLocalMoveY(owner, -120.0f, 1.2f).SetEase(engine::Ease::InOutSine));
      s.AppendCallback([carRef] {
        if (GameObject* c = carRef.get()) c->SetActive(true);
      });
      s.AppendInterval(0.3f);
      s.Append(engine::DoLocalMoveY(owner, 380.0f, 1.2f).SetEase(engine::Ease::InOutSine));
      s.Append(engine::DoLocalMoveX(owner, 0.0f, 0.6f).SetEase(engine::Ease::InOutSine));
      s.AppendCallback([carRef] {
        if (GameObject* c = carRef.get()) c->SetActive(false);
      });
    });
  }

  GameObject* buy = Node(panel, "BuyBtn", {-220, -700}, {400, 180});
  AddImage(*buy, art::kClawBuyButton, kGold);
  machine->BuyBtn = MakeButton(*buy);
  Label(*buy, "Text", {0, 0}, {380, 170}, 40, kBrown, true);
  GameObject* watch = Node(panel, "WatchBtn", {220, -700}, {400, 180});
  AddImage(*watch, art::kClawWatchButton, kGreen);
  machine->WatchBtn = MakeButton(*watch);
  Label(*watch, "Text", {0, 0}, {380, 170}, 40, kWhite, true);
  return machine;
}

// ---- the task panel ----

namespace {

constexpr Vec2 kLineSize{880, 150};

// The build function keeps a reference to the engine, so the engine must outlive the returned
// template, which BuildTaskPanel stores in the TaskManager.
engine::Template TaskLineTemplate(engine::Engine& eng) {
  return engine::Template("TaskEntry", [&eng](GameObject& root) {
    root.SetSize(kLineSize);
    auto* entry = root.AddComponent<TaskEntry>();
    entry->Bg = AddImage(root, art::kTaskDailyBg, kCream);
    // Makes the whole line tappable. TaskEntry::Awake finds this button through Bg, so the button
    // and the background picture must stay on the same object.
    MakeButton(root);
    entry->DailyTaskBgSpr = Art(eng, art::kTaskDailyBg, kCream, kLineSize);
    entry->GameTaskBgSpr = Art(eng, art::kTaskGameBg, kBlue, kLineSize);
    entry->DailyTaskBgColor = kBrown;
    // Left of the reward icon.
    entry->taskName = Label(root, "Title", {-175, 38}, {490, 66}, 32, kBrown, true);
    entry->taskName->alignment = engine::TextAlignment::MiddleLeft;

    GameObject* slider = Node(root, "Slider", {-190, -30}, {460, 30});
    AddImage(*slider, art::kSliderBg, Color{0.3f, 0.2f, 0.1f, 0.4f});
    auto* bar = slider->AddComponent<engine::Slider>();
    auto* fill = Picture(*slider, "Fill", {0, 0}, {460, 30}, art::kSliderFill, kGreen);
    // AddImage may have chosen the nine-slice type for this picture, so the type is set again
    // after the call.
    fill->type = engine::ImageType::Simple;  // the fill shows the progress from the left
    bar->fillImage = fill;
    // The bar only displays progress; the player must not be able to drag it.
    bar->SetInteractable(false);
    entry->taskSlider = bar;
    entry->taskSliderText = Label(root, "Progress", {-190, -30}, {460, 30}, 26, kWhite, true);

    Picture(root, "Gold", {110, 0}, {64, 64}, art::kTaskGoldIcon, kGold);
    entry->TaskRewardNum = Label(root, "Reward", {200, 0}, {110, 60}, 36, kBrown, true);

    // The "Go" picture has no button of its own, because jumping is bound to the button of the
    // whole line. It shares its place with the claim button, and InitCurTask shows one of the two.
    GameObject* go = Node(root, "RewardImage", {340, 0}, {150, 80});
    AddImage(*go, art::kTaskGoButton, kBlue);
    KeyLabel(*go, "Text", {0, 0}, {150, 80}, "Go", 36, kWhite, true);
    entry->taskRewardImage = go;

    GameObject* claim = Node(root, "ClaimBtn", {340, 0}, {150, 80});
    AddImage(*claim, art::kTaskClaimButton, kGreen);
    KeyLabel(*claim, "Text", {0, 0}, {150, 80}, "Claim", 36, kWhite, true);
    entry->taskButton = MakeButton(*claim);
    claim->SetActive(false);

    // Over the button while the task's feature is locked: a grey button with a padlock.
    GameObject* lock = Node(root, "Lock", {340, 0}, {150, 80});
    AddImage(*lock, art::kTaskLockButton, Color{0.45f, 0.45f, 0.5f, 1.0f});
    Picture(*lock, "Padlock", {0, 0}, {64, 64}, art::kTaskLock, Color{0.2f, 0.2f, 0.2f, 0.8f});
    lock->SetActive(false);
    entry->TaskLock = lock;
    entry->TaskLight = Node(root, "Light", {0, 0}, kLineSize);
    entry->TaskLight->SetActive(false);

    auto* animator = root.AddComponent<engine::Animator>();
    animator->AddClip("TaskEntryAni", [](engine::Sequence& s, GameObject& owner) {
      // Squeezes the line flat in x. The duration is the same constant that GetRewardRoutine
      // passes to the pool as its delay, so the line is collected when the squeeze is over.
      s.Append(engine::DoScale(owner, Vec3{0.0f, 1.0f, 1.0f}, TaskEntry::kRemoveSeconds));
    });
  });
}

engine::Template SeparatorTemplate() {
  return engine::Template("Task_", [](GameObject& root) {
    root.SetSize({880, 70});
    AddImage(root, art::kTaskSeparator, Color{0.9f, 0.8f, 0.6f, 1.0f});
    KeyLabel(root, "Text", {0, 0}, {880, 70}, "GameTasks", 36, kBrown, true);
  });
}

}  // namespace

TaskManager* BuildTaskPanel(GameObject& panel) {
  const BuildScope scope(panel);
  engine::Engine& eng = panel.engine();
  FullScreen(panel);
  auto* manager = panel.AddComponent<TaskManager>();
  Backdrop(panel);
  GameObject* frame = Node(panel, "Frame", {0, -40}, {980, 1560});
  AddImage(*frame, art::kTaskPanel, kCream);
  BoxTitle(*frame, "TasksTitle");

  // The sign-in row: six days and the larger seventh.
  KeyLabel(*frame, "SignInTitle", {0, 550}, {900, 60}, "SignIn", 40, kBrown, true);
  GameObject* row = Node(*frame, "SingParent", {0, 415}, {940, 200});
  // CreateTasks hands out the days in child order, so the slots must be created from day 1 to day
  // 7.
  for (int day = 1; day <= 7; ++day) {
    const bool seventh = day == 7;
    // Days 1 to 6 are 116 apart, from -420 to 160, with gaps of 8 between slots 108 wide. Day 6
    // ends at 214 and the wider day 7 starts at 275.
    const float x = seventh ? 375.0f : -420.0f + static_cast<float>(day - 1) * 116.0f;
    GameObject* slot =
        Node(*row, "Day" + std::to_string(day), {x, 0}, seventh ? Vec2{200, 190} : Vec2{108, 190});
    auto* s = slot->AddComponent<SingIn>();
    s->s_UnSing = Art(eng, art::kSignUnSing, Color{0.85f, 0.8f, 0.7f, 1.0f}, {108, 190});
    s->s_CanSing = Art(eng, art::kSignCanSing, kGold, {108, 190});
    s->s_SingSuccess = Art(eng, art::kSignSuccess, kGreen, {108, 190});
    s->s_UnSingSevenTask =
        Art(eng, art::kSignUnSingSeven, Color{0.8f, 0.7f, 0.9f, 1.0f}, {200, 190});
    s->s_CanSingSevenTask = Art(eng, art::kSignCanSingSeven, kPurple, {200, 190});
    s->s_SingSuccessSevenTask = Art(eng, art::kSignSuccessSeven, kGreen, {200, 190});
    slot->AddComponent<engine::Image>(seventh ? s->s_UnSingSevenTask : s->s_UnSing);
    MakeButton(*slot);
    // SingIn looks up the children "Day" and "Text" by these exact names and skips a missing one
    // without a message.
    Label(*slot, "Day", {0, 65}, {seventh ? 200.0f : 108.0f, 50}, 26, kBrown, true);
    Label(*slot, "Text", {0, -50}, {seventh ? 200.0f : 108.0f, 60}, seventh ? 34 : 30, kRed, true);
  }
  manager->SingParent = row;

  KeyLabel(*frame, "TasksHeader", {0, 275}, {900, 60}, "DailyTasks", 40, kBrown, true);
  GameObject* view = Node(*frame, "List", {0, -240}, {900, 980});
  view->AddComponent<engine::Image>(nullptr, Color{0, 0, 0, 0.05f});
  view->SetClipChildren(true);
  GameObject* content = Node(*view, "Content", {0, 0}, {900, 980});
  // The pivot is moved to the top edge, so the list grows downwards as lines are added. With that
  // pivot, y = 490, half the height of the view, lines up the two top edges.
  content->SetPivot({0.5f, 1.0f});
  content->SetLocalPosition({0, 490, 0});
  auto* grid = content->AddComponent<engine::GridLayoutGroup>();
  grid->cellSize = kLineSize;
  grid->spacing = {0, 14};
  grid->columns = 1;
  grid->paddingTop = 10;
  grid->align = engine::GridLayoutGroup::Align::Center;
  grid->fitHeight = true;
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  scroll->content = content;
  manager->TaskEntryParent = content;
  manager->TaskEntry = TaskLineTemplate(eng);
  manager->Task__ = SeparatorTemplate();

  engine::Text* none = KeyLabel(*frame, "NoTasks", {0, -250}, {800, 200}, "NoTasks", 44, kBrown);
  // The manager keeps the object rather than the Text, because CreateTasks only switches it on and
  // off.
  manager->noTasksReminder = &none->gameObject();
  none->gameObject().SetActive(false);
  return manager;
}

RewardPanels BuildRewardPanels(engine::Engine& engine, GameObject& canvas) {
  RewardPanels out;
  // Searches breadth first, so the match nearest the canvas wins, and the canvas itself is never
  // returned. The active flag is not looked at. The loop uses an index because the queue grows,
  // and may move in memory, while it is walked.
  auto find = [&](const char* name) -> GameObject* {
    std::vector<GameObject*> queue{&canvas};
    for (std::size_t i = 0; i < queue.size(); ++i) {
      if (queue[i] != &canvas && queue[i]->name() == name) return queue[i];
      for (GameObject* c : queue[i]->children()) queue.push_back(c);
    }
    engine.Log(std::string("reward panels: no panel \"") + name + "\"");
    return nullptr;
  };
  // Panels are filled one after another, so the later searches also walk the children just built.
  // A new child must not carry the name of a panel that is still to be found. The pointer of a
  // missing panel stays null in the result.
  if (GameObject* p = find("LuckyDrawPanel")) out.luckyDraw = BuildLuckyDrawPanel(*p);
  if (GameObject* p = find("ClawMachinePanel")) out.clawMachine = BuildClawMachinePanel(*p);
  if (GameObject* p = find("TaskPanel")) out.tasks = BuildTaskPanel(*p);
  return out;
}

}  // namespace game
