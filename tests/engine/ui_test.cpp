/*
 * Drives the UI components with simulated pointer and key input and checks their state, their
 * events and what gets drawn. Each test builds a small tree of boxes under one canvas centred on
 * the origin. Positions are given in world units and turned into screen points by the engine's
 * camera before they go to the input. Ticks follow the input, so the effects are checked after a
 * frame has run. Layout and rendering are also called directly where no frame is needed.
 */
#include "engine/ui.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui_input.h"
#include "engine/ui_layout.h"

namespace engine {
namespace {

struct UiTest : ::testing::Test {
  // Declared before the engine, as are the log lines, because the engine refers to both and has to
  // be destroyed before them.
  FakeClock clock;
  std::vector<std::string> logged;
  Engine engine{EngineOptions{&clock, 1, "1.0.0", {1080, 1920}, 10.0, [this](std::string_view m) {
                                logged.emplace_back(m);
                              }}};
  GameObject* canvas = engine.CreateObject("Canvas");

  // Gives the canvas the same 1080 by 1920 as the engine's options, so it reaches from -540 to 540
  // across and from -960 to 960 up.
  void SetUp() override { canvas->SetSize({1080, 1920}); }

  // The position is local to the parent. With the default pivot the box is centred on it, so a
  // width of 200 at x 0 spans -100 to 100.
  GameObject* Box(const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* o = engine.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->SetSize(size);
    return o;
  }
  Vec2 Screen(Vec2 world) { return engine.camera().WorldToScreenPoint(world); }
  // Press and release are both handed over before the tick, so a whole click fits in one frame.
  void Click(Vec2 world) {
    engine.input().PointerDown(Screen(world));
    engine.input().PointerUp(Screen(world));
    engine.Tick(0.02);
  }
  // Press, move and release each get a frame of their own, so components see the drag as separate
  // steps.
  void Drag(Vec2 from, Vec2 to) {
    engine.input().PointerDown(Screen(from));
    engine.Tick(0.02);
    engine.input().PointerMove(Screen(to));
    engine.Tick(0.02);
    engine.input().PointerUp(Screen(to));
    engine.Tick(0.02);
  }
};

TEST_F(UiTest, ButtonClickIsRoutedAndNonInteractableIgnored) {
  GameObject* go = Box("Button", canvas, {0, 0}, {200, 100});
  go->AddComponent<Image>();
  auto* button = go->AddComponent<Button>();
  auto* label = Box("Label", go, {0, 0}, {200, 100})->AddComponent<Text>("Buy");
  label->raycastTarget = true;  // a label on top still lets the button take the click
  std::vector<std::string> clicks;
  // The returned handle is kept so that this one listener can be removed later while the other
  // stays.
  const auto first = button->onClick.AddListener([&] { clicks.push_back("a"); });
  button->onClick.AddListener([&] { clicks.push_back("b"); });

  Click({50, 20});
  EXPECT_EQ(clicks, (std::vector<std::string>{"a", "b"}));
  Click({150, 0});  // outside the rect
  EXPECT_EQ(clicks.size(), 2u);

  button->onClick.RemoveListener(first);
  button->SetInteractable(false);
  Click({0, 0});
  EXPECT_EQ(clicks.size(), 2u);
  button->SetInteractable(true);
  auto* group = canvas->AddComponent<CanvasGroup>();
  group->interactable = false;  // a group above disables it too
  Click({0, 0});
  EXPECT_EQ(clicks.size(), 2u);
  group->interactable = true;
  Click({0, 0});
  EXPECT_EQ(clicks, (std::vector<std::string>{"a", "b", "b"}));

  // A press dragged far away and back counts only when it ends near where it began.
  Drag({0, 0}, {90, 40});
  // The point (90, 40) still lies inside the 200 by 100 rect, so it is the travel of about 98
  // units that denies the click, not the place of the release.
  EXPECT_EQ(clicks.size(), 3u);

  button->onClick.RemoveAllListeners();
  // The first listener throws and the second must still run, with the error reported as one log
  // line.
  button->onClick.AddListener([] { throw std::runtime_error("listener broke"); });
  button->onClick.AddListener([&] { clicks.push_back("c"); });
  Click({0, 0});
  EXPECT_EQ(clicks.back(), "c");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("listener broke"), std::string::npos);
}

TEST_F(UiTest, PanelImageBlocksWhatLiesBelowUnlessGroupLetsThrough) {
  auto* button = Box("Button", canvas, {0, 0}, {200, 100})->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  GameObject* panel = Box("Panel", canvas, {0, 0}, {1080, 1920});
  // The panel is a later sibling, so it lies over the button. Its image takes the press even
  // though it is half transparent.
  panel->AddComponent<Image>(nullptr, Color{0, 0, 0, 0.5f});
  Click({0, 0});
  EXPECT_EQ(clicks, 0);
  // The image stays where it is. The group on the same object only stops it from catching the
  // pointer.
  panel->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  Click({0, 0});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, SliderAndToggleEvents) {
  GameObject* so = Box("Slider", canvas, {0, 0}, {400, 40});
  auto* slider = so->AddComponent<Slider>();
  auto* fill = Box("Fill", so, {0, 0}, {400, 40})->AddComponent<Image>();
  slider->fillImage = fill;
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  // The expected list begins with 4, so setting the range must raise no event of its own here.
  slider->SetRange(0, 10);
  slider->SetValue(4);
  slider->SetValue(4);   // unchanged: no event
  slider->SetValue(25);  // clamped
  // No event is raised, but the fill must still follow: 1 of 10 gives 0.1.
  slider->SetValueWithoutNotify(1);
  EXPECT_EQ(values, (std::vector<float>{4, 10}));
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.1f);

