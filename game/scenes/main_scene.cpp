/*
 * Builds the main scene in code: the moving background, the board, the main-screen buttons, the
 * feature panels and the reward overlays. BuildMainScene runs the piece builders in one order, and
 * that order counts twice: later objects are drawn over earlier ones, and some builders look up
 * what earlier ones made. The builders create objects with the Build kit and store them in fields
 * of UIManager or of the panel's own component, which drive them afterwards. Cars, gift boxes and
 * store rows are handed over as templates. Where a picture is not available, a flat colour takes
 * its place.
 */
#include "game/scenes/main_scene.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/animation.h"
#include "engine/drawables.h"
#include "engine/input.h"
#include "engine/resources.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "game/board/all_car_up_level.h"
#include "game/board/car.h"
#include "game/board/cur_car_up_next_car.h"
#include "game/board/fly_gift.h"
#include "game/board/gift_box.h"
#include "game/board/merge_upgrade_panel.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/core_scene.h"
#include "game/economy/offline_revenue.h"
#include "game/economy/speed_up_panel.h"
#include "game/economy/store_car_entry.h"
#include "game/economy/store_manager.h"
#include "game/net/communication_center.h"
#include "game/net/net_scene.h"
#include "game/platform/ads_manager.h"
#include "game/scenes/panel_builders.h"
#include "game/scenes/panel_kit.h"
#include "game/scenes/ui_sprites.h"
#include "game/ui/golds_ani.h"
#include "game/ui/localized_text.h"
#include "game/ui/move_bg.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace sprites = ui_sprites;

// Without a Resources service the result is null, so users of the context must be ready to draw
// without a picture.
std::shared_ptr<const engine::Sprite> PanelContext::Sprite(std::string_view path) const {
  auto* resources = engine.FindService<engine::Resources>();
  return resources != nullptr ? resources->LoadSprite(path) : nullptr;
}

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr Vec2 kFull{engine::kCanvasWidth, engine::kCanvasHeight};

// Colours, used where no picture is supplied.
constexpr Color kSky{0.45f, 0.74f, 0.93f, 1.0f};
constexpr Color kGrass{0.42f, 0.72f, 0.36f, 1.0f};
constexpr Color kAsphalt{0.27f, 0.29f, 0.33f, 1.0f};
constexpr Color kNavy{0.12f, 0.16f, 0.3f, 0.92f};
constexpr Color kPillColour{0.06f, 0.09f, 0.2f, 0.75f};
constexpr Color kGold{1.0f, 0.8f, 0.2f, 1.0f};
constexpr Color kCream{1.0f, 0.97f, 0.9f, 1.0f};
constexpr Color kGreen{0.3f, 0.75f, 0.3f, 1.0f};
constexpr Color kOrange{1.0f, 0.58f, 0.15f, 1.0f};
constexpr Color kPurple{0.55f, 0.35f, 0.85f, 1.0f};
constexpr Color kRed{0.9f, 0.2f, 0.2f, 1.0f};
constexpr Color kBackdrop{0.0f, 0.0f, 0.0f, 0.6f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kDark{0.15f, 0.15f, 0.22f, 1.0f};
constexpr Color kSpaceColour{1.0f, 1.0f, 1.0f, 0.22f};

// The board: 3 columns of 4 rows.
constexpr Vec2 kCell{280.0f, 225.0f};
// The cells and gaps make a board of 3 x 280 + 2 x 40 = 920 by 4 x 225 + 3 x 10 = 930. Centred on
// kBoardY it reaches from y 385 down to -545, between the road above and the buy row below.
constexpr Vec2 kCellGap{40.0f, 10.0f};
constexpr Vec2 kCarSize{250.0f, 220.0f};
constexpr float kBoardY = -80.0f;
constexpr float kRoadY = 555.0f;
constexpr float kBuyRowY = -630.0f;

// The widget kit of this scene: the helpers make an object under the given parent, placed relative
// to it, and return the component or object for wiring. Beside its base it holds only a reference
// to the engine. Some template functions keep a copy of the kit, so the engine must outlive those
// templates.
class Build : public PanelKit {
 public:
  explicit Build(engine::Engine& e) : PanelKit(e), eng(e) {}

  // Pictures let presses through unless raycast is asked for, so decoration laid over a button
  // does not block it.
  engine::Image* Img(GameObject* parent, std::string name, Vec2 size, Vec2 at,
                     std::string_view path, Color fallback, bool raycast = false) const {
    return Picture(Obj(parent, std::move(name), size, at), path, fallback, raycast);
  }

  engine::Button* Btn(GameObject* parent, std::string name, Vec2 size, Vec2 at,
                      std::string_view path, Color fallback) const {
    GameObject* o = Obj(parent, std::move(name), size, at);
    // The picture has to accept presses here, as it is the surface the button is hit on.
    Picture(o, path, fallback, true);
    return o->AddComponent<engine::Button>();
  }

  // A main-screen button with a caption below its icon.
  engine::Button* IconButton(GameObject* parent, std::string name, Vec2 at, std::string_view path,
                             Color fallback, std::string key) const {
    engine::Button* b = Btn(parent, std::move(name), {170.0f, 150.0f}, at, path, fallback);
    Localized(&b->gameObject(), "Caption", {190.0f, 44.0f}, {0.0f, -62.0f}, 30, kWhite,
              std::move(key));
    return b;
  }

  // A full-screen, hidden panel with a dimmed backdrop that stops presses.
  static GameObject* Panel(GameObject* canvas, std::string name) {
    // The position is left at the canvas centre, so boxes in the panel use screen coordinates. The
    // panel is hidden at once, and the builders add its controls while it is hidden.
    GameObject* panel = Obj(canvas, std::move(name), kFull, {});
    panel->AddComponent<engine::Image>()->SetColor(kBackdrop);
    panel->SetActive(false);
    return panel;
  }

  // The dialog box of a panel, with its title.
  GameObject* Box(GameObject* panel, Vec2 size, Vec2 at, std::string titleKey) const {
    // The name is fixed because PopIn and PopOut look for a child called Box. An empty title key
    // leaves the header blank. For a 900 x 1000 box the title gets 720 x 90 at y 435, near the top
    // edge at 500.
    GameObject* box = Obj(panel, "Box", size, at);
    Picture(box, sprites::kPanelBox, kCream, true);
    if (!titleKey.empty()) {
      // On the header band of the panel picture (its top tenth).
      Localized(box, "Title", {size.x * 0.8f, size.y * 0.09f}, {0.0f, size.y * 0.435f}, 48, kWhite,
                std::move(titleKey));
    }
    return box;
  }

  // A gauge whose bar has the colour `fill` (its picture in that colour, green, orange or
  // gold; a flat bar without the picture).
  engine::Slider* Slider(GameObject* parent, std::string name, Vec2 size, Vec2 at, float max,
                         Color fill) const {
    // An exact comparison with the two constants picks the orange and yellow pictures; any other
    // colour falls to the default one. Pass kOrange or kGold themselves, since a slightly
    // different shade selects the default picture.
    const std::string_view fillPath = fill == kOrange ? sprites::kSliderFillOrange
                                      : fill == kGold ? sprites::kSliderFillYellow
                                                      : sprites::kSliderFill;
    GameObject* o = Obj(parent, std::move(name), size, at);
    auto* slider = o->AddComponent<engine::Slider>();
    slider->SetInteractable(false);
    slider->SetRange(0.0f, max);
    Img(o, "Background", size, {}, sprites::kSliderBg, {0.2f, 0.2f, 0.25f, 0.5f});
    // Made after the background and so drawn over it. The slider shows its value through this
    // image, which is therefore made at the full size of the gauge.
    engine::Image* bar = Img(o, "Fill", size, {}, fillPath, fill);
    slider->fillImage = bar;
    return slider;
  }

  engine::Engine& eng;
};

// ---- clips ----

void PopIn(engine::Sequence& s, GameObject& owner) {
  // Scaling the box alone leaves the dimmed backdrop at full size; an object without a Box is
  // scaled itself.
  GameObject* box = owner.Find("Box");
  GameObject& target = box != nullptr ? *box : owner;
  // The start size is set at once, so that the box is not seen at full size before it grows;
  // OutBack swings slightly past 1 before it settles.
  target.SetLocalScale({0.7f, 0.7f, 1.0f});
  s.Append(engine::DoScale(target, 1.0f, 0.3f).SetEase(engine::Ease::OutBack));
}

// Only shrinks the box; the panel is still active when the clip ends. The last step puts the scale
// back to 1, because a panel with no opening clip, such as CurCar_UP_NextCarPanel, would otherwise
// come back at 0.6. The callback refers to the scaled object, which must live until the clip ends.
void PopOut(engine::Sequence& s, GameObject& owner) {
  GameObject* box = owner.Find("Box");
  GameObject& target = box != nullptr ? *box : owner;
  s.Append(engine::DoScale(target, 0.6f, 0.3f).SetEase(engine::Ease::InBack))
      .AppendCallback([&target] { target.SetLocalScale(Vec3::One()); });
}

void Punch(engine::Sequence& s, GameObject& owner) {
  const Vec3 rest = Vec3::One();
  // A clip cut off halfway can leave the object swollen; starting from 1 makes the punch look the
  // same each time.
  owner.SetLocalScale(rest);
  s.Append(engine::DoScale(owner, 1.2f, 0.1f)).Append(engine::DoScale(owner, 1.0f, 0.1f));
}

// Adds to an animator that is already there, so an object may be given clips in several calls
// without getting a second animator.
void AddClips(GameObject* object,
              std::initializer_list<std::pair<const char*, engine::Animator::Clip>> clips) {
  auto* animator = object->GetComponent<engine::Animator>();
  if (animator == nullptr) animator = object->AddComponent<engine::Animator>();
  for (const auto& [name, clip] : clips) animator->AddClip(name, clip);
}

// Shows the model the controller puts on the road: the model object gets its renderer the
// frame it appears, and the car on the road bobs gently as it drives.
class RoadModelView : public engine::Cloneable<RoadModelView> {
 protected:
  // Runs each frame but acts once per model: the renderer it adds is the mark that the model has
  // been handled, so the bob is not started twice. A model already destroyed but still attached is
  // passed over, and so is a child without RoadModel.
  void LateUpdate() override {
    GameObject* model = gameObject().GetChild(0);
    if (model == nullptr || model->destroyed()) return;
    if (model->GetComponent<engine::ModelRenderer>() != nullptr) return;
    auto* road = model->GetComponent<RoadModel>();
    if (road == nullptr) return;
    model->AddComponent<engine::ModelRenderer>(road->model);
    // Moves to y 6 and back without end, 0.35 seconds each way, so one bob takes 0.7 seconds.
    engine::DoLocalMoveY(*model, 6.0f, 0.35f)
        .SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo);
  }
};

