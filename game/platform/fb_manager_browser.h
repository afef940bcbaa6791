// The desktop social-login provider: the way desktop programs sign in to an outside account.
//
// LogIn opens the server's sign-in page in the system browser with an authorization request
// (a code with PKCE S256, redirected to http://127.0.0.1:PORT/velotrix-signin, where a
// LoopbackListener waits for that one answer); the player signs in or registers there. The
// code that comes back is exchanged, with its verifier, for the provider's signed proof; the
// profile request then reads "/idp/me" with that proof. Everything is polled once per frame
// on the main thread. A refused sign-in, a browser that cannot be opened, or no answer within
// `timeoutSeconds` of real time end the login as not logged in.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/net/http_client.h"
#include "game/platform/fb_manager.h"
#include "game/platform/fb_manager_listener.h"

namespace game {

class BrowserLoginProvider : public SocialLoginProvider {
 public:
  static constexpr const char* kClientId = "velotrix";
  static constexpr const char* kRedirectPath = "/velotrix-signin";

  explicit BrowserLoginProvider(engine::Engine& engine);
  ~BrowserLoginProvider() override;

  // Real seconds a login may take from opening the browser to the proof.
  double timeoutSeconds = 180.0;

  void LogIn(const std::vector<std::string>& permissions,
             std::function<void()> dialogEnded) override;
  bool IsLoggedIn() const override { return !token_.empty(); }
  std::string AccessToken() const override { return token_; }
  void GraphRequest(const std::string& query, std::function<void(std::string)> done) override;
  void Poll() override;

  // The port waited on while a login runs (0 otherwise).
  int listeningPort() const { return listener_.port(); }
  bool waiting() const { return phase_ != Phase::Idle; }

 private:
  enum class Phase { Idle, Browser, Exchange };
  void Finish(bool loggedIn);
  void OnRedirect(const std::string& target);
  std::string BaseUrl() const;
  std::string RedirectUri() const;
  void CancelExchange();

  engine::Engine& engine_;
  Phase phase_ = Phase::Idle;
  LoopbackListener listener_;
  std::function<void()> ended_;
  std::string verifier_;
  std::string state_;
  std::string redirect_;
  std::string token_;
  double deadline_ = 0.0;
  bool failNow_ = false;
  HttpClient::Id exchange_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Random bytes from the system's secure generator as base64url text without padding.
std::string RandomBase64Url(std::size_t bytes);
// BASE64URL(SHA256(text)) without padding: the S256 challenge of a verifier.
std::string S256Challenge(const std::string& verifier);

}  // namespace game