  // The slider spans -200 to 200, so x -100 is (-100 + 200) / 400 = 0.25 of the range, or 2.5.
  Click({-100, 0});  // a quarter of the width
  EXPECT_FLOAT_EQ(slider->value(), 2.5f);
  // Switching to whole numbers rounds the present value at once, from 2.5 to 3.
  slider->SetWholeNumbers(true);
  EXPECT_FLOAT_EQ(slider->value(), 3.0f);
  Drag({-200, 0}, {100, 0});
  EXPECT_FLOAT_EQ(slider->value(), 8.0f);  // 0.75 of 10 rounded
  slider->SetInteractable(false);
  Click({-200, 0});
  EXPECT_FLOAT_EQ(slider->value(), 8.0f);

  GameObject* to = Box("Toggle", canvas, {0, 300}, {80, 80});
  auto* toggle = to->AddComponent<Toggle>();
  GameObject* check = Box("Check", to, {0, 0}, {60, 60});
  toggle->graphic = check;
  // Turning the toggle off without an event must still hide its check mark.
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_FALSE(check->activeSelf());
  std::vector<bool> states;
  toggle->onValueChanged.AddListener([&](bool on) { states.push_back(on); });
  Click({0, 300});
  Click({0, 300});
  // Two clicks have turned it on and off again, so this call changes nothing and must add no third
  // event.
  toggle->SetIsOn(false);  // already off
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  toggle->SetIsOn(true);
  EXPECT_TRUE(check->activeSelf());
  toggle->SetInteractable(false);
  Click({0, 300});
  EXPECT_TRUE(toggle->isOn());
}

TEST_F(UiTest, GridLayoutPlacesActiveChildren) {
  GameObject* grid = Box("Grid", canvas, {0, 0}, {700, 1000});
  auto* layout = grid->AddComponent<GridLayoutGroup>();
  layout->cellSize = {200, 150};
  layout->spacing = {20, 10};
  layout->columns = 3;
  layout->paddingLeft = 30;
  layout->paddingTop = 40;
  std::vector<GameObject*> kids;
  // The children start at size 1 by 1 so that the check shows the layout sets their size as well
  // as their place.
  for (int i = 0; i < 5; ++i) kids.push_back(Box("Cell", grid, {0, 0}, {1, 1}));
  kids[1]->SetActive(false);  // inactive children take no cell
  layout->Layout();

  // Left edge -350 + 30, top edge 500 - 40.
  struct Case {
    int kid;
    Vec3 pos;
  };
  // The first centre is x -320 + 200 / 2 = -220 and y 460 - 150 / 2 = 385. Columns step by 200 +
  // 20 and rows by 150 + 10. With child 1 inactive, child 2 moves up into the second cell and
  // child 4 starts the second row.
  for (const Case& c : {Case{0, {-220, 385, 0}}, Case{2, {0, 385, 0}}, Case{3, {220, 385, 0}},
                        Case{4, {-220, 225, 0}}}) {
    EXPECT_EQ(kids[c.kid]->localPosition(), c.pos) << c.kid;
    EXPECT_EQ(kids[c.kid]->size(), Vec2(200, 150));
  }

  layout->align = GridLayoutGroup::Align::Center;
  // The free 30 units are split evenly, which shifts the first centre by 15, from -220 to -205.
  layout->Layout();
  EXPECT_FLOAT_EQ(kids[0]->localPosition().x, -205.0f);  // block of 640 centred in 670

  // Disabled, it leaves the children alone.
  layout->SetEnabled(false);
  kids[0]->SetLocalPosition({1, 2, 0});
  engine.Tick(0.02);
  EXPECT_EQ(kids[0]->localPosition(), Vec3(1, 2, 0));
  layout->SetEnabled(true);
  // Once enabled again, the group places the children during the frame, with no direct call to lay
  // them out.
  engine.Tick(0.02);
  EXPECT_FLOAT_EQ(kids[0]->localPosition().x, -205.0f);

  // Fitting the height keeps the top edge in place.
  layout->fitHeight = true;
  layout->Layout();
  // Four active children in three columns make two rows: top padding, row, gap, row, 350 in all.
  EXPECT_FLOAT_EQ(grid->size().y, 40 + 150 + 10 + 150);
  EXPECT_FLOAT_EQ(grid->WorldRect().yMax(), 500.0f);
}