// ---- templates ----

engine::Template CarTemplate(const Build& b) {
  // The pictures are loaded once here and captured by value, since the function inside the
  // template runs later, when b may be gone.
  auto carSprite = b.Sprite(sprites::kCarLabel);
  std::shared_ptr<const engine::Sprite> lightSprite;
  std::shared_ptr<const engine::Sprite> barSprite;
  auto effectSprite = b.Sprite(sprites::kMergeEffect);
  return engine::Template("Car", [carSprite, lightSprite, barSprite,
                                  effectSprite](GameObject& root) {
    root.SetTag("Car");
    root.SetSize(kCarSize);
    auto* image = root.AddComponent<engine::Image>();
    image->preserveAspect = true;
    root.AddComponent<engine::BoxCollider2D>();

    // Must stay the first child: the MergeDone clip below hides GetChild(0).
    GameObject* effect = Build::Obj(&root, "MergeEffect", {320.0f, 320.0f}, {});
    auto* effectImage = effect->AddComponent<engine::Image>();
    effectImage->raycastTarget = false;
    if (effectSprite) {
      effectImage->SetSprite(effectSprite);
    } else {
      effectImage->SetColor({1.0f, 0.95f, 0.5f, 0.5f});
    }
    effect->SetActive(false);

    GameObject* light = Build::Obj(&root, "Lightbg", kCarSize, {});
    auto* lightImage = light->AddComponent<engine::Image>();
    lightImage->raycastTarget = false;
    if (lightSprite) {
      lightImage->SetSprite(lightSprite);
    } else {
      lightImage->SetColor({1.0f, 0.85f, 0.2f, 0.12f});
    }
    // The bar waits at x -300, where its right edge is at -270, outside the car's left edge at
    // -125. Clipping to the car's size keeps it unseen until it is moved across.
    light->SetClipChildren(true);
    GameObject* bar = Build::Obj(light, "Light", {60.0f, kCarSize.y}, {-300.0f, 0.0f});
    auto* barImage = bar->AddComponent<engine::Image>();
    barImage->raycastTarget = false;
    if (barSprite) {
      barImage->SetSprite(barSprite);
    } else {
      barImage->SetColor({1.0f, 1.0f, 0.9f, 0.35f});
    }
    light->SetActive(false);

    GameObject* labelBg = Build::Obj(&root, "TextBg", {70.0f, 50.0f}, {-88.0f, -82.0f});
    auto* labelImage = labelBg->AddComponent<engine::Image>();
    labelImage->raycastTarget = false;
    if (carSprite) {
      labelImage->SetSprite(carSprite);
    } else {
      labelImage->SetColor({0.1f, 0.1f, 0.2f, 0.8f});
    }
    engine::Text* text = Build::Label(labelBg, "Text", {70.0f, 50.0f}, {}, 32, kWhite, "", true);

    // Merge leaves the car at 0.6; MergeDone starts with Punch, which puts the scale back to 1.
    // The punch takes 0.2 seconds and the pause 0.3, so the effect is hidden half a second after
    // MergeDone starts.
    AddClips(&root, {{"Merge",
                      [](engine::Sequence& s, GameObject& o) {
                        s.Append(engine::DoScale(o, 0.6f, 0.25f).SetEase(engine::Ease::InBack));
                      }},
                     {"MergeDone", [](engine::Sequence& s, GameObject& o) {
                        Punch(s, o);
                        GameObject* fx = o.GetChild(0);
                        s.AppendInterval(0.3f).AppendCallback([fx] {
                          if (fx != nullptr) fx->SetActive(false);
                        });
                      }}});

    auto* car = root.AddComponent<Car>();
    car->text = text;
    car->LightBg = lightImage;
    // The label is a template and not a child, so no coin text exists until one is made from it.
    car->CoinsTextAni = engine::Template("CoinsTextAni", [](GameObject& label) {
      label.SetSize({260.0f, 60.0f});
      Build::Label(&label, "Text", {260.0f, 60.0f}, {}, 40, kGold, "", true);
    });
  });
}

engine::Template GiftBoxTemplate(const Build& b) {
  auto closed = b.Sprite(sprites::kGiftBox);
  auto open = b.Sprite(sprites::kGiftBoxOpen);
  return engine::Template("GiftBox", [closed, open](GameObject& root) {
    root.SetTag("Box");
    root.SetSize({200.0f, 200.0f});
    auto* image = root.AddComponent<engine::Image>();
    image->preserveAspect = true;
    if (closed) {
      image->SetSprite(closed);
    } else {
      image->SetColor(kRed);
    }
    root.AddComponent<engine::BoxCollider2D>();
    AddClips(&root,
             {{"GiftBoxAni", Punch},
              {"OpenGiftBox", [open](engine::Sequence& s, GameObject& o) {
                 // Changes to the open picture before the box swells to 1.25 and shrinks to 0.2,
                 // half a second in all. Without an open picture the closed one is kept and only
                 // the scaling shows.
                 if (open) {
                   if (auto* i = o.GetComponent<engine::Image>()) i->SetSprite(open);
                 }
                 s.Append(engine::DoScale(o, 1.25f, 0.25f)).Append(engine::DoScale(o, 0.2f, 0.25f));
               }}});
    auto* box = root.AddComponent<GiftBox>();
    box->spriteRenderer = image;
    // Both pictures go to the component as well, so it can change them itself; either may be null.
    box->box1 = closed;
    box->box2 = open;
  });
}

engine::Template StoreEntryTemplate(const Build& b) {
  // The kit is copied into the template, as the builder's own b does not outlive the scene's
  // construction while rows are made later.
  return engine::Template("StoreCarEntry", [bd = b](GameObject& root) {
    // BuildStorePanel sets the car page's cells to this size; change the two together.
    root.SetSize({960.0f, 230.0f});
    auto* entry = root.AddComponent<StoreCarEntry>();
    entry->SliderOriginColor = kDark;
    // Must match the colour given to the name label below, as this is kept as its original colour.
    entry->nameTextOriginColor = kDark;
    entry->StoreCar2bg = bd.Picture(&root, sprites::kStoreCarbg2, kCream, true);
    entry->Light = bd.Img(&root, "Light", {220.0f, 220.0f}, {-340.0f, 0.0f},
                          sprites::kStoreCarLight, {1.0f, 0.9f, 0.5f, 0.35f});
    entry->CarImage = bd.Img(&root, "CarImage", {220.0f, 190.0f}, {-340.0f, 0.0f},
                             sprites::kUnlockCar2, {0.7f, 0.7f, 0.75f, 1.0f});
    entry->CarImage.get()->preserveAspect = true;
    GameObject* level =
        bd.Img(&root, "Level", {70.0f, 50.0f}, {-430.0f, 80.0f}, sprites::kCarLabel, kNavy)
            ->gameObject()
            .weak()
            .get();
    entry->CarText = Build::Label(level, "Text", {70.0f, 50.0f}, {}, 32, kWhite, "", true);
    entry->nameText =
        Build::Label(&root, "Name", {360.0f, 56.0f}, {-20.0f, 70.0f}, 40, kDark, "", true);
    entry->SpeedText = Build::Localized(&root, "SpeedText", {170.0f, 40.0f}, {-145.0f, 5.0f}, 28,
                                        kDark, "Speed", false);
    entry->SpeedSlider =
        bd.Slider(&root, "SpeedSlider", {240.0f, 22.0f}, {60.0f, 5.0f}, 88, kGreen);
    entry->earnsText = Build::Localized(&root, "EarnsText", {170.0f, 40.0f}, {-145.0f, -55.0f}, 28,
                                        kDark, "Earnings", false);
    entry->earnsSlider =
        bd.Slider(&root, "EarnsSlider", {240.0f, 22.0f}, {60.0f, -55.0f}, 88, kOrange);
    engine::Button* buy = bd.Btn(&root, "BuyCarbutton", {250.0f, 110.0f}, {330.0f, -10.0f},
                                 sprites::kStoreCarCoinButton, kGreen);
    entry->BuyCarbutton = buy;
    entry->CoinsImage = bd.Img(&buy->gameObject(), "CoinsImage", {50.0f, 50.0f}, {-80.0f, 0.0f},
                               sprites::kCoinIcon, kGold)
                            ->gameObject()
                            .weak();
    entry->CoinsNumText = Build::Label(&buy->gameObject(), "CoinsNumText", {190.0f, 60.0f},
                                       {30.0f, 0.0f}, 32, kWhite, "", true);
  });
}

