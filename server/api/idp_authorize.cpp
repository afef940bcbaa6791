/*
 * Signs a player in through the browser with an authorization code and PKCE. AuthorizePage shows
 * the form, takes it back by POST and, once the identity provider accepts name and password,
 * stores a short-lived code under its hash and redirects the browser to the game's loopback
 * address with it. TokenExchange takes that code and the verifier from the game, checks them
 * against what was stored and answers with a proof of the account. The two steps share nothing but
 * the stored code, so it has to be written before the redirect is sent.
 */
#include "server/api/idp_authorize.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/form.h"
#include "server/api/page_language.h"
#include "server/rules/account_rules.h"
#include "server/rules/local_text.h"

namespace server::api {
namespace {

using rules::LocalText;

// In each pair the Chinese text comes first and the English second; language 0 is Chinese, as in
// the lang attribute of the pages.
struct Texts {
  LocalText title{"登录 Velotrix", "Sign in to Velotrix"};
  LocalText intro{"登录后，游戏进度将与账号绑定，可在其他设备上继续。",
                  "Sign in to keep your game with your account and continue it on other "
                  "devices."};
  LocalText name{"账号", "Name"};
  LocalText password{"密码", "Password"};
  LocalText sign_in{"登录", "Sign in"};
  LocalText register_{"注册新账号", "Register"};
  LocalText cancel{"取消", "Cancel"};
  LocalText wrong{"账号或密码错误。", "Wrong name or password."};
  // Used in place of `wrong` when the register button was pressed, since the name then exists with
  // a different password.
  LocalText taken{"该账号已被注册，或密码错误。",
                  "This name is already registered, or the password is wrong."};
  LocalText throttled{"尝试次数过多，请稍后再试。", "Too many attempts. Please try again later."};
  LocalText bad_name{"账号须为 1 至 32 个字母、数字或“_-.”。",
                     "The name must be 1 to 32 letters, digits or \"_-.\"."};
  LocalText bad_request{"登录请求无效，请回到游戏重新登录。",
                        "This sign-in request is not valid. Return to the game and sign in "
                        "again."};
};

const Texts& T() {
  static const Texts texts;
  return texts;
}

std::optional<std::string> Field(const protocol::FormFields& fields, std::string_view name) {
  return protocol::FindFormField(fields, name);
}

// The parameters of one authorization request, as the game sent them.
struct Params {
  std::string client_id, redirect_uri, state, challenge, method, response_type;
};

// An absent parameter reads as empty text, so Problem needs no separate test for absence. An empty
// state passes there, and Redirect then leaves it out.
Params ReadParams(const protocol::FormFields& f) {
  Params p;
  p.client_id = Field(f, "client_id").value_or("");
  p.redirect_uri = Field(f, "redirect_uri").value_or("");
  p.state = Field(f, "state").value_or("");
  p.challenge = Field(f, "code_challenge").value_or("");
  p.method = Field(f, "code_challenge_method").value_or("");
  p.response_type = Field(f, "response_type").value_or("");
  return p;
}

// The characters a URI may hold without percent-escapes. The cast keeps std::isalnum defined for
// bytes above 0x7f where char is signed.
bool IsUnreserved(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

// A challenge is the 43-character base64url text of a SHA-256 digest.
bool ValidChallenge(std::string_view c) {
  // A digest has 256 bits; at 6 bits a character that makes 43 characters without padding, so "="
  // is refused along with "+" and "/".
  return c.size() == 43 && std::all_of(c.begin(), c.end(), [](char ch) {
           return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_';
         });
}

// TokenExchange tests this before it touches the stored code, so a malformed verifier does not use
// the code up.
bool ValidVerifier(std::string_view v) {
  return v.size() >= 43 && v.size() <= 128 && std::all_of(v.begin(), v.end(), IsUnreserved);
}

// Admits visible ASCII only, 0x21 to 0x7e, so no spaces or control characters; empty text passes.
// The value is echoed into the form and the redirect.
bool ValidState(std::string_view s) {
  return s.size() <= 256 && std::all_of(s.begin(), s.end(), [](char c) {
           const auto u = static_cast<unsigned char>(c);
           return u >= 0x21 && u < 0x7f;
         });
}

// Empty when the request may go on; otherwise why it may not.
std::string Problem(const Params& p) {
  // The reasons are English details that RefusedPage prints below its translated message. A
  // request that fails here gets a page, never a redirect, because its redirect_uri may be the
  // very part that is wrong.
  if (p.response_type != "code") return "response_type must be \"code\"";
  if (p.client_id != kGameClientId) return "unknown client_id";
  if (!IsLoopbackRedirect(p.redirect_uri)) return "redirect_uri must be a loopback address";
  if (p.method != "S256") return "code_challenge_method must be \"S256\"";
  if (!ValidChallenge(p.challenge)) return "code_challenge is malformed";
  if (!ValidState(p.state)) return "state is malformed";
  return "";
}

core::Reply HtmlReply(int status, std::string body) {
  core::Reply reply;
  reply.status = status;
  reply.content_type = "text/html; charset=utf-8";
  reply.body = std::move(body);
  reply.headers.emplace_back("Cache-Control", "no-store");
  reply.headers.emplace_back("Referrer-Policy", "no-referrer");
  reply.headers.emplace_back("X-Frame-Options", "DENY");
  // Blocks scripts and outside content but lets the page's own inline style through. default-src
  // does not govern form submission, so the form can still post and follow the redirect to the
  // game.
  reply.headers.emplace_back("Content-Security-Policy",
                             "default-src 'none'; style-src 'unsafe-inline'; "
                             "frame-ancestors 'none'");
  return reply;
}

// Only the value is escaped, as it comes from the request; the name goes in as it stands, so pass
// a literal.
std::string Hidden(std::string_view name, std::string_view value) {
  return "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" +
         rules::EscapeHtml(value) + "\">\n";
}

// Serves both the first display, with an empty message, and each retry after a failed attempt. A
// retry fills the name in again but leaves the password empty.
core::Reply SignInPage(int status, int lang, const Params& p, std::string_view message,
                       std::string_view name = "") {
  const Texts& t = T();
  auto e = [](std::string_view s) { return rules::EscapeHtml(s); };
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"" << (lang == 0 ? "zh-Hans" : "en")
      << "\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
      << e(t.title.In(lang))
      << "</title>\n<style>body{font-family:sans-serif;max-width:26em;margin:3em auto;"
         "padding:0 1em}input{width:100%;padding:.4em;box-sizing:border-box}"
         "button{margin:.3em .3em 0 0;padding:.5em 1em}</style>\n</head>\n<body>\n<h1>"
      << e(t.title.In(lang)) << "</h1>\n";
  if (!message.empty()) out << "<p id=\"message\" role=\"alert\">" << e(message) << "</p>\n";
  // The form repeats the whole authorization request in hidden fields because AuthorizePage reads
  // a POST from its body alone and ignores the query. A parameter added to Params must be added
  // here too, or it is lost on submit. The sign-in button stands first, which makes it the one the
  // Enter key presses.
  out << "<p>" << e(t.intro.In(lang)) << "</p>\n<form method=\"post\" action=\"" << kAuthorizePath
      << "\">\n"
      << Hidden("response_type", p.response_type) << Hidden("client_id", p.client_id)
      << Hidden("redirect_uri", p.redirect_uri) << Hidden("state", p.state)
      << Hidden("code_challenge", p.challenge) << Hidden("code_challenge_method", p.method)
      << Hidden("lang", lang == 0 ? "zh" : "en") << "<p><label>" << e(t.name.In(lang))
      << " <input id=\"name\" name=\"name\" autocomplete=\"username\" maxlength=\"32\" value=\""
      << e(name) << "\"></label></p>\n<p><label>" << e(t.password.In(lang))
      << " <input id=\"password\" name=\"password\" type=\"password\" "
         "autocomplete=\"current-password\"></label></p>\n<p>"
      << "<button id=\"signin\" type=\"submit\" name=\"action\" value=\"signin\">"
      << e(t.sign_in.In(lang)) << "</button>"
      << "<button id=\"register\" type=\"submit\" name=\"action\" value=\"register\">"
      << e(t.register_.In(lang)) << "</button>"
      << "<button id=\"cancel\" type=\"submit\" name=\"action\" value=\"cancel\">"
      << e(t.cancel.In(lang)) << "</button></p>\n</form>\n</body>\n</html>\n";
  return HtmlReply(status, out.str());
}

// A page without the form, for a request that cannot be answered by a redirect.
core::Reply RefusedPage(int lang, std::string_view why) {
  const Texts& t = T();
  auto e = [](std::string_view s) { return rules::EscapeHtml(s); };
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"" << (lang == 0 ? "zh-Hans" : "en")
      << "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << e(t.title.In(lang))
      << "</title>\n</head>\n<body>\n<h1>" << e(t.title.In(lang)) << "</h1>\n<p id=\"message\">"
      << e(t.bad_request.In(lang)) << "</p>\n<p><small>" << e(why)
      << "</small></p>\n</body>\n</html>\n";
  return HtmlReply(400, out.str());
}

core::Reply Redirect(const Params& p, const protocol::FormFields& answer) {
  core::Reply reply;
  // 303 makes the browser follow with a GET, so the posted name and password are not sent on to
  // the redirect address.
  reply.status = 303;
  reply.content_type = "text/plain; charset=utf-8";
  protocol::FormFields fields = answer;
  // The state goes back unchanged, on errors too, so that the game can match the answer to the
  // request it began.
  if (!p.state.empty()) fields.emplace_back("state", p.state);
  // A bare "?" is enough because IsLoopbackRedirect admits no query or fragment. Code "ab" with
  // state "x" appends "?code=ab&state=x".
  reply.headers.emplace_back("Location", p.redirect_uri + "?" + protocol::EncodeForm(fields));
  reply.headers.emplace_back("Cache-Control", "no-store");
  reply.headers.emplace_back("Referrer-Policy", "no-referrer");
  return reply;
}

core::Reply JsonReply(int status, const nlohmann::ordered_json& body) {
  core::Reply reply;
  reply.status = status;
  reply.content_type = "application/json";
  reply.body = body.dump();
  reply.headers.emplace_back("Cache-Control", "no-store");
  reply.headers.emplace_back("Pragma", "no-cache");
  return reply;
}

// Refusals of the exchange share status 400; the caller tells them apart by the error text.
core::Reply TokenError(std::string_view error, std::string_view description) {
  return JsonReply(400, {{"error", error}, {"error_description", description}});
}

}  // namespace

// Accepts plain http to one of three loopback hosts with an explicit port and a path. The redirect
// carries the code, so it may only lead back to the player's own machine.
bool IsLoopbackRedirect(std::string_view uri) {
  constexpr std::string_view kScheme = "http://";
  if (!uri.starts_with(kScheme) || uri.size() > 512) return false;
  std::string_view rest = uri.substr(kScheme.size());
  std::string_view host;
  // The colon belongs to the match: it makes the port mandatory and stops a longer host name that
  // merely begins with these characters.
  if (rest.starts_with("127.0.0.1:")) {
    host = "127.0.0.1";
  } else if (rest.starts_with("[::1]:")) {
    host = "[::1]";
  } else if (rest.starts_with("localhost:")) {
    host = "localhost";
  } else {
    return false;
  }
  rest.remove_prefix(host.size() + 1);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view port = rest.substr(0, slash);
  if (port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // At most five digits get here, so the value is 99999 at most and std::stoi can neither overflow
  // nor throw.
  const int number = std::stoi(std::string(port));
  if (number < 1 || number > 65535) return false;
  const std::string_view path = rest.substr(slash);
  return std::all_of(path.begin(), path.end(), [](char c) {
    return IsUnreserved(c) || c == '/';  // no query, fragment, escapes or user part
  });
}

// Encodes the raw digest bytes, not their hex text, so that the result can be compared with the
// challenge the game sent.
std::string PkceChallenge(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return core::Base64UrlEncode(
      std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

core::Reply AuthorizePage(const core::IncomingRequest& request, std::string_view query,
                          store::Store& store, core::IdentityProvider& identity, std::int64_t now) {
  // Any method but POST counts as a request to show the form, with its parameters in the query.
  const bool post = request.method == "POST";
  const auto fields = protocol::DecodeForm(post ? std::string_view(request.body) : query);
  // The page language is worked out from the decoded fields, so without them the page falls back
  // to English.
  if (!fields) return RefusedPage(1, "the form is malformed");
  const int lang = PageLanguage(request, *fields);
  const Params p = ReadParams(*fields);
  // Runs on the POST as well, since the hidden fields come back from the browser and may differ
  // from what the page held.
  if (const std::string why = Problem(p); !why.empty()) return RefusedPage(lang, why);
  const Texts& t = T();
  if (!post) return SignInPage(200, lang, p, "");

  const std::string action = Field(*fields, "action").value_or("signin");
  // Cancelling needs no name or password, and the redirect tells the game that the sign-in has
  // ended.
  if (action == "cancel") return Redirect(p, {{"error", "access_denied"}});
  if (action != "signin" && action != "register") return RefusedPage(lang, "unknown action");
  const std::string name = Field(*fields, "name").value_or("");
  const std::string password = Field(*fields, "password").value_or("");

  using O = core::IdentityProvider::Outcome;
  const bool registering = action == "register";
  // Only the register button allows an unknown name to become a new account; both successful
  // outcomes then go on the same way.
  const auto result = identity.SignIn(store, name, password, /*register_unknown=*/registering);
  switch (result.outcome) {
    case O::kSignedIn:
    case O::kRegistered:
      break;
    case O::kBadInput:
      // Errors are matched by their opening words: those about the name get the translated text,
      // others appear as the provider wrote them. Rewording the provider's message would lose the
      // translation.
      return SignInPage(400, lang, p,
                        result.error.starts_with("the name") ? t.bad_name.In(lang) : result.error,
                        name);
    case O::kThrottled: {
      core::Reply r = SignInPage(429, lang, p, t.throttled.In(lang), name);
      r.headers.emplace_back("Retry-After", std::to_string(result.retry_after));
      return r;
    }
    case O::kWrongPassword:
      return SignInPage(401, lang, p, (registering ? t.taken : t.wrong).In(lang), name);
  }
  // The account id and name kept with the code come from the verified token, not from what was
  // typed into the form.
  const auto claims = identity.Verify(result.access_token);
  if (!claims) return SignInPage(401, lang, p, t.wrong.In(lang), name);

  // Drawn before the transaction, so a repeated run of the lambda stores the same code that the
  // redirect sends. Only its hash is stored; the plain code leaves in the redirect alone.
  const std::string code = core::RandomHex(32);
  store.Transact([&](store::Tx& tx) {
    // Ties the code to the client, redirect address and challenge of this request; TokenExchange
    // compares all three before it grants anything.
    core::KeepAuthorizationCode(
        tx, core::Sha256Hex(code),
        {claims->id, claims->name, p.client_id, p.redirect_uri, p.challenge, now + kCodeSeconds},
        now);
  });
  return Redirect(p, {{"code", code}});
}

// Checks the form of the request first, without touching the stored code, then spends the code in
// one transaction and issues the proof after it.
core::Reply TokenExchange(const core::IncomingRequest& request, store::Store& store,
                          core::IdentityProvider& identity, std::int64_t proof_seconds,
                          std::int64_t now) {
  const auto fields = protocol::DecodeForm(request.body);
  if (!fields) return TokenError("invalid_request", "the form is malformed");
  if (Field(*fields, "grant_type").value_or("") != "authorization_code") {
    return TokenError("unsupported_grant_type", "grant_type must be \"authorization_code\"");
  }
  const std::string code = Field(*fields, "code").value_or("");
  const std::string redirect = Field(*fields, "redirect_uri").value_or("");
  const std::string client = Field(*fields, "client_id").value_or("");
  const std::string verifier = Field(*fields, "code_verifier").value_or("");
  if (code.empty() || code.size() > 128) return TokenError("invalid_request", "code is missing");
  if (client != kGameClientId) return TokenError("invalid_client", "unknown client_id");
  if (!ValidVerifier(verifier)) return TokenError("invalid_request", "code_verifier is malformed");

  struct Grant {
    std::string account_id, name;
  };
  std::optional<Grant> grant;
  std::string refusal = "the code is unknown";
  store.Transact([&](store::Tx& tx) {
    // Both results live outside the lambda, so each run starts them afresh; otherwise a grant from
    // an earlier run of the transaction could survive into one that refuses.
    grant.reset();
    refusal = "the code is unknown";
    // Every attempt uses the code up, whether it succeeds or not.
    bool used_before = false;
    const auto issued = core::UseAuthorizationCode(tx, core::Sha256Hex(code), used_before);
    if (used_before) refusal = "the code was used already";
    // Refusals set a text and end the lambda normally instead of throwing, so that the transaction
    // still keeps the code's use.
    if (!issued) return;
    // The expiry second itself is already too late: with expires_at 1060, an exchange at 1059
    // passes and one at 1060 is refused.
    if (now >= issued->expires_at) {
      refusal = "the code has expired";
    } else if (issued->client_id != client || issued->redirect_uri != redirect) {
      refusal = "the code was issued for another client or redirect_uri";
    } else if (!core::ConstantTimeEquals(PkceChallenge(verifier), issued->challenge)) {
      refusal = "code_verifier does not match the challenge";
    } else {
      grant = Grant{issued->account_id, issued->account_name};
    }
  });
  if (!grant) return TokenError("invalid_grant", refusal);
  // The proof is issued only after the transaction that spent the code. proof_seconds is merely
  // reported here, so it has to agree with the lifetime IssueProof gives.
  return JsonReply(200, {{"access_token", identity.IssueProof(grant->account_id, grant->name)},
                         {"token_type", "Bearer"},
                         {"expires_in", proof_seconds}});
}

// Version 50 lies in the core's range of 1 to 99. A row is keyed by the code's hash, and the
// `used` mark lets a spent code be told from an unknown one.
std::vector<store::Migration> AuthorizeMigrations() {
  return {
      {50,
       "authorization codes of the browser sign-in",
       {
           "CREATE TABLE idp_codes ("
           " code_hash TEXT PRIMARY KEY,"
           " account_id TEXT NOT NULL,"
           " account_name TEXT NOT NULL,"
           " client_id TEXT NOT NULL,"
           " redirect_uri TEXT NOT NULL,"
           " challenge TEXT NOT NULL,"
           " expires_at BIGINT NOT NULL,"
           " used INTEGER NOT NULL DEFAULT 0)",
           "CREATE INDEX idp_codes_expiry ON idp_codes(expires_at)",
       }},
  };
}

}  // namespace server::api
