/*
 * Builds small object trees, walks them into draw commands and checks the commands' order,
 * rectangles and colours without a window. The fixture supplies a world, a 1080 x 1920 canvas and
 * a recording renderer; Box adds objects and Draw runs one walk and hands back its list. Positions
 * are centres, while the rectangles checked are given by their lower left corner and size. Masks
 * are also checked against the input system, since what is drawn and what can be pressed have to
 * agree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/drawables.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "support/world.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

struct DrawListTest : ::testing::Test {
  engine::testing::World world{1};
  Engine& e = *world.engine;
  GameObject* canvas = e.CreateObject("Canvas");
  // Recording is switched on because the tests read the commands back after the walk.
  HeadlessRenderer renderer{/*record=*/true};

  void SetUp() override { canvas->SetSize({1080, 1920}); }

  GameObject* Box(const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* o = e.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->SetSize(size);
    return o;
  }
  // Returns the renderer's own list, which describes the latest walk; copy a command out if it is
  // needed after another Draw.
  const DrawList& Draw() {
    RenderTree(e, renderer);
    return renderer.list();
  }
};

TEST_F(DrawListTest, SlicedImagesAndTextEffectsBecomeTheirCommands) {
  auto panel_sprite = std::make_shared<Sprite>();
  panel_sprite->name = "panel";
  panel_sprite->size = {100, 100};
  panel_sprite->border = {10, 12, 14, 16};
  GameObject* panel = Box("Panel", canvas, {0, 0}, {400, 300});
  panel->SetLocalScale({2, 0.5f, 1});
  auto* image = panel->AddComponent<Image>(panel_sprite);
  image->type = ImageType::Sliced;
  image->fillCenter = false;
  GameObject* plain = Box("Plain", canvas, {0, 0}, {50, 50});
  plain->AddComponent<Image>(std::shared_ptr<const Sprite>(panel_sprite))->type = ImageType::Sliced;
  plain->GetComponent<Image>()->SetSprite(nullptr);  // no sprite: a plain rectangle
  auto* label = Box("Label", canvas, {0, 0}, {200, 50})->AddComponent<Text>("Hi");
  label->outline = TextOutline{Color{1, 1, 1, 1}, 3};
  label->shadow = TextShadow{};
  canvas->AddComponent<CanvasGroup>()->SetAlpha(0.5f);

  const DrawList& list = Draw();
  EXPECT_EQ(list.Describe(), (Lines{"nine-slice Panel", "image Plain", "text Label \"Hi\""}));
  const NineSliceCommand& n = *list.Of<NineSliceCommand>().at(0);
  // The first and third borders follow the x scale of 2 (10 to 20, 14 to 28), the second and
  // fourth the y scale of 0.5 (12 to 6, 16 to 8).
  EXPECT_EQ(n.border, (Borders{20, 6, 28, 8}));  // the borders scale with the object
  EXPECT_FALSE(n.fillCenter);
  // The group sits on the canvas, yet its alpha reaches the commands of the objects below it.
  EXPECT_FLOAT_EQ(n.color.a, 0.5f);
  // 400 x 2 is 800 wide and 300 x 0.5 is 150 high; centred on the origin, that starts at -400,
  // -75.
  EXPECT_EQ(n.rect, (Rect{-400, -75, 800, 150}));
  const TextCommand& t = *list.Of<TextCommand>().at(0);
  ASSERT_TRUE(t.outline && t.shadow);
  EXPECT_FLOAT_EQ(t.outline->width, 3);
  EXPECT_FLOAT_EQ(t.outline->color.a, 0.5f);
  EXPECT_FLOAT_EQ(t.shadow->color.a, 0.25f);
  EXPECT_EQ(renderer.drawCalls(), 3);
}

