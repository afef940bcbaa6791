// Identity: the players' access tokens (random, stored hashed) and the identity provider that
// stands in for the social login (accounts with name and password; signed, expiring proofs).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/clock.h"
#include "server/core/settings.h"
#include "server/store/store.h"

namespace server::core {

// Cryptographic helpers over OpenSSL.
std::string RandomHex(std::size_t bytes);
std::string Sha256Hex(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);  // raw 32 bytes
std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);
// Compares in time independent of where the texts differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// Issues a new access token for the device's player: any earlier token of that device stops
// working. Only the token's hash is stored. Returns the token.
std::string IssueAccessToken(store::Tx& tx, std::int64_t uid, const std::string& device_id,
                             std::int64_t now);

// The player and device an access token belongs to.
struct TokenOwner {
  std::int64_t uid = 0;
  std::string device_id;
};
std::optional<TokenOwner> FindTokenOwner(store::Tx& tx, std::string_view token);

// The identity provider ("/idp/signin", "/idp/me").
class IdentityProvider {
 public:
  IdentityProvider(const ServerSettings& settings, const Clock& clock);

  enum class Outcome { kSignedIn, kRegistered, kBadInput, kWrongPassword, kThrottled };
  struct SignInResult {
    Outcome outcome = Outcome::kBadInput;
    std::string access_token;
    std::int64_t expires_in = 0;
    std::string error;             // one line, for a refusal
    std::int64_t retry_after = 0;  // seconds, when throttled
  };

  // Signs in `name` with `password`; the first sign-in of a name registers it. After a few
  // failures of a name each further attempt must wait (doubling, up to a maximum).
  // With `register_unknown` false an unknown name is refused like a wrong password.
  SignInResult SignIn(store::Store& store, const std::string& name, const std::string& password,
                      bool register_unknown = true);

  struct Claims {
    std::string id;  // the account's id, decimal
    std::string name;
    std::int64_t expires = 0;  // seconds since 1970 UTC
  };

  // A signed proof for an account, valid for the configured time from now.
  std::string IssueProof(const std::string& id, const std::string& name) const;

  // The claims of a proof whose signature is right and which has not expired; otherwise
  // absent with the reason in `why`.
  std::optional<Claims> Verify(std::string_view proof, std::string* why = nullptr) const;

 private:
  const ServerSettings& settings_;
  const Clock& clock_;
};

}  // namespace server::core
