/*
 * Signs the player in through the system browser with an authorization code and PKCE. LogIn opens
 * a local listener and the sign-in page, Poll picks up the browser's return, OnRedirect trades the
 * code for a token, and Finish reports the end. The phase goes from Idle to Browser to Exchange
 * and back to Idle, and one deadline set in LogIn covers the whole way. Nothing advances without
 * Poll, and the HTTP answers need NetworkCommunication to be running. GraphRequest then uses the
 * token to fetch the profile.
 */
#include "game/platform/fb_manager_browser.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/localization.h"
#include "game/net/net_config.h"
#include "game/net/network_communication.h"
#include "protocol/form.h"

namespace game {

namespace {

// URL-safe base64 without padding: one leftover byte gives two digits and two give three. The
// single byte 0xFF becomes 63 and 48, written "_w".
std::string Base64Url(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < size; i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (size - i == 1) {
    const unsigned v = bytes[i] << 16;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
  } else if (size - i == 2) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
  }
  return out;
}

// The page the browser shows after it was sent back to the game.
std::string ReturnPage(engine::Engine& engine) {
  const std::string text = engine.Service<engine::Localization>().Get("LoginReturnToGame");
  std::string escaped;
  // The localized text goes into HTML, so its markup characters are escaped to show as plain text.
  for (char c : text) {
    switch (c) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      default:
        escaped += c;
    }
  }
  return "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Velotrix</title></head>\n"
         "<body><p id=\"message\">" +
         escaped + "</p></body>\n</html>\n";
}

}  // namespace

