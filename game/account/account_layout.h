// The contents of the account panels: every control, label, list template and page of the
// personal centre, wallet, conversion centre, conversion records, invitations, contact and
// about pages, built under the (empty, hidden) panel objects of the main scene, with the
// components wired to them.
#pragma once

#include "engine/engine.h"
#include "engine/object.h"

namespace game {

class PersonalCenter;
class MyPurse;
class ConversionCenter;
class ConversionRecords;
class InviteFriends;
class ContactUs;
class AuoutUs;

// The panel objects, as the hub names them. ConversionSelectPanel and ConversionPlrformPanel
// are children of ConversionCenterPanel.
struct AccountPanelObjects {
  engine::GameObject* PersonalCenterPanel = nullptr;
  engine::GameObject* MyPursePanel = nullptr;
  engine::GameObject* ConversionCenterPanel = nullptr;
  engine::GameObject* ConversionSelectPanel = nullptr;
  engine::GameObject* ConversionPlrformPanel = nullptr;
  engine::GameObject* ConversionRecoadPanel = nullptr;
  engine::GameObject* InviteFriendsPanel = nullptr;
  engine::GameObject* ContactUsPanel = nullptr;
  engine::GameObject* AboutUsPanel = nullptr;
};

struct AccountPanels {
  PersonalCenter* personalCenter = nullptr;
  MyPurse* myPurse = nullptr;
  ConversionCenter* conversionCenter = nullptr;
  ConversionRecords* conversionRecords = nullptr;
  InviteFriends* inviteFriends = nullptr;
  ContactUs* contactUs = nullptr;
  AuoutUs* aboutUs = nullptr;
};

// Fills the panels. Each panel must be hidden; its components wake when it is first shown.
AccountPanels BuildAccountPanelContents(engine::Engine& engine, const AccountPanelObjects& panels);

// Full-screen, hidden panel objects under `canvas` with the hub's names, for a game without
// the main scene (tests, tools).
AccountPanelObjects CreateAccountPanelObjects(engine::Engine& engine, engine::GameObject* canvas);

}  // namespace game
