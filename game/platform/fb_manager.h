// The social login: FBManager runs a login through the social-login provider, sends the
// account with the provider's signed proof to the game server, repeats the start-up requests
// and rebuilds the board.
//
// The provider stands where the phone's social-login SDK would: log in with read permissions,
// tell whether the player is logged in, answer the profile request. On the desktop it is
// BrowserLoginProvider (fb_manager_browser.h), which signs in through the server's page in
// the system browser; tests put a fake in `provider`.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "engine/scene_helpers.h"

namespace game {

class SocialLoginProvider {
 public:
  virtual ~SocialLoginProvider() = default;
  // Once, when FBManager starts.
  virtual void Init() {}
  // Starts a login; `dialogEnded` is called once from a later Poll when it has ended, however
  // it ended. A login started while another runs replaces it (the first never reports).
  virtual void LogIn(const std::vector<std::string>& permissions,
                     std::function<void()> dialogEnded) = 0;
  virtual bool IsLoggedIn() const = 0;
  // The signed proof of the account logged in; empty when none.
  virtual std::string AccessToken() const = 0;
  // The profile request ("me?fields=id,name,picture"); `done` gets the raw answer text, or
  // the empty text when it failed.
  virtual void GraphRequest(const std::string& query, std::function<void(std::string)> done) = 0;
  // Called once per frame on the main thread.
  virtual void Poll() {}
};

class FBManager : public engine::SceneSingleton<FBManager> {
 public:
  // Set after a completed login; the personal centre consumes it when it refreshes the head
  // picture.
  bool isLoginSuccess = false;
  // Logins started (also those that failed).
  int loginRequests = 0;
  // The provider; the desktop one is made on first use when none was set.
  std::shared_ptr<SocialLoginProvider> provider;

  // Starts a login: the waiting panel, the provider's login, the profile request, then
  // SendLogin. A failed or refused login shows "Login to facebook failed".
  void FacebookLogin();
  // The step routine that completes a login: the login request (carrying the proof of the
  // login that gave the profile), then the start-up requests and the rebuilt board.
  engine::Routine SendLogin(std::string id, std::string name, std::string imageUrl,
                            std::string type);

  SocialLoginProvider& Provider();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void OnLoginDialogEnded();
  void OnProfile(const std::string& raw);
  void ShowFailure();
  engine::Routine Login(std::string id, std::string name, std::string imageUrl, std::string type,
                        std::string proof);

  engine::RoutineHandle sending_;
  bool initialised_ = false;
};

}  // namespace game