engine::Template StoreGoldEntryTemplate(const Build& b) {
  return engine::Template("StoreGoldEntry", [bd = b](GameObject& root) {
    // As with the car rows, this size is repeated in the cell size of the gold page.
    root.SetSize({960.0f, 200.0f});
    bd.Picture(&root, "", kCream, true);
    bd.Img(&root, "GoldIcon", {130.0f, 130.0f}, {-370.0f, 0.0f}, sprites::kGoldIcon, kGold);
    Build::Localized(&root, "Title", {420.0f, 60.0f}, {-80.0f, 30.0f}, 40, kDark, "FreeGoldBricks");
    engine::Button* watch = bd.Btn(&root, "WhatchBtn", {260.0f, 120.0f}, {320.0f, 0.0f},
                                   sprites::kVideoButton, kPurple);
    Build::Label(&watch->gameObject(), "Label", {240.0f, 110.0f}, {}, 32, kWhite, "", true);
    root.AddComponent<StoreGoldEntry>()->WhatchBtn = watch;
  });
}

// ---- the pieces of the scene ----

MoveBg* BuildBackground(engine::Engine& eng, const Build& b,
                        const std::vector<std::string>& names) {
  // Made outside the canvas and before it, so the scenery lies under the buttons and panels.
  GameObject* bg = eng.CreateObject("Background");
  bg->SetSize(kFull);
  b.Picture(bg, sprites::kMainBg, kSky, false);
  auto* move = bg->AddComponent<MoveBg>();
  // The far scenery above the road and the roadside below it, two tiles each, scrolling left.
  constexpr float kUpY = 735.0f;
  // The road is drawn after the far scenery and before the roadside. It covers 405 to 705, the
  // scenery 570 to 900 and the roadside 340 to 430, so the road hides the scenery's foot and the
  // roadside hides the road's lower edge.
  constexpr float kDownY = 385.0f;
  const Color far{0.55f, 0.8f, 0.6f, 1.0f};
  const Color side{0.4f, 0.65f, 0.3f, 1.0f};
  move->bgUp1 =
      &b.Img(bg, "bgUp1", {1080.0f, 330.0f}, {0.0f, kUpY}, sprites::kAreaUp[0], far)->gameObject();
  // Starts one tile width, 1080, to the right, so the pair covers -540 to 1620 without a gap. A
  // change of the width must be made in this offset too.
  move->bgUp2 = &b.Img(bg, "bgUp2", {1080.0f, 330.0f}, {1080.0f, kUpY}, sprites::kAreaUp[0], far)
                     ->gameObject();
  b.Img(bg, "Road", {1080.0f, 300.0f}, {0.0f, kRoadY}, sprites::kRoad, kAsphalt);
  // Two strips of 15 percent white, with the road's size and height; being made after the road,
  // they lighten it when shown. They start hidden.
  move->RoadSpeedUp1 =
      &b.Img(bg, "RoadSpeedUp1", {1080.0f, 300.0f}, {0.0f, kRoadY}, "", {1.0f, 1.0f, 1.0f, 0.15f})
           ->gameObject();
  move->RoadSpeedUp2 = &b.Img(bg, "RoadSpeedUp2", {1080.0f, 300.0f}, {1080.0f, kRoadY}, "",
                              {1.0f, 1.0f, 1.0f, 0.15f})
                            ->gameObject();
  move->RoadSpeedUp1.get()->SetActive(false);
  move->RoadSpeedUp2.get()->SetActive(false);
  move->bgDown1 =
      &b.Img(bg, "bgDown1", {1080.0f, 90.0f}, {0.0f, kDownY}, sprites::kAreaDown[0], side)
           ->gameObject();
  move->bgDown2 =
      &b.Img(bg, "bgDown2", {1080.0f, 90.0f}, {1080.0f, kDownY}, sprites::kAreaDown[0], side)
           ->gameObject();
  move->speed = 0.6f;
  move->speed2 = 1.8f;
  move->speed3 = 6.0f;
  // Area a has its far picture and its roadside picture at the same index in the two lists. A
  // picture that could not be loaded is pushed as null all the same, so the indexes stay in step.
  for (std::size_t a = 0; a < 6; ++a) {
    move->moveScene2_1.push_back(b.Sprite(sprites::kAreaUp[a]));
    move->moveScene2_2.push_back(b.Sprite(sprites::kAreaDown[a]));
  }
  move->name = names;
  // The parking lot under the spaces.
  b.Img(bg, "ParkingLot", {1010.0f, 960.0f}, {0.0f, kBoardY}, "", {0.33f, 0.36f, 0.4f, 1.0f});
  // The bumper at the road's edge: only a trigger, not drawn (the ball rolls on off the screen).
  GameObject* bumper =
      &b.Img(bg, "Bumper", {30.0f, 120.0f}, {-500.0f, kRoadY - 120.0f}, "", Color::Clear())
           ->gameObject();
  bumper->AddComponent<engine::BoxCollider2D>()->SetTrigger(true);
  bumper->AddComponent<Trigger>();
  // Now and then a ball rolls along the road's edge into the bumper.
  GameObject* ball =
      &b.Img(bg, "yuan(Clone)", {40.0f, 40.0f}, {620.0f, kRoadY - 120.0f}, sprites::kBall, kOrange)
           ->gameObject();
  ball->AddComponent<engine::BoxCollider2D>()->SetTrigger(true);
  // One round lasts 17 seconds: 12 of waiting, then 1240 units in 5 at an even 248 per second. The
  // ball's centre passes the bumper's at x -500 after 1120 units, about 4.5 seconds into the roll.
  engine::Sequence roll = engine::MakeSequence(*ball);
  roll.AppendInterval(12.0f)
      .Append(engine::DoLocalMoveX(*ball, -620.0f, 5.0f).SetEase(engine::Ease::Linear))
      .AppendCallback([ball] {
        // Back to the start for the next round. At 620 the ball's left edge is at 600, out of
        // sight beyond the screen's right edge at 540.
        ball->SetLocalPosition({620.0f, kRoadY - 120.0f, 0.0f});
      })
      .SetLoops(-1);
  return move;
}

// The core objects (controller, grid, road, bin, rain, hub) placed on the canvas.
CoreScene BuildCore(engine::Engine& eng, const Build& b) {
  // BuildCoreScene makes the objects; this function gives them size, place and looks. Controller
  // and parking must not be null, as both are dereferenced at once.
  CoreScene core = BuildCoreScene(eng);
  Controller& controller = *core.controller;
  ParkingManager& parking = *core.parking;

  GameObject* spaces = parking.ParkingSpaceParent.get();
  // Works out to 920 x 930, exactly the room that the grid needs with the cell size and gap set
  // below.
  spaces->SetSize({3 * kCell.x + 2 * kCellGap.x, 4 * kCell.y + 3 * kCellGap.y});
  spaces->SetLocalPosition({0.0f, kBoardY, 0.0f});
  if (auto* grid = spaces->GetComponent<engine::GridLayoutGroup>()) {
    grid->cellSize = kCell;
    grid->spacing = kCellGap;
  }
  auto spaceSprite = b.Sprite(sprites::kParkingSpace);
  parking.ParkingSpaceTemplate = engine::Template("ParkingSpace", [spaceSprite](GameObject& root) {
    root.SetSize(kCell);
    auto* image = root.AddComponent<engine::Image>();
    // The space picture takes no presses, so it cannot catch one meant for a car.
    image->raycastTarget = false;
    if (spaceSprite) {
      image->SetSprite(spaceSprite);
    } else {
      image->SetColor(kSpaceColour);
    }
    root.AddComponent<ParkingSpace>();
  });

  // Set before the scene starts to run, since the controller makes its cars and boxes from these.
  controller.carTemplates = CarTemplate(b);
  controller.GiftBoxTemplate = GiftBoxTemplate(b);

  if (GameObject* model = controller.CarModelParent.get()) {
    model->SetLocalPosition({0.0f, kRoadY + 10.0f, 0.0f});
    // Placed on the parent, not on the model: models come and go as its first child.
    model->AddComponent<RoadModelView>();
  }
  if (GameObject* road = controller.CarRoad.get()) {
    road->SetSize({1080.0f, 300.0f});
    road->SetLocalPosition({0.0f, kRoadY, 0.0f});
  }
  if (GameObject* bin = controller.deleteBin.get()) {
    bin->SetSize({150.0f, 150.0f});
    bin->SetLocalPosition({-400.0f, kBuyRowY, 0.0f});
    b.Picture(bin, sprites::kDeleteBin, {0.35f, 0.4f, 0.5f, 1.0f}, false);
    // First child: the highlight while a car is dragged.
    if (GameObject* glow = bin->GetChild(0)) {
      glow->SetSize({190.0f, 190.0f});
      b.Picture(glow, "", {1.0f, 0.9f, 0.3f, 0.4f}, false);
    }
    // The resting place of 110 counts only until the clip plays: the clip starts at 90 and rises
    // to 150 in 0.6 seconds.
    if (GameObject* refund = bin->Find("CoinsTextAniTemplate")) {
      refund->SetSize({260.0f, 60.0f});
      refund->SetLocalPosition({0.0f, 110.0f, 0.0f});
      Build::Label(refund, "Text", {260.0f, 60.0f}, {}, 40, kGold, "", true);
      AddClips(refund, {{"CoinsTextAni", [](engine::Sequence& s, GameObject& o) {
                           o.SetLocalPosition({0.0f, 90.0f, 0.0f});
                           s.Append(engine::DoLocalMoveY(o, 150.0f, 0.6f));
                         }}});
    }
  }
  if (GameObject* rain = controller.Rain.get()) {
    rain->SetSize(kFull);
    // Tinted at a quarter strength and open to presses, so the board can still be used beneath it.
    b.Picture(rain, "", {0.6f, 0.7f, 0.9f, 0.25f}, false);
  }
  std::shared_ptr<const engine::Sprite> streak;
  controller.SpeedUpEffects = engine::Template("SpeedUpEffect", [streak](GameObject& root) {
    root.SetSize({300.0f, 12.0f});
    auto* image = root.AddComponent<engine::Image>();
    image->raycastTarget = false;
    if (streak) {
      image->SetSprite(streak);
    } else {
      image->SetColor({1.0f, 1.0f, 1.0f, 0.6f});
    }
    // Relative, so the streak runs 900 units to the left from wherever it was placed, in 1.5
    // seconds, on average 600 a second.
    engine::DoMoveX(root, -900.0f, 1.5f).SetRelative();
  });
  controller.storeCarTemplate = StoreEntryTemplate(b);
  return core;
}