TEST_F(DrawListTest, MasksWrapTheDescendantsAndPressesPassThroughTheHole) {
  // The tutorial's look: a darkened screen with a round hole over one button.
  GameObject* button = Box("Button", canvas, {200, 0}, {100, 100});
  button->AddComponent<Image>();
  int clicks = 0;
  button->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  GameObject* hole = Box("Hole", canvas, {200, 0}, {120, 120});
  hole->AddComponent<Mask>(MaskShape::Circle, MaskMode::ShowOutside);
  // The offset of -200 undoes the hole's own 200, so the dark sheet is centred on the canvas and
  // covers all of it.
  Box("Dark", hole, {-200, 0}, {1080, 1920})->AddComponent<Image>(nullptr, Color{0, 0, 0, 0.7f});
  // A round portrait inside a panel, nested in the same walk.
  GameObject* portrait = Box("Portrait", canvas, {-300, 500}, {80, 80});
  portrait->AddComponent<Mask>(MaskShape::Circle, MaskMode::ShowInside);
  GameObject* inner = Box("Inner", portrait, {0, 0}, {80, 80});
  inner->AddComponent<Mask>(MaskShape::Rect);
  Box("Face", inner, {0, 0}, {80, 80})->AddComponent<Image>();

  const DrawList& list = Draw();
  EXPECT_EQ(list.Describe(),
            (Lines{"image Button", "mask-begin Hole circle outside", "image Dark", "mask-end Hole",
                   "mask-begin Portrait circle inside", "mask-begin Inner rect inside",
                   "image Face", "mask-end Inner", "mask-end Portrait"}));
  const MaskBeginCommand& m = *list.Of<MaskBeginCommand>().at(0);
  // Centre 200, 0 less half of 120 gives the corner 140, -60.
  EXPECT_EQ(m.rect, (Rect{140, -60, 120, 120}));
  EXPECT_FALSE(m.Shows({200, 0}));  // the centre of the hole
  EXPECT_FALSE(m.Shows({255, 0}));  // inside the circle near its edge
  // The circle's radius is 60. This point is 55 away on both axes, about 78 from the centre, so it
  // is outside the circle though inside the square.
  EXPECT_TRUE(m.Shows({255, 55}));  // inside the rect, outside the circle
  EXPECT_TRUE(m.Shows({-400, 800}));

  // Presses in the hole reach the button; elsewhere the darkened screen takes them.
  EXPECT_EQ(e.input().HitTest({200, 0}), button);
  EXPECT_EQ(e.input().HitTest({255, 55})->name(), "Dark");
  e.Tick(0.02);
  // HitTest takes world points but the pointer calls take screen points, hence the conversion. The
  // press lies about 14 from the hole's centre, well inside it.
  e.input().PointerDown(e.camera().WorldToScreenPoint({210, 10}));
  e.input().PointerUp(e.camera().WorldToScreenPoint({210, 10}));
  e.Tick(0.02);
  EXPECT_EQ(clicks, 1);
  hole->GetComponent<Mask>()->masksInput = false;
  // Without input masking the dark sheet takes the press, as it comes after the button in the
  // tree.
  EXPECT_EQ(e.input().HitTest({200, 0})->name(), "Dark");

  // One subtree alone is still wrapped in its ancestors' masks.
  DrawList sub;
  AddToDrawList(*inner->GetChild(0), sub);
  EXPECT_EQ(sub.Describe(),
            (Lines{"mask-begin Portrait circle inside", "mask-begin Inner rect inside",
                   "image Face", "mask-end Inner", "mask-end Portrait"}));
  // A disabled mask masks nothing.
  portrait->GetComponent<Mask>()->SetEnabled(false);
  // Of the three masks, those of Hole and Inner remain.
  EXPECT_EQ(Draw().Of<MaskBeginCommand>().size(), 2u);
}

TEST_F(DrawListTest, AParticleBurstFliesFallsFadesAndEnds) {
  ParticleSettings s;
  s.count = 5;
  // Equal limits and a spread of zero take the chance out of the burst, so exact positions can be
  // expected.
  s.lifetimeMin = s.lifetimeMax = 1.0f;
  s.speedMin = s.speedMax = 100.0f;
  s.direction = 90.0f;
  s.spread = 0.0f;  // straight up
  s.gravity = -100.0f;
  s.sizeStart = 20.0f;
  s.sizeEnd = 10.0f;
  s.colorStart = Color{1, 0, 0, 1};
  s.colorEnd = Color{1, 0, 0, 0};
  GameObject* fx = Box("Coins", canvas, {0, 100}, {10, 10});
  auto* burst = fx->AddComponent<ParticleBurst>(s);
  e.random().Script({7});
  e.Tick(0.1);  // Start
  burst->Play();
  // The scripted 7 is still waiting: had the burst drawn from the engine's generator, it would be
  // used up and later scripted draws would shift.
  EXPECT_EQ(e.random().scripted(), 1u);  // the burst draws from its own generator
  EXPECT_EQ(Draw().size(), 5u);
  // A new particle sits at the emitter's 0, 100 with the start size of 20, so its corner is 10
  // less on both axes.
  EXPECT_EQ(renderer.images()[0].rect, (Rect{-10, 90, 20, 20}));

  e.Tick(0.25);
  e.Tick(0.25);
  const ParticleBurst::Particle& q = burst->particles().at(0);
  // Speed 100 up, slowed by 100/s per second, in two steps of 0.25 s.
  EXPECT_NEAR(q.position.y, 100 + 0.25f * 75 + 0.25f * 50, 1e-3);
  Draw();
  const ImageCommand first = renderer.images().at(0);
  // Half of the one-second life is over, so alpha is midway between 1 and 0, and the size midway
  // between 20 and 10.
  EXPECT_NEAR(first.color.a, 0.5f, 1e-4);
  EXPECT_NEAR(first.rect.width, 15.0f, 1e-4);
  e.Tick(0.25);
  e.Tick(0.25);
  // Four quarters of a second add up to exactly 1 in floating point, so the life ends on this tick
  // and not one later.
  EXPECT_FALSE(burst->alive());
  EXPECT_TRUE(Draw().empty());
}

TEST_F(DrawListTest, TheRoadModelIsDrawnAtItsOwnSizeTimesTheScale) {
  auto model = std::make_shared<Model>();
  model->name = "CarModel/3";
  model->sprite = std::make_shared<Sprite>();
  model->size = {300, 120};
  GameObject* car = Box("Car", canvas, {100, -200}, {10, 10});
  car->SetLocalScale({0.5f, 0.5f, 1});
  auto* renderer_of_car = car->AddComponent<ModelRenderer>(model);
  // 300 x 120 at half scale is 150 x 60 around 100, -200, hence the corner 25, -230. The object's
  // own 10 x 10 size plays no part.
  EXPECT_EQ(renderer_of_car->WorldRect(), (Rect{25, -230, 150, 60}));
  const DrawList& list = Draw();
  ASSERT_EQ(list.Describe(), (Lines{"image Car"}));
  EXPECT_EQ(list.Of<ImageCommand>()[0]->sprite, model->sprite);
  renderer_of_car->SetModel(nullptr);
  // The component is still there, but without a model it adds no command.
  EXPECT_TRUE(Draw().empty());
}

}  // namespace
}  // namespace engine