TEST_F(UiTest, ScrollListScrollsByDragWithinItsRange) {
  GameObject* view = Box("View", canvas, {0, 0}, {600, 400});
  auto* scroll = view->AddComponent<ScrollRect>();
  GameObject* content = Box("Content", view, {0, 0}, {600, 1000});
  // With the pivot on its top edge, the content keeps its top in place when its height changes,
  // and its local y is the height of that edge.
  content->SetPivot({0.5f, 1.0f});
  content->SetLocalPosition({0, 200, 0});  // top edges together
  scroll->content = content;
  auto* button = Box("Row", content, {0, -50}, {600, 100})->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });

  EXPECT_FLOAT_EQ(scroll->scrollPosition(), 0.0f);
  // Content of 1000 in a view of 400 leaves 600 to scroll.
  EXPECT_FLOAT_EQ(scroll->maxScroll(), 600.0f);
  Drag({0, 150}, {0, 400});  // a drag that starts on a row still scrolls the list
  EXPECT_FLOAT_EQ(scroll->scrollPosition(), 250.0f);
  EXPECT_EQ(clicks, 0);
  // 250 + 900 would be 1150, so the position must stop at 600. The normalized position runs the
  // other way, from 1 at the top to 0 at the bottom.
  Drag({0, 0}, {0, 900});
  EXPECT_FLOAT_EQ(scroll->scrollPosition(), 600.0f);  // clamped at the bottom
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
  scroll->SetVerticalNormalizedPosition(1.0f);
  EXPECT_FLOAT_EQ(scroll->scrollPosition(), 0.0f);

  // Presses outside the viewport do not reach the clipped rows.
  scroll->SetScrollPosition(100);  // the row's centre is now at y = 250, above the view
  Click({0, 250});
  EXPECT_EQ(clicks, 0);
  scroll->ScrollToTop();
  // Back at the top, the row's centre is at 200 - 50 = 150, inside the view, and the same row
  // takes the click.
  Click({0, 150});
  EXPECT_EQ(clicks, 1);

  // Content shorter than the viewport cannot scroll.
  content->SetSize({600, 300});
  engine.Tick(0.02);
  EXPECT_FLOAT_EQ(scroll->maxScroll(), 0.0f);
  EXPECT_FLOAT_EQ(scroll->scrollPosition(), 0.0f);
}