struct Canvas {
  GameObject* root = nullptr;
  UIManager* hub = nullptr;
};

// Fills the hub's fields for the balances, the income line and the area title. The texts given
// here are start values that stand until real ones are written.
void BuildTopBar(GameObject* canvas, UIManager& hub, const Build& b) {
  GameObject* bar =
      b.Img(canvas, "TopBar", {1080.0f, 170.0f}, {0.0f, 875.0f}, sprites::kTopBar, kNavy, true)
          ->gameObject()
          .weak()
          .get();
  GameObject* coins =
      b.Img(bar, "CoinsBg", {420.0f, 86.0f}, {-270.0f, 20.0f}, sprites::kPill, kPillColour, true)
          ->gameObject()
          .weak()
          .get();
  b.Img(coins, "CoinIcon", {80.0f, 80.0f}, {-175.0f, 0.0f}, sprites::kCoinIcon, kGold);
  // Keep this label a direct child of the pill: UIManagerRewardHub::GoldsBurst sends the coins to
  // the label's parent.
  hub.MainCoinsText =
      Build::Label(coins, "MainCoinsText", {320.0f, 80.0f}, {30.0f, 0.0f}, 46, kWhite, "0", true);
  AddClips(&hub.MainCoinsText.get()->gameObject(), {{"TextAni", Punch}});
  hub.AddCoinsText = Build::Label(bar, "AddCoinsText", {420.0f, 50.0f}, {-270.0f, -48.0f}, 32,
                                  kGold, "+0/s", true);
  GameObject* gold =
      b.Img(bar, "GoldBg", {300.0f, 86.0f}, {150.0f, 20.0f}, sprites::kPill, kPillColour, true)
          ->gameObject()
          .weak()
          .get();
  b.Img(gold, "GoldIcon", {80.0f, 80.0f}, {-115.0f, 0.0f}, sprites::kGoldIcon, kGold);
  hub.MainGoldsText =
      Build::Label(gold, "MainGoldsText", {200.0f, 80.0f}, {30.0f, 0.0f}, 46, kWhite, "0", true);
  hub.SetButton = b.Btn(bar, "SetButton", {100.0f, 100.0f}, {450.0f, 20.0f}, sprites::kSetButton,
                        {0.6f, 0.65f, 0.75f, 1.0f});

  // The area title and its progress.
  hub.TitleText =
      Build::Label(canvas, "TitleText", {600.0f, 60.0f}, {0.0f, 770.0f}, 44, kWhite, "", true);
  hub.TitleSlider = b.Slider(canvas, "TitleSlider", {420.0f, 22.0f}, {0.0f, 730.0f}, 20.0f, kGold);
}

void BuildSideButtons(GameObject* canvas, UIManager& hub, const Build& b) {
  hub.NoticeBtn = b.Btn(canvas, "NoticeBtn", {120.0f, 120.0f}, {-460.0f, 650.0f},
                        sprites::kNoticeButton, kOrange);
  AddClips(&hub.NoticeBtn.get()->gameObject(), {{"NoticeHint", Punch}});
  // The bubble is a sibling of the button and not a child, so the button's punch does not scale
  // it. NoticeHint is both the name of this object and that of the button's clip.
  GameObject* hint =
      b.Img(canvas, "NoticeHint", {300.0f, 90.0f}, {-280.0f, 650.0f}, sprites::kNoticeHint, kCream)
          ->gameObject()
          .weak()
          .get();
  Build::Localized(hint, "Text", {280.0f, 80.0f}, {}, 30, kDark, "InviteHint");
  hint->SetActive(false);
  hub.NoticeHint = hint;

  hub.FacebookBtn = b.Btn(canvas, "FacebookBtn", {120.0f, 120.0f}, {-460.0f, 510.0f},
                          sprites::kFacebookButton, {0.25f, 0.4f, 0.8f, 1.0f});
  Build::Localized(&hub.FacebookBtn.get()->gameObject(), "Caption", {160.0f, 40.0f}, {0.0f, -70.0f},
                   26, kWhite, "LoginButton");

  GameObject* red = b.Img(canvas, "RedLuckBox", {130.0f, 130.0f}, {460.0f, 650.0f},
                          sprites::kRedLuckBox, kRed, true)
                        ->gameObject()
                        .weak()
                        .get();
  // The picture was asked to accept presses, which the button added here needs. Three clip names
  // share one movement, so callers can ask for any of them.
  red->AddComponent<engine::Button>();
  AddClips(red, {{"RedBox", Punch}, {"RedBox2", Punch}, {"OpenRedBox", Punch}});
  red->SetActive(false);
  hub.RedLuckBox = red;
  // A sibling of the box, so it keeps its size while the box is punched, but it also has to be
  // shown and hidden by itself.
  GameObject* badge = b.Img(canvas, "BoxNumText", {56.0f, 56.0f}, {505.0f, 700.0f}, "", kRed)
                          ->gameObject()
                          .weak()
                          .get();
  Build::Label(badge, "Text", {56.0f, 56.0f}, {}, 30, kWhite, "0", true);
  badge->SetActive(false);
  hub.BoxNumText = badge;

  // Tap the road for one second of earnings.
  GameObject* tap = Build::Obj(canvas, "ClickGetCoin", {760.0f, 240.0f}, {0.0f, kRoadY});
  // A fully clear image: nothing is seen, yet the button has a surface to be pressed on.
  auto* tapImage = tap->AddComponent<engine::Image>();
  tapImage->SetColor(Color::Clear());
  hub.ClickGetCoin = tap->AddComponent<engine::Button>();
  hub.TextTemplateParent = Build::Obj(canvas, "TextTemplateParent", {10.0f, 10.0f}, {0.0f, kRoadY});
  GameObject* particles = b.Img(canvas, "ClickParticles", {200.0f, 200.0f}, {0.0f, kRoadY},
                                sprites::kCoinParticle, {1.0f, 0.85f, 0.2f, 0.8f})
                              ->gameObject()
                              .weak()
                              .get();
  // Ends by hiding its own object, so the object has to be activated again before each play.
  AddClips(particles, {{"Play", [](engine::Sequence& s, GameObject& o) {
                          o.SetLocalScale({0.3f, 0.3f, 1.0f});
                          s.Append(engine::DoScale(o, 1.3f, 0.4f)).AppendCallback([&o] {
                            o.SetActive(false);
                          });
                        }}});
  particles->SetActive(false);
  hub.particleSystem = particles;
  hub.ClickCoinsTextAni = engine::Template("ClickCoinsTextAni", [](GameObject& root) {
    root.SetSize({300.0f, 70.0f});
    Build::Label(&root, "Text", {300.0f, 70.0f}, {}, 46, kGold, "", true);
  });
}

