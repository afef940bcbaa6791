// The invitations in the main scene against the real server: opened from the notice button and
// from the personal centre, the panel is drawn over its backdrop (the coin and gold bar's
// "Panel/InviteBg") and takes its presses, and each close goes back where it came from.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/account/invite_friends.h"
#include "game/account/personal_center.h"
#include "game/ui/ui_manager.h"
#include "tests/integration/support/main_scene_board.h"
#include "tests/server/support/harness.h"

namespace {

using game::testing::Board;
using server::testing::TestServer;

struct Invitations {
  explicit Invitations(TestServer& server) : b(server) {}

  game::UIManager& hub() { return b.hub(); }
  engine::GameObject* Panel() { return hub().InviteFriendsPanel.get(); }
  engine::GameObject* Bar() { return hub().Coins_Golds_TextPanel.get(); }
  engine::GameObject* Backdrop() { return Bar()->Find("Panel/InviteBg"); }
  bool Reaches(engine::GameObject* o) {
    engine::GameObject* hit = b.g.eng->input().HitTest(o->WorldRect().center());
    return hit != nullptr && hit->IsChildOf(o);
  }
  // Where the first image of `o` (or of its children) is drawn, -1 when it is not.
  int DrawnAt(const engine::GameObject* o) {
    engine::HeadlessRenderer drawn(true);
    engine::RenderTree(*b.g.eng, drawn);
    const auto images = drawn.images();
    for (std::size_t i = 0; i < images.size(); ++i) {
      if (images[i].object != nullptr && images[i].object->IsChildOf(o)) return static_cast<int>(i);
    }
    return -1;
  }
  // The panel is up over its backdrop, under the bar's close button, and its controls work.
  void ExpectShownOverItsBackdrop() {
    ASSERT_TRUE(Panel()->activeInHierarchy());
    ASSERT_TRUE(Backdrop()->activeInHierarchy());
    game::InviteFriends* invite = Panel()->GetComponentInChildren<game::InviteFriends>(true);
    ASSERT_NE(invite, nullptr);
    EXPECT_LT(DrawnAt(Backdrop()), DrawnAt(&invite->UrlShareButton->gameObject()));
    for (engine::Button* control : {invite->UrlShareButton.get(), invite->CodeShareButton.get(),
                                    invite->InputCodeButton.get(), invite->url_ShareButton.get(),
                                    hub().CloseUIPanelBtn.get()}) {
      EXPECT_TRUE(Reaches(&control->gameObject())) << control->gameObject().path();
    }
    b.Tap(invite->CodeShareButton.get());
    EXPECT_TRUE(invite->CodeSharepages->activeSelf());
    EXPECT_FALSE(invite->UrlSharepages->activeSelf());
  }

  Board b;
};

TEST(InvitationsInTheMainScene, OpenedFromTheNoticeButtonTheyAreOnTopAndCloseToTheBoard) {
  TestServer server;
  Invitations s(server);
  const int barOrder = s.Bar()->GetSiblingIndex();
  s.b.Tap(s.hub().NoticeBtn.get());
  ASSERT_TRUE(s.b.Until([&] { return s.Panel()->activeSelf(); })) << s.b.g.Why();
  s.ExpectShownOverItsBackdrop();

  s.b.Tap(s.hub().CloseUIPanelBtn.get());
  EXPECT_FALSE(s.Panel()->activeSelf());
  EXPECT_FALSE(s.Backdrop()->activeSelf());
  EXPECT_FALSE(s.Bar()->activeSelf());
  EXPECT_EQ(s.Bar()->GetSiblingIndex(), barOrder);
  EXPECT_FALSE(s.hub().UIPanelActive()) << "the board takes drags again";
}

TEST(InvitationsInTheMainScene, OpenedFromThePersonalCentreTheyAreOnTopAndCloseBackToIt) {
  TestServer server;
  Invitations s(server);
  s.b.Tap(s.hub().PersonalBtn.get());
  engine::GameObject* personal = s.hub().PersonalCenterPanel.get();
  ASSERT_TRUE(personal->activeSelf());
  auto* centre = personal->GetComponentInChildren<game::PersonalCenter>(true);
  ASSERT_NE(centre, nullptr);
  s.b.Run(0.1);
  s.b.Tap(centre->InviteBtn.get());
  ASSERT_TRUE(s.b.Until([&] { return s.Panel()->activeSelf(); })) << s.b.g.Why();
  EXPECT_FALSE(personal->activeSelf());
  s.ExpectShownOverItsBackdrop();

  s.b.Tap(s.hub().CloseUIPanelBtn.get());
  EXPECT_FALSE(s.Panel()->activeSelf());
  EXPECT_FALSE(s.Backdrop()->activeSelf());
  EXPECT_TRUE(personal->activeSelf());
  s.b.Run(0.1);
  s.b.Tap(s.hub().CloseUIPanelBtn.get());
  EXPECT_FALSE(personal->activeSelf());
  EXPECT_FALSE(s.Bar()->activeSelf());
  EXPECT_FALSE(s.hub().UIPanelActive());
}

}  // namespace