TEST_F(UiTest, InputFieldFiltersLimitsAndEndsEditing) {
  GameObject* fo = Box("Field", canvas, {0, 0}, {400, 80});
  auto* field = fo->AddComponent<InputField>();
  auto* label = Box("Text", fo, {0, 0}, {400, 80})->AddComponent<Text>();
  GameObject* hint = Box("Hint", fo, {0, 0}, {400, 80});
  field->textComponent = label;
  field->placeholder = hint;
  std::vector<std::string> ended;
  field->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });

  EXPECT_FALSE(TypeText(engine, "ignored"));  // nothing focused
  Click({0, 0});
  ASSERT_TRUE(field->isFocused());
  // The newline, the control character and the stray byte that is not valid UTF-8 must all be
  // dropped. The literal is split because a c directly after \x01 would be read as another hex
  // digit.
  EXPECT_TRUE(TypeText(engine,
                       "ab\n\x01"
                       "c\xff"));
  EXPECT_EQ(field->text(), "abc");
  EXPECT_FALSE(hint->activeSelf());
  PressKey(engine, EditKey::Backspace);
  EXPECT_EQ(label->text(), "ab");
  // Enter ends the editing, and the listener receives the text as it stands after the backspace.
  PressKey(engine, EditKey::Enter);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended, (std::vector<std::string>{"ab"}));

  // A limit of 0 means no limit: those cases keep every character their content type allows.
  struct Case {
    InputField::ContentType type;
    int limit;
    const char* typed;
    const char* kept;
  };
  using T = InputField::ContentType;
  // A minus sign counts only at the front and a decimal point only once. The limit counts
  // characters, not bytes: three Chinese characters are kept although each takes three bytes in
  // UTF-8.
  for (const Case& c :
       {Case{T::IntegerNumber, 0, "-12-3a4", "-1234"}, Case{T::DecimalNumber, 0, "1.2.3", "1.23"},
        Case{T::Alphanumeric, 0, "a b_C9", "abC9"},
        Case{T::EmailAddress, 0, "me+1@x.io <", "me+1@x.io"},
        Case{T::Standard, 3, "中文字符", "中文字"}, Case{T::Standard, 4, "abcdef", "abcd"}}) {
    field->SetContentType(c.type);
    field->SetCharacterLimit(c.limit);
    field->SetText(c.typed);
    EXPECT_EQ(field->text(), c.kept) << c.typed;
  }
  field->SetContentType(T::Password);
  field->SetCharacterLimit(0);
  field->SetText("pw中");
  // The label shows one star for each character, while the field keeps the real text, which the
  // end-of-edit listener receives below.
  EXPECT_EQ(label->text(), "***");

  // A press elsewhere ends the editing.
  Click({0, 0});
  EXPECT_TRUE(field->isFocused());
  // The field is 80 high and centred on 0, so y 500 lies well outside it.
  Click({0, 500});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended.back(), "pw中");
}

TEST_F(UiTest, RenderingWalksTheTreeInDrawingOrder) {
  GameObject* back = Box("Back", canvas, {0, 0}, {100, 100});
  back->AddComponent<Image>();
  GameObject* front = Box("Front", canvas, {0, 0}, {100, 100});
  front->AddComponent<Image>(nullptr, Color{1, 0, 0, 1});
  Box("FrontLabel", front, {0, 0}, {100, 50})->AddComponent<Text>("Hi");
  GameObject* hidden = Box("Hidden", canvas, {0, 0}, {10, 10});
  hidden->AddComponent<Image>();
  hidden->SetActive(false);
  Box("Empty", canvas, {0, 0}, {10, 10})->AddComponent<Text>();  // no text: nothing drawn

  HeadlessRenderer r(/*record=*/true);
  RenderTree(engine, r);
  // The order is depth first: a parent before its children and siblings in their order. The
  // inactive box and the empty text leave no entry.
  EXPECT_EQ(r.order(), (std::vector<std::string>{"Back", "Front", "FrontLabel"}));
  EXPECT_EQ(r.imageCount(), 2);
  EXPECT_EQ(r.textCount(), 1);

  // Being the first sibling now means being drawn first, so the front box and its label come
  // before the back one.
  front->SetAsFirstSibling();
  // The group's alpha multiplies that of everything under it, so both the image and the label, at
  // alpha 1, are drawn at 0.5.
  front->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  GameObject* clip = Box("Clip", canvas, {0, 0}, {40, 40});
  clip->SetClipChildren(true);
  Box("Inner", clip, {0, 0}, {100, 100})->AddComponent<Image>();
  RenderTree(engine, r);
  // The list holds only this second pass, so recording starts afresh for each frame, while the
  // frame count goes on to 2. The clipping box has no image and does not appear itself.
  EXPECT_EQ(r.order(), (std::vector<std::string>{"Front", "FrontLabel", "Back", "Inner"}));
  EXPECT_FLOAT_EQ(r.images()[0].color.a, 0.5f);
  EXPECT_FLOAT_EQ(r.texts()[0].color.a, 0.5f);
  ASSERT_TRUE(r.images().back().clip.has_value());
  // The inner image is 100 wide, but its clip is the parent's 40 by 40 rect, whose lower left
  // corner is at (-20, -20).
  EXPECT_EQ(*r.images().back().clip, (Rect{-20, -20, 40, 40}));
  EXPECT_EQ(r.frames(), 2);

  // One subtree alone still gets its ancestors' fade and clip.
  canvas->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  HeadlessRenderer sub(/*record=*/true);
  // Drawing starts at the inner box, so the canvas's fade and the parent's clip have to be
  // gathered from above it first.
  RenderObject(*clip->GetChild(0), sub);
  ASSERT_EQ(sub.imageCount(), 1);
  EXPECT_FLOAT_EQ(sub.images()[0].color.a, 0.5f);
  EXPECT_EQ(sub.images()[0].clip, (Rect{-20, -20, 40, 40}));
}

}  // namespace
}  // namespace engine