// Must run after BuildBottomBar, because it looks up the bar called Panel, which has to exist by
// then. The button's place is given relative to the bar: -630 - (-815) = 185 above the bar's
// centre, which puts it at -630 on the canvas.
void BuildBuyRow(GameObject* canvas, UIManager& hub, const Build& b) {
  // The quick-buy button belongs to the bottom bar "Panel" (the tutorial lifts it from there).
  GameObject* bar = canvas->Find("Panel");
  engine::Button* buy =
      b.Btn(bar, "BuyBtn", {430.0f, 160.0f}, {0.0f, kBuyRowY - bar->localPosition().y},
            sprites::kBuyButton, kGreen);
  hub.BuyBtn = buy;
  GameObject* o = &buy->gameObject();
  hub.BuyCarImage = b.Img(o, "BuyCarImage", {150.0f, 130.0f}, {-125.0f, 5.0f}, "", kWhite);
  hub.BuyCarImage.get()->preserveAspect = true;
  GameObject* level =
      b.Img(o, "LevelBg", {60.0f, 44.0f}, {-180.0f, -50.0f}, sprites::kCarLabel, kNavy)
          ->gameObject()
          .weak()
          .get();
  hub.BuyCarIndexText =
      Build::Label(level, "BuyCarIndexText", {60.0f, 44.0f}, {}, 28, kWhite, "1", true);
  Build::Localized(o, "BuyText", {230.0f, 56.0f}, {70.0f, 35.0f}, 40, kWhite, "Buy");
  b.Img(o, "CoinIcon", {46.0f, 46.0f}, {-20.0f, -32.0f}, sprites::kCoinIcon, kGold);
  hub.BuyBtnCoinText =
      Build::Label(o, "BuyBtnCoinText", {200.0f, 56.0f}, {95.0f, -32.0f}, 38, kWhite, "", true);

  hub.SpeedUPButton = b.Btn(canvas, "SpeedUPButton", {150.0f, 150.0f}, {400.0f, kBuyRowY},
                            sprites::kSpeedUpButton, kOrange);
  GameObject* s = &hub.SpeedUPButton.get()->gameObject();
  Build::Localized(s, "Caption", {170.0f, 40.0f}, {0.0f, -58.0f}, 28, kWhite, "SpeedUp");
  GameObject* times =
      b.Img(s, "TimesBg", {56.0f, 56.0f}, {55.0f, 55.0f}, "", kRed)->gameObject().weak().get();
  hub.SpeedUPTimes = Build::Label(times, "SpeedUPTimes", {56.0f, 56.0f}, {}, 28, kWhite, "0", true);

  // Has the same place and size as SpeedUPButton and is made after it, so when shown it covers
  // that button and catches its presses.
  GameObject* running = b.Img(canvas, "SpeedUPing", {150.0f, 150.0f}, {400.0f, kBuyRowY},
                              sprites::kSpeedUping, {1.0f, 0.4f, 0.2f, 1.0f}, true)
                            ->gameObject()
                            .weak()
                            .get();
  running->AddComponent<engine::Button>();
  hub.SpeedUPingTimes = Build::Label(running, "SpeedUPingTimes", {170.0f, 44.0f}, {0.0f, -55.0f},
                                     30, kWhite, "", true);
  running->SetActive(false);
  hub.SpeedUPing = running;
}

// The bottom bar sits above the 80 px banner advert along the bottom edge, so the banner
// never covers the buttons' captions.
constexpr float kBottomBarY = -815.0f;

// The object's name, Panel, is looked up by BuildBuyRow. The five buttons stand 210 apart from
// -420 to 420; being children of the bar, they move with it.
void BuildBottomBar(GameObject* canvas, UIManager& hub, const Build& b) {
  GameObject* bar = b.Img(canvas, "Panel", {1080.0f, 200.0f}, {0.0f, kBottomBarY},
                          sprites::kBottomBar, kNavy, true)
                        ->gameObject()
                        .weak()
                        .get();
  hub._4sStoreBtn =
      b.IconButton(bar, "_4sStoreBtn", {-420.0f, 15.0f}, sprites::kShopButton, kOrange, "Shop");
  hub.TaskButton =
      b.IconButton(bar, "TaskButton", {-210.0f, 15.0f}, sprites::kTaskButton, kGreen, "Tasks");
  // ShowTaskPoint finds this dot by its name among the task button's children.
  GameObject* dot = b.Img(&hub.TaskButton.get()->gameObject(), "TaskPoint", {28.0f, 28.0f},
                          {62.0f, 58.0f}, "", kRed)
                        ->gameObject()
                        .weak()
                        .get();
  dot->SetActive(false);
  hub.LuckyDrawBtn =
      b.IconButton(bar, "LuckyDrawBtn", {0.0f, 15.0f}, sprites::kWheelButton, kPurple, "LuckyDraw");
  AddClips(&hub.LuckyDrawBtn.get()->gameObject(),
           {{"LuckyDrawBox", Punch}, {"LuckyDrawBoxMove2", Punch}});
  hub.ClawMachineBtn = b.IconButton(bar, "ClawMachineBtn", {210.0f, 15.0f}, sprites::kClawButton,
                                    {0.2f, 0.6f, 0.9f, 1.0f}, "ClawMachine");
  b.Img(&hub.ClawMachineBtn.get()->gameObject(), "locked", {64.0f, 64.0f}, {55.0f, 45.0f},
        sprites::kLock, kDark);
  hub.PersonalBtn = b.IconButton(bar, "PersonalBtn", {420.0f, 15.0f}, sprites::kPersonalButton,
                                 {0.95f, 0.45f, 0.55f, 1.0f}, "Personal");
}

void BuildFlyGift(GameObject* canvas, UIManager& hub, const Build& b) {
  GameObject* root = Build::Obj(canvas, "FlyGift", {10.0f, 10.0f}, {});
  // The component sits on the root, which stays active, and not on the gift itself, which is
  // hidden when it is not flying.
  auto* fly = root->AddComponent<FlyGift>();
  engine::Button* gift = b.Btn(root, "flygift", {150.0f, 150.0f}, {620.0f, 680.0f},
                               sprites::kFlyGift, {1.0f, 0.5f, 0.7f, 1.0f});
  GameObject* giftObject = &gift->gameObject();
  // The clip puts the gift at 620 first, so a flight can start from any earlier state. With a
  // width of 150 its left edge is then at 545, just outside the screen, and at -620 it has left on
  // the other side: 1240 units in 10 seconds.
  AddClips(giftObject,
           {{"FlyGiftMove", [](engine::Sequence& s, GameObject& o) {
               o.SetLocalPosition({620.0f, 680.0f, 0.0f});
               s.Append(engine::DoLocalMoveX(o, -620.0f, 10.0f).SetEase(engine::Ease::Linear));
             }}});
  giftObject->SetActive(false);
  fly->BoxBtn = gift;
  fly->flygift = giftObject;

  // Lies inside the gift's root, so it is drawn under the panels built later on the canvas, and it
  // does not depend on the flying gift being active.
  GameObject* panel = Build::Panel(root, "RewardPanel");
  GameObject* box = b.Box(panel, {860.0f, 760.0f}, {}, "FlyGiftTitle");
  b.Img(box, "Rays", {520.0f, 520.0f}, {0.0f, 60.0f}, sprites::kRays, {1.0f, 0.9f, 0.5f, 0.4f});
  b.Img(box, "CoinIcon", {200.0f, 200.0f}, {0.0f, 90.0f}, sprites::kCoinIcon, kGold);
  fly->coinsText =
      Build::Label(box, "coinsText", {700.0f, 90.0f}, {0.0f, -80.0f}, 64, kDark, "", true);
  fly->GetRewardBtn =
      b.Btn(box, "GetRewardBtn", {420.0f, 130.0f}, {0.0f, -250.0f}, sprites::kVideoButton, kPurple);
  Build::Localized(&fly->GetRewardBtn.get()->gameObject(), "Label", {400.0f, 120.0f}, {}, 44,
                   kWhite, "Receive");
  fly->CloseRewardBtn =
      b.Btn(box, "CloseRewardBtn", {90.0f, 90.0f}, {390.0f, 340.0f}, sprites::kCloseButton, kRed);
  fly->RewardPanel = panel;
  (void)hub;
}

void BuildSpeedUpPanel(GameObject* canvas, UIManager& hub, const Build& b) {
  GameObject* panel = Build::Panel(canvas, "SpeedUPPanel");
  GameObject* box = b.Box(panel, {900.0f, 1000.0f}, {}, "SpeedUp");
  Build::Localized(box, "Explain", {760.0f, 160.0f}, {0.0f, 270.0f}, 36, kDark, "SpeedUpExplain",
                   false);
  b.Img(box, "Icon", {220.0f, 220.0f}, {0.0f, 80.0f}, sprites::kSpeedUpButton, kOrange);
  hub.SpeedUPPanelTimes =
      Build::Label(box, "SpeedUPPanelTimes", {760.0f, 60.0f}, {0.0f, -70.0f}, 38, kDark, "", true);
  hub.SpeedUPPanelSlider =
      b.Slider(box, "SpeedUPPanelSlider", {700.0f, 34.0f}, {0.0f, -130.0f}, 10.0f, kOrange);
  // The panel's parts are split between two owners: the hub gets the buttons, the slider and the
  // times text, the component only the two button texts.
  auto* speed = panel->AddComponent<SpeedUpPanel>();
  hub.Buy_SpeedUPButton = b.Btn(box, "Buy_SpeedUPButton", {360.0f, 140.0f}, {-200.0f, -330.0f},
                                sprites::kOrangeButton, kOrange);
  speed->Buy_SpeedUPText = Build::Label(&hub.Buy_SpeedUPButton.get()->gameObject(), "Text",
                                        {340.0f, 120.0f}, {}, 45, kWhite, "", true);
  hub.watchVideo_SpeedUPButton = b.Btn(box, "watchVideo_SpeedUPButton", {360.0f, 140.0f},
                                       {200.0f, -330.0f}, sprites::kVideoButton, kPurple);
  speed->watchVideo_SpeedUPText = Build::Label(&hub.watchVideo_SpeedUPButton.get()->gameObject(),
                                               "Text", {340.0f, 120.0f}, {}, 45, kWhite, "", true);
  hub.Close_SpeedUPButton = b.Btn(box, "Close_SpeedUPButton", {90.0f, 90.0f}, {410.0f, 460.0f},
                                  sprites::kCloseButton, kRed);
  // UIManagerRewardHub::ShowSpeedUpPanel plays OpenSpeedUpPanel by this name; under another name
  // the panel would open without its movement.
  AddClips(panel, {{"OpenSpeedUpPanel", PopIn}, {"CloseSpeedUpPanel", PopOut}});
  hub.SpeedUPPanel = panel;
}