std::string RandomBase64Url(std::size_t bytes) {
  std::string raw(bytes, '\0');
  // RAND_bytes returns 1 on success. Anything else throws, so a predictable value is never used;
  // LogIn catches it and fails the sign-in.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("no secure random bytes");
  }
  return Base64Url(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// The page request carries only this hash and the token request the verifier itself, so the server
// can check that both came from the same game.
std::string S256Challenge(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return Base64Url(digest, sizeof digest);
}

BrowserLoginProvider::BrowserLoginProvider(engine::Engine& engine) : engine_(engine) {}

BrowserLoginProvider::~BrowserLoginProvider() {
  *alive_ = false;
  CancelExchange();
}

std::string BrowserLoginProvider::BaseUrl() const {
  std::string base = NetConfig::Of(engine_).protocol.domainName;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Trailing slashes are dropped because callers add paths that begin with one: "host//" and
  // "/idp/token" give "host/idp/token".
  return base;
}

void BrowserLoginProvider::CancelExchange() {
  if (exchange_ != 0) {
    // FindService does not create a client just to cancel; an exchange_ of 0 means that no request
    // is running.
    if (auto* client = engine_.FindService<HttpClient>()) client->Cancel(exchange_);
    exchange_ = 0;
  }
}

void BrowserLoginProvider::LogIn(const std::vector<std::string>& /*permissions*/,
                                 std::function<void()> dialogEnded) {
  // A new login replaces one that is still running.
  listener_.Close();
  CancelExchange();
  token_.clear();
  ended_ = std::move(dialogEnded);
  deadline_ = engine_.unscaledTime() + timeoutSeconds;
  failNow_ = false;
  // Set before the checks below, because Poll returns at once in Idle and would never see
  // failNow_. Failures here wait for the next Poll, so dialogEnded is not called from inside
  // LogIn.
  phase_ = Phase::Browser;

  const auto& open = NetConfig::Of(engine_).openUrl;
  std::string error;
  if (!open) {
    engine_.Log("social login: there is no system browser to open the sign-in page");
    failNow_ = true;
    return;
  }
  if (!listener_.Open(&error)) {
    engine_.Log("social login: cannot wait for the browser: " + error);
    failNow_ = true;
    return;
  }
  try {
    // 32 bytes become 43 digits, the shortest verifier PKCE allows; the 16 bytes of the state
    // become 22.
    verifier_ = RandomBase64Url(32);
    state_ = RandomBase64Url(16);
  } catch (const std::exception& e) {
    engine_.Log(std::string("social login: ") + e.what());
    failNow_ = true;
    return;
  }
  // Needs the open listener for its port, and is kept because the token request must repeat the
  // same address.
  redirect_ = "http://127.0.0.1:" + std::to_string(listener_.port()) + kRedirectPath;
  const bool chinese =
      engine_.Service<engine::Localization>().currentLanguage() == engine::Localization::kChinese;
  const std::string url = BaseUrl() + "/idp/authorize?" +
                          protocol::EncodeForm({{"response_type", "code"},
                                                {"client_id", kClientId},
                                                {"redirect_uri", redirect_},
                                                {"state", state_},
                                                {"code_challenge", S256Challenge(verifier_)},
                                                {"code_challenge_method", "S256"},
                                                {"lang", chinese ? "zh" : "en"}});
  open(url);
}

void BrowserLoginProvider::Finish(bool loggedIn) {
  listener_.Close();
  CancelExchange();
  if (!loggedIn) token_.clear();
  phase_ = Phase::Idle;
  verifier_.clear();
  // Moved out before the call, since the callback may start a new login that sets ended_ again;
  // clearing it afterwards would lose that one.
  auto ended = std::move(ended_);
  ended_ = nullptr;
  if (ended) ended();
}

void BrowserLoginProvider::OnRedirect(const std::string& target) {
  const auto q = target.find('?');
  const auto fields =
      protocol::DecodeForm(q == std::string::npos ? std::string_view() : target.substr(q + 1));
  // The state ties an answer to this login. A stray or old answer is dropped without ending the
  // login, and the listener stays open for the right one.
  if (!fields || protocol::FindFormField(*fields, "state").value_or("") != state_) {
    engine_.Log("social login: an answer for another sign-in was ignored");
    return;
  }
  const auto code = protocol::FindFormField(*fields, "code");
  if (!code || code->empty()) {
    engine_.Log("social login: the sign-in was refused (" +
                protocol::FindFormField(*fields, "error").value_or("no code") + ")");
    Finish(false);
    return;
  }
  // One code is enough, so no further browser requests are taken while it is exchanged.
  listener_.Close();
  phase_ = Phase::Exchange;
  NetworkCommunication::Instance(engine_);  // polls the HTTP client every frame
  HttpRequest request;
  request.url = BaseUrl() + "/idp/token";
  request.post = true;
  request.chunked = false;
  request.headers = {{"Content-Type", std::string(protocol::kFormContentType)},
                     {"Accept", "application/json"}};
  request.body = protocol::EncodeForm({{"grant_type", "authorization_code"},
                                       {"code", *code},
                                       {"redirect_uri", redirect_},
                                       {"client_id", kClientId},
                                       {"code_verifier", verifier_}});
  std::weak_ptr<bool> alive = alive_;
  exchange_ = NetworkCommunication::Client(engine_).Start(std::move(request), [this, alive](
                                                                                  HttpResponse r) {
    if (alive.expired()) return;
    // Cleared first, so that Finish does not try to cancel the request whose answer is being
    // handled.
    exchange_ = 0;
    const auto answer = nlohmann::json::parse(r.body, nullptr, false);
    // A successful status is not enough: the login counts only with a non-empty text token.
    if (r.ok() && answer.is_object() && answer.contains("access_token") &&
        answer["access_token"].is_string() && !answer["access_token"].get<std::string>().empty()) {
      token_ = answer["access_token"].get<std::string>();
      Finish(true);
      return;
    }
    std::string why = r.error;
    if (answer.is_object() && answer.contains("error_description") &&
        answer["error_description"].is_string()) {
      why += ": " + answer["error_description"].get<std::string>();
    }
    engine_.Log("social login: the code exchange failed: " + why);
    Finish(false);
  });
}

void BrowserLoginProvider::Poll() {
  if (phase_ == Phase::Idle) return;
  if (failNow_) {
    failNow_ = false;
    Finish(false);
    return;
  }
  if (phase_ == Phase::Browser) {
    if (auto target = listener_.Poll(kRedirectPath, ReturnPage(engine_))) {
      OnRedirect(*target);
      // OnRedirect has either begun the exchange or ended the login. After an ignored answer the
      // phase is still Browser, and the deadline below is checked as usual.
      if (phase_ != Phase::Browser) return;
    }
  }
  // Also limits the exchange, since the deadline is not renewed when the code arrives. Unscaled
  // time keeps it running when the game's time is slowed or paused.
  if (phase_ != Phase::Idle && engine_.unscaledTime() >= deadline_) {
    engine_.Log("social login: no answer from the sign-in page in time");
    Finish(false);
  }
}

void BrowserLoginProvider::GraphRequest(const std::string& query,
                                        std::function<void(std::string)> done) {
  NetworkCommunication::Instance(engine_);
  HttpRequest request;
  // The query is added as it is: "me?fields=id" asks for "/idp/me?fields=id".
  request.url = BaseUrl() + "/idp/" + query;
  request.headers = {{"Authorization", "Bearer " + token_}, {"Accept", "application/json"}};
  std::weak_ptr<bool> alive = alive_;
  NetworkCommunication::Client(engine_).Start(
      std::move(request), [this, alive, done = std::move(done)](HttpResponse r) {
        if (alive.expired()) return;
        if (!r.ok()) engine_.Log("social login: the profile request failed: " + r.error);
        // While the provider lives, `done` is called on failure too, with an empty text, so the
        // caller can end its wait.
        if (done) done(r.ok() ? r.body : std::string());
      });
}

}  // namespace game
