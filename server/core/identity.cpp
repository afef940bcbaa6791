/*
 * Issues and checks two kinds of credential: random tokens that are looked up by their SHA-256,
 * and signed proofs that are verified without a stored row. For a player's token, IssueAccessToken
 * writes the token and the active device, and CheckAccessToken reads both together. SignIn reads
 * the account and its failure counts in one transaction, hashes the password outside it, and
 * writes the outcome in another. It ends in a proof from IssueProof, which Verify checks under the
 * same secret, so the settings must hold that secret before either runs.
 */
#include "server/core/identity.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "protocol/aes_encryption.h"
#include "server/core/router.h"

namespace server::core {

using store::Value;

namespace {

// Widens to 64 bits before the conversion to Value, so an int such as the iteration count is bound
// like a uid.
Value I(std::int64_t v) {
  return v;
}

std::string Hex(std::string_view bytes) {
  return protocol::AESEncryption::ByteArrayToHexString(bytes);
}

// A new account id: 16 random decimal digits, the first not 0, unused so far. Ids are not
// sequential, so knowing one account's id tells nothing about another's.
std::string NewAccountId(store::Tx& tx) {
  for (;;) {
    std::uint64_t v = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) {
      throw std::runtime_error("no secure random bytes");
    }
    // The remainder is 0 to 8,999,999,999,999,999; adding 1,000,000,000,000,000 keeps the sum at
    // exactly 16 digits with a first digit of 1 to 9.
    const std::string id = std::to_string(1'000'000'000'000'000ULL + v % 9'000'000'000'000'000ULL);
    if (!tx.QueryOne("SELECT 1 FROM idp_accounts WHERE public_id = ?", {id})) return id;
  }
}

// A new known-device token of an account (random; only its hash is kept). An account keeps
// its most recent devices only.
std::string RememberDevice(store::Tx& tx, std::int64_t account_id, std::int64_t now) {
  const std::string token = RandomHex(32);
  tx.Exec(
      "INSERT INTO idp_devices (token_hash, account_id, created_at, last_used) VALUES (?, ?, ?, ?)",
      {Sha256Hex(token), I(account_id), I(now), I(now)});
  // Runs after the insert so that the new token counts among the 20. A 21st device pushes out the
  // one with the oldest last_used, which SignIn then treats as unknown.
  tx.Exec(
      "DELETE FROM idp_devices WHERE account_id = ? AND token_hash NOT IN (SELECT token_hash FROM "
      "idp_devices WHERE account_id = ? ORDER BY last_used DESC LIMIT 20)",
      {I(account_id), I(account_id)});
  return token;
}

// Lengths are in bytes. The explicit ASCII ranges keep the result independent of the locale and
// refuse every byte of a multi-byte UTF-8 character.
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

}  // namespace

// The text is twice as long as the argument: 32 bytes give 64 digits. It throws when the generator
// fails, so a caller never goes on with the zero-filled buffer.
std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("no secure random bytes");
  }
  return Hex(raw);
}

// A plain, unsalted hash is enough for the 32-byte random tokens and lets a query find them by
// equality; passwords go through Pbkdf2Hex instead.
std::string Sha256Hex(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return Hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The salt is used as the text it is, so SignIn's hexadecimal salt is not decoded first. Changing
// that, the digest or the output size would make every stored password hash stop matching.
std::string Pbkdf2Hex(std::string_view password, std::string_view salt, int iterations) {
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), sizeof out,
                        out) != 1) {
    throw std::runtime_error("password hashing failed");
  }
  return Hex(std::string_view(reinterpret_cast<const char*>(out), sizeof out));
}

std::string HmacSha256(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &size)) {
    throw std::runtime_error("HMAC failed");
  }
  // The length is passed explicitly because the raw digest may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(out), size);
}