// Lays out the frame, title and close button alone. PopIn and PopOut scale the Box, so anything
// added to it moves along.
void BuildSetPanel(GameObject* canvas, UIManager& hub, const Build& b) {
  GameObject* panel = Build::Panel(canvas, "SetPanel");
  GameObject* box = b.Box(panel, {900.0f, 1000.0f}, {}, "Settings");
  hub.CloseSetPanelButton = b.Btn(box, "CloseSetPanelButton", {90.0f, 90.0f}, {410.0f, 460.0f},
                                  sprites::kCloseButton, kRed);
  AddClips(panel, {{"OpenSetPanel", PopIn}, {"CloseSetPanel", PopOut}});
  hub.SetPanel = panel;
}

// Makes one car picture and hands it back through image; it is plain white until a car is set. A
// null label leaves out the level tag, as the all-cars offer and the merge panel do.
void CarPair(const Build& b, GameObject* box, const char* name, Vec2 at,
             engine::WeakRef<engine::Image>& image, engine::WeakRef<engine::Text>* label) {
  GameObject* holder = Build::Obj(box, name, {260.0f, 230.0f}, at);
  image = b.Img(holder, "Image", {260.0f, 230.0f}, {}, "", kWhite);
  image.get()->preserveAspect = true;
  if (label != nullptr) {
    GameObject* bg =
        b.Img(holder, "TextBg", {70.0f, 50.0f}, {-95.0f, -90.0f}, sprites::kCarLabel, kNavy)
            ->gameObject()
            .weak()
            .get();
    *label = Build::Label(bg, "Text", {70.0f, 50.0f}, {}, 32, kWhite, "", true);
  }
}

void BuildUpgradeOffers(GameObject* canvas, UIManager& hub, const Build& b) {
  {
    GameObject* panel = Build::Panel(canvas, "CurCar_UP_NextCarPanel");
    GameObject* box = b.Box(panel, {900.0f, 820.0f}, {}, "UpgradeCar");
    auto* offer = panel->AddComponent<CurCarUpNextCar>();
    engine::WeakRef<engine::Image> cur;
    engine::WeakRef<engine::Image> next;
    CarPair(b, box, "CurCar", {-240.0f, 70.0f}, cur, &offer->curCarImagetext);
    CarPair(b, box, "NextCar", {240.0f, 70.0f}, next, &offer->NextCarImagetext);
    offer->curCarImage = cur;
    offer->NextCarImage = next;
    b.Img(box, "Arrow", {120.0f, 90.0f}, {0.0f, 70.0f}, sprites::kArrow, kGreen);
    offer->UpButton =
        b.Btn(box, "UpButton", {440.0f, 140.0f}, {0.0f, -250.0f}, sprites::kVideoButton, kPurple);
    Build::Localized(&offer->UpButton.get()->gameObject(), "Label", {420.0f, 130.0f}, {}, 44,
                     kWhite, "UpgradeFree");
    offer->CloseButton =
        b.Btn(box, "CloseButton", {90.0f, 90.0f}, {410.0f, 370.0f}, sprites::kCloseButton, kRed);
    // This panel gets a closing clip only and appears at full size at once. The clip shares its
    // name with one on AllCarUPPanel, but each panel has its own animator.
    AddClips(panel, {{"CloseALLCarUPPane", PopOut}});
    hub.CurCar_UP_NextCarPanel = panel;
  }
  {
    GameObject* panel = Build::Panel(canvas, "AllCarUPPanel");
    GameObject* box = b.Box(panel, {900.0f, 820.0f}, {}, "UpgradeAllCars");
    auto* offer = panel->AddComponent<AllCarUpLevel>();
    engine::WeakRef<engine::Image> image;
    CarPair(b, box, "Car", {0.0f, 80.0f}, image, nullptr);
    offer->image = image;
    Build::Localized(box, "Explain", {760.0f, 80.0f}, {0.0f, -100.0f}, 36, kDark,
                     "UpgradeAllCarsExplain", false);
    offer->UpBrn =
        b.Btn(box, "UpBrn", {440.0f, 140.0f}, {0.0f, -250.0f}, sprites::kVideoButton, kPurple);
    Build::Localized(&offer->UpBrn.get()->gameObject(), "Label", {420.0f, 130.0f}, {}, 44, kWhite,
                     "UpgradeFree");
    offer->closeBtn =
        b.Btn(box, "closeBtn", {90.0f, 90.0f}, {410.0f, 370.0f}, sprites::kCloseButton, kRed);
    AddClips(panel, {{"OpenALLCarUPPane", PopIn}, {"CloseALLCarUPPane", PopOut}});
    hub.AllCarUPPanel = panel;
  }
}

void BuildMergeUpgradePanel(GameObject* canvas, UIManager& hub, const Build& b) {
  GameObject* panel = Build::Panel(canvas, "MergeUpgradePanel");
  GameObject* box = b.Box(panel, {940.0f, 1180.0f}, {0.0f, 20.0f}, "NewCar");
  auto* merge = panel->AddComponent<MergeUpgradePanel>();
  b.Img(box, "Rays", {430.0f, 430.0f}, {0.0f, 250.0f}, sprites::kRays, {1.0f, 0.9f, 0.5f, 0.4f});
  engine::WeakRef<engine::Image> image;
  // One local reference serves three pictures: each CarPair call overwrites it, so its value must
  // be copied to the component before the next call.
  CarPair(b, box, "NewCar", {0.0f, 260.0f}, image, nullptr);
  merge->NewCar = image;
  CarPair(b, box, "Left", {-300.0f, 40.0f}, image, nullptr);
  merge->left = image;
  CarPair(b, box, "Right", {300.0f, 40.0f}, image, nullptr);
  merge->right = image;
  // The left and right cars are shown at 0.6, so 156 x 138 beside the new car's 260 x 230. They
  // are found by the names given to CarPair.
  for (GameObject* side : {box->Find("Left"), box->Find("Right")})
    side->SetLocalScale({0.6f, 0.6f, 1.0f});
  Build::Localized(box, "EarnLabel", {200.0f, 44.0f}, {-280.0f, -80.0f}, 32, kDark, "Earnings",
                   false);
  merge->EarnSlider = b.Slider(box, "EarnSlider", {440.0f, 26.0f}, {90.0f, -80.0f}, 1.0f, kOrange);
  Build::Localized(box, "SpeedLabel", {200.0f, 44.0f}, {-280.0f, -130.0f}, 32, kDark, "Speed",
                   false);
  merge->SpeedSlider =
      b.Slider(box, "SpeedSlider", {440.0f, 26.0f}, {90.0f, -130.0f}, 1.0f, kGreen);
  // The gauges show the new car's index among all the levels: a tenth full before the first,
  // full at the highest, so that the first new car already shows a share of the bar (and the
  // cars above the thirtieth level do not all look the same).
  constexpr float kTopIndex = 87.0f;
  // Replaces the 0 to 1 range given at creation. The low end is -87 / 9 = -9.67 and the span
  // 96.67, so index 0 fills 9.67 / 96.67 = 10 percent, index 1 about 11 and index 87 all of it.
  for (engine::Slider* gauge : {merge->EarnSlider.get(), merge->SpeedSlider.get()}) {
    gauge->SetRange(-kTopIndex / 9.0f, kTopIndex);
  }
  b.Img(box, "GoldIcon", {80.0f, 80.0f}, {-160.0f, -230.0f}, sprites::kGoldIcon, kGold);
  merge->ExplainText =
      Build::Label(box, "ExplainText", {460.0f, 80.0f}, {60.0f, -230.0f}, 48, kDark, "", true);
  merge->ReceiveButton = b.Btn(box, "ReceiveButton", {380.0f, 140.0f}, {-210.0f, -420.0f},
                               sprites::kGreenButton, kGreen);
  Build::Localized(&merge->ReceiveButton.get()->gameObject(), "Label", {360.0f, 130.0f}, {}, 46,
                   kWhite, "Receive");
  merge->DoubleReceiveButton = b.Btn(box, "DoubleReceiveButton", {380.0f, 140.0f},
                                     {210.0f, -420.0f}, sprites::kVideoButton, kPurple);
  Build::Label(&merge->DoubleReceiveButton.get()->gameObject(), "Label", {360.0f, 130.0f}, {}, 40,
               kWhite, "", true);
  // Its own close button takes the shared close button's step (armed for this panel when it
  // opens): the level-up is given up, the panel closes.
  engine::Button* close =
      b.Btn(box, "CloseButton", {90.0f, 90.0f}, {425.0f, 545.0f}, sprites::kCloseButton, kRed);
  merge->CloseButton = close;
  // The listener keeps a pointer to the hub, so the hub must live as long as the button.
  UIManager* hubRef = &hub;
  close->onClick.AddListener([hubRef] {
    // Looked up at the press, not now: BuildCoinsGoldsBar makes the shared button later in the
    // build.
    if (engine::Button* shared = hubRef->CloseUIPanelBtn.get()) {
      shared->onClick.Invoke([hubRef](std::string_view m) { hubRef->engine().Log(m); });
    }
  });
  AddClips(panel, {{"MergeUpgrade2", PopIn}, {"MergeEffectsClose", PopOut}});
  hub.mergeUpgradePanel = merge;
}

