// Identity: the players' access tokens (random, stored hashed) and the identity provider that
// stands in for the social login (accounts with name and password; signed, expiring proofs).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/core/clock.h"
#include "server/core/settings.h"
#include "server/rules/local_text.h"
#include "server/store/store.h"

namespace server::core {

// Cryptographic helpers over OpenSSL.
std::string RandomHex(std::size_t bytes);
std::string Sha256Hex(std::string_view data);
// PBKDF2-HMAC-SHA256 of `password`, 32 bytes in lowercase hexadecimal: the stored form of the
// identity provider's and the operator console's passwords.
std::string Pbkdf2Hex(std::string_view password, std::string_view salt, int iterations);
std::string HmacSha256(std::string_view key, std::string_view data);  // raw 32 bytes
std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);
// Compares in time independent of where the texts differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// An authorization code of the browser sign-in: issued to one client and redirect address for
// one PKCE challenge, kept by its hash only, exchanged once before it expires.
struct AuthorizationCode {
  std::string account_id;
  std::string account_name;
  std::string client_id;
  std::string redirect_uri;
  std::string challenge;
  std::int64_t expires_at = 0;
};
// Keeps a new code (and drops the expired ones).
void KeepAuthorizationCode(store::Tx& tx, std::string_view code_hash, const AuthorizationCode& code,
                           std::int64_t now);
// Looks a code up and uses it up, whatever the caller then decides. Absent when unknown;
// `used_before` tells a code that an earlier exchange used up.
std::optional<AuthorizationCode> UseAuthorizationCode(store::Tx& tx, std::string_view code_hash,
                                                      bool& used_before);

// Issues a new access token for the device's player: any earlier token of that device stops
// working, and this device becomes the player's active device (the one whose requests may
// change its state). Only the token's hash is stored. Returns the token.
std::string IssueAccessToken(store::Tx& tx, std::int64_t uid, const std::string& device_id,
                             std::int64_t now);

// Ends every access token of the player (a ban): its devices must start again.
void RevokeAccessTokens(store::Tx& tx, std::int64_t uid);

// The player and device an access token belongs to.
struct TokenOwner {
  std::int64_t uid = 0;
  std::string device_id;
};
std::optional<TokenOwner> FindTokenOwner(store::Tx& tx, std::string_view token);

// Whether `token` may act for player `uid` at `now`: it must be that player's token, younger
// than `lifetime_seconds`, and of the device of the player's latest start-up.
struct TokenCheck {
  enum class State { kValid, kUnknown, kExpired, kOtherDevice };
  State state = State::kUnknown;
  TokenOwner owner;  // filled unless kUnknown
  bool valid() const { return state == State::kValid; }
  // What the player is told (with code 9) when the token may not act.
  const rules::LocalText& RefusalText() const;
};
TokenCheck CheckAccessToken(store::Tx& tx, std::string_view token, std::int64_t uid,
                            std::int64_t now, std::int64_t lifetime_seconds);

// The secret named `name` kept in the store: created at random (32 bytes, hexadecimal) the
// first time it is asked for, the same for every later caller and every server instance on
// that store. Never log it.
std::string StoredSecret(store::Store& store, std::string_view name, std::int64_t now);

// The provider that issues the sign-in proofs, and the audience of the proofs the game's login
// accepts. Every proof names both; Verify refuses a proof of another issuer or audience.
inline constexpr std::string_view kProofIssuer = "velotrix-idp";
inline constexpr std::string_view kGameAudience = "velotrix-game";

// A proof: the base64url of the claims' JSON text, ".", the base64url of its HMAC-SHA256
// under `secret`. IdentityProvider::IssueProof fills the claims; tests use this to make proofs
// with claims of their choosing.
std::string SignClaims(std::string_view secret, const nlohmann::json& claims);

// The identity provider ("/idp/signin", "/idp/me").
class IdentityProvider {
 public:
  IdentityProvider(const ServerSettings& settings, const Clock& clock);

  enum class Outcome { kSignedIn, kRegistered, kBadInput, kWrongPassword, kThrottled };
  struct SignInResult {
    Outcome outcome = Outcome::kBadInput;
    std::string access_token;
    // The token of this device for this account (new, or the one it came with); a later
    // sign-in that carries it is not held back by failures from elsewhere.
    std::string device_token;
    std::int64_t expires_in = 0;
    std::string error;             // one line, for a refusal
    std::int64_t retry_after = 0;  // seconds, when throttled
  };

  // Where a sign-in comes from: the remote address and the known-device token it carries.
  struct SignInFrom {
    std::string address;
    std::string device_token;
  };

  // Signs in `name` with `password`; the first sign-in of a name registers it (at most
  // idp_registrations_per_hour per address). Failed sign-ins are counted over a window: after
  // idp_account_failures for a name, or idp_address_failures from an address, further
  // attempts are refused until the window has passed. A device that signed in to the account
  // before (its device token) is counted on its own instead, so a stranger cannot lock the
  // owner out of it. With `register_unknown` false an unknown name is refused like a wrong
  // password.
  SignInResult SignIn(store::Store& store, const std::string& name, const std::string& password,
                      bool register_unknown = true, const SignInFrom& from = {});

  struct Claims {
    std::string id;  // the account's id: random decimal digits
    std::string name;
    std::string issuer;
    std::string audience;
    std::int64_t expires = 0;  // seconds since 1970 UTC
  };

  // A signed proof for an account, valid for the configured time from now, issued by
  // kProofIssuer for `audience`.
  std::string IssueProof(const std::string& id, const std::string& name,
                         std::string_view audience = kGameAudience) const;

  // The claims of a proof whose signature is right, which kProofIssuer issued for `audience`
  // and which has not expired; otherwise absent with the reason in `why`.
  std::optional<Claims> Verify(std::string_view proof, std::string* why = nullptr,
                               std::string_view audience = kGameAudience) const;

 private:
  const std::string& Secret() const;

  const ServerSettings& settings_;
  const Clock& clock_;
};

}  // namespace server::core