// Writes no "=" padding: a last group of one byte becomes two digits and one of two bytes becomes
// three. The single byte "M" (77) gives 19 and 16, which is "TQ".
std::string Base64UrlEncode(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for an input of 0 or 1 bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
  } else if (rest == 2) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
  };
  // A last group of one digit carries only 6 bits, too few for a byte, so no encoder produces such
  // a length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    const int d = digit(c);
    if (d < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<unsigned>(d);
    bits += 6;
    // At most 12 bits are pending here, so older bits that shift out of the top of acc do not
    // matter. For "TQ", acc is 19 * 64 + 16 = 1232; shifted right by 4 it gives 77, "M", and
    // leaves four zero bits. "TR" leaves a 1 there and is refused below.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // The bits left over after the last whole byte must be zero: otherwise several texts
  // would decode to the same bytes (a changed signature would still verify).
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp needs equal lengths. The early return tells only that the lengths differ, and
  // the expected values compared in this code have a fixed one.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The delete goes by device alone, so it also removes a token that another player held on this
// device. Tokens of the player's other devices stay in the table; the changed active_devices row
// is what makes CheckAccessToken answer kOtherDevice for them.
std::string IssueAccessToken(store::Tx& tx, std::int64_t uid, const std::string& device_id,
                             std::int64_t now) {
  const std::string token = RandomHex(32);
  tx.Exec("DELETE FROM tokens WHERE device_id = ?", {device_id});
  tx.Exec("INSERT INTO tokens (token_hash, uid, device_id, created_at) VALUES (?, ?, ?, ?)",
          {Sha256Hex(token), I(uid), device_id, I(now)});
  tx.Exec(
      "INSERT INTO active_devices (uid, device_id, since) VALUES (?, ?, ?) "
      "ON CONFLICT (uid) DO UPDATE SET device_id = excluded.device_id, since = excluded.since",
      {I(uid), device_id, I(now)});
  return token;
}

// The texts are static because a reference is returned; it stays valid after the TokenCheck is
// gone. The default branch serves kUnknown.
const rules::LocalText& TokenCheck::RefusalText() const {
  static const rules::LocalText kSession{
      "登录已失效，请重新启动游戏。", "Your session is no longer valid. Please restart the game."};
  static const rules::LocalText kExpired{"登录已过期，请重新启动游戏。",
                                         "Your session has expired. Please restart the game."};
  static const rules::LocalText kOtherDevice{"此账号正在另一台设备上游戏。",
                                             "This account is now playing on another device."};
  switch (state) {
    case State::kExpired:
      return kExpired;
    case State::kOtherDevice:
      return kOtherDevice;
    default:
      return kSession;
  }
}

TokenCheck CheckAccessToken(store::Tx& tx, std::string_view token, std::int64_t uid,
                            std::int64_t now, std::int64_t lifetime_seconds) {
  // Starts as kUnknown with an empty owner, which is what the early returns below hand back.
  TokenCheck check;
  if (token.empty() || token.size() > 256) return check;
  // The LEFT JOIN keeps a token whose player has no active_devices row; the device column is then
  // null and the device test below is passed over.
  auto row = tx.QueryOne(
      "SELECT t.uid, t.device_id, t.created_at, a.device_id FROM tokens t "
      "LEFT JOIN active_devices a ON a.uid = t.uid WHERE t.token_hash = ?",
      {Sha256Hex(token)});
  // A token of another player gets the same answer as an unknown one, without naming its owner.
  if (!row || row->Int(0) != uid) return check;
  check.owner = TokenOwner{row->Int(0), row->Text(1)};
  // Age is tested before the device, so an old token of a replaced device reports kExpired. With a
  // lifetime of 3600, a token made at 1000 is refused from 4600 on.
  if (now - row->Int(2) >= lifetime_seconds) {
    check.state = TokenCheck::State::kExpired;
  } else if (!row->IsNull(3) && row->Text(3) != check.owner.device_id) {
    // Another device of the same player has started since: only that one may act.
    check.state = TokenCheck::State::kOtherDevice;
  } else {
    check.state = TokenCheck::State::kValid;
  }
  return check;
}

// Leaves the active_devices row in place: without a token row the check already ends in kUnknown,
// and the next IssueAccessToken overwrites it.
void RevokeAccessTokens(store::Tx& tx, std::int64_t uid) {
  tx.Exec("DELETE FROM tokens WHERE uid = ?", {I(uid)});
}

// Tells only whose token it is: neither its age nor the active device is looked at.
// CheckAccessToken is the one that decides whether a token may act.
std::optional<TokenOwner> FindTokenOwner(store::Tx& tx, std::string_view token) {
  if (token.empty() || token.size() > 256) return std::nullopt;
  auto row =
      tx.QueryOne("SELECT uid, device_id FROM tokens WHERE token_hash = ?", {Sha256Hex(token)});
  if (!row) return std::nullopt;
  return TokenOwner{row->Int(0), row->Text(1)};
}

std::string StoredSecret(store::Store& store, std::string_view name, std::int64_t now) {
  // Made before the transaction; when another instance stores its secret first, that one wins
  // and this candidate is dropped.
  const std::string candidate = RandomHex(32);
  std::string secret;
  store.Transact([&](store::Tx& tx) {
    tx.Exec(
        "INSERT INTO server_secrets (name, value, created_at) VALUES (?, ?, ?) "
        "ON CONFLICT (name) DO NOTHING",
        {std::string(name), candidate, I(now)});
    // Reads the row back instead of using the candidate, since the insert does nothing when the
    // name exists. First and later callers thus take the same path and get the stored value.
    auto row = tx.QueryOne("SELECT value FROM server_secrets WHERE name = ?", {std::string(name)});
    if (!row) throw store::StoreError("the stored secret could not be read back");
    secret = row->Text(0);
  });
  return secret;
}

// The signature covers the encoded text, not the JSON, so Verify can check the bytes as received
// without rebuilding the same dump. "." is not a base64url digit, so it separates the two parts
// unambiguously.
std::string SignClaims(std::string_view secret, const nlohmann::json& claims) {
  const std::string body = Base64UrlEncode(claims.dump());
  return body + "." + Base64UrlEncode(HmacSha256(secret, body));
}

// Both arguments are kept as references and must outlive the provider.
IdentityProvider::IdentityProvider(const ServerSettings& settings, const Clock& clock)
    : settings_(settings), clock_(clock) {}

// The order matters: input checks, then the counts, then throttling, and only then the slow hash.
// The early refusals set just the error because the outcome starts as kBadInput.
IdentityProvider::SignInResult IdentityProvider::SignIn(store::Store& store,
                                                        const std::string& name,
                                                        const std::string& password,
                                                        bool register_unknown,
                                                        const SignInFrom& from) {
  SignInResult result;
  if (!ValidName(name)) {
    result.error = "the name must be 1 to 32 letters, digits or \"_-.\"";
    return result;
  }
  if (password.size() < static_cast<std::size_t>(settings_.idp_min_password_length) ||
      password.size() > 256) {
    result.error = "the password must have " + std::to_string(settings_.idp_min_password_length) +
                   " to 256 characters";
    return result;
  }
  const std::int64_t now = clock_.NowSeconds();
  const std::int64_t window_start = now - settings_.idp_failure_window_seconds;
  // A missing or over-long device token yields no hash, and the caller is then handled as an
  // unknown device.
  const std::string device_hash = from.device_token.empty() || from.device_token.size() > 256
                                      ? std::string()
                                      : Sha256Hex(from.device_token);
  struct Stored {
    std::int64_t id;
    std::string public_id, salt, hash;
    int iterations;
  };
  std::optional<Stored> stored;
  bool known_device = false;
  std::int64_t account_failures = 0, address_failures = 0, device_failures = 0;
  std::int64_t oldest_counted = now;
  std::int64_t registered_recently = 0;
  store.Transact([&](store::Tx& tx) {
    // The work may run again: what it finds starts from nothing each time.
    stored.reset();
    known_device = false;
    account_failures = address_failures = device_failures = 0;
    oldest_counted = now;
    registered_recently = 0;
    auto row = tx.QueryOne(
        "SELECT id, public_id, salt, hash, iterations FROM idp_accounts WHERE name = ?", {name});
    if (row) {
      stored = Stored{row->Int(0), row->Text(1), row->Text(2), row->Text(3),
                      static_cast<int>(row->Int(4))};
      // The token must belong to this very account; one remembered for another account does not
      // make the device known here.
      known_device =
          !device_hash.empty() &&
          tx.QueryOne("SELECT 1 FROM idp_devices WHERE token_hash = ? AND account_id = ?",
                      {device_hash, I(stored->id)})
              .has_value();
    }
    // Failures of the window: of this account from devices it does not know, of this address
    // from devices it does not know, and of this known device.
    auto count = [&](const char* where, const store::Params& params) {
      store::Params p = params;
      p.push_back(I(window_start));
      auto r = tx.QueryOne(std::string("SELECT COUNT(*), COALESCE(MIN(time), 0) FROM idp_failures "
                                       "WHERE ") +
                               where + " AND time > ?",
                           p);
      // Keeps the earliest failure over all the counts taken, for the retry time. The test for
      // more than 0 rows keeps the COALESCE value 0 from passing as a time.
      if (r && r->Int(0) > 0) oldest_counted = std::min(oldest_counted, r->Int(1));
      return r ? r->Int(0) : 0;
    };
    if (known_device) {
      device_failures = count("device_hash = ?", {device_hash});
    } else {
      if (stored) account_failures = count("account_id = ? AND device_hash = ''", {I(stored->id)});
      // A caller that names no address (a page that does not pass it on) is not counted by
      // address: all of them would share one count.
      if (!from.address.empty()) {
        address_failures = count("address = ? AND device_hash = ''", {from.address});
      }
    }
    if (!stored && register_unknown && !from.address.empty()) {
      // Looks back 3600 seconds, the hour of idp_registrations_per_hour. COUNT without GROUP BY
      // always yields a row, so the result is dereferenced directly.
      registered_recently = tx.QueryOne(
                                  "SELECT COUNT(*) FROM idp_accounts WHERE created_from = ? AND "
                                  "created_at > ?",
                                  {from.address, I(now - 3600)})
                                ->Int(0);
    }
  });

  // The wait lasts until the oldest counted failure leaves the window: with a window of 900, a
  // failure at 1000 and now at 1300, it is 1000 + 900 - 1300 = 600 seconds. Throttled attempts
  // return before record_failure, so they do not prolong the wait.
  auto throttled = [&](std::string why) {
    result.outcome = Outcome::kThrottled;
    result.retry_after =
        std::max<std::int64_t>(1, oldest_counted + settings_.idp_failure_window_seconds - now);
    result.error = std::move(why) + "; try again in " + std::to_string(result.retry_after) + " s";
    return result;
  };
  // A known device of the account is limited on its own, so that a stranger's failures (for
  // the account or from the same address) never lock the owner out of that device.
  if (known_device && device_failures >= settings_.idp_account_failures) {
    return throttled("too many failed sign-ins on this device");
  }
  if (!known_device && stored && account_failures >= settings_.idp_account_failures) {
    return throttled("too many failed sign-ins for this name");
  }
  if (!known_device && address_failures >= settings_.idp_address_failures) {
    return throttled("too many failed sign-ins from this address");
  }
  // Deletes with "<=" what the counts, which use ">", no longer see. The device hash is stored
  // only for a known device; that keeps its failures out of the account and address counts, which
  // SignIn takes over rows without one.
  auto record_failure = [&](std::int64_t account_id) {
    store.Transact([&](store::Tx& tx) {
      tx.Exec("DELETE FROM idp_failures WHERE time <= ?", {I(window_start)});
      tx.Exec(
          "INSERT INTO idp_failures (account_id, address, device_hash, time) VALUES (?, ?, ?, ?)",
          {I(account_id), from.address, known_device ? device_hash : std::string(), I(now)});
    });
  };

  if (!stored && !register_unknown) {
    // There is no account to charge, so the id is 0; the row still counts for the address.
    record_failure(0);
    result.outcome = Outcome::kWrongPassword;
    result.error = "wrong name or password";
    return result;
  }
  if (!stored) {
    if (registered_recently >= settings_.idp_registrations_per_hour) {
      result.outcome = Outcome::kThrottled;
      result.retry_after = 3600;
      result.error = "too many new accounts from this address; try again later";
      return result;
    }
    // Hash outside the transaction: it is slow on purpose.
    const std::string salt = RandomHex(16);
    const std::string hash = Pbkdf2Hex(password, salt, settings_.idp_pbkdf2_iterations);
    std::string id;
    std::int64_t row_id = 0;
    bool taken = false;
    store.Transact([&](store::Tx& tx) {
      // Reset on each run, since the transaction's work may be repeated.
      taken = false;
      // The name is looked up again because another request may have registered it while this one
      // was hashing outside a transaction.
      if (tx.QueryOne("SELECT id FROM idp_accounts WHERE name = ?", {name})) {
        taken = true;
        return;
      }
      id = NewAccountId(tx);
      row_id =
          tx.QueryOne(
                "INSERT INTO idp_accounts (public_id, name, salt, hash, iterations, "
                "created_at, created_from) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
                {id, name, salt, hash, I(settings_.idp_pbkdf2_iterations), I(now), from.address})
              ->Int(0);
      // In the same transaction as the account, so both are stored or neither is.
      result.device_token = RememberDevice(tx, row_id, now);
    });
    if (taken) {
      // The name now has a row, so the second pass skips registration and checks the password
      // against the account the other request made.
      return SignIn(store, name, password, register_unknown, from);  // registered at once
    }
    result.outcome = Outcome::kRegistered;
    result.access_token = IssueProof(id, name);
    result.expires_in = settings_.idp_token_ttl_seconds;
    return result;
  }

  // Uses the salt and iteration count of the row, not the settings, so a changed
  // idp_pbkdf2_iterations leaves existing accounts able to sign in.
  const bool match =
      ConstantTimeEquals(Pbkdf2Hex(password, stored->salt, stored->iterations), stored->hash);
  if (!match) {
    record_failure(stored->id);
    result.outcome = Outcome::kWrongPassword;
    result.error = "wrong name or password";
    return result;
  }
  store.Transact([&](store::Tx& tx) {
    // Renewing last_used keeps a device in regular use among the 20 that RememberDevice retains.
    // An unknown device gets a fresh token, and its next sign-in is then counted on its own.
    if (known_device) {
      tx.Exec("UPDATE idp_devices SET last_used = ? WHERE token_hash = ?", {I(now), device_hash});
      result.device_token = from.device_token;
    } else {
      result.device_token = RememberDevice(tx, stored->id, now);
    }
  });
  result.outcome = Outcome::kSignedIn;
  result.access_token = IssueProof(stored->public_id, name);
  result.expires_in = settings_.idp_token_ttl_seconds;
  return result;
}

// "exp" must stay an integer and all four text claims must be present, or Verify calls the proof
// malformed.
std::string IdentityProvider::IssueProof(const std::string& id, const std::string& name,
                                         std::string_view audience) const {
  const std::int64_t now = clock_.NowSeconds();
  return SignClaims(Secret(), {{"iss", kProofIssuer},
                               {"aud", audience},
                               {"sub", id},
                               {"name", name},
                               {"iat", now},
                               {"exp", now + settings_.idp_token_ttl_seconds}});
}

const std::string& IdentityProvider::Secret() const {
  // The service fills in the stored secret before it serves anything; signing with an empty
  // key would make proofs anyone can forge.
  if (settings_.idp_secret.size() < 16) throw std::logic_error("the identity secret is not set");
  return settings_.idp_secret;
}

// Nothing in the payload is decoded or parsed until its signature has matched. A refusal writes
// its reason to `why` when given; on success `why` is left untouched.
std::optional<IdentityProvider::Claims> IdentityProvider::Verify(std::string_view proof,
                                                                 std::string* why,
                                                                 std::string_view audience) const {
  auto fail = [&](const char* reason) -> std::optional<Claims> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (proof.size() > 2048) return fail("the sign-in proof is too long");
  // Splits at the first dot; a further one would fall into the signature, where Base64UrlDecode
  // refuses it.
  const auto dot = proof.find('.');
  if (dot == std::string_view::npos) return fail("the sign-in proof is malformed");
  const std::string_view body = proof.substr(0, dot);
  const auto signature = Base64UrlDecode(proof.substr(dot + 1));
  if (!signature || !ConstantTimeEquals(*signature, HmacSha256(Secret(), body))) {
    return fail("the sign-in proof's signature is wrong");
  }
  const auto text = Base64UrlDecode(body);
  if (!text) return fail("the sign-in proof is malformed");
  // The depth is measured on the text before parsing, to bound the nesting the parser meets. Text
  // that is too deep becomes a null value and invalid JSON a discarded one; neither is an object,
  // so both end as malformed below.
  const auto claims = JsonDepth(*text) > kMaxJsonDepth
                          ? nlohmann::json()
                          : nlohmann::json::parse(*text, nullptr, false);
  // Returns a pointer into `claims`, which must stay alive and unchanged while it is used. The
  // contains test comes first because operator[] on a const json requires the key to exist.
  auto text_of = [&](const char* key) -> const std::string* {
    if (!claims.is_object() || !claims.contains(key) || !claims[key].is_string()) return nullptr;
    return claims[key].get_ptr<const std::string*>();
  };
  const std::string *sub = text_of("sub"), *name = text_of("name"), *iss = text_of("iss"),
                    *aud = text_of("aud");
  // The text claims are tested first: a non-null `sub` proves that `claims` is an object before
  // "exp" is looked up in it.
  if (!sub || !name || !iss || !aud || !claims.contains("exp") ||
      !claims["exp"].is_number_integer()) {
    return fail("the sign-in proof is malformed");
  }
  if (*iss != kProofIssuer) return fail("the sign-in proof comes from another provider");
  if (*aud != audience) return fail("the sign-in proof is meant for another audience");
  Claims out{*sub, *name, *iss, *aud, claims["exp"].get<std::int64_t>()};
  // The end is exclusive: a proof issued at 1000 for 3600 seconds is accepted at 4599 and refused
  // at 4600.
  if (clock_.NowSeconds() >= out.expires) return fail("the sign-in proof has expired");
  return out;
}

void KeepAuthorizationCode(store::Tx& tx, std::string_view code_hash, const AuthorizationCode& code,
                           std::int64_t now) {
  // A code whose expires_at equals now is kept. Once its row is dropped, a used code is reported
  // as unknown and no longer as used before.
  tx.Exec("DELETE FROM idp_codes WHERE expires_at < ?", {now});
  tx.Exec(
      "INSERT INTO idp_codes (code_hash, account_id, account_name, client_id, redirect_uri, "
      "challenge, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {std::string(code_hash), code.account_id, code.account_name, code.client_id,
       code.redirect_uri, code.challenge, code.expires_at});
}

// Expiry, client, redirect address and challenge are not judged here; they are returned for the
// caller to compare.
std::optional<AuthorizationCode> UseAuthorizationCode(store::Tx& tx, std::string_view code_hash,
                                                      bool& used_before) {
  used_before = false;
  const std::string hash(code_hash);
  const auto row = tx.QueryOne(
      "SELECT account_id, account_name, client_id, redirect_uri, challenge, expires_at "
      "FROM idp_codes WHERE code_hash = ?",
      {hash});
  if (!row) return std::nullopt;
  // The condition used = 0 lets just one exchange change the row; a later one changes none and is
  // reported through used_before. Marking comes before the caller's own checks, so an exchange
  // that fails them still spends the code if the transaction commits.
  if (tx.Exec("UPDATE idp_codes SET used = 1 WHERE code_hash = ? AND used = 0", {hash}) != 1) {
    used_before = true;
    return std::nullopt;
  }
  // Filled by position: the SELECT's columns must keep the order of the fields of
  // AuthorizationCode.
  return AuthorizationCode{row->Text(0), row->Text(1), row->Text(2),
                           row->Text(3), row->Text(4), row->Int(5)};
}

}  // namespace server::core