// Makes two pages, cars and gold, under two tabs. The controller comes in because it, not the
// store, fills the car page.
void BuildStorePanel(GameObject* canvas, UIManager& hub, const Build& b, Controller& controller) {
  GameObject* panel = Build::Panel(canvas, "StorePanel");
  b.Img(panel, "Bg", {1080.0f, 1760.0f}, {0.0f, -80.0f}, sprites::kFullPanelBg,
        {0.93f, 0.9f, 0.85f, 1.0f}, true);
  auto* store = panel->AddComponent<StoreManager>();
  store->OpenIma = b.Sprite(sprites::kTabOn);
  store->CloseIma = b.Sprite(sprites::kTabOff);
  store->OpenCol = kWhite;
  store->CloseCol = {0.35f, 0.35f, 0.4f, 1.0f};
  // The cars tab starts lit and the gold tab unlit, which agrees with the gold page being hidden
  // below. Change the three together.
  store->StoreCarButton =
      b.Btn(panel, "StoreCarButton", {480.0f, 110.0f}, {-250.0f, 700.0f}, sprites::kTabOn, kOrange);
  Build::Localized(&store->StoreCarButton.get()->gameObject(), "Label", {460.0f, 100.0f}, {}, 44,
                   kWhite, "CarShop");
  store->StoreGoldButton = b.Btn(panel, "StoreGoldButton", {480.0f, 110.0f}, {250.0f, 700.0f},
                                 sprites::kTabOff, {0.8f, 0.8f, 0.8f, 1.0f});
  Build::Localized(&store->StoreGoldButton.get()->gameObject(), "Label", {460.0f, 100.0f}, {}, 44,
                   kWhite, "GoldShop");

  // Makes one scrolling page and stores its view in slot, but returns the content, where the rows
  // go.
  auto page = [&](const char* name, engine::WeakRef<GameObject>& slot) -> GameObject* {
    GameObject* view = Build::Obj(panel, name, {1000.0f, 1480.0f}, {0.0f, -110.0f});
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    GameObject* content = Build::Obj(view, "Content", {980.0f, 0.0f}, {0.0f, 740.0f});
    // With the pivot at the top and y 740, half the view's 1480, the content hangs from the view's
    // upper edge and grows downward as rows come. Its own height starts at 0 and is fitted by the
    // grid: ten car rows need 10 + 10 x 230 + 9 x 20 = 2490 and so scroll.
    content->SetPivot({0.5f, 1.0f});
    auto* grid = content->AddComponent<engine::GridLayoutGroup>();
    grid->columns = 1;
    grid->spacing = {0.0f, 20.0f};
    grid->paddingTop = 10.0f;
    grid->align = engine::GridLayoutGroup::Align::Center;
    grid->fitHeight = true;
    scroll->content = content;
    slot = view;
    return content;
  };
  GameObject* cars = page("StoreCarPanel", store->StoreCarPanel);
  // The cell size differs per page and is therefore left out of the helper.
  cars->GetComponent<engine::GridLayoutGroup>()->cellSize = {960.0f, 230.0f};
  GameObject* golds = page("StoreGoldPanel", store->StoreGoldPanel);
  golds->GetComponent<engine::GridLayoutGroup>()->cellSize = {960.0f, 200.0f};
  store->StoreGoldPanel.get()->SetActive(false);
  store->StoreGoldParent = golds;
  store->StoreGoldEntry = StoreGoldEntryTemplate(b);

  // The controller builds the car entries into the car page.
  if (GameObject* old = controller.storeCarParent.get()) old->SetParent(nullptr);
  // Rows already under the former parent are not carried over, so this has to happen before the
  // controller builds its car rows.
  controller.storeCarParent = cars;
  hub._4sStorePanel = panel;
}

void BuildCoinsGoldsBar(GameObject* canvas, UIManager& hub, const Build& b) {
  // Has the main top bar's place and size and is made later, so it covers that bar when shown. The
  // close button shared by the panels sits here.
  GameObject* bar = Build::Obj(canvas, "Coins_Golds_TextPanel", {1080.0f, 170.0f}, {0.0f, 875.0f});
  b.Picture(bar, sprites::kTopBar, kNavy, true);
  GameObject* inner = Build::Obj(bar, "Panel", {1080.0f, 170.0f}, {});
  // A backdrop for the whole screen inside a bar only 170 high: the bar is at y 875, and -875
  // brings the picture back to the screen's centre. It takes no presses.
  GameObject* invite = b.Img(inner, "InviteBg", {1080.0f, 1920.0f}, {0.0f, -875.0f},
                             sprites::kFullPanelBg, {0.95f, 0.85f, 0.7f, 1.0f})
                           ->gameObject()
                           .weak()
                           .get();
  invite->SetActive(false);
  // Keeps it under the two balances, which are added next.
  invite->SetAsFirstSibling();
  GameObject* coins =
      b.Img(inner, "CoinsBg", {400.0f, 86.0f}, {-120.0f, 10.0f}, sprites::kPill, kPillColour)
          ->gameObject()
          .weak()
          .get();
  b.Img(coins, "CoinIcon", {80.0f, 80.0f}, {-165.0f, 0.0f}, sprites::kCoinIcon, kGold);
  hub.UI_CoinsText =
      Build::Label(coins, "UI_CoinsText", {300.0f, 80.0f}, {30.0f, 0.0f}, 44, kWhite, "0", true);
  GameObject* gold =
      b.Img(inner, "GoldBg", {300.0f, 86.0f}, {280.0f, 10.0f}, sprites::kPill, kPillColour)
          ->gameObject()
          .weak()
          .get();
  b.Img(gold, "GoldIcon", {80.0f, 80.0f}, {-115.0f, 0.0f}, sprites::kGoldIcon, kGold);
  hub.UI_GoldsText =
      Build::Label(gold, "UI_GoldsText", {200.0f, 80.0f}, {30.0f, 0.0f}, 44, kWhite, "0", true);
  hub.CloseUIPanelBtn = b.Btn(bar, "CloseUIPanelBtn", {110.0f, 110.0f}, {-465.0f, 10.0f},
                              sprites::kBackButton, kOrange);
  bar->SetActive(false);
  hub.Coins_Golds_TextPanel = bar;
}

void BuildGoldsRewardPanel(GameObject* canvas, UIManager& hub, const Build& b) {
  GameObject* panel = Build::Panel(canvas, "GoldsRewardPanel");
  // The button sits on the full-screen panel, so a tap on the backdrop is enough to continue.
  panel->AddComponent<engine::Button>();
  GameObject* box = Build::Obj(panel, "Box", {900.0f, 900.0f}, {});
  b.Img(box, "Rays", {760.0f, 760.0f}, {0.0f, 80.0f}, sprites::kRays, {1.0f, 0.9f, 0.5f, 0.45f});
  GameObject* title = b.Img(box, "TitleBg", {640.0f, 120.0f}, {0.0f, 380.0f}, "", kOrange)
                          ->gameObject()
                          .weak()
                          .get();
  hub.GRP_TitleText =
      Build::Label(title, "GRP_TitleText", {620.0f, 100.0f}, {}, 50, kWhite, "", true);
  hub.GRP__ReawardImage =
      b.Img(box, "GRP__ReawardImage", {240.0f, 240.0f}, {0.0f, 90.0f}, sprites::kGoldIcon, kGold);
  hub.GRP__ReawardDefaultSprite = b.Sprite(sprites::kGoldIcon);
  hub.GRP__RewardText =
      Build::Label(box, "GRP__RewardText", {820.0f, 160.0f}, {0.0f, -140.0f}, 44, kWhite, "", true);
  hub.GRP__GoAccountBtn = b.Btn(box, "GRP__GoAccountBtn", {380.0f, 120.0f}, {0.0f, -330.0f},
                                sprites::kGreenButton, kGreen);
  Build::Localized(&hub.GRP__GoAccountBtn.get()->gameObject(), "Label", {360.0f, 110.0f}, {}, 40,
                   kWhite, "GoAccount");
  Build::Localized(panel, "TapHint", {800.0f, 60.0f}, {0.0f, -560.0f}, 34, kWhite, "TapToContinue",
                   false);
  // GoldsRewardEffectClose leaves the box at scale 0. GoldsRewardEffectShow must therefore be
  // played at the next opening, as PopIn sets the scale to 0.7 first and ends at 1.
  AddClips(panel, {{"GoldsRewardEffectClose",
                    [](engine::Sequence& s, GameObject& o) {
                      if (GameObject* bx = o.Find("Box"))
                        s.Append(engine::DoScale(*bx, 0.0f, 0.2f));
                    }},
                   {"GoldsRewardEffectShow", PopIn}});
  hub.GoldsRewardPanel = panel;
}

void BuildOfflinePanel(GameObject* canvas, UIManager& hub, const Build& b) {
  GameObject* panel = Build::Panel(canvas, "OfflineRevenuePanel");
  GameObject* box = b.Box(panel, {900.0f, 900.0f}, {}, "OfflineRevenue");
  Build::Localized(box, "Explain", {760.0f, 100.0f}, {0.0f, 250.0f}, 36, kDark,
                   "OfflineRevenueExplain", false);
  b.Img(box, "CoinIcon", {200.0f, 200.0f}, {0.0f, 70.0f}, sprites::kCoinIcon, kGold);
  auto* offline = panel->AddComponent<OfflineRevenue>();
  offline->GoldsText =
      Build::Label(box, "GoldsText", {760.0f, 90.0f}, {0.0f, -100.0f}, 56, kDark, "", true);
  // The names are easily confused: CloseOfflineRevenueBtn is the plain button labelled Collect,
  // while CollectfflineRevenueBtn carries the video picture and a label that is still empty here.
  offline->CloseOfflineRevenueBtn = b.Btn(box, "CloseOfflineRevenueBtn", {360.0f, 140.0f},
                                          {-200.0f, -300.0f}, sprites::kGreenButton, kGreen);
  Build::Localized(&offline->CloseOfflineRevenueBtn.get()->gameObject(), "Label", {340.0f, 130.0f},
                   {}, 44, kWhite, "Collect");
  offline->CollectfflineRevenueBtn = b.Btn(box, "CollectfflineRevenueBtn", {360.0f, 140.0f},
                                           {200.0f, -300.0f}, sprites::kVideoButton, kPurple);
  Build::Label(&offline->CollectfflineRevenueBtn.get()->gameObject(), "Label", {340.0f, 130.0f}, {},
               44, kWhite, "", true);
  hub.OfflineRevenuePanel = panel;
}

void BuildEffects(GameObject* canvas, UIManager& hub, const Build& b) {
  GameObject* reveal = Build::Panel(canvas, "LuckyBoxSpawnCar");
  // UIManagerRewardHub::ShowLuckyBoxSpawnCar finds the picture at bg/Car and the level at
  // bg/Car/TextBg/Text; renaming or moving these would leave them unfilled.
  GameObject* bg =
      b.Img(reveal, "bg", {700.0f, 700.0f}, {}, sprites::kRays, {1.0f, 0.9f, 0.5f, 0.45f})
          ->gameObject()
          .weak()
          .get();
  GameObject* car = b.Img(bg, "Car", {360.0f, 320.0f}, {}, "", kWhite)->gameObject().weak().get();
  car->GetComponent<engine::Image>()->preserveAspect = true;
  GameObject* textBg =
      b.Img(car, "TextBg", {80.0f, 56.0f}, {-130.0f, -130.0f}, sprites::kCarLabel, kNavy)
          ->gameObject()
          .weak()
          .get();
  Build::Label(textBg, "Text", {80.0f, 56.0f}, {}, 34, kWhite, "", true);
  AddClips(reveal,
           {{"LuckyBoxSpawnCar", [](engine::Sequence& s, GameObject& o) {
               if (GameObject* inner = o.Find("bg")) {
                 // The clip scales bg and with it the car and its tag, while the dimmed backdrop
                 // keeps its full size.
                 inner->SetLocalScale({0.2f, 0.2f, 1.0f});
                 s.Append(engine::DoScale(*inner, 1.0f, 0.5f).SetEase(engine::Ease::OutBack));
               }
             }}});
  hub.LuckyBoxSpawnCar = reveal;

  // Starts at the bar's height in the middle, the column of the lucky draw button.
  GameObject* flyBox = b.Img(canvas, "LuckyDrawFlyBox", {100.0f, 100.0f}, {0.0f, kBottomBarY},
                             sprites::kRedLuckBox, kRed)
                           ->gameObject()
                           .weak()
                           .get();
  flyBox->SetActive(false);
  hub.LuckyDrawFlyBox = flyBox;

  // Made last here, so a message is drawn over the panels built before it. It takes no presses, so
  // what lies under it stays usable.
  GameObject* toast = b.Img(canvas, "PopUps", {860.0f, 120.0f}, {0.0f, 120.0f}, sprites::kToast,
                            {0.0f, 0.0f, 0.0f, 0.75f})
                          ->gameObject()
                          .weak()
                          .get();
  Build::Label(toast, "Text", {820.0f, 110.0f}, {}, 40, kWhite, "", true);
  AddClips(toast, {{"PopUpsAni", [](engine::Sequence& s, GameObject& o) {
                      o.SetLocalScale({0.8f, 0.8f, 1.0f});
                      s.Append(engine::DoScale(o, 1.0f, 0.15f).SetEase(engine::Ease::OutBack));
                    }}});
  toast->SetActive(false);
  hub.PopUps = toast;
}

}  // namespace

// The result holds pointers into the scene for callers that need its main parts; the fields are
// filled as the parts are made.
MainScene BuildMainScene(engine::Engine& eng) {
  Build b(eng);
  MainScene scene;
  MoveBg* move = BuildBackground(eng, b, UIManager::DefaultAreaNames());
  CoreScene core = BuildCore(eng, b);
  scene.controller = core.controller;
  scene.parking = core.parking;
  // Made early, because the banner layer is handed to AdsManager::Instance further down.
  eng.CreateObject("AdsManager")->AddComponent<AdsManager>();

  UIManager& hub = UIManager::Instance(eng);
  scene.hub = &hub;
  hub.moveBg = move;
  GameObject* canvas = eng.CreateObject("UICanvas");
  canvas->SetSize(kFull);
  scene.canvas = canvas;

  // Main screen, bottom to top.
  BuildTopBar(canvas, hub, b);
  BuildSideButtons(canvas, hub, b);
  BuildBottomBar(canvas, hub, b);
  BuildBuyRow(canvas, hub, b);
  Build::Obj(canvas, "CoinsTextAniPanel", kFull, {});
  BuildFlyGift(canvas, hub, b);
  // Small panels over the board.
  BuildSpeedUpPanel(canvas, hub, b);
  BuildSetPanel(canvas, hub, b);
  BuildUpgradeOffers(canvas, hub, b);
  BuildMergeUpgradePanel(canvas, hub, b);
  // Full-screen feature panels.
  BuildStorePanel(canvas, hub, b, *core.controller);
  // These panels are made as bare, hidden backdrops, in drawing order; their contents come from
  // the builders called near the end.
  hub.TaskPanel = Build::Panel(canvas, "TaskPanel");
  // Not kept in a hub field, so later code has to find it by its name.
  Build::Panel(canvas, "SignInPanel");
  hub.LuckyDrawPanel = Build::Panel(canvas, "LuckyDrawPanel");
  hub.ClawMachinePanel = Build::Panel(canvas, "ClawMachinePanel");
  hub.PersonalCenterPanel = Build::Panel(canvas, "PersonalCenterPanel");
  hub.MyPursePanel = Build::Panel(canvas, "MyPursePanel");
  // Its backdrop is the bar's "Panel/InviteBg", under it: the panel itself covers only its card,
  // so that the bar's controls stay free above the backdrop.
  GameObject* invite = Build::Obj(canvas, "InviteFriendsPanel", kFull, {});
  // Made with Obj and not Panel, so it has to be hidden by hand here.
  invite->SetActive(false);
  hub.InviteFriendsPanel = invite;
  hub.ContactUsPanel = Build::Panel(canvas, "ContactUsPanel");
  hub.AboutUsPanel = Build::Panel(canvas, "AboutUsPanel");
  GameObject* conversion = Build::Panel(canvas, "ConversionCenterPanel");
  hub.ConversionCenterPanel = conversion;
  // Both subpanels are children of ConversionCenterPanel and can be seen only while it is active
  // as well. ConversionRecoadPanel below stands on the canvas by itself.
  GameObject* select = Build::Obj(conversion, "ConversionSelectPanel", kFull, {});
  select->SetActive(false);
  hub.ConversionSelectPanel = select;
  GameObject* platform = Build::Obj(conversion, "ConversionPlrformPanel", kFull, {});
  platform->SetActive(false);
  hub.ConversionPlrformPanel = platform;
  hub.ConversionRecoadPanel = Build::Panel(canvas, "ConversionRecoadPanel");
  // The bar and the reward panels above them.
  BuildCoinsGoldsBar(canvas, hub, b);
  BuildGoldsRewardPanel(canvas, hub, b);
  BuildOfflinePanel(canvas, hub, b);
  BuildEffects(canvas, hub, b);
  // The bursts of coins and gold that fly to the balances.
  GameObject* bursts = Build::Obj(canvas, "GoldsAni", {10.0f, 10.0f}, {});
  auto* golds = bursts->AddComponent<GoldsAni>();
  // The inner function keeps the sprite and colour by value: it runs when icons are made for a
  // burst, long after b and path are gone.
  auto icon = [&b](std::string_view path, Color colour) {
    auto sprite = b.Sprite(path);
    return engine::Template("Icon", [sprite, colour](GameObject& root) {
      root.SetSize({80.0f, 80.0f});
      auto* image = root.AddComponent<engine::Image>();
      image->raycastTarget = false;
      if (sprite) {
        image->SetSprite(sprite);
      } else {
        image->SetColor(colour);
      }
    });
  };
  golds->CoinIconTemplate = icon(sprites::kCoinIcon, kGold);
  golds->GoldIconTemplate = icon(sprites::kGoldIcon, kOrange);
  // The banner advert under the tutorial's darkening (and the request panels above that).
  AdsManager::Instance(eng).bannerLayer = Build::Obj(canvas, "BannerLayer", kFull, {});
  Build::Obj(canvas, "GuideLayer", kFull, {});
  // Found by name, so both bars must have been built by now.
  hub.transforms = {canvas->Find("TopBar"), canvas->Find("Coins_Golds_TextPanel")};

  // The other areas fill their panels.
  const PanelContext context{eng, canvas, hub};
  // These receive the canvas and the hub with the frames already in place, so they must follow the
  // builders above.
  BuildShellPanels(context);
  BuildRewardsPanels(context);
  BuildAccountPanels(context);
  BuildPlatformParts(context);

  // The request frame's panels, on top of everything.
  auto* center = CommunicationCenter::Existing(eng);
  // The request panels are built only if none are present, so a center that already has its
  // reminder panel does not get a second set.
  if (center == nullptr || center->reminderPanel.get() == nullptr) BuildNetPanels(eng);
  return scene;
}

// The engine runs the builder when the scene of this name is loaded; the returned pointers are
// dropped, as the scene works through its components.
void RegisterMainScene(engine::Engine& engine) {
  engine.RegisterScene(kMainSceneName, [](engine::Engine& e) { BuildMainScene(e); });
}

}  // namespace game
